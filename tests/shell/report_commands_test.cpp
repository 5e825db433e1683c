// The report commands through the dispatcher: the catalogue, a report for the
// screen, the export into the test folder, and the order of their checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "book_command_fixture.h"
#include "command_harness.h"
#include "services/reports/engine.h"
#include "services/reports/export/export.h"
#include "shell/dialogs.h"
#include "storage/json/writer.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::kLockedReply;
using testing::Reply;
using testing::parsed;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ReportCommands : public ::testing::Test {
 protected:
  ReportCommands() {
    testing::post_test_expense(h.db(), book, "2025-01-20", 1250);
    testing::post_test_expense(h.db(), book, "2025-02-03", 700);
  }
  ~ReportCommands() override { ::unsetenv("ORVANTA_DENEME_KAYIT"); }

  std::string args(std::string_view request, std::string_view rest = "") const {
    std::string out = R"({"bookId":)" + std::to_string(book.id) + R"(,"request":)" + std::string(request);
    if (!rest.empty()) out += "," + std::string(rest);
    return out + "}";
  }
  std::size_t failures(const testing::CaptureLog& log, std::string_view command, std::string_view code) const {
    std::size_t n = 0;
    for (const LogRecord& r : log.matching(LogLevel::Warn, "komut başarısız")) {
      if (r.field("command") == command && r.field("code") == code) ++n;
    }
    return n;
  }

  testing::CommandHarness h;
  testing::FixtureBook book = testing::create_fixture_book(h.db());
};

constexpr std::string_view kSummary = R"({"kind":"summary","today":"2025-06-30"})";

TEST_F(ReportCommands, ListReportsRepliesTheCatalogueInOrder) {
  const Reply r = h.call("list_reports", R"({"bookId":)" + std::to_string(book.id) + "}");
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.items().size(), 14u);
  EXPECT_EQ(json::write(v.items()[0]),
            R"({"kind":"summary","title":"Gelir-gider özeti","description":"Dönemin geliri, gideri ve farkı; ay ay )"
            R"(karşılaştırma.","group":"general","period":true,"picker":null})");
  EXPECT_EQ(v.items()[4].find("picker")->as_string(), "account");
}

TEST_F(ReportCommands, GetReportRepliesTheWholeDocument) {
  const Reply r = h.call("get_report", args(kSummary));
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_EQ(v.find("kind")->as_string(), "summary");
  EXPECT_EQ(v.find("generatedOn")->as_string(), "2025-06-30");
  EXPECT_TRUE(v.find("subject")->is_null());
  const json::Value& table = v.find("tables")->items().at(0);
  EXPECT_EQ(table.find("rowCount")->as_int(), 2);
  EXPECT_EQ(json::write(table.find("total")->items()[2]), R"({"t":"money","v":"1950"})");
  EXPECT_EQ(json::write(*v.find("stats")->items()[1].find("value")), R"({"t":"money","v":"1950"})");
}

TEST_F(ReportCommands, ReportErrorsAreRepliedAndLogged) {
  testing::CaptureLog log;
  struct Case {
    std::string request;
    std::int64_t book_offset;
    std::string_view code;
  };
  const Case cases[] = {
      {R"({"kind":"summary","from":"2026-03-01","to":"2026-02-28","today":"2026-03-01"})", 0, "invalid_date_range"},
      {R"({"kind":"Summary","today":"2026-03-01"})", 0, "unknown_report"},
      {R"({"kind":"nope","from":"2026-03-01","to":"2026-02-28","today":"2026-03-01"})", 999, "not_found"},
  };
  for (const Case& c : cases) {
    const std::string call_args = R"({"bookId":)" + std::to_string(book.id + c.book_offset) + R"(,"request":)" +
                                  c.request + "}";
    EXPECT_EQ(h.call("get_report", call_args).code(), c.code) << c.request;
    EXPECT_EQ(failures(log, "get_report", c.code), 1u) << c.code;
  }
  EXPECT_EQ(h.call("list_reports", R"({"bookId":999999})").code(), "not_found");
  EXPECT_EQ(failures(log, "list_reports", "not_found"), 1u);
}

TEST_F(ReportCommands, UnreadableArgumentsAreRefusedAsTextWithoutALogLine) {
  testing::CaptureLog log;
  const Reply cases[] = {
      h.call("get_report", args(R"({"kind":"summary","today":null})")),
      h.call("get_report", args(R"(["summary",null,null,null,"2025-06-30"])")),
      h.call("get_report", R"({"request":{"kind":"summary","today":"2025-06-30"}})"),
      h.call("export_report", args(kSummary, R"("format":"csv")")),
      h.call("list_reports", R"({"bookId":"1"})"),
  };
  for (const Reply& r : cases) EXPECT_TRUE(r.refused_as_text()) << r.json;
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);
}

TEST_F(ReportCommands, ALockedApplicationRefusesEveryReportCommand) {
  h.state().locked = true;
  EXPECT_EQ(h.call("list_reports", R"({"bookId":)" + std::to_string(book.id) + "}").json, kLockedReply);
  EXPECT_EQ(h.call("get_report", args(kSummary)).json, kLockedReply);
  EXPECT_EQ(h.call("export_report", args(kSummary, R"("format":"csv","dialogTitle":"Kaydet")")).json, kLockedReply);
}

TEST_F(ReportCommands, AnUnknownFormatIsRefusedFirstEvenWhileLocked) {
  testing::CaptureLog log;
  h.state().locked = true;
  for (std::string_view format : {"XLSX", " pdf", "xls", ""}) {
    const Reply r = h.call("export_report", args(kSummary, R"("format":")" + std::string(format) +
                                                               R"(","dialogTitle":"Kaydet")"));
    EXPECT_EQ(r.code(), "unknown_export_format") << format;
  }
  EXPECT_EQ(failures(log, "export_report", "unknown_export_format"), 4u);
}

TEST_F(ReportCommands, ExportWritesIntoTheTestFolderUnderTheSuggestedName) {
  testing::TempDir out;
  ::setenv("ORVANTA_DENEME_KAYIT", out.path().c_str(), 1);
  const std::filesystem::path expected = out / "Gelir-gider özeti 2025-06-30.csv";
  { std::ofstream old(expected); old << "eski içerik"; }
  const Reply r = h.call("export_report", args(kSummary, R"("format":"csv","dialogTitle":"Raporu kaydet")"));
  ASSERT_TRUE(r.ok) << r.json;
  std::string quoted;
  json::append_quoted(quoted, expected.string());
  EXPECT_EQ(r.json, quoted);
  const std::string written = file_text(expected);
  EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF")) << written.substr(0, 40);
  EXPECT_EQ(written.find("eski içerik"), std::string::npos);
}

TEST_F(ReportCommands, AnExportedRecordListHoldsEveryRowAsTheWholeDocumentWritesIt) {
  // One transaction for the rows, on the connection as one holder of it: a
  // holder that let go with a transaction open would see it rolled back.
  Connection& c = h.db();
  testing::exec_or_throw(c, "BEGIN");
  for (int i = 0; i < 450; ++i) testing::post_test_expense(c, book, "2025-03-10", 100 + i);
  testing::exec_or_throw(c, "COMMIT");
  testing::TempDir out;
  ::setenv("ORVANTA_DENEME_KAYIT", out.path().c_str(), 1);
  const Reply r = h.call("export_report", args(R"({"kind":"records","today":"2025-06-30"})",
                                               R"("format":"csv","dialogTitle":"Kaydet")"));
  ASSERT_TRUE(r.ok) << r.json;
  ReportRequest request;
  request.kind = "records";
  request.today = testing::date_of("2025-06-30");
  const auto whole = build_report(h.db(), book.id, request, false);
  ASSERT_TRUE(whole.has_value());
  const auto expected = render_report_file(h.db(), *whole, ExportFormat::Csv);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(file_text(out / "İşlem dökümü 2025-06-30.csv"), std::string(expected->begin(), expected->end()));
}

TEST_F(ReportCommands, ExportErrorsOfTheEngineComeBeforeAnyFile) {
  testing::TempDir out;
  ::setenv("ORVANTA_DENEME_KAYIT", out.path().c_str(), 1);
  const Reply r = h.call("export_report", args(R"({"kind":"nope","today":"2025-06-30"})",
                                               R"("format":"pdf","dialogTitle":"Kaydet")"));
  EXPECT_EQ(r.code(), "unknown_report");
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(ReportCommands, AFailedWriteIsExportWriteFailed) {
  testing::TempDir out;
  const std::filesystem::path missing = out / "yok";
  ::setenv("ORVANTA_DENEME_KAYIT", missing.c_str(), 1);
  testing::CaptureLog log;
  const Reply r = h.call("export_report", args(kSummary, R"("format":"xlsx","dialogTitle":"Kaydet")"));
  EXPECT_EQ(r.json,
            R"({"code":"export_write_failed","kind":"BUSINESS_RULE","messageKey":"errors.export_write_failed","params":{}})");
  EXPECT_EQ(failures(log, "export_report", "export_write_failed"), 1u);
}

TEST_F(ReportCommands, ACancelledDialogRepliesNullWithoutALogLine) {
  ::unsetenv("ORVANTA_DENEME_KAYIT");
  install_dialog_host(DialogHost{});  // no window: every dialog counts as cancelled
  testing::CaptureLog log;
  const Reply r = h.call("export_report", args(kSummary, R"("format":"pdf","dialogTitle":"Kaydet")"));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);
}

}  // namespace
}  // namespace ov
