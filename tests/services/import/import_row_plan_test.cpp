// Row planning: every problem code a row can carry, the values a clean row
// takes, and the lookups of accounts, categories, parties and activities.
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "services/ledger_fixture.h"

namespace ov::testing {
namespace {

// date, amount, account, category, subcategory, party, activity, currency, rate, description
const ImportMappingList kFull = mapping_of({"date", "amount", "account", "category", "subcategory", "party",
                                            "activity", "currency", "rate", "description"});
const ImportRowCells kFullHeader =
    texts({"Tarih", "Tutar", "Hesap", "Kategori", "Alt", "Kişi", "Faaliyet", "Döviz", "Kur", "Açıklama"});

struct RowCase {
  std::string_view name;
  ImportRowCells cells;
  std::vector<std::string_view> problems;
};

class ImportRowPlanTest : public ImportFixture {
 protected:
  ImportPreviewRow one_row(const ImportSpec& spec, ImportRowCells header, ImportRowCells row) {
    auto p = plan(spec, {std::move(header), std::move(row)});
    EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().code);
    if (!p || p->preview_rows.size() != 1) return {};
    return p->preview_rows[0];
  }
};

TEST_F(ImportRowPlanTest, EachProblemOfASingleAmountRow) {
  const std::vector<RowCase> cases = {
      {"clean", texts({"13.05.2024", "-150,00", "Kasa", "Market", "", "", "", "", "", "çay"}), {}},
      {"empty date cell", {E(), T("-5"), T("Kasa"), T("Market")}, {"import_row_missing_date"}},
      {"blank date text", texts({" ", "-5", "Kasa", "Market"}), {"import_row_invalid_date"}},
      {"two readings, no order", texts({"05/06/2024", "-5", "Kasa", "Market"}), {"import_row_ambiguous_date"}},
      {"impossible date", texts({"31.02.2024", "-5", "Kasa", "Market"}), {"import_row_invalid_date"}},
      {"unknown account", texts({"13.05.2024", "-5", "Yok", "Market"}), {"import_row_unknown_account"}},
      {"no account", texts({"13.05.2024", "-5", "", "Market"}), {"import_row_missing_account"}},
      {"zero", texts({"13.05.2024", "0", "Kasa", "Market"}), {"import_row_zero_amount"}},
      {"unreadable amount", texts({"13.05.2024", "abc", "Kasa", "Market"}), {"import_row_invalid_amount"}},
      {"undecided mark", texts({"13.05.2024", "1.250", "Kasa", "Market"}), {"import_row_ambiguous_amount"}},
      {"no amount", texts({"13.05.2024", "", "Kasa", "Market"}), {"import_row_missing_amount"}},
      {"currency of another account", texts({"13.05.2024", "-5", "Kasa", "Market", "", "", "", "USD"}),
       {"import_row_currency_mismatch"}},
      {"lira written tl", texts({"13.05.2024", "-5", "Kasa", "Market", "", "", "", "tl"}), {}},
      {"foreign account without rate", texts({"13.05.2024", "-5", "Döviz Kasası", "Market"}),
       {"import_row_missing_rate"}},
      {"foreign account, rate zero", texts({"13.05.2024", "-5", "Döviz Kasası", "Market", "", "", "", "", "0"}),
       {"import_row_missing_rate"}},
      {"unknown category", texts({"13.05.2024", "-5", "Kasa", "Yeni"}), {"import_row_unknown_category"}},
      {"income category on an expense", texts({"13.05.2024", "-5", "Kasa", "Maaş"}), {"import_row_unknown_category"}},
      {"no category, no default", texts({"13.05.2024", "-5", "Kasa", ""}), {"import_row_missing_category"}},
      {"unknown party", texts({"13.05.2024", "-5", "Kasa", "Market", "", "Ali Veli"}), {"import_row_unknown_party"}},
      {"unknown activity", texts({"13.05.2024", "-5", "Kasa", "Market", "", "", "Tarla"}),
       {"import_row_unknown_activity"}},
      {"problems in order, each once",
       texts({"x", "abc", "Yok", "Market", "", "Ali", "Tarla", "", "", ""}),
       {"import_row_invalid_date", "import_row_unknown_account", "import_row_invalid_amount",
        "import_row_unknown_party", "import_row_unknown_activity"}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportPreviewRow row = one_row(spec_of(kFull, "signed"), kFullHeader, c.cells);
    EXPECT_EQ(row.problems, c.problems);
    EXPECT_EQ(row.status, c.problems.empty() ? ImportRowStatus::Ready : ImportRowStatus::Error);
  }
}

TEST_F(ImportRowPlanTest, KindsAndAmountColumns) {
  const ImportMappingList with_kind = mapping_of({"date", "amount", "kind", "account", "category"});
  const ImportMappingList split = mapping_of({"date", "income", "expense", "account", "category"});
  struct Case {
    std::string_view name;
    ImportMappingList mapping;
    std::optional<std::string> mode;
    ImportRowCells cells;
    std::vector<std::string_view> problems;
    ImportRowKind kind;
    std::optional<std::int64_t> amount;
  };
  const std::vector<Case> cases = {
      {"kind word", with_kind, {}, texts({"13.05.2024", "20", "Gider", "Kasa", "Market"}), {}, ImportRowKind::Expense, 2000},
      {"empty kind cell", with_kind, {}, texts({"13.05.2024", "20", "", "Kasa", "Market"}),
       {"import_row_unknown_kind"}, ImportRowKind::Unknown, {}},
      {"kind with a negative amount", with_kind, {}, texts({"13.05.2024", "-20", "Gelir", "Kasa", "Maaş"}),
       {"import_row_negative_amount"}, ImportRowKind::Unknown, {}},
      {"income mode", mapping_of({"date", "amount", "account", "category"}), "income",
       texts({"13.05.2024", "1.250,50", "Kasa", "Maaş"}), {}, ImportRowKind::Income, 125050},
      {"income mode, negative", mapping_of({"date", "amount", "account", "category"}), "income",
       texts({"13.05.2024", "-5", "Kasa", "Maaş"}), {"import_row_negative_amount"}, ImportRowKind::Unknown, {}},
      {"expense mode", mapping_of({"date", "amount", "account", "category"}), "expense",
       texts({"13.05.2024", "5", "Kasa", "Market"}), {}, ImportRowKind::Expense, 500},
      {"income and expense both", split, {}, texts({"13.05.2024", "5", "7", "Kasa", "Market"}),
       {"import_row_both_amounts"}, ImportRowKind::Unknown, {}},
      {"zero income beside an expense", split, {}, texts({"13.05.2024", "0", "20", "Kasa", "Market"}), {},
       ImportRowKind::Expense, 2000},
      {"both zero", split, {}, texts({"13.05.2024", "0", "0", "Kasa", "Market"}), {"import_row_missing_amount"},
       ImportRowKind::Unknown, {}},
      {"both empty", split, {}, texts({"13.05.2024", "", "", "Kasa", "Market"}), {"import_row_missing_amount"},
       ImportRowKind::Unknown, {}},
      {"negative expense column", split, {}, texts({"13.05.2024", "", "-3", "Kasa", "Market"}),
       {"import_row_negative_amount"}, ImportRowKind::Unknown, {}},
      {"number cell amount", split, {}, {T("13.05.2024"), E(), N(12.5), T("Kasa"), T("Market")}, {},
       ImportRowKind::Expense, 1250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportRowCells header;
    for (std::size_t i = 0; i < c.mapping.size(); ++i) header.push_back(T("h" + std::to_string(i)));
    const ImportPreviewRow row = one_row(spec_of(c.mapping, c.mode), header, c.cells);
    EXPECT_EQ(row.problems, c.problems);
    EXPECT_EQ(row.income, c.kind);
    EXPECT_EQ(row.amount, c.amount);
  }
}

TEST_F(ImportRowPlanTest, AReadyRowCarriesWhatTheRunPosts) {
  const auto p = plan(spec_of(kFull, "signed"),
                      {kFullHeader, texts({"13.05.2024", "-150,00", "kasa", "MARKET", "", "", "", "", "", "Çay"})});
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->rows.size(), 1u);
  const ImportRow& r = p->rows[0];
  EXPECT_EQ(r.row, 2u);
  EXPECT_EQ(r.date, date_of("2024-05-13"));
  EXPECT_FALSE(r.income);
  EXPECT_EQ(r.account_id, fixture_.cash.id);
  EXPECT_EQ(r.currency, "TRY");
  EXPECT_EQ(r.amount, 15000);
  EXPECT_EQ(r.base_amount, 15000);
  EXPECT_EQ(r.category, "Market");  // the stored name, not the text as typed
  EXPECT_FALSE(r.category_id);
  EXPECT_EQ(r.description, "Çay");
  EXPECT_EQ(p->preview_rows[0].account, "Kasa");
  EXPECT_EQ(p->preview_rows[0].category, "Market");
}

TEST_F(ImportRowPlanTest, PeriodLockMarksTheLockDayButNotTheDayAfter) {
  exec_or_throw(db(), "UPDATE books SET lock_date = '2024-05-13' WHERE id = " + std::to_string(fixture_.id));
  const auto p = plan(spec_of(kFull, "signed"), {kFullHeader, texts({"13.05.2024", "-5", "Kasa", "Market"}),
                                                 texts({"14.05.2024", "-5", "Kasa", "Market"})});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->preview_rows[0].problems, std::vector<std::string_view>{"import_row_period_locked"});
  EXPECT_EQ(p->preview_rows[0].date, date_of("2024-05-13"));
  EXPECT_TRUE(p->preview_rows[1].problems.empty());
}

TEST_F(ImportRowPlanTest, UnknownAccountsAreListedOnceAndMayGoToTheDefault) {
  const std::vector<ImportRowCells> rows = {kFullHeader, texts({"13.05.2024", "-5", "Yok", "Market"}),
                                            texts({"14.05.2024", "-6", "Yok", "Market"}),
                                            texts({"15.05.2024", "-7", "YOK", "Market"})};
  auto off = plan(spec_of(kFull, "signed"), rows);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->unknown_accounts, (std::vector<std::string>{"Yok", "YOK"}));

  ImportSpec to_default = spec_of(kFull, "signed");
  to_default.unknown_accounts_to_default = true;
  auto without_default = plan(to_default, rows);
  ASSERT_TRUE(without_default.has_value());
  EXPECT_EQ(without_default->preview_rows[0].problems, std::vector<std::string_view>{"import_row_missing_account"});

  to_default.default_account_id = fixture_.bank.id;
  auto with_default = plan(to_default, rows);
  ASSERT_TRUE(with_default.has_value());
  ASSERT_EQ(with_default->rows.size(), 3u);
  EXPECT_EQ(with_default->rows[0].account_id, fixture_.bank.id);
  EXPECT_EQ(with_default->preview_rows[0].account, "Banka");
  EXPECT_EQ(with_default->unknown_accounts.size(), 2u);
}

TEST_F(ImportRowPlanTest, OnlyUsableAccountsMatchByName) {
  insert_test_account(db(), fixture_.id, AccountSubtype::Cash, "Eski Kasa");
  exec_or_throw(db(), "UPDATE accounts SET archived_at = '2026-01-01T00:00:00Z' WHERE name = 'Eski Kasa'");
  for (std::string_view name : {"Eski Kasa", "Açılış Bakiyeleri", "Market"}) {
    SCOPED_TRACE(name);
    const ImportPreviewRow row =
        one_row(spec_of(kFull, "signed"), kFullHeader, texts({"13.05.2024", "-5", name, "Market"}));
    EXPECT_EQ(row.problems, std::vector<std::string_view>{"import_row_unknown_account"});
  }
}

TEST_F(ImportRowPlanTest, SerialDatesOfBothWorkbookSystemsMeetOnOneDay) {
  const ImportMappingList m = mapping_of({"date", "amount", "account", "category"});
  const ImportRowCells header = texts({"a", "b", "c", "d"});
  auto p1900 = plan(spec_of(m, "signed"), {header, {N(45000), T("-5"), T("Kasa"), T("Market")}}, false);
  auto p1904 = plan(spec_of(m, "signed"), {header, {N(43538), T("-5"), T("Kasa"), T("Market")}}, true);
  ASSERT_TRUE(p1900 && p1904);
  ASSERT_TRUE(p1900->preview_rows[0].date.has_value());
  EXPECT_EQ(p1900->preview_rows[0].date, p1904->preview_rows[0].date);
  auto out_of_range = plan(spec_of(m, "signed"), {header, {N(100), T("-5"), T("Kasa"), T("Market")}});
  ASSERT_TRUE(out_of_range.has_value());
  EXPECT_EQ(out_of_range->preview_rows[0].problems, std::vector<std::string_view>{"import_row_invalid_date"});
}

TEST_F(ImportRowPlanTest, ForeignRowsConvertAtTheirRateWord) {
  testing::hold_foreign(db(), fixture_, 10'000, 320'000);
  const auto p = plan(spec_of(kFull, "signed"),
                      {kFullHeader, texts({"13.05.2024", "-10,00", "Döviz Kasası", "Market", "", "", "", "", "32,5 TL"})});
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->rows.size(), 1u);
  EXPECT_EQ(p->rows[0].currency, "USD");
  EXPECT_EQ(p->rows[0].amount, 1000);
  EXPECT_EQ(p->rows[0].rate, "32,5");
  EXPECT_EQ(p->rows[0].base_amount, 32500);
  EXPECT_EQ(p->preview_rows[0].amount, 32500);

  // A TRY row ignores whatever the rate column holds.
  const ImportPreviewRow lira =
      one_row(spec_of(kFull, "signed"), kFullHeader, texts({"13.05.2024", "-5", "Kasa", "Market", "", "", "", "", "x"}));
  EXPECT_TRUE(lira.problems.empty());
}

TEST_F(ImportRowPlanTest, ABaseAmountBeyondSixtyFourBitsIsAMissingAmount) {
  const ImportPreviewRow row = one_row(
      spec_of(kFull, "signed"), kFullHeader,
      texts({"13.05.2024", "-90000000000000000", "Döviz Kasası", "Market", "", "", "", "", "1000"}));
  EXPECT_EQ(row.problems, std::vector<std::string_view>{"import_row_missing_amount"});
  EXPECT_EQ(row.status, ImportRowStatus::Error);
  EXPECT_FALSE(row.amount);
}

TEST_F(ImportRowPlanTest, MissingCategoriesAndPartiesArePlannedOnceWhenAsked) {
  ImportSpec spec = spec_of(kFull, "signed");
  spec.create_missing = true;
  const auto p = plan(spec, {kFullHeader, texts({"13.05.2024", "-5", "Kasa", "Kırtasiye", "", "Ayşe"}),
                             texts({"14.05.2024", "-6", "Kasa", "KIRTASIYE", "", "ayse"}),
                             texts({"15.05.2024", "-7", "Kasa", "Market", "Ekmek"}),
                             texts({"16.05.2024", "8", "Kasa", "Kırtasiye"})});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->rows.size(), 4u);
  EXPECT_EQ(p->new_categories,
            (std::vector<NewCategory>{{"Kırtasiye", false, std::nullopt}, {"Market", false, "Ekmek"},
                                      {"Kırtasiye", true, std::nullopt}}));
  EXPECT_EQ(p->new_parties, std::vector<std::string>{"Ayşe"});
  EXPECT_EQ(p->preview_rows[2].category, "Market \u203A Ekmek");
}

TEST_F(ImportRowPlanTest, ASubcategoryWithoutCategoryTakesTheDefaultAndIsDropped) {
  ImportSpec spec = spec_of(kFull, "signed");
  spec.default_expense_category_id = fixture_.expense.id;
  const auto p = plan(spec, {kFullHeader, texts({"13.05.2024", "-5", "Kasa", "", "Ekmek"})});
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->rows.size(), 1u);
  EXPECT_EQ(p->rows[0].category_id, fixture_.expense.id);
  EXPECT_FALSE(p->rows[0].subcategory);
  EXPECT_TRUE(p->new_categories.empty());
}

TEST_F(ImportRowPlanTest, AnActivityNameSharedByTwoIsNotFound) {
  // Under different parents the two choices are labelled apart.
  const std::int64_t field_a = add_activity("Tarla A");
  const std::int64_t field_b = add_activity("Tarla B");
  const std::int64_t wheat_a = add_activity("Buğday", false, field_a);
  add_activity("Buğday", false, field_b);
  const std::int64_t corn = add_activity("Mısır");
  add_activity("Arpa", true);
  for (const auto& [text, found] : std::vector<std::pair<std::string, std::optional<std::int64_t>>>{
           {"Buğday", std::nullopt}, {"bugday · tarla a", wheat_a}, {"MISIR", corn}, {"Arpa", std::nullopt}}) {
    SCOPED_TRACE(text);
    const auto p = plan(spec_of(kFull, "signed"),
                        {kFullHeader, texts({"13.05.2024", "-5", "Kasa", "Market", "", "", text})});
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->rows.size(), found ? 1u : 0u);
    if (found) {
      EXPECT_EQ(p->rows[0].activity_id, found);
    }
  }
}

}  // namespace
}  // namespace ov::testing
