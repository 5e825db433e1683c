// The list, total and report statements were rewritten for speed; here each
// one's result is compared with the plain statement it replaced on a
// generated book (several books, foreign-currency accounts, subcategories,
// refunds, voided entries, transfers), over open and closed periods, filters,
// a search text and pages beyond the first.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/search_text.h"
#include "core/unicode_text.h"
#include "services/import/duplicates.h"
#include "services/ledger/accounts.h"
#include "services/ledger/posting.h"
#include "services/ledger/transactions.h"
#include "services/ledger/transfers.h"
#include "services/planning/dashboard.h"
#include "services/reports/cash_movements.h"
#include "services/reports/engine.h"
#include "services/statement_plans.h"
#include "storage/db.h"
#include "storage/migrations.h"
#include "storage/repo/reports.h"
#include "support/temp_dir.h"
#include "support_storage/fixture_book.h"
#include "tools/bench/book_generator.h"

namespace ov {
namespace {

using Value = std::variant<std::monostate, std::int64_t, std::string>;
using Rows = std::vector<std::vector<Value>>;

// The statements in their plain form, as they stood before the rewrite but
// for two rules they share with it: a category filter keeps the entries with
// a line of the listed type on the category or a direct child and leaves
// their rows whole, and a transfer names its sending money line, any other
// entry its first.
constexpr std::string_view kOldFilterFrom =
    "FROM entries e\n"
    "JOIN (SELECT l.entry_id, SUM(l.amount) AS effect, MIN(l.line_no) AS first_line\n"
    "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND a.type = ?2\n"
    "AND (?3 IS NULL OR l.entry_date >= ?3) AND (?4 IS NULL OR l.entry_date <= ?4)\n"
    "GROUP BY l.entry_id HAVING SUM(l.amount) <> 0) t ON t.entry_id = e.id\n"
    "WHERE e.book_id = ?1\n"
    "AND (?5 IS NULL OR EXISTS (SELECT 1 FROM entry_lines z JOIN accounts za ON za.id = z.account_id\n"
    "WHERE z.entry_id = e.id AND za.type = ?2 AND (za.id = ?5 OR za.parent_id = ?5)))\n"
    "AND (?6 IS NULL OR e.search_text LIKE ?6 ESCAPE '\\')\n"
    "AND (?7 IS NULL OR EXISTS (SELECT 1 FROM entry_lines x\n"
    "WHERE x.entry_id = e.id AND x.account_id = ?7))\n";
constexpr std::string_view kOldSelect =
    "SELECT e.id, e.date, e.kind, e.description, t.effect * ?8,\n"
    "(SELECT COALESCE(p.name || ' › ', '') || a.name\n"
    "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "LEFT JOIN accounts p ON p.id = a.parent_id\n"
    "WHERE l.entry_id = e.id AND l.line_no = t.first_line),\n"
    "(SELECT a.name FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.entry_id = e.id AND a.subtype IN ('CASH', 'BANK', 'CREDIT_CARD')\n"
    "ORDER BY e.kind = 'TRANSFER' AND l.amount > 0, l.line_no LIMIT 1)\n";
constexpr std::string_view kOldCategoryTotals =
    "SELECT a.id, a.name, p.name, a.type, SUM(l.amount), COUNT(DISTINCT l.entry_id)\n"
    "FROM entry_lines l\n"
    "JOIN accounts a ON a.id = l.account_id\n"
    "LEFT JOIN accounts p ON p.id = a.parent_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND a.type IN ('INCOME', 'EXPENSE')\n"
    "AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)\n"
    "GROUP BY a.id\n"
    "HAVING SUM(l.amount) <> 0\n"
    "ORDER BY a.type, COALESCE(p.name, a.name), p.name IS NOT NULL, a.name";
constexpr std::string_view kOldPeriodTotals =
    "SELECT COUNT(*),\n"
    "COALESCE(SUM(CASE WHEN net > 0 THEN net END), 0),\n"
    "COALESCE(SUM(CASE WHEN net < 0 THEN -net END), 0),\n"
    "COALESCE(SUM(CASE WHEN fnet > 0 THEN fnet END), 0),\n"
    "COALESCE(SUM(CASE WHEN fnet < 0 THEN -fnet END), 0)\n"
    "FROM (SELECT SUM(amount) AS net, COALESCE(SUM(foreign_amount), 0) AS fnet\n"
    "FROM entry_lines\n"
    "WHERE book_id = ?1 AND account_id = ?2 AND posted = 1\n"
    "AND (?3 IS NULL OR entry_date >= ?3) AND (?4 IS NULL OR entry_date <= ?4)\n"
    "GROUP BY entry_id)";
constexpr std::string_view kOldIncomeExpenseEntries =
    "SELECT e.id, e.date, t.type, t.effect, cat.name, catp.name,\n"
    "ca.name, ca.currency, c.foreign_amount, c.rate_micro,\n"
    "p.name, act.name, e.description\n"
    "FROM (SELECT l.entry_id, a.type AS type, SUM(l.amount) AS effect,\n"
    "MIN(l.line_no) AS first_line, MIN(l.activity_id) AS activity_id\n"
    "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND a.type IN ('INCOME', 'EXPENSE')\n"
    "AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)\n"
    "GROUP BY l.entry_id, a.type HAVING SUM(l.amount) <> 0) t\n"
    "JOIN entries e ON e.id = t.entry_id\n"
    "LEFT JOIN entry_lines cl ON cl.entry_id = e.id AND cl.line_no = t.first_line\n"
    "LEFT JOIN accounts cat ON cat.id = cl.account_id\n"
    "LEFT JOIN accounts catp ON catp.id = cat.parent_id\n"
    "LEFT JOIN entry_lines c ON c.id = (\n"
    "SELECT x.id FROM entry_lines x JOIN accounts ax ON ax.id = x.account_id\n"
    "WHERE x.entry_id = e.id AND ax.subtype IN ('CASH', 'BANK', 'CREDIT_CARD')\n"
    "ORDER BY e.kind = 'TRANSFER' AND x.amount > 0, x.line_no LIMIT 1)\n"
    "LEFT JOIN accounts ca ON ca.id = c.account_id\n"
    "LEFT JOIN parties p ON p.id = e.party_id\n"
    "LEFT JOIN activities act ON act.id = t.activity_id\n"
    "ORDER BY e.date, e.id, t.type LIMIT ?4 OFFSET ?5";
constexpr std::string_view kOldMonthTotals =
    "SELECT substr(l.entry_date, 1, 7),\n"
    "COALESCE(SUM(CASE WHEN a.type = 'INCOME' THEN -l.amount END), 0),\n"
    "COALESCE(SUM(CASE WHEN a.type = 'EXPENSE' THEN l.amount END), 0)\n"
    "FROM entry_lines l\n"
    "JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND a.type IN ('INCOME', 'EXPENSE')\n"
    "AND (?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)\n"
    "GROUP BY 1\n"
    "ORDER BY 1";
#define OV_OLD_MOVEMENTS                                                       \
  "\n    SELECT e.id, e.date AS date, e.kind AS kind, SUM(l.amount) AS net\n"   \
  "      FROM entries e\n"                                                    \
  "      JOIN entry_lines l ON l.entry_id = e.id\n"                           \
  "      JOIN accounts a ON a.id = l.account_id\n"                            \
  "     WHERE e.book_id = ?1 AND e.status = 'POSTED'\n"                       \
  "       AND a.subtype IN ('CASH', 'BANK') AND a.currency = ?2\n"            \
  "       AND (?3 IS NULL OR e.date >= ?3) AND (?4 IS NULL OR e.date <= ?4)\n" \
  "     GROUP BY e.id\n"
constexpr std::string_view kOldCashMonths =
    "SELECT substr(date, 1, 7), COALESCE(SUM(CASE WHEN net > 0 THEN net END), 0),\n"
    " COALESCE(SUM(CASE WHEN net < 0 THEN -net END), 0)\n"
    " FROM (" OV_OLD_MOVEMENTS ") WHERE net <> 0 GROUP BY 1 ORDER BY 1";
constexpr std::string_view kOldCashKinds =
    "SELECT kind, COALESCE(SUM(CASE WHEN net > 0 THEN net END), 0),\n"
    " COALESCE(SUM(CASE WHEN net < 0 THEN -net END), 0)\n"
    " FROM (" OV_OLD_MOVEMENTS ") WHERE net <> 0 GROUP BY kind ORDER BY kind";
constexpr std::string_view kOldCashMovements =
    "SELECT substr(date, 1, 7), kind, COALESCE(SUM(CASE WHEN net > 0 THEN net END), 0),\n"
    " COALESCE(SUM(CASE WHEN net < 0 THEN -net END), 0)\n"
    " FROM (" OV_OLD_MOVEMENTS ") WHERE net <> 0 GROUP BY 1, 2 ORDER BY 1, 2";
#undef OV_OLD_MOVEMENTS

// The duplicate check's effects as one statement: grouped by entry and type
// after a lookup of each line's entry.
constexpr std::string_view kOldIncomeExpenseEffects =
    "SELECT e.id, e.date, t.type, t.effect, e.description, t.booked\n"
    "FROM (SELECT l.entry_id, a.type AS type, SUM(l.amount) AS effect,\n"
    "SUM(CASE WHEN a.subtype IN ('REALIZED_GAIN', 'REALIZED_LOSS') THEN 0 ELSE l.amount END) AS booked\n"
    "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?2 AND ?3\n"
    "AND a.type IN ('INCOME', 'EXPENSE')\n"
    "GROUP BY l.entry_id, a.type HAVING SUM(l.amount) <> 0) t\n"
    "JOIN entries e ON e.id = t.entry_id\n"
    "ORDER BY e.id, t.type = 'INCOME'";

Rows run(Connection& c, std::string_view sql, const std::vector<Value>& params) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.data(), static_cast<int>(sql.size()), &st, nullptr), SQLITE_OK)
      << sqlite3_errmsg(c.handle()) << "\n" << sql;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
      sqlite3_bind_int64(st, at, *n);
    } else if (const auto* t = std::get_if<std::string>(&params[i])) {
      sqlite3_bind_text(st, at, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    }
  }
  Rows rows;
  int rc = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<Value> row;
    for (int k = 0; k < sqlite3_column_count(st); ++k) {
      switch (sqlite3_column_type(st, k)) {
        case SQLITE_NULL: row.emplace_back(); break;
        case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, k))); break;
        default: row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, k))));
      }
    }
    rows.push_back(std::move(row));
  }
  EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(c.handle());
  sqlite3_finalize(st);
  return rows;
}

std::optional<std::string> opt_text(const Value& v) {
  if (const auto* t = std::get_if<std::string>(&v)) return *t;
  return std::nullopt;
}
std::int64_t int_of(const Value& v) { return std::get<std::int64_t>(v); }
Value date_or_null(const std::optional<Date>& d) { return d ? Value(date_text(*d)) : Value(); }
Value id_or_null(const std::optional<std::int64_t>& id) { return id ? Value(*id) : Value(); }

// Entries on the book's last day whose money account the list has to pick:
// a cash or bank line moving with the effect ahead of one moving against it,
// a refund, an income, one with only a line moving with the effect, one with
// no money line at all, a transfer with a fee (received first, sent after)
// and dollars sold into the bank at a loss and at a gain. The generated book
// pays each income and expense through one money line, which leaves these
// choices untried.
Status post_money_line_cases(Connection& c, const bench::GeneratedBook& b) {
  const Date day = *parse_date("2025-12-31");
  const AccountRef cash{b.cash, AccountSubtype::Cash, b.currency};
  const AccountRef bank{b.bank, AccountSubtype::Bank, b.currency};
  const AccountRef card{b.card, AccountSubtype::CreditCard, b.currency};
  const AccountRef expense{b.expense.back(), AccountSubtype::ExpenseCategory, b.currency};
  const AccountRef income{b.income.back(), AccountSubtype::IncomeCategory, b.currency};
  const AccountRef payable = OV_TRY(register_account(c, b.id, AccountSubtype::Payable, "Satıcılar")).ref;
  struct Case {
    EntryKind kind;
    std::vector<std::pair<AccountRef, Amount>> lines;
  };
  const std::vector<Case> cases = {
      {EntryKind::Expense, {{cash, 100}, {bank, -600}, {expense, 500}}},
      {EntryKind::Expense, {{card, -50}, {cash, 350}, {expense, -300}}},
      {EntryKind::Income, {{bank, -100}, {cash, 500}, {income, -400}}},
      {EntryKind::Expense, {{expense, 500}, {payable, -600}, {cash, 100}}},
      {EntryKind::Expense, {{payable, -700}, {expense, 700}}},
  };
  for (const Case& k : cases) {
    EntryDraft draft;
    draft.kind = k.kind;
    draft.date = day;
    draft.description = "para satırı seçimi";
    for (const auto& [account, amount] : k.lines) {
      Line line;
      line.account = account;
      line.amount = amount;
      draft.lines.push_back(std::move(line));
    }
    OV_TRY(post_entry(c, b.id, draft, std::nullopt));
  }
  NewTransfer fee;
  fee.from_id = b.bank;
  fee.to_id = b.cash;
  fee.amount = "1.000";
  fee.fee = "15";
  fee.date = day;
  OV_TRY(create_transfer(c, b.id, fee));
  for (const char* received : {"200", "400"}) {
    NewTransfer sale;
    sale.from_id = b.usd;
    sale.to_id = b.bank;
    sale.amount = "10";
    sale.received_amount = received;
    sale.date = day;
    OV_TRY(create_transfer(c, b.id, sale));
  }
  return {};
}

// What the generator does not post and the duplicate check must still see
// right: an expense split over two categories, one whose category lines
// cancel out, one entry with an income and an expense effect, and dollars
// spent at a gain and at a loss against their average cost (one of them
// voided); some descriptions in other letters and blanks than the rows.
void add_entries_the_generator_lacks(Connection& c, const bench::GeneratedBook& b) {
  const AccountRef cash{b.cash, AccountSubtype::Cash, "TRY"};
  const AccountRef food{b.expense.at(0), AccountSubtype::ExpenseCategory, "TRY"};
  const AccountRef rent{b.expense.at(1), AccountSubtype::ExpenseCategory, "TRY"};
  const AccountRef salary{b.income.at(0), AccountSubtype::IncomeCategory, "TRY"};
  auto line = [](const AccountRef& account, Amount amount) {
    Line l;
    l.account = account;
    l.amount = amount;
    return l;
  };
  auto draft = [](EntryKind kind, const char* date, const char* description, std::vector<Line> lines) {
    EntryDraft d;
    d.kind = kind;
    d.date = *parse_date(date);
    d.description = description;
    d.lines = std::move(lines);
    return d;
  };
  for (const char* date : {"2024-03-10", "2025-05-05"}) {
    testing::post_test_entry(c, b.id, draft(EntryKind::Expense, date, "  Bölünmüş ALIŞVERİŞ ",
                                            {line(food, 700), line(rent, 300), line(cash, -1000)}));
    testing::post_test_entry(c, b.id, draft(EntryKind::Adjustment, date, "sıfırlanan", {line(food, 500), line(rent, -500)}));
    testing::post_test_entry(c, b.id, draft(EntryKind::Adjustment, date, "Karışık",
                                            {line(cash, 100), line(salary, -300), line(food, 200)}));
  }
  NewAccount dollars;
  dollars.kind = "FOREIGN";
  dollars.name = "Seyahat doları";
  dollars.currency = "USD";
  dollars.opening_amount = "1.000";
  dollars.opening_rate = "34,5";
  auto account = create_account(c, b.id, dollars, *parse_date("2024-01-01"));
  ASSERT_TRUE(account.has_value()) << account.error().one_line();
  int n = 0;
  for (const char* rate : {"35", "34", "35,75", "33"}) {
    for (const char* date : {"2024-03-10", "2025-05-05"}) {
      NewTransaction t;
      t.amount = "100";
      t.rate = rate;
      t.category_id = b.expense.at(2);
      t.account_id = account->id;
      t.date = *parse_date(date);
      t.description = "Yurt dışı " + std::to_string(++n);
      auto posted = post_transaction(c, b.id, false, t);
      ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
      if (n == 3) {
        ASSERT_TRUE(undo_entry(c, b.id, posted->entry_id).has_value());
      }
    }
  }
}

class RewrittenStatements : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    auto opened = open_database(dir_->path() / "b.db");
    ASSERT_TRUE(opened.has_value());
    conn_ = new Connection(std::move(*opened));
    ASSERT_TRUE(run_migrations(*conn_).has_value());
    bench::GeneratorOptions options;
    options.entries = 1500;
    options.years = 2;
    options.last_day = *parse_date("2025-12-31");
    auto ledger = bench::generate_ledger(*conn_, options);
    ASSERT_TRUE(ledger.has_value()) << ledger.error().one_line();
    ledger_ = new bench::GeneratedLedger(std::move(*ledger));
    const auto posted = post_money_line_cases(*conn_, ledger_->books.front());
    ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
    add_entries_the_generator_lacks(*conn_, ledger_->books.front());
  }
  static void TearDownTestSuite() {
    delete ledger_;
    delete conn_;
    delete dir_;
  }
  Connection& c() { return *conn_; }
  const bench::GeneratedBook& main_book() { return ledger_->books.front(); }

  // Periods: open, closed on both ends, open on one end, a single month, none at all.
  static std::vector<std::pair<std::optional<Date>, std::optional<Date>>> periods() {
    return {{std::nullopt, std::nullopt},
            {*parse_date("2024-03-01"), *parse_date("2024-03-31")},
            {*parse_date("2025-06-15"), std::nullopt},
            {std::nullopt, *parse_date("2024-07-31")},
            {*parse_date("2025-02-10"), *parse_date("2025-11-20")},
            {*parse_date("2031-01-01"), *parse_date("2031-12-31")}};
  }

  static testing::TempDir* dir_;
  static Connection* conn_;
  static bench::GeneratedLedger* ledger_;
};
testing::TempDir* RewrittenStatements::dir_ = nullptr;
Connection* RewrittenStatements::conn_ = nullptr;
bench::GeneratedLedger* RewrittenStatements::ledger_ = nullptr;

TEST_F(RewrittenStatements, TheGeneratedBookHoldsWhatTheComparisonNeeds) {
  const auto& b = main_book();
  EXPECT_GT(b.refunds, 0);
  EXPECT_GT(b.voided, 0);
  EXPECT_GT(b.transfers, 0);
  EXPECT_NE(b.usd, 0);
  EXPECT_GE(ledger_->books.size(), 3u);
  const std::string book = std::to_string(b.id);
  for (const char* subtype : {"REALIZED_GAIN", "REALIZED_LOSS"}) {
    EXPECT_GT(*c().query_int64("SELECT COUNT(*) FROM entry_lines l JOIN accounts a ON a.id = l.account_id WHERE l.posted = 1"
                               " AND a.subtype = '" + std::string(subtype) + "' AND l.book_id = " + book),
              0)
        << subtype;
  }
  EXPECT_GT(*c().query_int64("SELECT COUNT(*) FROM (SELECT l.entry_id FROM entry_lines l JOIN accounts a ON a.id = l.account_id"
                             " WHERE a.subtype = 'EXPENSE_CATEGORY' AND l.posted = 1 AND l.book_id = " + book +
                             " GROUP BY l.entry_id HAVING COUNT(*) > 1)"),
            0);
}

TEST_F(RewrittenStatements, TransactionPagesAndTotalsMatchThePlainStatement) {
  const auto& b = main_book();
  std::vector<TransactionFilter> filters;
  for (const auto& [from, to] : periods()) filters.push_back({.from = from, .to = to});
  const std::int64_t parent = c().query_int64("SELECT parent_id FROM accounts WHERE book_id = " +
                                              std::to_string(b.id) + " AND parent_id IS NOT NULL LIMIT 1")
                                  .value();
  filters.push_back({.category_id = parent});
  filters.push_back({.category_id = b.income.front()});
  // The second category of a split expense, and the one spent through dollars
  // beside their exchange gain or loss lines.
  filters.push_back({.category_id = b.expense.at(1)});
  filters.push_back({.category_id = b.expense.at(2)});
  filters.push_back({.text = "market"});
  filters.push_back({.text = "i̇ade"});
  filters.push_back({.text = "%_\\"});
  filters.push_back({.account_id = b.usd});
  filters.push_back({.account_id = b.card});
  filters.push_back({.from = *parse_date("2024-01-01"), .category_id = parent, .text = "e"});
  filters.push_back({.to = *parse_date("2025-09-30"), .account_id = b.cash, .text = "a"});
  for (const auto& book : ledger_->books) {
    for (const TransactionFilter& f : filters) {
      for (const bool income : {false, true}) {
        const std::string type = income ? "INCOME" : "EXPENSE";
        const std::int64_t sign = income ? -1 : 1;
        const Value pattern = f.text ? Value(like_pattern(*f.text)) : Value();
        const std::vector<Value> common = {book.id,         type,    date_or_null(f.from), date_or_null(f.to),
                                           id_or_null(f.category_id), pattern, id_or_null(f.account_id), sign};
        for (const auto& [limit, offset] : {std::pair<std::int64_t, std::int64_t>{100, 0}, {100, 100}, {6, 0},
                                           {7, 3}, {100, 100000}}) {
          std::vector<Value> params = common;
          params.push_back(limit);
          params.push_back(offset);
          const Rows old = run(c(), std::string(kOldSelect) + std::string(kOldFilterFrom) +
                                        "ORDER BY e.date DESC, e.id DESC LIMIT ?9 OFFSET ?10",
                               params);
          auto now = query_transactions(c(), book.id, income, f, limit, offset);
          ASSERT_TRUE(now.has_value()) << now.error().one_line();
          ASSERT_EQ(now->size(), old.size()) << type << " offset " << offset;
          for (std::size_t i = 0; i < old.size(); ++i) {
            const TransactionRow& r = (*now)[i];
            const auto& o = old[i];
            EXPECT_EQ(r.id, int_of(o[0]));
            EXPECT_EQ(date_text(r.date), std::get<std::string>(o[1]));
            EXPECT_EQ(std::string(as_str(r.kind)), std::get<std::string>(o[2]));
            EXPECT_EQ(r.description, opt_text(o[3]));
            EXPECT_EQ(r.amount, int_of(o[4]));
            EXPECT_EQ(r.category, opt_text(o[5])) << r.id;
            EXPECT_EQ(r.account, opt_text(o[6])) << r.id;
          }
        }
        const Rows old_totals = run(c(), "SELECT COALESCE(SUM(t.effect), 0) * ?8, COUNT(*) " + std::string(kOldFilterFrom),
                                    common);
        auto totals = count_transactions(c(), book.id, income, f);
        ASSERT_TRUE(totals.has_value());
        EXPECT_EQ(totals->total, int_of(old_totals[0][0])) << type;
        EXPECT_EQ(totals->count, int_of(old_totals[0][1])) << type;
      }
    }
  }
}

TEST_F(RewrittenStatements, PeriodSumsMatchThePlainStatement) {
  for (const auto& book : ledger_->books) {
    const Rows accounts = run(c(), "SELECT id FROM accounts WHERE book_id = ?1", {book.id});
    for (const auto& [from, to] : periods()) {
      const Rows old = run(c(), kOldCategoryTotals, {book.id, date_or_null(from), date_or_null(to)});
      auto now = category_totals(c(), book.id, from, to);
      ASSERT_TRUE(now.has_value());
      ASSERT_EQ(now->size(), old.size());
      for (std::size_t i = 0; i < old.size(); ++i) {
        EXPECT_EQ((*now)[i].account_id, int_of(old[i][0]));
        EXPECT_EQ((*now)[i].parent_name, opt_text(old[i][2]));
        const bool income = std::get<std::string>(old[i][3]) == "INCOME";
        EXPECT_EQ((*now)[i].amount, income ? -int_of(old[i][4]) : int_of(old[i][4]));
        EXPECT_EQ((*now)[i].entry_count, int_of(old[i][5]));
      }
      for (const bool income : {false, true}) {
        std::vector<CategoryTotal> expected;
        for (CategoryTotal total : *now) {
          if (total.income != income) continue;
          total.entry_count = 0;
          expected.push_back(std::move(total));
        }
        auto sums = category_sums(c(), book.id, income, from, to);
        ASSERT_TRUE(sums.has_value());
        EXPECT_EQ(*sums, expected) << (income ? "income" : "expense");
      }
      for (const auto& account : accounts) {
        const std::int64_t id = int_of(account[0]);
        const Rows o = run(c(), kOldPeriodTotals, {book.id, id, date_or_null(from), date_or_null(to)});
        auto t = account_period_totals(c(), book.id, id, from, to);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(std::vector<std::int64_t>({t->entry_count, t->debit, t->credit, t->foreign_debit, t->foreign_credit}),
                  std::vector<std::int64_t>({int_of(o[0][0]), int_of(o[0][1]), int_of(o[0][2]), int_of(o[0][3]),
                                             int_of(o[0][4])}))
            << id;
      }
      for (const auto& [limit, offset] : {std::pair<std::int64_t, std::int64_t>{INT64_MAX, 0}, {50, 25}}) {
        const Rows o = run(c(), kOldIncomeExpenseEntries, {book.id, date_or_null(from), date_or_null(to), limit, offset});
        auto n = list_income_expense_entries(c(), book.id, from, to, limit, offset);
        ASSERT_TRUE(n.has_value());
        ASSERT_EQ(n->size(), o.size());
        for (std::size_t i = 0; i < o.size(); ++i) {
          const IncomeExpenseEntry& e = (*n)[i];
          EXPECT_EQ(e.entry_id, int_of(o[i][0]));
          EXPECT_EQ(e.income, std::get<std::string>(o[i][2]) == "INCOME");
          EXPECT_EQ(e.amount, e.income ? -int_of(o[i][3]) : int_of(o[i][3]));
          EXPECT_EQ(e.category, opt_text(o[i][4]));
          EXPECT_EQ(e.money_account, opt_text(o[i][6]));
          EXPECT_EQ(e.money_foreign_amount, std::get_if<std::int64_t>(&o[i][8]) ? std::optional(int_of(o[i][8]))
                                                                                   : std::nullopt);
          EXPECT_EQ(e.description, opt_text(o[i][12]));
        }
      }
    }
  }
}

// The import's duplicate keys are the keys of the full income and expense list.
TEST_F(RewrittenStatements, DuplicateKeysAreThoseOfTheFullList) {
  using Key = std::tuple<std::int64_t, std::string, bool, std::int64_t, std::optional<std::string>>;
  auto keys = [](const auto& list) {
    std::vector<Key> out;
    for (const auto& e : list) out.emplace_back(e.entry_id, date_text(e.date), e.income, e.amount, e.description);
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const auto& book : ledger_->books) {
    for (const auto& [from, to] : {std::pair{"2024-01-01", "2025-12-31"}, {"2025-05-05", "2025-05-05"},
                                    {"2023-01-01", "2024-06-30"}}) {
      auto effects = income_expense_effects(c(), book.id, *parse_date(from), *parse_date(to),
                                            [](const IncomeExpenseEffect&) { return true; });
      auto full = list_income_expense_entries(c(), book.id, *parse_date(from), *parse_date(to), INT64_MAX, 0);
      ASSERT_TRUE(effects.has_value() && full.has_value());
      EXPECT_EQ(keys(*effects), keys(*full)) << from;
    }
  }
}

// The effects as the plain statement gives them, each kept by `keep`.
std::vector<IncomeExpenseEffect> plain_effects(Connection& c, std::int64_t book_id, const char* from, const char* to,
                                               const std::function<bool(const IncomeExpenseEffect&)>& keep) {
  std::vector<IncomeExpenseEffect> out;
  for (const auto& row : run(c, kOldIncomeExpenseEffects, {book_id, std::string(from), std::string(to)})) {
    IncomeExpenseEffect e;
    e.entry_id = int_of(row[0]);
    e.date = *parse_date(std::get<std::string>(row[1]));
    e.income = std::get<std::string>(row[2]) == "INCOME";
    const std::int64_t sign = e.income ? -1 : 1;
    e.amount = sign * int_of(row[3]);
    if (int_of(row[5]) != 0 && int_of(row[5]) != int_of(row[3])) e.booked_amount = sign * int_of(row[5]);
    if (!keep(e)) continue;
    e.description = opt_text(row[4]);
    out.push_back(std::move(e));
  }
  return out;
}

constexpr std::pair<const char*, const char*> kEffectPeriods[] = {
    {"2023-01-01", "2025-12-31"}, {"2024-03-01", "2024-03-31"}, {"2025-05-05", "2025-05-05"}, {"2031-01-01", "2031-12-31"}};

// Every effect, and those a filter keeps (before their descriptions are
// read), field by field as the plain statement gives them.
TEST_F(RewrittenStatements, EffectsMatchThePlainStatement) {
  const std::vector<std::pair<const char*, std::function<bool(const IncomeExpenseEffect&)>>> filters = {
      {"every effect", [](const IncomeExpenseEffect&) { return true; }},
      {"booked apart", [](const IncomeExpenseEffect& e) { return e.booked_amount.has_value(); }},
      {"income, or an amount in whole liras",
       [](const IncomeExpenseEffect& e) { return e.income || e.amount % 100 == 0; }},
      {"none", [](const IncomeExpenseEffect&) { return false; }},
  };
  bool booked_seen = false;
  for (const auto& book : ledger_->books) {
    for (const auto& [from, to] : kEffectPeriods) {
      for (const auto& [name, keep] : filters) {
        SCOPED_TRACE(std::string(name) + " " + from + " " + to + " book " + std::to_string(book.id));
        const std::vector<IncomeExpenseEffect> expected = plain_effects(c(), book.id, from, to, keep);
        auto now = income_expense_effects(c(), book.id, *parse_date(from), *parse_date(to), keep);
        ASSERT_TRUE(now.has_value()) << now.error().one_line();
        EXPECT_EQ(*now, expected);
        for (const IncomeExpenseEffect& e : expected) booked_seen = booked_seen || e.booked_amount.has_value();
      }
    }
  }
  EXPECT_TRUE(booked_seen);
}

// The rows of a file made from the book's own effects, written otherwise
// and off by a day, a minor unit or a word, are marked as the plain keys
// (date, direction, amount or booked amount, folded description) mark them.
TEST_F(RewrittenStatements, DuplicateMarksMatchThePlainKeys) {
  const auto& book = main_book();
  auto plain_key = [](Date date, bool income, std::int64_t amount, const std::optional<std::string>& description) {
    return date_text(date) + (income ? "+" : "-") + std::to_string(amount) + "|" +
           (description ? fold_search_text(trim_white_space(*description)) : std::string());
  };
  const std::vector<IncomeExpenseEffect> posted =
      plain_effects(c(), book.id, "2023-01-01", "2025-12-31", [](const IncomeExpenseEffect&) { return true; });
  std::set<std::string> posted_keys;
  for (const IncomeExpenseEffect& e : posted) {
    posted_keys.insert(plain_key(e.date, e.income, e.amount, e.description));
    if (e.booked_amount) posted_keys.insert(plain_key(e.date, e.income, *e.booked_amount, e.description));
  }
  auto shouted = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return "  " + text + " ";
  };
  std::vector<ImportRow> rows;
  std::vector<std::pair<std::size_t, std::int64_t>> picked;  // effect, amount the row carries
  for (std::size_t k = 0; k < posted.size(); ++k) {
    if (posted[k].booked_amount) {  // the row as it was, at the day's value and at the account's cost
      picked.emplace_back(k, *posted[k].booked_amount);
      picked.emplace_back(k, posted[k].amount);
    } else if (k % 3 == 0) {
      picked.emplace_back(k, posted[k].amount);
    }
  }
  for (const auto& [k, amount] : picked) {
    const IncomeExpenseEffect& e = posted[k];
    ImportRow row;
    row.date = e.date;
    row.income = e.income;
    row.account_id = book.cash;
    row.currency = "TRY";
    row.base_amount = amount;
    row.description = e.description;
    switch (e.booked_amount ? 0 : k % 7) {
      case 1: if (row.description) row.description = shouted(*row.description); break;
      case 2: row.base_amount += 1; break;
      case 3: row.date = *add_days(row.date, 1); break;
      case 4: row.description = row.description.value_or("") + " başka"; break;
      case 5: row.income = !row.income; break;
      default: break;
    }
    row.amount = row.base_amount;
    row.category = "Market";
    rows.push_back(row);
    if (k % 4 == 0) {  // another row of the same date and amount: two descriptions to tell apart
      ImportRow other = row;
      other.description = "öteki " + std::to_string(k);
      rows.push_back(other);
    }
    if (k % 10 == 0) {
      rows.push_back(row);  // the same row again in the file
      row.account_id = book.bank;
      rows.push_back(row);  // and again on another account
    }
  }
  std::vector<ImportPreviewRow> previews;
  std::vector<std::uint64_t> include;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].row = i + 2;
    previews.emplace_back().row = rows[i].row;
    if (i % 4 == 0) include.push_back(rows[i].row);
  }
  auto outcome = mark_import_duplicates(c(), book.id, rows, previews, {}, {}, include, false);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().one_line();

  std::set<std::string> seen;
  std::vector<std::uint64_t> kept;
  std::size_t duplicates = 0, repeated = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ImportRow& row = rows[i];
    SCOPED_TRACE("row " + std::to_string(row.row));
    const std::string key = plain_key(row.date, row.income, row.base_amount, row.description);
    const bool duplicate = posted_keys.contains(key);
    const bool again = !seen.insert(key + "|" + std::to_string(row.account_id)).second;
    EXPECT_EQ(previews[i].status, duplicate ? ImportRowStatus::Duplicate : ImportRowStatus::Ready);
    EXPECT_EQ(previews[i].included, duplicate && i % 4 == 0);
    EXPECT_EQ(previews[i].repeated, again);
    if (!duplicate || i % 4 == 0) kept.push_back(row.row);
    duplicates += duplicate;
    repeated += again;
  }
  std::vector<std::uint64_t> kept_now;
  for (const ImportRow& row : outcome->rows) kept_now.push_back(row.row);
  EXPECT_EQ(kept_now, kept);
  // Both kinds of row are there in numbers, and the rows at the day's value.
  EXPECT_GE(std::ranges::count_if(posted, [](const IncomeExpenseEffect& e) { return e.booked_amount.has_value(); }), 2);
  EXPECT_GT(duplicates, rows.size() / 4);
  EXPECT_GT(rows.size() - duplicates, rows.size() / 4);
  EXPECT_GT(repeated, 10u);
}

// The summary's month rows and the cash flow's month and kind rows, as the
// reports show them, against the plain statements they came from.
TEST_F(RewrittenStatements, ReportRowsMatchThePlainStatements) {
  for (const auto& book : ledger_->books) {
    for (const auto& [from, to] : periods()) {
      ReportRequest request;
      request.kind = "summary";
      request.from = from;
      request.to = to;
      request.today = *parse_date("2025-12-31");
      auto summary = build_report(c(), book.id, request, false);
      ASSERT_TRUE(summary.has_value()) << summary.error().one_line();
      const Rows months = run(c(), kOldMonthTotals, {book.id, date_or_null(from), date_or_null(to)});
      const auto& table = summary->tables.front();
      ASSERT_EQ(table.rows.size(), months.size());
      for (std::size_t i = 0; i < months.size(); ++i) {
        EXPECT_EQ(table.rows[i][0].text, month_label(std::get<std::string>(months[i][0])));
        EXPECT_EQ(table.rows[i][1].value, int_of(months[i][1]));
        EXPECT_EQ(table.rows[i][2].value, int_of(months[i][2]));
      }

      request.kind = "cashflow";
      auto cash = build_report(c(), book.id, request, false);
      ASSERT_TRUE(cash.has_value()) << cash.error().one_line();
      const std::vector<Value> params = {book.id, book.currency, date_or_null(from), date_or_null(to)};
      const Rows cash_months = run(c(), kOldCashMonths, params);
      const Rows cash_kinds = run(c(), kOldCashKinds, params);
      ASSERT_EQ(cash->tables.size(), 2u);
      ASSERT_EQ(cash->tables[0].rows.size(), cash_months.size());
      for (std::size_t i = 0; i < cash_months.size(); ++i) {
        EXPECT_EQ(cash->tables[0].rows[i][0].text, month_label(std::get<std::string>(cash_months[i][0])));
        EXPECT_EQ(cash->tables[0].rows[i][1].value, int_of(cash_months[i][1]));
        EXPECT_EQ(cash->tables[0].rows[i][2].value, int_of(cash_months[i][2]));
      }
      ASSERT_EQ(cash->tables[1].rows.size(), cash_kinds.size());
      for (std::size_t i = 0; i < cash_kinds.size(); ++i) {
        const EntryKind kind = *parse_entry_kind(std::get<std::string>(cash_kinds[i][0]));
        EXPECT_EQ(cash->tables[1].rows[i][0].text, entry_kind_label(kind));
        EXPECT_EQ(cash->tables[1].rows[i][1].value, int_of(cash_kinds[i][1]));
        EXPECT_EQ(cash->tables[1].rows[i][2].value, int_of(cash_kinds[i][2]));
      }
    }
  }
}

// Every way of reading the cash flow's movements gives the plain statement's
// rows, and the chosen way reads the whole line table for the whole main book
// but only the ledger index for a month of it.
TEST_F(RewrittenStatements, CashMovementsMatchThePlainStatementEveryWay) {
  const std::vector<std::pair<const char*, CashLineRead>> reads = {{"chosen", CashLineRead::Chosen},
                                                                   {"through the index", CashLineRead::ThroughIndex},
                                                                   {"whole table", CashLineRead::WholeTable},
                                                                   {"plain", CashLineRead::PlainStatement}};
  for (const auto& book : ledger_->books) {
    for (const auto& [from, to] : periods()) {
      const Rows plain = run(c(), kOldCashMovements, {book.id, book.currency, date_or_null(from), date_or_null(to)});
      for (const auto& [name, read] : reads) {
        auto rows = read_cash_movements(c(), book.id, book.currency, from, to, read);
        ASSERT_TRUE(rows.has_value()) << name << ": " << rows.error().one_line();
        Rows got;
        for (const CashMovementRow& row : *rows) got.push_back({row.month, row.kind, row.in, row.out});
        EXPECT_EQ(got, plain) << book.name << ", " << name << ", " << (from ? date_text(*from) : "open") << " to "
                              << (to ? date_text(*to) : "open");
      }
    }
  }

  struct Case {
    const char* name;
    std::optional<Date> from, to;
    bool whole_table;
  };
  const std::vector<Case> cases = {{"whole book", std::nullopt, std::nullopt, true},
                                   {"one month", *parse_date("2025-03-01"), *parse_date("2025-03-31"), false}};
  for (const Case& k : cases) {
    testing::StatementRecorder recorder(c());
    ASSERT_TRUE(read_cash_movements(c(), main_book().id, main_book().currency, k.from, k.to).has_value());
    bool passed = false;
    bool indexed = false;
    for (const std::string& sql : recorder.texts()) {
      if (sql.find("SELECT l.entry_id") == std::string::npos) continue;
      (sql.find("NOT INDEXED") != std::string::npos ? passed : indexed) = true;
    }
    EXPECT_EQ(passed, k.whole_table) << k.name;
    EXPECT_EQ(indexed, !k.whole_table) << k.name;
  }
}

// Statements whose only change is the form of their date bounds: the text
// each report ran, against the same text with the former IS NULL tests.
TEST_F(RewrittenStatements, StatementsWithBoundDatesMatchTheirOpenForm) {
  struct Case {
    std::string kind;
    std::string fragment;      // picks the statement out of those the report ran
    std::string bound;         // its date condition now
    std::string open;          // the condition before
    std::vector<Value> (*params)(const bench::GeneratedBook&, Value from, Value to);
  };
  const std::vector<Case> cases = {
      {"accounts", "ORDER BY e.date, e.id LIMIT", "l.entry_date BETWEEN ?3 AND ?4",
       "(?3 IS NULL OR l.entry_date >= ?3) AND (?4 IS NULL OR l.entry_date <= ?4)",
       [](const bench::GeneratedBook& b, Value from, Value to) -> std::vector<Value> {
         return {b.id, b.cash, std::move(from), std::move(to), std::int64_t{1000000}, std::int64_t{0}};
       }},
      {"records", "SELECT COUNT(*)", "l.entry_date BETWEEN ?2 AND ?3",
       "(?2 IS NULL OR l.entry_date >= ?2) AND (?3 IS NULL OR l.entry_date <= ?3)",
       [](const bench::GeneratedBook& b, Value from, Value to) -> std::vector<Value> {
         return {b.id, std::move(from), std::move(to)};
       }},
  };
  const auto& b = main_book();
  for (const Case& k : cases) {
    ReportRequest request;
    request.kind = k.kind;
    request.today = *parse_date("2025-12-31");
    if (k.kind == "accounts") request.account_id = b.cash;
    std::string bound_form;
    {
      testing::StatementRecorder recorder(c());
      ASSERT_TRUE(build_report(c(), b.id, request, false).has_value());
      auto found = std::find_if(recorder.texts().begin(), recorder.texts().end(),
                                [&](const std::string& t) { return t.find(k.fragment) != std::string::npos; });
      ASSERT_NE(found, recorder.texts().end()) << k.kind;
      bound_form = *found;
    }
    std::string open_form = bound_form;
    const auto at = open_form.find(k.bound);
    ASSERT_NE(at, std::string::npos) << k.kind;
    open_form.replace(at, k.bound.size(), k.open);
    for (const auto& [from, to] : periods()) {
      const Rows now = run(c(), bound_form,
                           k.params(b, std::string(from_bound_text(from)), std::string(to_bound_text(to))));
      const Rows before = run(c(), open_form, k.params(b, date_or_null(from), date_or_null(to)));
      EXPECT_EQ(now, before) << k.kind;
    }
  }
}

// The all-books rows are the figures each book's dashboard shows.
TEST_F(RewrittenStatements, AllBooksRowsAreTheDashboardsFigures) {
  for (const char* day : {"2025-12-31", "2024-03-15", "2031-01-01"}) {
    const Date today = *parse_date(day);
    auto summary = build_all_books_summary(c(), today);
    ASSERT_TRUE(summary.has_value()) << summary.error().one_line();
    ASSERT_EQ(summary->books.size(), ledger_->books.size());
    for (const BookOverview& row : summary->books) {
      auto dashboard = build_dashboard(c(), row.id, today);
      ASSERT_TRUE(dashboard.has_value());
      EXPECT_EQ(row.currency, dashboard->currency);
      EXPECT_EQ(row.cash_total, dashboard->cash_total) << row.name;
      EXPECT_EQ(row.month_income, dashboard->month_income) << row.name;
      EXPECT_EQ(row.month_expense, dashboard->month_expense) << row.name;
    }
  }
}

}  // namespace
}  // namespace ov
