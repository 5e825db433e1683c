// Report aggregate tests: every total checked against a plain recomputation
// over the posted lines for several periods, then the edge cases of each
// statement, the income and expense lists with their filters and search
// text, damaged rows, and the readers of the report services' statements.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storage/db.h"
#include "storage/repo/reports.h"
#include "storage/repo_ledger_helpers.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::allow_damage;
using testing::date_of;
using testing::EntrySpec;
using testing::exec_or_throw;
using testing::id_text;
using testing::insert_test_account;
using testing::insert_test_activity;
using testing::insert_test_party;
using testing::leave_draft;
using testing::post;
using testing::void_entry;

template <class T>
T ok(Result<T> result) {
  EXPECT_TRUE(result.has_value()) << result.error().one_line();
  return std::move(result).value();
}

constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();

// A book with a category tree (Ev > Kira > Depozito, Satış > Online), a
// receivable and a payable, an archived bank, and three months of entries,
// one of them voided and one left as a draft.
struct ReportBook {
  testing::TestDatabase db;
  Connection& c = db.connection();
  testing::FixtureBook b = testing::create_fixture_book(c);
  AccountRef home = insert_test_account(c, b.id, AccountSubtype::ExpenseCategory, "Ev");
  AccountRef rent = insert_test_account(c, b.id, AccountSubtype::ExpenseCategory, "Kira", "TRY", false, home.id);
  AccountRef deposit =
      insert_test_account(c, b.id, AccountSubtype::ExpenseCategory, "Depozito", "TRY", false, rent.id);
  AccountRef sales = insert_test_account(c, b.id, AccountSubtype::IncomeCategory, "Satış");
  AccountRef online = insert_test_account(c, b.id, AccountSubtype::IncomeCategory, "Online", "TRY", false, sales.id);
  AccountRef receivable = insert_test_account(c, b.id, AccountSubtype::Receivable, "Alacaklar");
  AccountRef payable = insert_test_account(c, b.id, AccountSubtype::Payable, "Borçlar");
  AccountRef old_bank = insert_test_account(c, b.id, AccountSubtype::Bank, "Eski Banka");
  std::int64_t ali = insert_test_party(c, b.id, "Ali");
  std::int64_t veli = insert_test_party(c, b.id, "Veli");
  std::int64_t field = insert_test_activity(c, b.id, "Tarla");
  std::int64_t barn = insert_test_activity(c, b.id, "Ahır");

  std::int64_t salary = post(c, b.id,
                             {.kind = EntryKind::Income,
                              .date = "2026-01-03",
                              .lines = {{b.cash, 10'000}, {b.income, -10'000}},
                              .description = "ocak maaşı"});
  std::int64_t rent_paid = post(c, b.id,
                                {.kind = EntryKind::Expense,
                                 .date = "2026-01-10",
                                 .lines = {{rent, 3'000}, {b.bank, -3'000}}});
  std::int64_t groceries = post(c, b.id,
                                {.kind = EntryKind::Expense,
                                 .date = "2026-01-10",
                                 .lines = {{b.expense, 450, std::nullopt, barn}, {b.card, -450}},
                                 .description = "market"});
  std::int64_t foreign_sale = post(c, b.id,
                                   {.kind = EntryKind::Income,
                                    .date = "2026-01-20",
                                    .lines = {{b.foreign_cash, 3'000, std::nullopt, std::nullopt, 100, 30'000'000},
                                              {sales, -3'000}}});
  std::int64_t deposit_paid = post(c, b.id,
                                   {.kind = EntryKind::Expense,
                                    .date = "2026-02-01",
                                    .lines = {{deposit, 2'000}, {b.bank, -2'000}}});
  std::int64_t deferred = post(c, b.id,
                               {.kind = EntryKind::Expense,
                                .date = "2026-02-05",
                                .lines = {{home, 700}, {payable, -700, veli}},
                                .party_id = veli});
  std::int64_t refund = post(c, b.id,
                             {.kind = EntryKind::Refund,
                              .date = "2026-02-15",
                              .lines = {{b.card, 200}, {b.expense, -200}},
                              .related_entry_id = groceries});
  std::int64_t credit_sale = post(c, b.id,
                                  {.kind = EntryKind::Income,
                                   .date = "2026-02-20",
                                   .lines = {{receivable, 5'000, ali}, {online, -5'000, std::nullopt, barn}},
                                   .party_id = ali});
  std::int64_t collection = post(c, b.id,
                                 {.kind = EntryKind::Collection,
                                  .date = "2026-02-25",
                                  .lines = {{b.cash, 2'000}, {receivable, -2'000, ali}},
                                  .related_entry_id = credit_sale});
  std::int64_t mixed = post(c, b.id,
                            {.kind = EntryKind::Adjustment,
                             .date = "2026-02-20",
                             .lines = {{b.cash, 100}, {sales, -300, std::nullopt, field}, {b.expense, 200}}});
  std::int64_t voided = post(c, b.id,
                             {.kind = EntryKind::Expense,
                              .date = "2026-03-01",
                              .lines = {{b.expense, 999}, {b.cash, -999}}});
  std::int64_t draft = leave_draft(c, b.id,
                                   {.kind = EntryKind::Expense,
                                    .date = "2026-03-02",
                                    .lines = {{b.expense, 555}, {b.cash, -555}}});
  std::int64_t income_swap = post(c, b.id,
                                  {.kind = EntryKind::Adjustment,
                                   .date = "2026-03-05",
                                   .lines = {{b.income, -400}, {sales, 400}}});
  std::int64_t home_repair = post(c, b.id,
                                  {.kind = EntryKind::Expense,
                                   .date = "2026-03-10",
                                   .lines = {{home, 1'000, std::nullopt, field}, {b.bank, -1'000}}});
  std::int64_t payable_paid = post(c, b.id,
                                   {.kind = EntryKind::Payment,
                                    .date = "2026-03-15",
                                    .lines = {{payable, 700, veli}, {b.bank, -700}},
                                    .related_entry_id = deferred});

  ReportBook() {
    void_entry(c, b.id, voided);
    exec_or_throw(c, "UPDATE accounts SET archived_at = '2026-01-01T00:00:00Z' WHERE id = " + id_text(old_bank.id));
  }
};

// --- a plain recomputation over the posted lines -------------------------------------

struct RawLine {
  std::int64_t entry = 0;
  std::string date;
  std::int64_t account = 0;
  std::string type;
  std::int64_t amount = 0;
  std::int64_t foreign_amount = 0;
};

// Posted by the entry's own status, not by the lines' mirror column.
std::vector<RawLine> posted_lines(Connection& c, std::int64_t book_id) {
  Statement s = std::move(c.prepare("SELECT l.entry_id, e.date, l.account_id, a.type, l.amount,"
                                    " COALESCE(l.foreign_amount, 0) FROM entry_lines l"
                                    " JOIN entries e ON e.id = l.entry_id JOIN accounts a ON a.id = l.account_id"
                                    " WHERE e.book_id = ?1 AND e.status = 'POSTED'"))
                    .value();
  s.bind_int64(1, book_id);
  std::vector<RawLine> lines;
  while (s.step().value()) {
    lines.push_back({s.column_int64(0).value(), s.column_text(1).value(), s.column_int64(2).value(),
                     s.column_text(3).value(), s.column_int64(4).value(), s.column_int64(5).value()});
  }
  return lines;
}

struct Period {
  const char* name;
  std::optional<std::string> from;
  std::optional<std::string> to;

  bool holds(const std::string& date) const { return (!from || date >= *from) && (!to || date <= *to); }
  std::optional<Date> from_date() const { return from ? std::optional(date_of(*from)) : std::nullopt; }
  std::optional<Date> to_date() const { return to ? std::optional(date_of(*to)) : std::nullopt; }
};

bool is_income_or_expense(const RawLine& l) { return l.type == "INCOME" || l.type == "EXPENSE"; }

TEST(ReportTotalsTest, AggregatesMatchARecomputationOverSeveralPeriods) {
  ReportBook t;
  const std::vector<RawLine> lines = posted_lines(t.c, t.b.id);
  const std::vector<Period> periods = {
      {"everything", std::nullopt, std::nullopt},
      {"January", "2026-01-01", "2026-01-31"},
      {"across months", "2026-02-15", "2026-03-10"},
      {"one day", "2026-02-20", "2026-02-20"},
      {"from March on", "2026-03-01", std::nullopt},
      {"up to January", std::nullopt, "2026-01-31"},
      {"before any entry", std::nullopt, "2025-12-31"},
      {"reversed bounds", "2026-03-10", "2026-03-01"},
  };
  const std::vector<AccountRef> single_accounts = {t.b.cash, t.b.bank, t.b.card, t.b.foreign_cash, t.b.income,
                                                   t.receivable, t.old_bank};
  for (const Period& p : periods) {
    SCOPED_TRACE(p.name);

    // Category totals: non-zero nets of income and expense accounts.
    std::map<std::int64_t, std::pair<std::int64_t, std::set<std::int64_t>>> by_category;
    std::map<std::int64_t, std::int64_t> period_sums;
    for (const RawLine& l : lines) {
      if (!is_income_or_expense(l) || !p.holds(l.date)) continue;
      auto& [sum, entries] = by_category[l.account];
      sum += l.type == "INCOME" ? -l.amount : l.amount;
      entries.insert(l.entry);
      period_sums[l.account] += l.amount;
    }
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> expected_categories;
    for (const auto& [account, value] : by_category) {
      if (value.first != 0) expected_categories[account] = {value.first, std::ssize(value.second)};
    }
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> categories;
    for (const CategoryTotal& total : ok(category_totals(t.c, t.b.id, p.from_date(), p.to_date()))) {
      categories[total.account_id] = {total.amount, total.entry_count};
    }
    EXPECT_EQ(categories, expected_categories);

    // Income and expense totals: every account with lines, zero nets too.
    std::map<std::int64_t, std::int64_t> totals;
    for (const AccountBalance& row :
         ok(income_expense_totals(t.c, t.b.id, date_of(p.from.value_or("1900-01-01")),
                                  date_of(p.to.value_or("2999-12-31"))))) {
      EXPECT_EQ(row.foreign_amount, 0);
      totals[row.account_id] = row.amount;
    }
    EXPECT_EQ(totals, period_sums);

    // Balances of every account up to the period's end.
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> expected_balances;
    for (const AccountBalance& row : ok(account_balances(t.c, t.b.id, std::nullopt))) {
      expected_balances[row.account_id] = {0, 0};
    }
    for (const RawLine& l : lines) {
      if (p.to && l.date > *p.to) continue;
      expected_balances[l.account].first += l.amount;
      expected_balances[l.account].second += l.foreign_amount;
    }
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> balances;
    for (const AccountBalance& row : ok(account_balances(t.c, t.b.id, p.to_date()))) {
      balances[row.account_id] = {row.amount, row.foreign_amount};
    }
    EXPECT_EQ(balances, expected_balances);

    // Per-entry nets of single accounts.
    for (const AccountRef& account : single_accounts) {
      std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> nets;
      for (const RawLine& l : lines) {
        if (l.account != account.id || !p.holds(l.date)) continue;
        nets[l.entry].first += l.amount;
        nets[l.entry].second += l.foreign_amount;
      }
      AccountPeriodTotals expected{.entry_count = std::ssize(nets)};
      for (const auto& [entry, net] : nets) {
        (net.first > 0 ? expected.debit : expected.credit) += net.first > 0 ? net.first : -net.first;
        if (net.second > 0) expected.foreign_debit += net.second;
        if (net.second < 0) expected.foreign_credit -= net.second;
      }
      EXPECT_EQ(ok(account_period_totals(t.c, t.b.id, account.id, p.from_date(), p.to_date())), expected)
          << account.id;
    }

    // The income and expense lists: effects per entry and type.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> effects;
    for (const RawLine& l : lines) {
      if (is_income_or_expense(l) && p.holds(l.date)) effects[{l.entry, l.type}] += l.amount;
    }
    for (const bool income : {true, false}) {
      TransactionTotals expected;
      for (const auto& [key, effect] : effects) {
        if (effect == 0 || (key.second == "INCOME") != income) continue;
        expected.total += income ? -effect : effect;
        ++expected.count;
      }
      const TransactionFilter filter{.from = p.from_date(), .to = p.to_date()};
      EXPECT_EQ(ok(count_transactions(t.c, t.b.id, income, filter)), expected) << income;
      TransactionTotals listed;
      for (const TransactionRow& row : ok(query_transactions(t.c, t.b.id, income, filter, kAll, 0))) {
        listed.total += row.amount;
        ++listed.count;
      }
      EXPECT_EQ(listed, expected) << income;
      TransactionTotals flat;
      for (const IncomeExpenseEntry& row :
           ok(list_income_expense_entries(t.c, t.b.id, p.from_date(), p.to_date(), kAll, 0))) {
        if (row.income != income) continue;
        flat.total += row.amount;
        ++flat.count;
      }
      EXPECT_EQ(flat, expected) << income;
    }
  }
}

// --- single-account balances ---------------------------------------------------------

TEST(AccountBalanceTest, BeforeWithoutADateRunsNothingAndStopsBeforeTheDay) {
  ReportBook t;
  Connection fresh = std::move(open_database(t.db.path())).value();
  EXPECT_EQ(ok(account_balance_before(fresh, t.b.id, t.b.cash.id, std::nullopt)), AccountSums{});
  EXPECT_EQ(fresh.cached_count(), 0u);
  EXPECT_EQ(sqlite3_next_stmt(fresh.handle(), nullptr), nullptr);

  struct Case {
    const char* date;
    AccountSums cash;
  };
  for (const Case& k : {Case{"2026-01-03", {0, 0}}, Case{"2026-01-04", {10'000, 0}},
                        Case{"2026-02-25", {10'100, 0}}, Case{"2026-02-26", {12'100, 0}}}) {
    EXPECT_EQ(ok(account_balance_before(t.c, t.b.id, t.b.cash.id, date_of(k.date))), k.cash) << k.date;
  }
  EXPECT_EQ(ok(account_balance_before(t.c, t.b.id, t.b.foreign_cash.id, date_of("2026-01-21"))),
            (AccountSums{3'000, 100}));
}

TEST(AccountBalanceTest, AtExcludingAndAnAccountWithoutLines) {
  ReportBook t;
  // The voided and the draft expense on cash count nowhere.
  EXPECT_EQ(ok(account_balance_at(t.c, t.b.id, t.b.cash.id)), (AccountSums{12'100, 0}));
  EXPECT_EQ(ok(account_balance_at(t.c, t.b.id, t.b.foreign_cash.id)), (AccountSums{3'000, 100}));
  EXPECT_EQ(ok(account_balance_excluding(t.c, t.b.id, t.b.cash.id, std::nullopt)),
            ok(account_balance_at(t.c, t.b.id, t.b.cash.id)));
  EXPECT_EQ(ok(account_balance_excluding(t.c, t.b.id, t.b.cash.id, t.collection)), (AccountSums{10'100, 0}));
  EXPECT_EQ(ok(account_balance_excluding(t.c, t.b.id, t.b.cash.id, t.salary)), (AccountSums{2'100, 0}));
  // Another book's view of the account is empty.
  EXPECT_EQ(ok(account_balance_at(t.c, t.b.id + 1, t.b.cash.id)), AccountSums{});

  EXPECT_EQ(ok(account_balance_at(t.c, t.b.id, t.old_bank.id)), AccountSums{});
  EXPECT_EQ(ok(account_balance_before(t.c, t.b.id, t.old_bank.id, date_of("2027-01-01"))), AccountSums{});
  EXPECT_EQ(ok(account_balance_excluding(t.c, t.b.id, t.old_bank.id, t.salary)), AccountSums{});
  EXPECT_EQ(ok(account_period_totals(t.c, t.b.id, t.old_bank.id, std::nullopt, std::nullopt)),
            AccountPeriodTotals{});
}

TEST(AccountBalanceTest, PeriodTotalsCountEntriesThatNetToZero) {
  ReportBook t;
  // An entry booking the cash account both ways nets to zero on it and is
  // still counted.
  post(t.c, t.b.id,
                                           {.kind = EntryKind::Adjustment,
                                            .date = "2026-03-20",
                                            .lines = {{t.b.cash, 50}, {t.b.cash, -50}, {t.b.bank, 1}, {t.b.cash, -1}}});
  EXPECT_EQ(ok(account_period_totals(t.c, t.b.id, t.b.cash.id, date_of("2026-03-20"), date_of("2026-03-20"))),
            (AccountPeriodTotals{1, 0, 1, 0, 0}));
  EXPECT_EQ(ok(account_period_totals(t.c, t.b.id, t.b.cash.id, date_of("2026-02-20"), std::nullopt)),
            (AccountPeriodTotals{3, 2'100, 1, 0, 0}));
}

TEST(AccountBalanceTest, EveryAccountListedInOrderArchivedToo) {
  ReportBook t;
  const std::vector<AccountBalance> rows = ok(account_balances(t.c, t.b.id, date_of("2026-01-10")));
  std::vector<std::string> names;
  std::map<std::string, AccountBalance> by_name;
  for (const AccountBalance& row : rows) {
    names.push_back(row.name);
    by_name[row.name] = row;
  }
  EXPECT_EQ(names.size(), 16u);
  // By type text, then sort order (all 0 here), then name.
  EXPECT_EQ(names.front(), "Alacaklar");
  EXPECT_EQ(by_name["Eski Banka"].amount, 0);
  EXPECT_EQ(by_name["Eski Banka"].type, AccountType::Asset);
  EXPECT_EQ(by_name["Kira"], (AccountBalance{t.rent.id, AccountSubtype::ExpenseCategory, AccountType::Expense, "Kira",
                                             "TRY", 3'000, 0}));
  // Lines dated on the bound count.
  EXPECT_EQ(by_name["Kredi Kartı"].amount, -450);
  EXPECT_EQ(by_name["Döviz Kasası"].currency, "USD");
  EXPECT_EQ(by_name["Döviz Kasası"].amount, 0);
}

TEST(AccountBalanceTest, SumsBeyondSixtyFourBitsAreAmountOverflow) {
  testing::TestDatabase db;
  Connection& c = db.connection();
  const testing::FixtureBook b = testing::create_fixture_book(c);
  const Amount big = std::numeric_limits<Amount>::max();
  testing::post_test_entry(c, b.id, testing::two_line_draft(EntryKind::Income, date_of("2026-01-01"), b.cash,
                                                            b.income, big));
  testing::forget_ledger_volume(c);
  testing::post_test_entry(c, b.id, testing::two_line_draft(EntryKind::Income, date_of("2026-01-02"), b.cash,
                                                            b.income, 1));
  EXPECT_EQ(account_balance_at(c, b.id, b.cash.id).error(), AppError::amount_overflow());
  // The income account's sum is exactly the most negative value: shown as
  // income it has no positive form.
  EXPECT_EQ(category_totals(c, b.id, std::nullopt, std::nullopt).error(), AppError::amount_overflow());
}

// --- categories and parties -------------------------------------------------------------

TEST(CategoryTotalsTest, ExpenseBeforeIncomeEachParentBeforeItsChildren) {
  ReportBook t;
  std::vector<std::tuple<std::string, std::optional<std::string>, bool, std::int64_t, std::int64_t>> rows;
  for (const CategoryTotal& total : ok(category_totals(t.c, t.b.id, std::nullopt, std::nullopt))) {
    rows.emplace_back(total.name, total.parent_name, total.income, total.amount, total.entry_count);
  }
  using Row = decltype(rows)::value_type;
  EXPECT_EQ(rows, (std::vector<Row>{
                      {"Ev", std::nullopt, false, 1'700, 2},
                      {"Kira", "Ev", false, 3'000, 1},
                      {"Depozito", "Kira", false, 2'000, 1},
                      {"Market", std::nullopt, false, 450, 3},
                      {"Maaş", std::nullopt, true, 10'400, 2},
                      {"Satış", std::nullopt, true, 2'900, 3},
                      {"Online", "Satış", true, 5'000, 1},
                  }));
}

TEST(CategoryTotalsTest, ZeroNetMissingNegativeIncomeShownNegative) {
  ReportBook t;
  // In March the salary category holds only the swap's credit, the sales
  // category its debit: more taken back than earned.
  const Period march{"March", "2026-03-01", "2026-03-31"};
  std::map<std::string, std::int64_t> amounts;
  for (const CategoryTotal& total : ok(category_totals(t.c, t.b.id, march.from_date(), march.to_date()))) {
    amounts[total.name] = total.amount;
  }
  EXPECT_EQ(amounts, (std::map<std::string, std::int64_t>{{"Ev", 1'000}, {"Maaş", 400}, {"Satış", -400}}));

  // Market's lines of the day cancel out.
  post(t.c, t.b.id,
                                 {.kind = EntryKind::Adjustment,
                                  .date = "2026-04-01",
                                  .lines = {{t.b.expense, 300}, {t.b.expense, -300}, {t.b.cash, 5}, {t.b.income, -5}}});
  const Date april = date_of("2026-04-01");
  std::set<std::string> listed;
  for (const CategoryTotal& total : ok(category_totals(t.c, t.b.id, april, april))) listed.insert(total.name);
  EXPECT_EQ(listed, (std::set<std::string>{"Maaş"}));
  std::map<std::string, std::int64_t> totals;
  for (const AccountBalance& row : ok(income_expense_totals(t.c, t.b.id, april, april))) totals[row.name] = row.amount;
  EXPECT_EQ(totals, (std::map<std::string, std::int64_t>{{"Maaş", -5}, {"Market", 0}}));
}

TEST(PartyBalanceTest, LinePartiesNetOfReceivableAndPayable) {
  ReportBook t;
  const std::int64_t zehra = insert_test_party(t.c, t.b.id, "Zehra");
  const std::int64_t can = insert_test_party(t.c, t.b.id, "Can");
  // Zehra is owed as much as she owes: left out although both are non-zero.
  post(t.c, t.b.id,
       {.kind = EntryKind::Adjustment,
        .date = "2026-03-20",
        .lines = {{t.receivable, 500, zehra}, {t.payable, -500, zehra}}});
  // The line's party counts, not the entry's.
  post(t.c, t.b.id,
       {.kind = EntryKind::PayableNew,
        .date = "2026-03-21",
        .lines = {{t.b.cash, 80}, {t.payable, -80, can}},
        .party_id = zehra});
  // A voided debt of Can counts nowhere.
  void_entry(t.c, t.b.id,
             post(t.c, t.b.id,
                  {.kind = EntryKind::PayableNew,
                   .date = "2026-03-22",
                   .lines = {{t.b.cash, 1'000}, {t.payable, -1'000, can}}}));
  // Veli's payable was paid off in full, so only Ali and Can remain.
  EXPECT_EQ(ok(party_balances(t.c, t.b.id)),
            (std::vector<PartyBalance>{{t.ali, "Ali", 3'000, 0}, {can, "Can", 0, 80}}));
}

// --- the income and expense lists ----------------------------------------------------------

std::vector<std::int64_t> ids_of(const std::vector<TransactionRow>& rows) {
  std::vector<std::int64_t> ids;
  for (const TransactionRow& row : rows) ids.push_back(row.id);
  return ids;
}

TEST(TransactionListTest, ListsWithTheirFilters) {
  ReportBook t;
  struct Case {
    const char* name;
    bool income;
    TransactionFilter filter;
    std::vector<std::int64_t> ids;
    std::int64_t total;
  };
  const std::vector<Case> cases = {
      // The refund shows negative in the expense list; the swap, netting to
      // zero on income accounts, is in neither list.
      {"expenses", false, {}, {t.home_repair, t.mixed, t.refund, t.deferred, t.deposit_paid, t.groceries, t.rent_paid},
       7'150},
      {"incomes", true, {}, {t.mixed, t.credit_sale, t.foreign_sale, t.salary}, 18'300},
      // Direct children count, grandchildren do not.
      {"category with a child", false, {.category_id = t.home.id}, {t.home_repair, t.deferred, t.rent_paid}, 4'700},
      {"leaf category", false, {.category_id = t.b.expense.id}, {t.mixed, t.refund, t.groceries}, 450},
      // The swap has lines on the parent, but nets to nothing on income
      // accounts, so the filter finds no row of it to choose.
      {"income parent", true, {.category_id = t.sales.id}, {t.mixed, t.credit_sale, t.foreign_sale}, 8'300},
      // Any line on the account keeps the entry, also one of another type.
      {"cash account, expenses", false, {.account_id = t.b.cash.id}, {t.mixed}, 200},
      {"cash account, incomes", true, {.account_id = t.b.cash.id}, {t.mixed, t.salary}, 10'300},
      {"payable account", false, {.account_id = t.payable.id}, {t.deferred}, 700},
      {"bounds", false, {.from = date_of("2026-01-10"), .to = date_of("2026-02-05")},
       {t.deferred, t.deposit_paid, t.groceries, t.rent_paid}, 6'150},
      {"category and bounds", false,
       {.from = date_of("2026-02-01"), .category_id = t.rent.id}, {t.deposit_paid}, 2'000},
      {"nothing", true, {.account_id = t.b.bank.id}, {}, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(ids_of(ok(query_transactions(t.c, t.b.id, k.income, k.filter, kAll, 0))), k.ids) << k.name;
    EXPECT_EQ(ok(count_transactions(t.c, t.b.id, k.income, k.filter)),
              (TransactionTotals{k.total, std::ssize(k.ids)}))
        << k.name;
  }
}

TEST(TransactionListTest, RowsCarryEffectCategoryAndMoneyAccount) {
  ReportBook t;
  const std::vector<TransactionRow> rows = ok(query_transactions(t.c, t.b.id, false, {}, kAll, 0));
  std::map<std::int64_t, TransactionRow> by_id;
  for (const TransactionRow& row : rows) by_id[row.id] = row;
  EXPECT_EQ(by_id[t.rent_paid], (TransactionRow{t.rent_paid, date_of("2026-01-10"), EntryKind::Expense, std::nullopt,
                                                3'000, "Ev › Kira", "Banka", false}));
  EXPECT_EQ(by_id[t.groceries].description, "market");
  EXPECT_EQ(by_id[t.groceries].account, "Kredi Kartı");
  // A deferred expense has no money account.
  EXPECT_EQ(by_id[t.deferred].account, std::nullopt);
  EXPECT_EQ(by_id[t.deferred].category, "Ev");
  // Under a category filter a row is as the unfiltered list shows it.
  const std::vector<TransactionRow> mixed =
      ok(query_transactions(t.c, t.b.id, true, {.to = date_of("2026-02-28"), .category_id = t.sales.id}, 1, 0));
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0].amount, 300);
  EXPECT_EQ(mixed[0].category, "Satış");
  EXPECT_EQ(mixed[0].account, "Kasa");
  EXPECT_TRUE(mixed[0].income);
}

// A category filter chooses the entries with a line of the listed type on
// the category or a direct child and shows each as the unfiltered list does:
// its net on every account of the type, named after its first such line.
TEST(TransactionListTest, ACategoryFilterLeavesTheChosenRowsWhole) {
  ReportBook t;
  // Split over two categories, the filtered one second; and an expense paid
  // in dollars that cost more than the day's rate, its loss on an expense
  // account of its own.
  const AccountRef loss = testing::insert_test_account(t.c, t.b.id, AccountSubtype::RealizedLoss, "Kur Farkı Gideri");
  const std::int64_t split = post(t.c, t.b.id,
                                  {.kind = EntryKind::Expense,
                                   .date = "2026-03-12",
                                   .lines = {{t.rent, 300}, {t.b.expense, 700}, {t.b.bank, -1'000}}});
  const std::int64_t at_loss =
      post(t.c, t.b.id,
           {.kind = EntryKind::Expense,
            .date = "2026-03-13",
            .lines = {{t.b.expense, 200}, {t.b.foreign_cash, -275, std::nullopt, std::nullopt, -10, 27'500'000},
                      {loss, 75}}});
  struct Case {
    const char* name;
    bool income;
    std::int64_t category;
    std::vector<std::int64_t> ids;
  };
  const std::vector<Case> cases = {
      {"the second category of a split", false, t.b.expense.id, {at_loss, split, t.mixed, t.refund, t.groceries}},
      {"the first category of a split, through its parent", false, t.home.id,
       {split, t.home_repair, t.deferred, t.rent_paid}},
      {"the loss account", false, loss.id, {at_loss}},
      {"a child category", true, t.online.id, {t.credit_sale}},
      {"a category of the other list", true, t.b.expense.id, {}},
  };
  for (const bool income : {false, true}) {
    std::map<std::int64_t, TransactionRow> whole;
    for (const TransactionRow& row : ok(query_transactions(t.c, t.b.id, income, {}, kAll, 0))) whole[row.id] = row;
    if (!income) {
      EXPECT_EQ(whole[split].amount, 1'000);
      EXPECT_EQ(whole[split].category, "Ev › Kira");
      EXPECT_EQ(whole[at_loss].amount, 275);
    }
    for (const Case& k : cases) {
      if (k.income != income) continue;
      const TransactionFilter filter{.category_id = k.category};
      const std::vector<TransactionRow> rows = ok(query_transactions(t.c, t.b.id, income, filter, kAll, 0));
      EXPECT_EQ(ids_of(rows), k.ids) << k.name;
      std::int64_t total = 0;
      for (const TransactionRow& row : rows) {
        EXPECT_EQ(row, whole[row.id]) << k.name;
        total += row.amount;
      }
      EXPECT_EQ(ok(count_transactions(t.c, t.b.id, income, filter)), (TransactionTotals{total, std::ssize(k.ids)}))
          << k.name;
      // With an account filter too, the totals take the other statement.
      const TransactionFilter on_bank{.category_id = k.category, .account_id = t.b.bank.id};
      std::int64_t bank_total = 0, bank_count = 0;
      for (const TransactionRow& row : ok(query_transactions(t.c, t.b.id, income, on_bank, kAll, 0))) {
        EXPECT_EQ(row, whole[row.id]) << k.name << " on the bank";
        bank_total += row.amount;
        ++bank_count;
      }
      EXPECT_EQ(ok(count_transactions(t.c, t.b.id, income, on_bank)), (TransactionTotals{bank_total, bank_count}))
          << k.name << " on the bank";
    }
  }
}

TEST(TransactionListTest, PagesNewestFirst) {
  ReportBook t;
  struct Case {
    std::int64_t limit;
    std::int64_t offset;
    std::vector<std::int64_t> ids;
  };
  for (const Case& k : {Case{3, 0, {t.home_repair, t.mixed, t.refund}}, Case{3, 3, {t.deferred, t.deposit_paid, t.groceries}},
                        Case{3, 6, {t.rent_paid}}, Case{3, 7, {}}, Case{0, 0, {}}}) {
    EXPECT_EQ(ids_of(ok(query_transactions(t.c, t.b.id, false, {}, k.limit, k.offset))), k.ids)
        << k.limit << "/" << k.offset;
  }
  // The totals line is over the whole list, whatever the page.
  EXPECT_EQ(ok(count_transactions(t.c, t.b.id, false, {})).count, 7);
}

TEST(TransactionListTest, SearchTextMatchesFoldedWordsWithWildcardsEscaped) {
  testing::TestDatabase db;
  Connection& c = db.connection();
  const testing::FixtureBook b = testing::create_fixture_book(c);
  std::map<std::string, std::int64_t> ids;
  for (const char* description : {"%100 pamuk", "100 pamuk", "a_b kalem", "axb kalem", "yol\\köprü", "yolXköprü",
                                  "ÇİÇEK sepeti"}) {
    EntrySpec spec{.kind = EntryKind::Expense,
                   .date = "2026-01-01",
                   .lines = {{b.expense, 10}, {b.cash, -10}},
                   .description = description};
    ids[description] = post(c, b.id, spec);
  }
  struct Case {
    std::string text;
    std::set<std::string> found;
  };
  const std::vector<Case> cases = {
      {"%100", {"%100 pamuk"}},
      {"PAMUK", {"%100 pamuk", "100 pamuk"}},
      {"a_b", {"a_b kalem"}},
      {"l\\k", {"yol\\köprü"}},
      {"çiçek", {"ÇİÇEK sepeti"}},
      {"Cicek  Sepeti", {"ÇİÇEK sepeti"}},
      {"köprüsü", {}},
  };
  for (const Case& k : cases) {
    std::set<std::string> found;
    for (const TransactionRow& row : ok(query_transactions(c, b.id, false, {.text = k.text}, kAll, 0))) {
      found.insert(*row.description);
    }
    EXPECT_EQ(found, k.found) << k.text;
    EXPECT_EQ(ok(count_transactions(c, b.id, false, {.text = k.text})).count, std::ssize(k.found)) << k.text;
  }
}

TEST(TransactionListTest, EmptySelectionCountsZero) {
  testing::TestDatabase db;
  Connection& c = db.connection();
  const testing::FixtureBook b = testing::create_fixture_book(c);
  for (const bool income : {true, false}) {
    EXPECT_EQ(ok(count_transactions(c, b.id, income, {})), TransactionTotals{});
    EXPECT_TRUE(ok(query_transactions(c, b.id, income, {}, kAll, 0)).empty());
  }
}

TEST(IncomeExpenseEntryTest, FlatListOldestFirstExpenseBeforeIncome) {
  ReportBook t;
  const std::vector<IncomeExpenseEntry> rows = ok(list_income_expense_entries(t.c, t.b.id, std::nullopt, std::nullopt, kAll, 0));
  std::vector<std::pair<std::int64_t, bool>> order;
  for (const IncomeExpenseEntry& row : rows) order.emplace_back(row.entry_id, row.income);
  EXPECT_EQ(order, (std::vector<std::pair<std::int64_t, bool>>{
                       {t.salary, true}, {t.rent_paid, false}, {t.groceries, false}, {t.foreign_sale, true},
                       {t.deposit_paid, false}, {t.deferred, false}, {t.refund, false}, {t.credit_sale, true},
                       {t.mixed, false}, {t.mixed, true}, {t.home_repair, false}}));

  std::map<std::pair<std::int64_t, bool>, IncomeExpenseEntry> by_key;
  for (const IncomeExpenseEntry& row : rows) by_key[{row.entry_id, row.income}] = row;
  auto at = [&](std::int64_t entry, bool income) { return by_key.at({entry, income}); };
  EXPECT_EQ(at(t.foreign_sale, true),
            (IncomeExpenseEntry{.entry_id = t.foreign_sale,
                                .date = date_of("2026-01-20"),
                                .income = true,
                                .amount = 3'000,
                                .category = "Satış",
                                .category_parent = std::nullopt,
                                .money_account = "Döviz Kasası",
                                .money_currency = "USD",
                                .money_foreign_amount = 100,
                                .money_rate_micro = 30'000'000,
                                .party = std::nullopt,
                                .activity = std::nullopt,
                                .description = std::nullopt}));
  EXPECT_EQ(at(t.rent_paid, false).category, "Kira");
  EXPECT_EQ(at(t.rent_paid, false).category_parent, "Ev");
  EXPECT_EQ(at(t.rent_paid, false).money_currency, "TRY");
  EXPECT_EQ(at(t.groceries, false).activity, "Ahır");
  EXPECT_EQ(at(t.groceries, false).description, "market");
  // The entry's party, not a line's; no money line on a sale on credit.
  EXPECT_EQ(at(t.credit_sale, true).party, "Ali");
  EXPECT_EQ(at(t.credit_sale, true).money_account, std::nullopt);
  EXPECT_EQ(at(t.deferred, false).party, "Veli");
  // Each effect names the activity of its own lines.
  EXPECT_EQ(at(t.mixed, true).activity, "Tarla");
  EXPECT_EQ(at(t.mixed, false).activity, std::nullopt);
  EXPECT_EQ(at(t.mixed, true).amount, 300);
  EXPECT_EQ(at(t.mixed, false).amount, 200);

  // Paged in the same order.
  const std::vector<IncomeExpenseEntry> page = ok(list_income_expense_entries(t.c, t.b.id, std::nullopt, std::nullopt, 2, 8));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].entry_id, t.mixed);
  EXPECT_FALSE(page[0].income);
  EXPECT_TRUE(page[1].income);
}

TEST(DamagedRowTest, UnparsableEntryDateFailsEachListItsOwnWay) {
  ReportBook t;
  allow_damage(t.c);
  exec_or_throw(t.c, "UPDATE entries SET date = '2026-02-30' WHERE id = " + id_text(t.deposit_paid));
  EXPECT_EQ(query_transactions(t.c, t.b.id, false, {}, kAll, 0).error(), AppError::invalid_date());
  auto flat = list_income_expense_entries(t.c, t.b.id, std::nullopt, std::nullopt, kAll, 0);
  ASSERT_FALSE(flat.has_value());
  EXPECT_EQ(flat.error(), AppError::unexpected("database_error"));
  // A page that does not reach the damaged row (now dated after the 20th) reads.
  EXPECT_EQ(ok(query_transactions(t.c, t.b.id, false, {}, 1, 0)).size(), 1u);
  EXPECT_EQ(query_transactions(t.c, t.b.id, false, {}, 2, 0).error(), AppError::invalid_date());
}

TEST(DamagedRowTest, BalanceRowsParseSubtypeAndCurrency) {
  struct Case {
    const char* damage;
    const char* code;
  };
  for (const Case& k : {Case{"UPDATE accounts SET subtype = 'SAFE' WHERE name = 'Kasa'", "invalid_account_subtype"},
                        Case{"UPDATE accounts SET currency = 'try' WHERE name = 'Kasa'", "invalid_currency"},
                        Case{"UPDATE accounts SET name = CAST(x'FE' AS TEXT) WHERE name = 'Kasa'", "database_error"}}) {
    ReportBook t;
    allow_damage(t.c);
    exec_or_throw(t.c, k.damage);
    EXPECT_EQ(account_balances(t.c, t.b.id, std::nullopt).error().code, k.code) << k.damage;
  }
}

TEST(StatementRunnerTest, ParameterCountMustMatch) {
  ReportBook t;
  const StatementParam one[] = {t.b.id};
  const StatementParam two[] = {t.b.id, StatementParam()};
  const StatementParam three[] = {t.b.id, std::string("2026-01-01"), std::string("2026-12-31")};
  const StatementParam four[] = {t.b.id, std::string("2026-01-01"), std::string("2026-12-31"), t.b.id};
  EXPECT_EQ(query_account_balances(t.c, kAccountBalancesSql, one).error().code, "database_error");
  EXPECT_EQ(query_account_balances(t.c, kAccountBalancesSql, three).error().code, "database_error");
  EXPECT_EQ(query_account_balances(t.c, kIncomeExpenseTotalsSql, two).error().code, "database_error");
  EXPECT_EQ(query_account_balances(t.c, kIncomeExpenseTotalsSql, four).error().code, "database_error");
  EXPECT_EQ(ok(query_account_balances(t.c, kAccountBalancesSql, two)),
            ok(account_balances(t.c, t.b.id, std::nullopt)));
  EXPECT_EQ(ok(query_account_balances(t.c, kIncomeExpenseTotalsSql, three)),
            ok(income_expense_totals(t.c, t.b.id, date_of("2026-01-01"), date_of("2026-12-31"))));
}

// --- readers of the report services' statements -----------------------------------------

// Pulls every record of a SELECT of literal rows; the error ends it.
template <class Record>
Result<std::vector<Record>> pull_all(Connection& c, const std::string& select,
                                     Result<std::optional<Record>> (*reader)(Statement&)) {
  Statement statement = OV_TRY(c.prepare(select));
  std::vector<Record> records;
  while (auto record = OV_TRY(reader(statement))) records.push_back(*record);
  return records;
}

TEST(ReportRowReaderTest, ReadersPullUntilTheEndOrTheFirstFailure) {
  testing::TestDatabase db;
  Connection& c = db.connection();
  EXPECT_EQ(ok(pull_all(c,
                        "SELECT 1, '2026-01-02', 'INCOME', NULL, 100, 0"
                        " UNION ALL SELECT 2, '2026-01-03', 'PAYMENT', 'ödeme', 0, -50",
                        read_party_statement_row)),
            (std::vector<PartyStatementRow>{{1, date_of("2026-01-02"), EntryKind::Income, std::nullopt, 100, 0},
                                            {2, date_of("2026-01-03"), EntryKind::Payment, "ödeme", 0, -50}}));
  EXPECT_EQ(ok(pull_all(c, "SELECT 'COLLECTION', 500, 20", read_cash_flow_row)),
            (std::vector<CashFlowKindRow>{{EntryKind::Collection, 500, 20}}));
  EXPECT_EQ(ok(pull_all(c, "SELECT '2026-01', 10, 20 UNION ALL SELECT '2026-02', 0, 5", read_month_totals_row)),
            (std::vector<MonthTotalsRow>{{"2026-01", 10, 20}, {"2026-02", 0, 5}}));
  EXPECT_EQ(ok(pull_all(c,
                        "SELECT 4, '2026-02-01', 'EXCHANGE', NULL, 'Döviz › USD', -300, -10"
                        " UNION ALL SELECT 5, '2026-02-02', 'TRANSFER', 'x', NULL, 70, NULL",
                        read_account_statement_row)),
            (std::vector<AccountStatementRow>{
                {4, date_of("2026-02-01"), EntryKind::Exchange, std::nullopt, "Döviz › USD", -300, -10},
                {5, date_of("2026-02-02"), EntryKind::Transfer, "x", std::nullopt, 70, std::nullopt}}));
  EXPECT_EQ(ok(pull_all(c,
                        "SELECT 3, 'Tohum', 'EXPENSE', 400 UNION ALL SELECT 3, 'Hasat', 'INCOME', -900"
                        " UNION ALL SELECT 3, 'İade', 'INCOME', 25",
                        read_activity_category_row)),
            (std::vector<ActivityCategoryTotal>{{3, "Tohum", 400, false}, {3, "Hasat", 900, true}, {3, "İade", -25, true}}));
  EXPECT_TRUE(ok(pull_all(c, "SELECT 1, 2, 3 WHERE 0", read_cash_flow_row)).empty());
}

TEST(ReportRowReaderTest, FailuresOfEachReader) {
  testing::TestDatabase db;
  Connection& c = db.connection();
  struct Case {
    const char* select;
    const char* code;
  };
  const std::vector<Case> party = {
      {"SELECT 1, '2026-01-02', 'INCOME', NULL, 1, 0 UNION ALL SELECT 2, '2026-01-32', 'INCOME', NULL, 1, 0",
       "invalid_date"},
      {"SELECT 1, '2026-01-02', 'SALE', NULL, 1, 0", "invalid_entry_kind"},
      {"SELECT 1, '2026-01-02', 'INCOME', NULL, NULL, 0", "database_error"},
      {"SELECT 1, '2026-01-02', 'INCOME', NULL, 1.5, 0", "database_error"},
      {"SELECT 1, '2026-01-02', 'INCOME', NULL, 1", "database_error"},
  };
  for (const Case& k : party) EXPECT_EQ(pull_all(c, k.select, read_party_statement_row).error().code, k.code) << k.select;
  EXPECT_EQ(pull_all(c, "SELECT 'income', 1, 2", read_cash_flow_row).error().code, "invalid_entry_kind");
  EXPECT_EQ(pull_all(c, "SELECT NULL, 1, 2", read_month_totals_row).error().code, "database_error");
  EXPECT_EQ(pull_all(c, "SELECT 4, '2026-02-01', 'EXCHANGE', NULL, NULL, -300, 'x'", read_account_statement_row)
                .error()
                .code,
            "database_error");
  EXPECT_EQ(pull_all(c, "SELECT 4, '2026-13-01', 'EXCHANGE', NULL, NULL, -300, NULL", read_account_statement_row)
                .error()
                .code,
            "invalid_date");
  // The type is read first, so a missing type wins over a missing name.
  EXPECT_EQ(pull_all(c, "SELECT 3, NULL, NULL, 1", read_activity_category_row).error().code, "database_error");
  EXPECT_EQ(pull_all(c, "SELECT 3, 'Hasat', 'INCOME', -9223372036854775807 - 1", read_activity_category_row).error(),
            AppError::amount_overflow());
}

}  // namespace
}  // namespace ov
