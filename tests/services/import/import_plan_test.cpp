// Import planning as a whole: the mapping checks, the header row, empty rows,
// the open choices and the defaults an ImportSpec names.
#include <gtest/gtest.h>

#include <functional>

#include "import_fixture.h"
#include "services/import/columns.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov::testing {
namespace {

using ImportPlanTest = ImportFixture;

const ImportRowCells kHeader = texts({"Tarih", "Tutar", "Hesap", "Kategori"});
const ImportMappingList kBasic = mapping_of({"date", "amount", "account", "category"});

TEST_F(ImportPlanTest, MappingChecks) {
  struct Case {
    std::string_view name;
    ImportMappingList mapping;
    std::string_view code;  // "" for a valid mapping
  };
  ImportMappingList with_gaps = {std::string("date"), std::nullopt, std::string(""), std::string("amount")};
  const std::vector<Case> cases = {
      {"gaps are ignored", with_gaps, ""},
      {"capital letter", mapping_of({"Date", "amount"}), "import_mapping_invalid"},
      {"field twice", mapping_of({"date", "amount", "date"}), "import_field_mapped_twice"},
      {"first offence decides", mapping_of({"tarih", "date", "date"}), "import_mapping_invalid"},
      {"no date", mapping_of({"amount"}), "import_date_column_required"},
      {"no amount", mapping_of({"date"}), "import_amount_column_required"},
      {"amount with expense", mapping_of({"date", "amount", "expense"}), "import_amount_columns_conflict"},
      {"income alone", mapping_of({"date", "income"}), ""},
      {"income and expense", mapping_of({"date", "income", "expense"}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_import_mapping(c.mapping);
    EXPECT_EQ(checked ? "" : checked.error().code, c.code);
    if (!checked) {
      EXPECT_EQ(checked.error().kind, ErrorKind::Validation);
    }
  }
}

TEST_F(ImportPlanTest, AFileErrorComesBeforeAMappingError) {
  ImportSpec spec = spec_of(mapping_of({"Date"}));
  spec.path = (files_ / "kasa.ods").string();
  auto p = plan_import(db(), book(), spec);
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().code, "import_unsupported_file");
}

TEST_F(ImportPlanTest, HeaderRowNumbersTheRowsBelowIt) {
  const std::vector<ImportRowCells> rows = {texts({"Başlık"}), kHeader, texts({"13.05.2024", "-5", "Kasa", "Market"})};
  ImportSpec spec = spec_of(kBasic, "signed");
  spec.header_row = 1;
  auto given = plan(spec, rows);
  ASSERT_TRUE(given.has_value());
  ASSERT_EQ(given->preview_rows.size(), 1u);
  EXPECT_EQ(given->preview_rows[0].row, 3u);
  EXPECT_EQ(given->headers, (std::vector<std::string>{"Tarih", "Tutar", "Hesap", "Kategori"}));

  spec.header_row = rows.size();  // past the sheet: detected instead
  auto detected = plan(spec, rows);
  ASSERT_TRUE(detected.has_value());
  EXPECT_EQ(detected->preview_rows.size(), 1u);
  EXPECT_EQ(detected->headers, given->headers);
}

TEST_F(ImportPlanTest, EmptyRowsAreCountedAndKeepLaterNumbers) {
  auto only_header = plan(spec_of(kBasic, "signed"), {kHeader});
  ASSERT_TRUE(only_header.has_value());
  EXPECT_TRUE(only_header->preview_rows.empty());
  EXPECT_EQ(only_header->empty_rows, 0u);

  auto gaps = plan(spec_of(kBasic, "signed"),
                   {kHeader, texts({"13.05.2024", "-5", "Kasa", "Market"}), {}, texts({" ", "", " "}),
                    texts({"", "", "", "", "ignored column"}), texts({"14.05.2024", "-6", "Kasa", "Market"})});
  ASSERT_TRUE(gaps.has_value());
  EXPECT_EQ(gaps->empty_rows, 3u);
  ASSERT_EQ(gaps->preview_rows.size(), 2u);
  EXPECT_EQ(gaps->preview_rows[1].row, 6u);
}

// Columns as far apart as a workbook allows: the last one is detected,
// sampled and planned as any other, and a row holding cells only outside the
// mapped columns is empty.
TEST_F(ImportPlanTest, FarColumnsOfAWorkbookAreReadAndPlanned) {
  constexpr lxw_col_t kLast = 16383;  // XFD
  const auto path = write_xlsx(files_ / "uzak.xlsx", [](lxw_workbook* wb) {
    lxw_worksheet* s = workbook_add_worksheet(wb, "Veri");
    worksheet_write_string(s, 0, 0, "Tarih", nullptr);
    worksheet_write_string(s, 0, 2, "Hesap", nullptr);
    worksheet_write_string(s, 0, 3, "Kategori", nullptr);
    worksheet_write_string(s, 0, kLast, "Tutar", nullptr);
    for (lxw_row_t r = 1; r <= 300; ++r) {
      if (r == 150) {
        worksheet_write_string(s, r, 9000, "not mapped", nullptr);
        continue;
      }
      worksheet_write_string(s, r, 0, "13.05.2024", nullptr);
      worksheet_write_string(s, r, 2, "Kasa", nullptr);
      worksheet_write_string(s, r, 3, "Market", nullptr);
      worksheet_write_number(s, r, kLast, -static_cast<double>(r), nullptr);
    }
  });
  const auto columns = read_import_columns(db(), fixture_.id, path, std::nullopt, std::nullopt);
  ASSERT_TRUE(columns.has_value()) << columns.error().code;
  ASSERT_EQ(columns->columns.size(), std::size_t{kLast} + 1);
  EXPECT_EQ(columns->columns[kLast], (ImportColumn{kLast, "Tutar", std::string("amount"), false, {"-1", "-2", "-3"}}));
  EXPECT_EQ(columns->columns[9000].samples, std::vector<std::string>{"not mapped"});
  EXPECT_TRUE(columns->columns[100].samples.empty());
  EXPECT_EQ(columns->data_rows, 300u);

  ImportMappingList mapping(std::size_t{kLast} + 1);
  for (std::size_t i = 0; i < mapping.size(); ++i) {
    if (columns->columns[i].suggestion) mapping[i] = columns->columns[i].suggestion;
  }
  ImportSpec spec = spec_of(mapping, "signed");
  spec.path = path.string();
  auto p = plan_import(db(), book(), spec);
  ASSERT_TRUE(p.has_value()) << p.error().code;
  EXPECT_EQ(p->empty_rows, 1u);
  ASSERT_EQ(p->preview_rows.size(), 299u);
  ASSERT_EQ(p->rows.size(), 299u);
  EXPECT_EQ(p->rows[0].amount, 100);
  EXPECT_EQ(p->rows.back().amount, 30000);
  EXPECT_EQ(p->rows.back().row, 301u);
  EXPECT_EQ(p->preview_rows[149].row, 152u);  // after the empty row
}

TEST_F(ImportPlanTest, DateOrderIsSettledByTheFileOrLeftOpen) {
  auto settled = plan(spec_of(kBasic, "signed"), {kHeader, texts({"13/05/2024", "-5", "Kasa", "Market"}),
                                                  texts({"05/06/2024", "-5", "Kasa", "Market"})});
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->date_order, DateOrder::DMY);
  EXPECT_FALSE(settled->needs_date_order);
  EXPECT_EQ(settled->preview_rows[1].date, date_of("2024-06-05"));

  const std::vector<ImportRowCells> mixed = {kHeader, texts({"13/05/2024", "-5", "Kasa", "Market"}),
                                             texts({"05/13/2024", "-5", "Kasa", "Market"}),
                                             texts({"05/06/2024", "-5", "Kasa", "Market"})};
  auto open = plan(spec_of(kBasic, "signed"), mixed);
  ASSERT_TRUE(open.has_value());
  EXPECT_FALSE(open->date_order);
  EXPECT_TRUE(open->needs_date_order);
  EXPECT_EQ(open->preview_rows[2].problems, std::vector<std::string_view>{"import_row_ambiguous_date"});
  EXPECT_EQ(open->preview_rows[0].date, date_of("2024-05-13"));

  for (const auto& [order, expected] : std::vector<std::pair<std::string, std::string>>{
           {"DMY", "2024-06-05"}, {"MDY", "2024-05-06"}}) {
    ImportSpec spec = spec_of(kBasic, "signed");
    spec.date_order = order;
    auto chosen = plan(spec, mixed);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_FALSE(chosen->needs_date_order);
    EXPECT_EQ(chosen->preview_rows[2].date, date_of(expected));
  }
}

TEST_F(ImportPlanTest, DecimalMarkFromTheSpecWinsOverTheTexts) {
  const std::vector<ImportRowCells> rows = {kHeader, texts({"13.05.2024", "-1,5", "Kasa", "Market"}),
                                            texts({"14.05.2024", "-1.250", "Kasa", "Market"})};
  auto from_texts = plan(spec_of(kBasic, "signed"), rows);
  ASSERT_TRUE(from_texts.has_value());
  EXPECT_EQ(from_texts->decimal_mark, DecimalMark::Comma);
  EXPECT_EQ(from_texts->preview_rows[1].amount, 125000);

  ImportSpec dot = spec_of(kBasic, "signed");
  dot.decimal = ".";
  auto forced = plan(dot, rows);
  ASSERT_TRUE(forced.has_value());
  EXPECT_EQ(forced->decimal_mark, DecimalMark::Dot);
  EXPECT_EQ(forced->preview_rows[1].amount, 125);

  ImportSpec other = spec_of(kBasic, "signed");
  other.decimal = ";";
  auto ignored = plan(other, rows);
  ASSERT_TRUE(ignored.has_value());
  EXPECT_EQ(ignored->decimal_mark, DecimalMark::Comma);

  auto open = plan(spec_of(kBasic, "signed"), {kHeader, texts({"14.05.2024", "-1.250", "Kasa", "Market"})});
  ASSERT_TRUE(open.has_value());
  EXPECT_TRUE(open->needs_decimal);
  EXPECT_FALSE(open->decimal_mark);
}

TEST_F(ImportPlanTest, AnOpenAmountModeLeavesCleanRowsWithoutAmount) {
  const std::vector<ImportRowCells> rows = {kHeader, texts({"13.05.2024", "-5", "Kasa", "Market"})};
  for (const std::optional<std::string>& mode : {std::optional<std::string>(), std::optional<std::string>("Signed")}) {
    auto p = plan(spec_of(kBasic, mode), rows);
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->needs_amount_mode);
    EXPECT_EQ(p->preview_rows[0].problems, std::vector<std::string_view>{"import_row_missing_amount"});
    EXPECT_TRUE(p->rows.empty());
  }
  auto with_kind = plan(spec_of(mapping_of({"date", "amount", "account", "category", "kind"})),
                        {texts({"a", "b", "c", "d", "e"}), texts({"13.05.2024", "5", "Kasa", "Market", "gider"})});
  ASSERT_TRUE(with_kind.has_value());
  EXPECT_FALSE(with_kind->needs_amount_mode);
  EXPECT_EQ(with_kind->rows.size(), 1u);
}

TEST_F(ImportPlanTest, DefaultsMustBeUsable) {
  const std::vector<ImportRowCells> rows = {kHeader};
  insert_test_account(db(), fixture_.id, AccountSubtype::Cash, "Eski");
  exec_or_throw(db(), "UPDATE accounts SET archived_at = '2026-01-01T00:00:00Z' WHERE name = 'Eski'");
  const std::int64_t archived = query_int(db(), "SELECT id FROM accounts WHERE name = 'Eski'");
  struct Case {
    std::string_view name;
    std::function<void(ImportSpec&)> set;
    std::string_view code;
    ErrorKind kind;
  };
  const std::vector<Case> cases = {
      {"archived account", [&](ImportSpec& s) { s.default_account_id = archived; }, "account_not_found",
       ErrorKind::BusinessRule},
      {"system account", [&](ImportSpec& s) { s.default_account_id = fixture_.opening.id; }, "account_not_found",
       ErrorKind::BusinessRule},
      {"income default naming an expense category",
       [&](ImportSpec& s) { s.default_income_category_id = fixture_.expense.id; }, "category_mismatch",
       ErrorKind::Validation},
      {"expense default naming a cash account",
       [&](ImportSpec& s) { s.default_expense_category_id = fixture_.cash.id; }, "category_mismatch",
       ErrorKind::Validation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportSpec spec = spec_of(kBasic, "signed");
    c.set(spec);
    auto p = plan(spec, rows);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().code, c.code);
    EXPECT_EQ(p.error().kind, c.kind);
  }
}

TEST_F(ImportPlanTest, PlanningTwiceGivesTheSamePlan) {
  const std::vector<ImportRowCells> rows = {kHeader, texts({"13.05.2024", "-5", "Kasa", "Market"}),
                                            texts({"x", "-5", "Yok", "Market"})};
  auto first = plan(spec_of(kBasic, "signed"), rows);
  auto second = plan(spec_of(kBasic, "signed"), rows);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->preview_rows, second->preview_rows);
  EXPECT_EQ(first->rows, second->rows);
}

}  // namespace
}  // namespace ov::testing
