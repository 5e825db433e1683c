// Column detection: header row choice, header words, samples, signature and remembered mappings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/import/columns.h"
#include "storage/repo/history_import.h"
#include "storage/repo/import_mappings.h"
#include "support_storage/fixture_book.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov {
namespace {

ImportRowCells texts(std::initializer_list<const char*> cells) {
  ImportRowCells row;
  for (const char* c : cells) row.push_back(ImportCell::of_text(c));
  return row;
}

std::vector<std::optional<std::string>> suggestions(const ImportColumns& columns) {
  std::vector<std::optional<std::string>> out;
  for (const auto& c : columns.columns) out.push_back(c.suggestion);
  return out;
}

using Opt = std::optional<std::string>;

TEST(ImportHeaderWords, AliasTableAfterFolding) {
  using T = HeaderMatch::Type;
  const std::pair<const char*, HeaderMatch> cases[] = {
      {"Tarih", {T::Field, ImportField::Date}},
      {"\u0130\u015Flem Tarihi", {T::Field, ImportField::Date}},
      {"ISLEM TARIHI", {T::Field, ImportField::Date}},
      {"Tarih.:", {T::Field, ImportField::Date}},
      {"Tarih :", {T::Field, ImportField::Date}},
      {"A\u00C7IKLAMA.", {T::Field, ImportField::Description}},
      {"Gelir/Gider", {T::Field, ImportField::Kind}},
      {"Gider Tutar\u0131", {T::Field, ImportField::Expense}},
      {"Alt  Kategori", {T::Field, ImportField::Subcategory}},
      {"Kasa/Banka", {T::Field, ImportField::Account}},
      {"Kimden/Kime", {T::Field, ImportField::Party}},
      {"\u0130\u015F", {T::Field, ImportField::Activity}},
      {"D\u00F6vizli Hesap Kuru", {T::Field, ImportField::Rate}},
      {"Para Birimi", {T::Field, ImportField::Currency}},
      {"Bor\u00E7", {T::Ambiguous, ImportField::Date}},
      {"Alacak", {T::Ambiguous, ImportField::Date}},
      {"B/A", {T::Ambiguous, ImportField::Date}},
      {"income", {}},
      {"expense", {}},
      {"party", {}},
      {"kind", {}},
      {"activity", {}},
      {"Tarihi", {}},
      {"", {}},
  };
  for (const auto& [text, match] : cases) EXPECT_EQ(match_header_alias(text), match) << text;
  for (std::size_t i = 0; i < kImportFieldCount; ++i) {
    const auto field = static_cast<ImportField>(i);
    EXPECT_EQ(parse_import_field(import_field_text(field)), field);
  }
  EXPECT_EQ(parse_import_field("Date"), std::nullopt);
  EXPECT_EQ(parse_import_field(""), std::nullopt);
}

TEST(ImportHeaderRow, Detection) {
  const ImportCell E = ImportCell::empty();
  // A title, an empty row, then the headers.
  EXPECT_EQ(detect_header_row({texts({"Kasa defteri"}), {}, texts({"Tarih", "A\u00E7\u0131klama", "Tutar"})}), 2u);
  // Two rows with three recognised headers each: the earlier one.
  EXPECT_EQ(detect_header_row({texts({"x"}), texts({"Tarih", "Tutar", "Hesap"}), texts({"Tarih", "Tutar", "Hesap"})}),
            1u);
  // Numbers and dates never count as header words.
  EXPECT_EQ(detect_header_row({{ImportCell::of_number(1), ImportCell::of_number(2)}, texts({"Tutar"})}), 1u);
  // No header word: the first row with two non-empty cells, past row 25 too.
  std::vector<ImportRowCells> plain(30, texts({"a", "  "}));
  plain.push_back({E, ImportCell::of_number(3), ImportCell::of_date(Date{2024, 1, 1})});
  EXPECT_EQ(detect_header_row(plain), 30u);
  // A header word below row 25 is not looked at.
  std::vector<ImportRowCells> late(25, texts({"a"}));
  late.push_back(texts({"Tarih", "Tutar"}));
  EXPECT_EQ(detect_header_row(late), 25u);  // found again by the two-cell fallback
  EXPECT_EQ(detect_header_row({texts({"a"}), texts({"b", ""})}), 0u);
  EXPECT_EQ(detect_header_row({}), 0u);
}

TEST(ImportHeaderRow, TextsAndSignature) {
  const std::vector<ImportRowCells> rows{texts({" Tarih ", "Tutar"}), texts({"1", "2", "3", "4"}),
                                         {ImportCell::of_number(12.5)}};
  EXPECT_EQ(header_texts(rows, 0), (std::vector<std::string>{"Tarih", "Tutar", "", ""}));
  EXPECT_EQ(header_texts(rows, 2), (std::vector<std::string>{"12,5", "", "", ""}));
  EXPECT_EQ(header_texts(rows, 9), (std::vector<std::string>(4)));
  EXPECT_TRUE(header_texts({}, 0).empty());
  EXPECT_TRUE(header_texts({{}, {}}, 0).empty());

  const std::string sig = header_signature({"Tarih", "Tutar"});
  EXPECT_EQ(sig.size(), 64u);
  EXPECT_EQ(sig.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(header_signature({"TAR\u0130H", " tutar  "}), sig);
  EXPECT_NE(header_signature({"Tutar", "Tarih"}), sig);
  EXPECT_NE(header_signature({"Tarih", "Tutar", ""}), sig);
  // SHA-256 of the empty text.
  EXPECT_EQ(header_signature({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ImportMappingText, StoredFormRoundTrip) {
  const ImportMappingList mapping{Opt("date"), Opt("description"), std::nullopt, Opt("amount"), Opt("")};
  EXPECT_EQ(import_mapping_text(mapping), "[\"date\",\"description\",null,\"amount\",\"\"]");
  EXPECT_EQ(parse_import_mapping_text(import_mapping_text(mapping)), mapping);
  EXPECT_EQ(parse_import_mapping_text(" [ \"date\" , null ] \n"), (ImportMappingList{Opt("date"), std::nullopt}));
  for (const char* bad : {"", "{}", "[1]", "[\"a\"] x", "[\"a\",[]]", "\"date\"", "[\"a\""})
    EXPECT_EQ(parse_import_mapping_text(bad), std::nullopt) << bad;
}

class ImportColumnsTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  std::filesystem::path csv(std::string_view name, std::string_view text) {
    return testing::write_bytes(files_ / name, text);
  }
  ImportColumns columns(const std::filesystem::path& path, std::optional<std::size_t> header_row = std::nullopt) {
    auto got = read_import_columns(db(), book_.id, path, std::nullopt, header_row);
    EXPECT_TRUE(got.has_value()) << (got ? "" : got.error().code);
    return got ? *got : ImportColumns{};
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
  testing::TempDir files_;
};

TEST_F(ImportColumnsTest, TitleRowsAboveTheHeader) {
  const auto path = csv("kasa.csv", "Kasa defteri\n\nTarih;A\u00E7\u0131klama;Tutar\n13.05.2024;Market;12,5\n");
  const ImportColumns got = columns(path);
  EXPECT_EQ(got.header_row, 1u);  // the empty line yields no record
  EXPECT_EQ(suggestions(got), (std::vector<Opt>{Opt("date"), Opt("description"), Opt("amount")}));
  EXPECT_EQ(got.data_rows, 1u);
  EXPECT_FALSE(got.remembered);
  ASSERT_EQ(got.columns.size(), 3u);
  EXPECT_EQ(got.columns[0], (ImportColumn{0, "Tarih", Opt("date"), false, {"13.05.2024"}}));
}

TEST_F(ImportColumnsTest, FirstFieldWinsAndAmbiguousHeaders) {
  const auto path = csv("k.csv", "Tarih;Gider;Gider Tutar\u0131;Bor\u00E7;Alacak;Tutar;Tutar\n");
  const ImportColumns got = columns(path);
  EXPECT_EQ(suggestions(got), (std::vector<Opt>{Opt("date"), Opt("expense"), std::nullopt, std::nullopt, std::nullopt,
                                                Opt("amount"), std::nullopt}));
  std::vector<bool> ambiguous;
  for (const auto& c : got.columns) ambiguous.push_back(c.ambiguous);
  EXPECT_EQ(ambiguous, (std::vector<bool>{false, false, false, true, true, false, false}));
  EXPECT_EQ(got.data_rows, 0u);
}

TEST_F(ImportColumnsTest, RequestedHeaderRowAndWidestRow) {
  const auto path = csv("k.csv", "Tarih;Tutar\na;b;c\n");
  EXPECT_EQ(columns(path, 1).header_row, 1u);
  const ImportColumns fallback = columns(path, 2);  // equal to the row count
  EXPECT_EQ(fallback.header_row, 0u);
  ASSERT_EQ(fallback.columns.size(), 3u);
  EXPECT_EQ(fallback.columns[2].header, "");
  EXPECT_EQ(fallback.columns[2].samples, std::vector<std::string>{"c"});

  const ImportColumns nothing = columns(csv("bos.csv", ""));
  EXPECT_EQ(nothing, (ImportColumns{0, {}, 0, false}));
}

TEST_F(ImportColumnsTest, SamplesSkipBlanksAndShowNumbersAndDates) {
  const auto path = testing::write_xlsx(files_ / "ornek.xlsx", [](lxw_workbook* wb) {
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_worksheet* s = workbook_add_worksheet(wb, "Veri");
    worksheet_write_string(s, 0, 0, "Tutar", nullptr);
    worksheet_write_string(s, 0, 1, "Tarih", nullptr);
    worksheet_write_string(s, 2, 0, "  ", nullptr);
    worksheet_write_number(s, 3, 0, 12, nullptr);
    lxw_datetime when{2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(s, 5, 0, &when, date);
    worksheet_write_string(s, 6, 0, "x", nullptr);
    worksheet_write_number(s, 7, 0, 1250.5, nullptr);
  });
  const ImportColumns got = columns(path);
  ASSERT_EQ(got.columns.size(), 2u);
  EXPECT_EQ(got.columns[0].samples, (std::vector<std::string>{"12", "05.03.2024", "x"}));
  EXPECT_TRUE(got.columns[1].samples.empty());
  EXPECT_EQ(got.data_rows, 7u);
}

TEST_F(ImportColumnsTest, RememberedMappingReplacesHeaderWords) {
  const auto path = csv("k.csv", "Tarih;Bor\u00E7;Tutar;Hesap\n1;2;3;4\n");
  const std::string signature = header_signature({"Tarih", "Bor\u00E7", "Tutar", "Hesap"});
  ASSERT_TRUE(save_import_mapping(db(), book_.id, signature, "[\"date\",null,\"amount\"]").has_value());
  const ImportColumns got = columns(path);
  EXPECT_TRUE(got.remembered);
  EXPECT_EQ(suggestions(got), (std::vector<Opt>{Opt("date"), std::nullopt, Opt("amount"), std::nullopt}));
  EXPECT_TRUE(got.columns[1].ambiguous);

  // A text kept as stored, even one that is no field.
  ASSERT_TRUE(save_import_mapping(db(), book_.id, signature, "[\"party\",\"tutar\",\"\",\"account\"]").has_value());
  EXPECT_EQ(suggestions(columns(path)), (std::vector<Opt>{Opt("party"), Opt("tutar"), Opt(""), Opt("account")}));

  // Another book's mapping does not count.
  const auto other = testing::create_fixture_book(db(), "Dükkân");
  auto theirs = read_import_columns(db(), other.id, path, std::nullopt, std::nullopt);
  ASSERT_TRUE(theirs.has_value());
  EXPECT_FALSE(theirs->remembered);
  EXPECT_EQ(suggestions(*theirs), (std::vector<Opt>{Opt("date"), std::nullopt, Opt("amount"), Opt("account")}));
}

TEST_F(ImportColumnsTest, UnreadableStoredMappingsAreIgnored) {
  const auto path = csv("k.csv", "Tarih;Tutar\n");
  const std::string signature = header_signature({"Tarih", "Tutar"});
  for (const char* stored : {"not json", "{\"a\":1}", "[1,2]", "[\"date\"] trailing"}) {
    ASSERT_TRUE(save_import_mapping(db(), book_.id, signature, stored).has_value());
    const ImportColumns got = columns(path);
    EXPECT_FALSE(got.remembered) << stored;
    EXPECT_EQ(suggestions(got), (std::vector<Opt>{Opt("date"), Opt("amount")})) << stored;
  }
  auto loaded = load_import_mapping(db(), book_.id, signature);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, Opt("[\"date\"] trailing"));
  EXPECT_EQ(load_import_mapping(db(), book_.id, "yok").value(), std::nullopt);
}

TEST_F(ImportColumnsTest, ErrorsOfBookAndFile) {
  EXPECT_EQ(read_import_columns(db(), 9999, files_ / "yok.csv", std::nullopt, std::nullopt).error().code, "not_found");
  EXPECT_EQ(read_import_columns(db(), book_.id, files_ / "yok.csv", std::nullopt, std::nullopt).error().code,
            "import_unreadable");
  EXPECT_EQ(read_import_columns(db(), book_.id, files_ / "k.ods", std::nullopt, std::nullopt).error().code,
            "import_unsupported_file");
}

TEST_F(ImportColumnsTest, LatestStandingImportOfTheSameContent) {
  const std::string hash(64, 'a');
  EXPECT_EQ(latest_standing_import(db(), book_.id, hash).value(), std::nullopt);
  const auto first = insert_import_batch(db(), book_.id, "a.csv", hash, std::nullopt, 1, 0, 0).value();
  const auto second = insert_import_batch(db(), book_.id, "b.csv", hash, std::nullopt, 1, 0, 0).value();
  insert_import_batch(db(), book_.id, "c.csv", std::string(64, 'b'), std::nullopt, 1, 0, 0).value();
  auto latest = latest_standing_import(db(), book_.id, hash);
  ASSERT_TRUE(latest.has_value() && latest->has_value());
  EXPECT_EQ((*latest)->id, second);
  testing::exec_or_throw(db(), "UPDATE import_batches SET undone_at = '2026-01-02T00:00:00Z' WHERE id = " +
                                   std::to_string(second));
  EXPECT_EQ(latest_standing_import(db(), book_.id, hash).value()->id, first);
  const auto other = testing::create_fixture_book(db(), "Dükkân");
  EXPECT_EQ(latest_standing_import(db(), other.id, hash).value(), std::nullopt);
}

}  // namespace
}  // namespace ov
