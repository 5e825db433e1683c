// Cell readers of the import: amount texts and numbers, dates, hints, kinds and name matching.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "services/import/cells.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::date_of;

struct AmountRead {
  std::optional<std::int64_t> amount;
  ImportProblems problems;
  bool needs_decimal = false;
};

AmountRead read_cell(const ImportCell& cell, unsigned digits = 2, std::optional<DecimalMark> mark = std::nullopt) {
  AmountRead out;
  const ImportColumnMap columns{{ImportField::Amount, 0}};
  const std::vector<ImportCell> cells{cell};
  const AmountContext context{columns, cells, digits, mark, out.needs_decimal};
  out.amount = parse_import_amount(context, ImportField::Amount, out.problems);
  return out;
}

AmountRead read_text(std::string text, unsigned digits = 2, std::optional<DecimalMark> mark = std::nullopt) {
  return read_cell(ImportCell::of_text(text), digits, mark);
}

constexpr auto kNone = std::nullopt;
constexpr std::optional<DecimalMark> kComma = DecimalMark::Comma;
constexpr std::optional<DecimalMark> kDot = DecimalMark::Dot;

struct AmountCase {
  const char* text;
  std::optional<std::int64_t> amount;  // nothing: an invalid amount
};

TEST(ImportAmountText, ReadsEveryNotationWithTwoMinorDigits) {
  const AmountCase cases[] = {
      {"1.250,50", 125050},
      {"1,250.50", 125050},
      {"1250,5", 125050},
      {"1250.5", 125050},
      {"1 250,50", 125050},
      {"1\u00A0250,50", 125050},
      {"1.234.567", 123456700},
      {"1,234,567", 123456700},
      {"1.234.567,89", 123456789},
      {"1,234,567.89", 123456789},
      {"1.23.456", kNone},
      {"1.234,5,6", kNone},
      {"1.234,56.7", kNone},
      {"1.2,34", kNone},
      {"1234.567", kNone},
      {"12345,678", kNone},
      {"-1.250,50", -125050},
      {"1.250,50-", -125050},
      {"(1.250,50)", -125050},
      {"(-5)", 500},
      {"(5-)", 500},
      {"(+5)", -500},
      {"+5", 500},
      {"- 5", -500},
      {"5 -", -500},
      {"--5", kNone},
      {"(5", kNone},
      {"5)", kNone},
      {"()", kNone},
      {"(-)", kNone},
      {"-", kNone},
      {"+", kNone},
      {"-(5)", kNone},
      {"(5)-", kNone},
      {"+5-", kNone},
      {"-0", 0},
      {"\u22125", -500},
      {"5 TL", 500},
      {"TL 5", 500},
      {"5TRY", 500},
      {"5 try", 500},
      {"5 USD", 500},
      {"EUR5", 500},
      {"\u20BA5", 500},
      {"$5", 500},
      {"\u20AC5", 500},
      {"\u00A35", 500},
      {"5 Tl", kNone},
      {"TLTRY5", 500},
      {"5 TL TRY", kNone},
      {"5 eur", kNone},
      {"(5)TL", -500},
      {"TL(5)", -500},
      {"USD5TL", 500},
      {"\u20135", kNone},
      {"\uFF15", kNone},
      {"1\t2\u30003\u20094", 123400},
      {".5", 50},
      {",5", 50},
      {"5.", 500},
      {"1 000", 100000},
      {"1e5", kNone},
      {"99999999999999999", kNone},
      {"92233720368547758,07", 9223372036854775807},
      {"TL", kNone},
      {"TRY", kNone},
      {"\u20BA", kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const AmountRead r = read_text(c.text);
    EXPECT_EQ(r.amount, c.amount);
    EXPECT_FALSE(r.needs_decimal);
    if (c.amount) {
      EXPECT_TRUE(r.problems.empty());
    } else {
      EXPECT_EQ(r.problems, ImportProblems{kRowInvalidAmount});
    }
  }
}

struct MarkCase {
  const char* text;
  unsigned digits;
  std::optional<DecimalMark> mark;
  std::optional<std::int64_t> amount;
  bool ambiguous;
};

TEST(ImportAmountText, AmbiguousMarksFollowTheMarkInForce) {
  const MarkCase cases[] = {
      {"1.250", 2, kComma, 125000, false}, {"1.250", 2, kDot, 125, false},     {"1.250", 2, kNone, kNone, true},
      {"1,234", 2, kComma, kNone, false},  {"1,234", 2, kDot, 123400, false},  {"1,230", 2, kComma, 123, false},
      {"0,005", 2, kNone, kNone, true},    {"1,5", 0, kNone, kNone, false},    {"1,0", 0, kNone, 1, false},
      {"1,234", 3, kComma, 1234, false},   {"1,234", 3, kDot, 1234000, false}, {"1,234", 3, kNone, kNone, true},
      {"2,5", 6, kNone, 2500000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " digits " + std::to_string(c.digits));
    const AmountRead r = read_text(c.text, c.digits, c.mark);
    EXPECT_EQ(r.amount, c.amount);
    EXPECT_EQ(r.needs_decimal, c.ambiguous);
    if (c.ambiguous) {
      EXPECT_EQ(r.problems, ImportProblems{kRowAmbiguousAmount});
    } else if (!c.amount) {
      EXPECT_EQ(r.problems, ImportProblems{kRowInvalidAmount});
    } else {
      EXPECT_TRUE(r.problems.empty());
    }
  }
}

TEST(ImportAmountCells, NumbersEmptyAndDateCells) {
  struct NumberCase {
    double value;
    std::optional<std::int64_t> amount;
  };
  const NumberCase numbers[] = {
      {1250.5, 125050}, {-3.25, -325},  {0.1 + 0.2, 30},     {12.345, kNone},
      {2.675, kNone},   {1e16, kNone},  {9e15, 900000000000000000}, {0.0000004, 0},
      {0.0000015, kNone}, {std::numeric_limits<double>::infinity(), kNone},
      {std::nan(""), kNone},
  };
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.value);
    const AmountRead r = read_cell(ImportCell::of_number(c.value));
    EXPECT_EQ(r.amount, c.amount);
    EXPECT_EQ(r.problems.empty(), c.amount.has_value());
  }
  for (const ImportCell& silent : {ImportCell::empty(), ImportCell::of_text("   ")}) {
    const AmountRead r = read_cell(silent);
    EXPECT_EQ(r.amount, kNone);
    EXPECT_TRUE(r.problems.empty());
  }
  const AmountRead date = read_cell(ImportCell::of_date(date_of("2024-05-13")));
  EXPECT_EQ(date.amount, kNone);
  EXPECT_EQ(date.problems, ImportProblems{kRowInvalidAmount});
}

TEST(ImportAmountCells, UnmappedOrMissingColumnsAndRepeatedProblems) {
  bool needs = false;
  ImportProblems problems;
  const std::vector<ImportCell> cells{ImportCell::of_text("x"), ImportCell::of_text("y")};
  const ImportColumnMap columns{{ImportField::Income, 0}, {ImportField::Expense, 1}, {ImportField::Amount, 7}};
  const AmountContext context{columns, cells, 2, std::nullopt, needs};
  EXPECT_EQ(parse_import_amount(context, ImportField::Amount, problems), kNone);  // beyond the row
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(parse_import_amount(context, ImportField::Income, problems), kNone);
  EXPECT_EQ(parse_import_amount(context, ImportField::Expense, problems), kNone);
  EXPECT_EQ(problems, ImportProblems{kRowInvalidAmount});

  const ImportColumnMap none;
  const AmountContext unmapped{none, cells, 2, std::nullopt, needs};
  ImportProblems quiet;
  EXPECT_EQ(parse_import_amount(unmapped, ImportField::Amount, quiet), kNone);
  EXPECT_TRUE(quiet.empty());
}

TEST(ImportAmountDigits, GroupingFractionsAndOverflow) {
  EXPECT_EQ(parse_amount_digits("1.234,5", ',', 2, false), 123450);
  EXPECT_EQ(parse_amount_digits("1234", '.', 2, false), kNone);  // the mark must be there
  EXPECT_EQ(parse_amount_digits("12.34.567", std::nullopt, 2, false), kNone);
  EXPECT_EQ(parse_amount_digits("1234.567", std::nullopt, 2, false), kNone);
  EXPECT_EQ(digits_to_minor("12", "230", 2, false), 1223);
  EXPECT_EQ(digits_to_minor("12", "234", 2, false), kNone);
  EXPECT_EQ(digits_to_minor("", "", 2, false), kNone);
  EXPECT_EQ(digits_to_minor("7", "", 0, true), -7);
  EXPECT_EQ(digits_to_minor("1a", "", 2, false), kNone);
  EXPECT_EQ(digits_to_minor("9223372036854775807", "", 0, false), 9223372036854775807);
  EXPECT_EQ(digits_to_minor("9223372036854775808", "", 0, false), kNone);
  EXPECT_EQ(digits_to_minor("92233720368547758", "08", 2, false), kNone);
}

TEST(ImportDecimalHint, TellsTheMarkOnlyWhenTheTextDoes) {
  const std::pair<const char*, std::optional<DecimalMark>> cases[] = {
      {"1.234,56", kComma}, {"1,5", kComma}, {"1.2.3,4", kComma}, {"1,234.56", kDot}, {"1.50", kDot},
      {"1.234", kNone},     {"1,2345", kNone}, {"1.", kNone},      {"12", kNone},      {"1.234.567", kNone},
      {"TL 1.234,56", kComma},
  };
  for (const auto& [text, mark] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decimal_mark_hint(text), mark);
  }
}

TEST(ImportDates, ExactAmbiguousAndInvalidTexts) {
  const std::pair<const char*, const char*> exact[] = {
      {"2024-05-13", "2024-05-13"},       {"13.05.2024", "2024-05-13"},
      {"13/05/2024", "2024-05-13"},       {"05/13/2024", "2024-05-13"},
      {"2024/05/13", "2024-05-13"},       {"2024.05.13", "2024-05-13"},
      {"2024-5-3", "2024-05-03"},         {"13 . 05 . 2024", "2024-05-13"},
      {"2024-05-13 10:30", "2024-05-13"}, {"2024-05-13T10:30:00", "2024-05-13"},
      {"13.05.2024 10:30", "2024-05-13"}, {"05/05/2024", "2024-05-05"},
      {"5 Ocak 2024", "2024-01-05"},      {"05 \u015Eubat 2024", "2024-02-05"},
      {"5 MAYIS 2024", "2024-05-05"},     {"5 A\u011Fustos 2024", "2024-08-05"},
      {"01.01.1900", "1900-01-01"},       {"31.12.2200", "2200-12-31"},
      {"29.02.2024", "2024-02-29"},       {"  13.05.2024 ", "2024-05-13"},
  };
  for (const auto& [text, date] : exact) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_import_date(text), DateParse::exact(date_of(date)));
  }
  EXPECT_EQ(parse_import_date("04/05/2024"), DateParse::ambiguous(date_of("2024-05-04"), date_of("2024-04-05")));
  EXPECT_EQ(parse_import_date("04-05-2024"), DateParse::ambiguous(date_of("2024-05-04"), date_of("2024-04-05")));
  const char* invalid[] = {"05.13.2024",   "13.05.24",     "13/05",        "2024-05-13-1",  "13,05,2024",
                           "+5.05.2024",   "0013.05.2024", "13.05.02024",  "13.05.2024 10", "13.5.2024T",
                           "31 Haziran 2024", "5 Oca 2024", "5 Ocak 24",   "5 Ocak 2024 10:30",
                           "01.01.1899",   "01.01.2201",   "2999-01-01",   "29.02.2023",    "",
                           "bugün"};
  for (const char* text : invalid) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_import_date(text).type, DateParse::Type::Invalid);
  }
}

TEST(ImportDates, SerialDaysOrderHintsAndOrderNames) {
  EXPECT_EQ(date_from_serial(18264), date_of("1950-01-01"));
  EXPECT_EQ(date_from_serial(36526), date_of("2000-01-01"));
  EXPECT_EQ(date_from_serial(45000.75), date_from_serial(45000));
  EXPECT_EQ(date_from_serial(91677), date_of("2150-12-31"));
  EXPECT_EQ(date_from_serial(18263.9), std::nullopt);
  EXPECT_EQ(date_from_serial(91677.5), std::nullopt);
  EXPECT_EQ(date_from_serial(std::nan("")), std::nullopt);

  const std::pair<const char*, std::optional<DateOrder>> hints[] = {
      {"13/05/2024", DateOrder::DMY}, {"05/13/2024", DateOrder::MDY},     {"05/05/2024", std::nullopt},
      {"2024-05-13", std::nullopt},   {"13.05.2024", std::nullopt},       {"13/05/24", std::nullopt},
      {"31/12/2024 10:00", DateOrder::DMY}, {"130/05/2024", DateOrder::DMY},
  };
  for (const auto& [text, order] : hints) {
    SCOPED_TRACE(text);
    EXPECT_EQ(date_order_hint(text), order);
  }
  EXPECT_EQ(parse_date_order("DMY"), DateOrder::DMY);
  EXPECT_EQ(parse_date_order("MDY"), DateOrder::MDY);
  EXPECT_EQ(parse_date_order("dmy"), std::nullopt);
  EXPECT_EQ(parse_small_number("0013"), 13u);
  EXPECT_EQ(parse_small_number("12345"), std::nullopt);
  EXPECT_EQ(parse_small_number("+1"), std::nullopt);
  EXPECT_EQ(date_from_parts(2024, 300, 1), std::nullopt);
  EXPECT_EQ(date_from_parts(2024, 2, 29), date_of("2024-02-29"));
}

TEST(ImportKindWords, FoldedWholeWords) {
  const std::pair<const char*, ImportRowKind> cases[] = {
      {"Gelir", ImportRowKind::Income},        {"Tahsilat", ImportRowKind::Income},
      {"Giri\u015F", ImportRowKind::Income},   {"INCOME", ImportRowKind::Income},
      {" + ", ImportRowKind::Income},          {"G\u0130DER", ImportRowKind::Expense},
      {"\u00D6deme", ImportRowKind::Expense},  {"\u00C7\u0131k\u0131\u015F", ImportRowKind::Expense},
      {"Harcama", ImportRowKind::Expense},     {"expense", ImportRowKind::Expense},
      {"-", ImportRowKind::Expense},           {"sat\u0131\u015F", ImportRowKind::Unknown},
      {"bor\u00E7", ImportRowKind::Unknown},   {"1", ImportRowKind::Unknown},
      {"Gider Tutar\u0131", ImportRowKind::Unknown},
  };
  for (const auto& [text, kind] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_kind_word(text), kind);
  }
  const ImportColumnMap columns{{ImportField::Kind, 1}};
  const std::vector<ImportCell> row{ImportCell::of_text("x"), ImportCell::of_text("  Gelir ")};
  EXPECT_EQ(kind_cell_text(columns, row), "Gelir");
  EXPECT_EQ(kind_cell_text(columns, std::vector<ImportCell>{ImportCell::of_text("x")}), "");
  EXPECT_EQ(kind_cell_text(ImportColumnMap{}, row), "");
}

struct NamedAccount {
  std::int64_t id;
  std::string name;
};
struct PlannedCategory {
  bool income;
  std::string name;
  std::optional<std::string> subcategory;
};
struct PlannedRow {
  bool income;
  std::optional<std::int64_t> category_id;
  std::string category;
  std::optional<std::string> subcategory;
  std::optional<std::string> party;
};

TEST(ImportNames, FoldedMatchingAndRetainingUsedNames) {
  const std::vector<NamedAccount> accounts{{1, "Kasa"}, {2, "\u0130\u015F Bankas\u0131"}, {3, "is  bankasi"}};
  ASSERT_NE(find_by_folded_name(accounts, "İŞ BANKASI"), nullptr);
  EXPECT_EQ(find_by_folded_name(accounts, "İŞ BANKASI")->id, 2);
  EXPECT_EQ(find_by_folded_name(accounts, "Banka"), nullptr);

  const std::vector<PlannedCategory> planned{{false, "Market", std::nullopt}, {false, "Ev", "Kira"}, {true, "Satış", std::nullopt}};
  EXPECT_TRUE(find_new_category(planned, false, "MARKET", std::nullopt));
  EXPECT_FALSE(find_new_category(planned, true, "Market", std::nullopt));
  EXPECT_FALSE(find_new_category(planned, false, "Market", std::string("Sebze")));
  EXPECT_TRUE(find_new_category(planned, false, "ev", std::string("KİRA")));
  EXPECT_FALSE(find_new_category(planned, false, "Ev", std::nullopt));

  const std::vector<std::string> names{"Ayşe Hanım", "Toptancı"};
  EXPECT_TRUE(any_folded_name_equal(names, "ayse hanim"));
  EXPECT_FALSE(any_folded_name_equal(names, "Ayşe"));
  EXPECT_EQ(category_label("Ev", std::string("Kira")), "Ev \u203A Kira");
  EXPECT_EQ(category_label("Market", std::nullopt), "Market");

  const std::vector<PlannedRow> rows{
      {false, std::nullopt, "market", std::nullopt, std::string("TOPTANCI")},
      {true, std::int64_t{9}, "Satış", std::nullopt, std::nullopt},  // took the default category
  };
  EXPECT_EQ(retain_used_new_categories(planned, rows).size(), 1u);
  EXPECT_EQ(retain_used_new_categories(planned, rows).front().name, "Market");
  EXPECT_EQ(retain_used_new_parties(names, rows), std::vector<std::string>{"Toptancı"});
}

TEST(ImportProblemLists, EachCodeOnceInOrderAndTheChecks) {
  ImportProblems problems;
  add_import_problem(problems, kRowUnknownAccount);
  add_import_problem(problems, kRowInvalidAmount);
  add_import_problem(problems, kRowUnknownAccount);
  EXPECT_EQ(problems, (ImportProblems{kRowUnknownAccount, kRowInvalidAmount}));
  EXPECT_TRUE(has_amount_problem(problems));
  EXPECT_TRUE(has_unknown_account_problem(problems));
  EXPECT_FALSE(has_amount_problem(ImportProblems{"import_row_invalid_date"}));
  for (std::string_view code : {kRowZeroAmount, kRowBothAmounts, kRowUnknownKind, kRowNegativeAmount,
                                kRowAmbiguousAmount})
    EXPECT_TRUE(has_amount_problem(ImportProblems{code})) << code;
  EXPECT_FALSE(has_unknown_account_problem(ImportProblems{kRowZeroAmount}));
}

class DefaultCategoryTest : public ::testing::Test {
 protected:
  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
};

TEST_F(DefaultCategoryTest, OnlyAnActiveCategoryOfThatKind) {
  Connection& c = database_.connection();
  EXPECT_EQ(resolve_default_category(c, book_.id, true, std::nullopt).value(), std::nullopt);
  const auto income = resolve_default_category(c, book_.id, true, book_.income.id);
  ASSERT_TRUE(income.has_value());
  EXPECT_EQ(*income, (ImportCategoryRef{book_.income.id, "Maaş"}));

  const auto wrong_kind = resolve_default_category(c, book_.id, true, book_.expense.id);
  ASSERT_FALSE(wrong_kind.has_value());
  EXPECT_EQ(wrong_kind.error(), AppError::validation("category_mismatch"));
  EXPECT_EQ(resolve_default_category(c, book_.id, false, 99999).error().code, "category_mismatch");

  testing::exec_or_throw(c, "UPDATE accounts SET archived_at = '2026-01-01T00:00:00Z' WHERE id = " +
                                std::to_string(book_.expense.id));
  EXPECT_EQ(resolve_default_category(c, book_.id, false, book_.expense.id).error().code, "category_mismatch");
}

}  // namespace
}  // namespace ov
