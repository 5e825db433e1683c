// JSON of the report commands: the request reader's accepted and refused
// forms, and the catalogue and document writers' key order and string values.
#include <gtest/gtest.h>

#include "shell/records/planning_records.h"
#include "shell/records/report_records.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using namespace records;
using testing::date_of;

Read<ReportRequest> read(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return read_report_request(*v, "request");
}

TEST(ReportRequestReader, ReadsAnObjectByKeyIgnoringOtherKeys) {
  const ReportRequest request =
      read(R"({"kind":"accounts","from":"2025-01-01","to":null,"accountId":12,"page":3,"today":"2025-06-30"})")
          .value();
  EXPECT_EQ(request, (ReportRequest{"accounts", date_of("2025-01-01"), std::nullopt, 12, std::nullopt,
                                    date_of("2025-06-30")}));
}

TEST(ReportRequestReader, ReadsAnArrayOfExactlySixValuesInOrder) {
  EXPECT_EQ(read(R"(["party",null,"2025-02-01",null,-3,"2025-06-30"])").value(),
            (ReportRequest{"party", std::nullopt, date_of("2025-02-01"), std::nullopt, -3, date_of("2025-06-30")}));
  // Five values put the date where partyId stands, or leave today out.
  const std::pair<std::string_view, std::string_view> short_or_long[] = {
      {R"(["party",null,null,null,"2025-06-30"])", "invalid length 5, expected struct ReportRequest with 6 elements"},
      {R"([])", "invalid length 0, expected struct ReportRequest with 6 elements"},
      {R"(["party",null,null,null,null,"2025-06-30",1])", "invalid length 7, expected struct ReportRequest with 6 elements"},
      {R"("party")", "invalid type, expected struct ReportRequest"},
      {R"(42)", "invalid type, expected struct ReportRequest"},
  };
  for (const auto& [json, reason] : short_or_long) {
    const auto result = read(json);
    ASSERT_FALSE(result.has_value()) << json;
    EXPECT_EQ(result.error().key, "request") << json;
    EXPECT_EQ(result.error().reason, reason) << json;
  }
  EXPECT_EQ(read(R"(["party",null,null,null,null,null])").error().key, "request.today");
}

TEST(ReportRequestReader, RefusesWhatIsNotARequest) {
  struct Case {
    std::string_view json;
    std::string_view key;  // the field named in the refusal
  };
  const Case cases[] = {
      {R"("summary")", "request"},
      {R"(7)", "request"},
      {R"({"Kind":"summary","today":"2025-06-30"})", "request.kind"},
      {R"({"kind":"summary"})", "request.today"},
      {R"({"kind":"summary","today":null})", "request.today"},
      {R"({"kind":5,"today":"2025-06-30"})", "request.kind"},
      {R"({"kind":"summary","from":"2025-1-01","today":"2025-06-30"})", "request.from"},
      {R"({"kind":"summary","to":20250101,"today":"2025-06-30"})", "request.to"},
      {R"({"kind":"accounts","accountId":12.5,"today":"2025-06-30"})", "request.accountId"},
      {R"({"kind":"accounts","accountId":"12","today":"2025-06-30"})", "request.accountId"},
      {R"({"kind":"accounts","accountId":18446744073709551615,"today":"2025-06-30"})", "request.accountId"},
      {R"({"kind":"party","partyId":true,"today":"2025-06-30"})", "request.partyId"},
  };
  for (const Case& c : cases) {
    const auto result = read(c.json);
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error().key, c.key) << c.json;
  }
}

TEST(ReportRequestReader, TheLargestSignedIdentifierIsAccepted) {
  EXPECT_EQ(read(R"({"kind":"accounts","accountId":9223372036854775807,"today":"2025-06-30"})").value().account_id,
            std::numeric_limits<std::int64_t>::max());
}

TEST(ReportCatalogWriter, WritesKeysInOrderAndNullForNoPicker) {
  const std::vector<ReportCatalogEntry> entries = {
      {"summary", "Gelir-gider özeti", "Dönemin geliri.", "general", true, std::nullopt},
      {"cards", "Kredi kartı hareketleri", "Kart.", "credit", true, "card"},
  };
  EXPECT_EQ(write_report_catalog(entries),
            R"([{"kind":"summary","title":"Gelir-gider özeti","description":"Dönemin geliri.","group":"general",)"
            R"("period":true,"picker":null},{"kind":"cards","title":"Kredi kartı hareketleri","description":"Kart.",)"
            R"("group":"credit","period":true,"picker":"card"}])");
  EXPECT_EQ(write_report_catalog({}), "[]");
}

TEST(ReportViewWriter, AnEmptyDocumentHasNullSubjectAndEmptyArrays) {
  ReportView view;
  view.kind = "debts";
  view.title = "Borç ve alacaklar";
  view.period = "30.06.2025 itibarıyla";
  view.currency = "TRY";
  view.generated_on = date_of("2025-06-30");
  EXPECT_EQ(write_report_view(view),
            R"({"kind":"debts","title":"Borç ve alacaklar","period":"30.06.2025 itibarıyla","subject":null,)"
            R"("currency":"TRY","generatedOn":"2025-06-30","stats":[],"charts":[],"tables":[],"notes":[]})");
}

TEST(ReportViewWriter, EveryPartIsWrittenInKeyOrderWithValuesAsStrings) {
  ReportView view;
  view.kind = "accounts";
  view.title = "Hesap hareketleri";
  view.period = "Tüm zamanlar";
  view.subject = "Kasa";
  view.currency = "TRY";
  view.generated_on = date_of("2026-01-05");
  view.stats = {money_stat("Giren", -1250, Tone::Income, "ipucu"), ReportStat{"Oran", ReportCell::percent(205), {}, {}}};
  view.charts = {ReportChart{ChartKind::Progress, "Kullanım", {"Ocak", "Şubat"}, {{"Oran", Tone::Neutral, {1000, -5}}}}};
  ReportTable bare;
  bare.columns = {{"Ad", ColumnKind::Text}};
  bare.rows = {{ReportCell::empty()}};
  bare.row_count = 1250;
  ReportTable full;
  full.title = "Tablo";
  full.columns = {{"Tarih", ColumnKind::Date}, {"Tutar", ColumnKind::Money}, {"Miktar", ColumnKind::Number},
                  {"Pay", ColumnKind::Percent}};
  full.rows = {{ReportCell::make_date(date_of("2026-01-05")), ReportCell::money(0), ReportCell::number("12,5 kg"),
                ReportCell::percent(-5)}};
  full.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(-1250), ReportCell::empty(),
                         ReportCell::empty()};
  full.row_count = 1;
  full.note = "Not.";
  view.tables = {bare, full};
  view.notes = {"Bir \"not\"."};
  EXPECT_EQ(write_report_view(view),
            R"({"kind":"accounts","title":"Hesap hareketleri","period":"Tüm zamanlar","subject":"Kasa",)"
            R"("currency":"TRY","generatedOn":"2026-01-05",)"
            R"("stats":[{"label":"Giren","value":{"t":"money","v":"-1250"},"tone":"income","hint":"ipucu"},)"
            R"({"label":"Oran","value":{"t":"percent","v":"205"},"tone":null,"hint":null}],)"
            R"("charts":[{"kind":"progress","title":"Kullanım","labels":["Ocak","Şubat"],)"
            R"("series":[{"name":"Oran","tone":"neutral","values":["1000","-5"]}]}],)"
            R"("tables":[{"title":null,"columns":[{"label":"Ad","kind":"text"}],"rows":[[{"t":"empty","v":""}]],)"
            R"("total":null,"rowCount":1250,"note":null},)"
            R"({"title":"Tablo","columns":[{"label":"Tarih","kind":"date"},{"label":"Tutar","kind":"money"},)"
            R"({"label":"Miktar","kind":"number"},{"label":"Pay","kind":"percent"}],)"
            R"("rows":[[{"t":"date","v":"2026-01-05"},{"t":"money","v":"0"},{"t":"number","v":"12,5 kg"},)"
            R"({"t":"percent","v":"-5"}]],"total":[{"t":"text","v":"Toplam"},{"t":"money","v":"-1250"},)"
            R"({"t":"empty","v":""},{"t":"empty","v":""}],"rowCount":1,"note":"Not."}],)"
            R"("notes":["Bir \"not\"."]})");
}

TEST(ReportViewWriter, ExtremeValuesKeepEveryDigit) {
  json::Writer w;
  write_report_cell(w, ReportCell::money(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(w.take(), R"({"t":"money","v":"-9223372036854775808"})");
}

}  // namespace
}  // namespace ov
