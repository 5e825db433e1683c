// Report aggregate statements. Sums filter the lines' own mirror columns
// (posted, entry_date, book_id) so that the line indexes answer them, an
// open end of a date range bound as the lowest or highest date; the list
// pages walk the entry order and read the lines of the entries they pass.
#include "storage/repo/reports.h"

#include <sqlite3.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/money.h"
#include "core/search_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/posted_month_sums.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {

const std::string_view kAccountBalancesSql =
    "SELECT a.id, a.subtype, a.name, a.currency, COALESCE(t.amount, 0), COALESCE(t.foreign_amount, 0)\n"
    "FROM accounts a\n"
    "LEFT JOIN (SELECT account_id, SUM(amount) AS amount, SUM(foreign_amount) AS foreign_amount\n"
    "FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND (?2 IS NULL OR entry_date <= ?2)\n"
    "GROUP BY account_id) t ON t.account_id = a.id\n"
    "WHERE a.book_id = ?1\n"
    "ORDER BY a.type, a.sort_order, a.name";

const std::string_view kIncomeExpenseTotalsSql =
    "SELECT a.id, a.subtype, a.name, a.currency, t.amount, 0\n"
    "FROM (SELECT account_id, SUM(amount) AS amount\n"
    "FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND entry_date BETWEEN ?2 AND ?3\n"
    "GROUP BY account_id) t\n"
    "JOIN accounts a ON a.id = t.account_id\n"
    "WHERE a.type IN ('INCOME', 'EXPENSE')\n"
    "ORDER BY a.type, a.name";

const std::string_view kEntryEffectFrom =
    "FROM (SELECT l.entry_id, a.type AS type, SUM(l.amount) AS effect,\n"
    "MIN(l.line_no) AS first_line, MIN(l.activity_id) AS activity_id\n"
    "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?2 AND ?3\n"
    "AND a.type IN ('INCOME', 'EXPENSE')\n"
    "GROUP BY l.entry_id, a.type HAVING SUM(l.amount) <> 0) t\n"
    "JOIN entries e ON e.id = t.entry_id\n";

namespace {

using repo_detail::bad_column;
using repo_detail::checked_negate;
using repo_detail::column_date;
using repo_detail::optional_date_text;
using repo_detail::pull_row;
using repo_detail::read_all_rows;

#define OV_ACCOUNT_SUMS "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(foreign_amount), 0)\nFROM entry_lines\n"
constexpr std::string_view kBalanceAt = OV_ACCOUNT_SUMS
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2";
constexpr std::string_view kBalanceBefore = OV_ACCOUNT_SUMS
    "WHERE book_id = ?1 AND account_id = ?2 AND posted = 1 AND entry_date < ?3";
constexpr std::string_view kBalanceExcluding = OV_ACCOUNT_SUMS
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2\n"
    "AND (?3 IS NULL OR entry_id <> ?3)";
#undef OV_ACCOUNT_SUMS

// Without the entry counts each account of the type sums its own slice of
// lines_ledger over the period: an index-only range per account, no look-up
// of the account for each line and no grouping sort. The inner
// LIMIT -1 keeps the sum from being run a second time for the outer filter;
// sibling accounts never share a name, so the order has no ties and the id
// only makes that explicit.
constexpr std::string_view kCategorySums =
    "SELECT id, name, parent_name, type, amount, 0\n"
    "FROM (SELECT a.id, a.name, p.name AS parent_name, a.type,\n"
    "(SELECT SUM(l.amount) FROM entry_lines l\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id AND l.entry_date BETWEEN ?2 AND ?3) AS amount\n"
    "FROM accounts a\n"
    "LEFT JOIN accounts p ON p.id = a.parent_id\n"
    "WHERE a.book_id = ?1 AND a.type = ?4 LIMIT -1)\n"
    "WHERE amount <> 0\n"
    "ORDER BY type, COALESCE(parent_name, name), parent_name IS NOT NULL, name, id";

constexpr std::string_view kCategoryTotals =
    "SELECT a.id, a.name, p.name, a.type, SUM(l.amount), COUNT(DISTINCT l.entry_id)\n"
    "FROM entry_lines l\n"
    "JOIN accounts a ON a.id = l.account_id\n"
    "LEFT JOIN accounts p ON p.id = a.parent_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?2 AND ?3\n"
    "AND a.type IN ('INCOME', 'EXPENSE')\n"
    "GROUP BY a.id\n"
    "HAVING SUM(l.amount) <> 0\n"
    "ORDER BY a.type, COALESCE(p.name, a.name), p.name IS NOT NULL, a.name";

constexpr std::string_view kAccountPeriodTotals =
    "SELECT COUNT(*),\n"
    "COALESCE(SUM(CASE WHEN net > 0 THEN net END), 0),\n"
    "COALESCE(SUM(CASE WHEN net < 0 THEN -net END), 0),\n"
    "COALESCE(SUM(CASE WHEN fnet > 0 THEN fnet END), 0),\n"
    "COALESCE(SUM(CASE WHEN fnet < 0 THEN -fnet END), 0)\n"
    "FROM (SELECT SUM(amount) AS net, COALESCE(SUM(foreign_amount), 0) AS fnet\n"
    "FROM entry_lines\n"
    "WHERE book_id = ?1 AND posted = 1 AND account_id = ?2 AND entry_date BETWEEN ?3 AND ?4\n"
    "GROUP BY entry_id)";

constexpr std::string_view kPartyBalances =
    "SELECT p.id, p.name,\n"
    "COALESCE(SUM(CASE WHEN a.subtype = 'RECEIVABLE' THEN l.amount END), 0),\n"
    "COALESCE(SUM(CASE WHEN a.subtype = 'PAYABLE' THEN -l.amount END), 0)\n"
    "FROM entry_lines l\n"
    "JOIN accounts a ON a.id = l.account_id\n"
    "JOIN parties p ON p.id = l.party_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND l.party_id IS NOT NULL\n"
    "AND a.subtype IN ('RECEIVABLE', 'PAYABLE')\n"
    "GROUP BY p.id\n"
    "HAVING SUM(l.amount) <> 0\n"
    "ORDER BY p.name";

// The money account a listed entry names, one rule for the lists and the
// records report: a transfer's fee was paid by the sending account (the
// transfer's first cash or bank line that gives money), and every other entry
// names its first cash, bank or card line. Each is a walk of the entry's
// lines in their stored order, never a sort, and an entry of another kind
// than a transfer runs only the second (an account name and a line id are
// never NULL, so the second runs for a transfer only when the first found
// no line).
#define OV_MONEY_LINE(COLUMN, ENTRY, KIND)                                                    \
  "COALESCE(CASE WHEN " KIND " = 'TRANSFER' THEN\n"                                           \
  "(SELECT " COLUMN " FROM entry_lines m JOIN accounts ma ON ma.id = m.account_id\n"          \
  "WHERE m.entry_id = " ENTRY " AND m.amount < 0 AND ma.subtype IN ('CASH', 'BANK', 'CREDIT_CARD')\n" \
  "ORDER BY m.line_no LIMIT 1) END,\n"                                                        \
  "(SELECT " COLUMN " FROM entry_lines m JOIN accounts ma ON ma.id = m.account_id\n"          \
  "WHERE m.entry_id = " ENTRY " AND ma.subtype IN ('CASH', 'BANK', 'CREDIT_CARD')\n"          \
  "ORDER BY m.line_no LIMIT 1))"

// An entry's effect on the listed type is the sum of all its lines of the
// type, whatever the filter: a category filter chooses the entries with a
// line of the type on the category or a direct child of it, and leaves their
// amount and category as the unfiltered list shows them.
#define OV_ENTRY_EFFECT(ENTRY)                                                      \
  "(SELECT SUM(l.amount) FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n" \
  "WHERE l.entry_id = " ENTRY " AND a.type = ?2)"
#define OV_IN_CATEGORY                                                                          \
  "AND (?5 IS NULL OR EXISTS (SELECT 1 FROM entry_lines z JOIN accounts za ON za.id = z.account_id\n" \
  "WHERE z.entry_id = e.id AND za.type = ?2 AND (za.id = ?5 OR za.parent_id = ?5)))\n"

// One page of the income or expense list walks the entry order (the index
// entries_by_date) and nets each entry's own lines of the type, so a page
// costs the entries it passes, not the book; the category and the money
// account are named for the kept rows only. Posted entries are exactly those
// whose lines carry posted = 1, and a line's entry_date is its entry's date.
// The inner LIMIT -1 keeps SQLite from copying the outer `pg.effect <> 0`
// into the inner WHERE, which would net each passed entry's lines a second
// time.
constexpr std::string_view kTransactionPage =
    "SELECT pg.id, pg.date, pg.kind, pg.description, pg.effect * ?8,\n"
    "(SELECT COALESCE(p.name || ' › ', '') || a.name\n"
    "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "LEFT JOIN accounts p ON p.id = a.parent_id\n"
    "WHERE l.entry_id = pg.id AND a.type = ?2\n"
    "ORDER BY l.line_no LIMIT 1),\n"
    OV_MONEY_LINE("ma.name", "pg.id", "pg.kind") "\n"
    "FROM (SELECT e.id, e.date, e.kind, e.description,\n"
    OV_ENTRY_EFFECT("e.id") " AS effect\n"
    "FROM entries e\n"
    "WHERE e.book_id = ?1 AND e.status = 'POSTED' AND e.date BETWEEN ?3 AND ?4\n"
    OV_IN_CATEGORY
    "AND (?6 IS NULL OR e.search_text LIKE ?6 ESCAPE '\\')\n"
    "AND (?7 IS NULL OR EXISTS (SELECT 1 FROM entry_lines y\n"
    "WHERE y.entry_id = e.id AND y.account_id = ?7))\n"
    "ORDER BY e.date DESC, e.id DESC LIMIT -1) pg\n"
    "WHERE pg.effect <> 0 LIMIT ?9 OFFSET ?10";

// The totals line reads every matching line once, through lines_by_date, and
// nets the lines per entry; an account filter joins the entries afterwards.
// A category filter starts from the category and its children instead (CROSS
// JOIN keeps the accounts the outer loop) to find the entries it keeps, and
// nets each of those entries' lines of the type; a search text starts from
// the entries whose text matches, netting only their lines.
#define OV_COUNT_HEAD "SELECT COALESCE(SUM(t.effect), 0) * ?8, COUNT(*)\nFROM (SELECT l.entry_id, SUM(l.amount) AS effect\n"
#define OV_COUNT_LINES \
  "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?3 AND ?4 AND a.type = ?2\n"
#define OV_COUNT_GROUP "GROUP BY l.entry_id HAVING SUM(l.amount) <> 0) t\n"
#define OV_COUNT_ENTRIES                                            \
  "JOIN entries e ON e.id = t.entry_id\n"                          \
  "WHERE (?6 IS NULL OR e.search_text LIKE ?6 ESCAPE '\\')\n"     \
  "AND (?7 IS NULL OR EXISTS (SELECT 1 FROM entry_lines y\n"       \
  "WHERE y.entry_id = e.id AND y.account_id = ?7))"
#define OV_COUNT_OF_CATEGORY                                                                   \
  "SELECT COALESCE(SUM(t.effect), 0) * ?8, COUNT(*)\n"                                        \
  "FROM (SELECT k.entry_id, " OV_ENTRY_EFFECT("k.entry_id") " AS effect\n"                   \
  "FROM (SELECT DISTINCT z.entry_id FROM accounts za CROSS JOIN entry_lines z ON z.account_id = za.id\n" \
  "WHERE z.book_id = ?1 AND z.posted = 1 AND z.entry_date BETWEEN ?3 AND ?4 AND za.type = ?2\n" \
  "AND (za.id = ?5 OR za.parent_id = ?5)) k LIMIT -1) t\n"
constexpr std::string_view kCountTransactions =
    OV_COUNT_HEAD "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n" OV_COUNT_LINES OV_COUNT_GROUP;
constexpr std::string_view kCountTransactionsOfEntries =
    OV_COUNT_HEAD "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n" OV_COUNT_LINES OV_COUNT_GROUP
        OV_COUNT_ENTRIES;
constexpr std::string_view kCountTransactionsOfCategory = OV_COUNT_OF_CATEGORY "WHERE t.effect <> 0";
constexpr std::string_view kCountTransactionsOfCategoryEntries =
    OV_COUNT_OF_CATEGORY OV_COUNT_ENTRIES " AND t.effect <> 0";
constexpr std::string_view kCountTransactionsOfText =
    "SELECT COALESCE(SUM(t.effect), 0) * ?8, COUNT(*)\n"
    "FROM (SELECT " OV_ENTRY_EFFECT("e.id") " AS effect\n"
    "FROM entries e\n"
    "WHERE e.book_id = ?1 AND e.status = 'POSTED' AND e.date BETWEEN ?3 AND ?4\n"
    OV_IN_CATEGORY
    "AND e.search_text LIKE ?6 ESCAPE '\\'\n"
    "AND (?7 IS NULL OR EXISTS (SELECT 1 FROM entry_lines y\n"
    "WHERE y.entry_id = e.id AND y.account_id = ?7))) t\n"
    "WHERE t.effect <> 0";
#undef OV_COUNT_HEAD
#undef OV_COUNT_LINES
#undef OV_COUNT_GROUP
#undef OV_COUNT_ENTRIES
#undef OV_COUNT_OF_CATEGORY
#undef OV_ENTRY_EFFECT
#undef OV_IN_CATEGORY

constexpr std::string_view kIncomeExpenseSelect =
    "SELECT e.id, e.date, t.type, t.effect, cat.name, catp.name,\n"
    "ca.name, ca.currency, c.foreign_amount, c.rate_micro,\n"
    "p.name, act.name, e.description\n";
constexpr std::string_view kIncomeExpenseTail =
    "LEFT JOIN entry_lines cl ON cl.entry_id = e.id AND cl.line_no = t.first_line\n"
    "LEFT JOIN accounts cat ON cat.id = cl.account_id\n"
    "LEFT JOIN accounts catp ON catp.id = cat.parent_id\n"
    "LEFT JOIN entry_lines c ON c.id = " OV_MONEY_LINE("m.id", "e.id", "e.kind") "\n"
    "LEFT JOIN accounts ca ON ca.id = c.account_id\n"
    "LEFT JOIN parties p ON p.id = e.party_id\n"
    "LEFT JOIN activities act ON act.id = t.activity_id\n"
    "ORDER BY e.date, e.id, t.type LIMIT ?4 OFFSET ?5";
#undef OV_MONEY_LINE

// The joined texts are fixed, so each is one entry of the statement cache.
const std::string kIncomeExpenseEntries =
    std::string(kIncomeExpenseSelect) + std::string(kEntryEffectFrom) + std::string(kIncomeExpenseTail);

// The number of parameters a statement text takes: the highest ?NNN, a bare
// ? counting as the next one, outside literals, quoted names and comments.
int parameter_count(std::string_view sql) {
  int highest = 0;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = sql.find(close, i + 1);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const std::size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const std::size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '?') {
      ++i;
      int number = 0;
      bool has_digits = false;
      while (i < sql.size() && sql[i] >= '0' && sql[i] <= '9') {
        has_digits = true;
        if (number < 1'000'000) number = number * 10 + (sql[i] - '0');
        ++i;
      }
      highest = has_digits ? std::max(highest, number) : highest + 1;
    } else {
      ++i;
    }
  }
  return highest;
}

Result<AccountSums> read_account_sums(Statement& statement) {
  OV_TRY(statement.step_row());
  AccountSums sums;
  sums.amount = OV_TRY(statement.column_int64(0));
  sums.foreign_amount = OV_TRY(statement.column_int64(1));
  return sums;
}

Result<AccountBalance> read_account_balance(const Statement& row) {
  AccountBalance balance;
  balance.account_id = OV_TRY(row.column_int64(0));
  const std::string subtype = OV_TRY(row.column_text(1));
  balance.subtype = OV_TRY(parse_account_subtype(subtype));
  balance.type = account_type(balance.subtype);
  balance.name = OV_TRY(row.column_text(2));
  const std::string currency = OV_TRY(row.column_text(3));
  balance.currency = OV_TRY(parse_currency_code(currency));
  balance.amount = OV_TRY(row.column_int64(4));
  balance.foreign_amount = OV_TRY(row.column_int64(5));
  return balance;
}

Result<CategoryTotal> read_category_total(const Statement& row) {
  CategoryTotal total;
  total.account_id = OV_TRY(row.column_int64(0));
  total.name = OV_TRY(row.column_text(1));
  total.parent_name = OV_TRY(row.column_optional_text(2));
  total.income = OV_TRY(row.column_text(3)) == "INCOME";
  const std::int64_t sum = OV_TRY(row.column_int64(4));
  total.amount = total.income ? OV_TRY(checked_negate(sum)) : sum;
  total.entry_count = OV_TRY(row.column_int64(5));
  return total;
}

Result<PartyBalance> read_party_balance(const Statement& row) {
  PartyBalance balance;
  balance.party_id = OV_TRY(row.column_int64(0));
  balance.name = OV_TRY(row.column_text(1));
  balance.receivable = OV_TRY(row.column_int64(2));
  balance.payable = OV_TRY(row.column_int64(3));
  return balance;
}

// ?1 to ?8 of the income and expense list; the page adds ?9 and ?10.
void bind_transaction_filter(Statement& statement, std::int64_t book_id, bool income,
                             const TransactionFilter& filter) {
  std::optional<std::string> pattern;
  if (filter.text) pattern = like_pattern(*filter.text);
  statement.bind_int64(1, book_id)
      .bind_text(2, income ? "INCOME" : "EXPENSE")
      .bind_text(3, from_bound_text(filter.from))
      .bind_text(4, to_bound_text(filter.to))
      .bind_optional_int64(5, filter.category_id)
      .bind_optional_text(6, pattern)
      .bind_optional_int64(7, filter.account_id)
      .bind_int64(8, income ? -1 : 1);
}

Result<TransactionRow> read_transaction_row(const Statement& row, bool income) {
  TransactionRow transaction;
  transaction.id = OV_TRY(row.column_int64(0));
  transaction.date = OV_TRY(column_date(row, 1));
  const std::string kind = OV_TRY(row.column_text(2));
  transaction.kind = OV_TRY(parse_entry_kind(kind));
  transaction.description = OV_TRY(row.column_optional_text(3));
  transaction.amount = OV_TRY(row.column_int64(4));
  transaction.category = OV_TRY(row.column_optional_text(5));
  transaction.account = OV_TRY(row.column_optional_text(6));
  transaction.income = income;
  return transaction;
}

Result<IncomeExpenseEntry> read_income_expense_entry(const Statement& row) {
  IncomeExpenseEntry entry;
  entry.income = OV_TRY(row.column_text(2)) == "INCOME";
  const std::int64_t effect = OV_TRY(row.column_int64(3));
  entry.amount = entry.income ? OV_TRY(checked_negate(effect)) : effect;
  // This list feeds the import's duplicate check and the report export, which
  // treat any unreadable row alike: a date that does not parse is a damaged row.
  const std::string date = OV_TRY(row.column_text(1));
  auto parsed = parse_date(date);
  if (!parsed) return fail(bad_column(1, "stored date does not parse"));
  entry.date = *parsed;
  entry.entry_id = OV_TRY(row.column_int64(0));
  entry.category = OV_TRY(row.column_optional_text(4));
  entry.category_parent = OV_TRY(row.column_optional_text(5));
  entry.money_account = OV_TRY(row.column_optional_text(6));
  entry.money_currency = OV_TRY(row.column_optional_text(7));
  entry.money_foreign_amount = OV_TRY(row.column_optional_int64(8));
  entry.money_rate_micro = OV_TRY(row.column_optional_int64(9));
  entry.party = OV_TRY(row.column_optional_text(10));
  entry.activity = OV_TRY(row.column_optional_text(11));
  entry.description = OV_TRY(row.column_optional_text(12));
  return entry;
}

Result<EntryKind> column_kind(const Statement& row, int column) {
  const std::string text = OV_TRY(row.column_text(column));
  return parse_entry_kind(text);
}

// The duplicate check's reads: the period's lines of each income and
// expense account from lines_ledger alone (the money lines of the same
// entries are never read), then their entries and the entries' descriptions
// by ranges of ids.
constexpr std::string_view kIncomeExpenseLines =
    "SELECT l.id, l.entry_date, a.type = 'INCOME', a.subtype IN ('REALIZED_GAIN', 'REALIZED_LOSS'), l.amount\n"
    "FROM accounts a CROSS JOIN entry_lines l ON l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id\n"
    "AND l.entry_date BETWEEN ?2 AND ?3\n"
    "WHERE a.book_id = ?1 AND a.type IN ('INCOME', 'EXPENSE')";
constexpr std::string_view kLineEntries = "SELECT id, entry_id FROM entry_lines WHERE id BETWEEN ?1 AND ?2";
constexpr std::string_view kEntryDescriptions = "SELECT id, description FROM entries WHERE id BETWEEN ?1 AND ?2";

// Stepping over a few rows nobody asked for costs less than seeking anew.
constexpr std::int64_t kIdRunGap = 32;

// Visits the rows of `count` ascending, distinct ids (id_at(i)) through a
// statement over the id range ?1..?2 whose first column is the id: runs of
// close ids are read as one range, so rows come in storage order and each
// page is read once. An id without its row is not visited.
template <class IdAt, class Visit>
Status read_id_runs(Statement& statement, std::size_t count, IdAt&& id_at, Visit&& visit) {
  for (std::size_t i = 0; i < count;) {
    std::size_t last = i;
    while (last + 1 < count && id_at(last + 1) - id_at(last) <= kIdRunGap) ++last;
    statement.reset();
    statement.bind_int64(1, id_at(i)).bind_int64(2, id_at(last));
    while (OV_TRY(statement.step())) {
      const std::int64_t id = OV_TRY(statement.column_int64(0));
      while (i <= last && id_at(i) < id) ++i;
      if (i <= last && id_at(i) == id) OV_TRY(visit(i, static_cast<const Statement&>(statement)));
    }
    i = last + 1;
  }
  return {};
}

}  // namespace

Result<AccountSums> account_balance_at(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kBalanceAt));
  statement.bind_int64(1, book_id).bind_int64(2, account_id);
  return read_account_sums(statement);
}

Result<AccountSums> account_balance_before(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                           std::optional<Date> date) {
  if (!date) return AccountSums{};
  const std::int64_t accounts[] = {account_id};
  if (const auto sums = posted_line_sums_before(connection, book_id, accounts, *date)) {
    return AccountSums{sums->amount(), sums->foreign_amount()};
  }
  Statement statement = OV_TRY(connection.prepare_cached(kBalanceBefore));
  statement.bind_int64(1, book_id).bind_int64(2, account_id).bind_text(3, date_text(*date));
  return read_account_sums(statement);
}

Result<AccountSums> account_balance_excluding(Connection& connection, std::int64_t book_id,
                                              std::int64_t account_id, std::optional<std::int64_t> entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kBalanceExcluding));
  statement.bind_int64(1, book_id).bind_int64(2, account_id).bind_optional_int64(3, entry_id);
  return read_account_sums(statement);
}

Result<AccountPeriodTotals> account_period_totals(Connection& connection, std::int64_t book_id,
                                                  std::int64_t account_id, std::optional<Date> from,
                                                  std::optional<Date> to) {
  Statement statement = OV_TRY(connection.prepare_cached(kAccountPeriodTotals));
  statement.bind_int64(1, book_id)
      .bind_int64(2, account_id)
      .bind_text(3, from_bound_text(from))
      .bind_text(4, to_bound_text(to));
  OV_TRY(statement.step_row());
  AccountPeriodTotals totals;
  totals.entry_count = OV_TRY(statement.column_int64(0));
  totals.debit = OV_TRY(statement.column_int64(1));
  totals.credit = OV_TRY(statement.column_int64(2));
  totals.foreign_debit = OV_TRY(statement.column_int64(3));
  totals.foreign_credit = OV_TRY(statement.column_int64(4));
  return totals;
}

Result<std::vector<AccountBalance>> account_balances(Connection& connection, std::int64_t book_id,
                                                     std::optional<Date> up_to) {
  const std::optional<std::string> date = optional_date_text(up_to);
  const StatementParam params[] = {book_id, date ? StatementParam(*date) : StatementParam()};
  return query_account_balances(connection, kAccountBalancesSql, params);
}

Result<std::vector<AccountBalance>> income_expense_totals(Connection& connection, std::int64_t book_id, Date from,
                                                          Date to) {
  const StatementParam params[] = {book_id, date_text(from), date_text(to)};
  return query_account_balances(connection, kIncomeExpenseTotalsSql, params);
}

Result<std::vector<AccountBalance>> query_account_balances(Connection& connection, std::string_view sql,
                                                           std::span<const StatementParam> params) {
  const int expected = parameter_count(sql);
  if (static_cast<std::size_t>(expected) != params.size()) {
    return fail(map_sqlite_error({SQLITE_RANGE,
                                  "statement takes " + std::to_string(expected) + " parameters, given " +
                                      std::to_string(params.size()),
                                  false}));
  }
  Statement statement = OV_TRY(connection.prepare_cached(sql));
  int index = 1;
  for (const StatementParam& param : params) {
    if (const auto* number = std::get_if<std::int64_t>(&param)) {
      statement.bind_int64(index, *number);
    } else if (const auto* text = std::get_if<std::string>(&param)) {
      statement.bind_text(index, *text);
    } else {
      statement.bind_null(index);
    }
    ++index;
  }
  return read_all_rows(statement, read_account_balance);
}

Result<std::vector<CategoryTotal>> category_totals(Connection& connection, std::int64_t book_id,
                                                   std::optional<Date> from, std::optional<Date> to) {
  Statement statement = OV_TRY(connection.prepare_cached(kCategoryTotals));
  statement.bind_int64(1, book_id).bind_text(2, from_bound_text(from)).bind_text(3, to_bound_text(to));
  return read_all_rows(statement, read_category_total);
}

Result<std::vector<CategoryTotal>> category_sums(Connection& connection, std::int64_t book_id, bool income,
                                                 std::optional<Date> from, std::optional<Date> to) {
  Statement statement = OV_TRY(connection.prepare_cached(kCategorySums));
  statement.bind_int64(1, book_id)
      .bind_text(2, from_bound_text(from))
      .bind_text(3, to_bound_text(to))
      .bind_text(4, income ? "INCOME" : "EXPENSE");
  return read_all_rows(statement, read_category_total);
}

Result<std::vector<PartyBalance>> party_balances(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kPartyBalances));
  statement.bind_int64(1, book_id);
  return read_all_rows(statement, read_party_balance);
}

Result<std::vector<TransactionRow>> query_transactions(Connection& connection, std::int64_t book_id, bool income,
                                                       const TransactionFilter& filter, std::int64_t limit,
                                                       std::int64_t offset) {
  Statement statement = OV_TRY(connection.prepare_cached(kTransactionPage));
  bind_transaction_filter(statement, book_id, income, filter);
  statement.bind_int64(9, limit).bind_int64(10, offset);
  return read_all_rows(statement, [income](const Statement& row) { return read_transaction_row(row, income); });
}

Result<TransactionTotals> count_transactions(Connection& connection, std::int64_t book_id, bool income,
                                             const TransactionFilter& filter) {
  const bool of_entries = filter.account_id.has_value();
  const std::string_view sql =
      filter.text          ? kCountTransactionsOfText
      : filter.category_id ? (of_entries ? kCountTransactionsOfCategoryEntries : kCountTransactionsOfCategory)
                           : (of_entries ? kCountTransactionsOfEntries : kCountTransactions);
  Statement statement = OV_TRY(connection.prepare_cached(sql));
  bind_transaction_filter(statement, book_id, income, filter);
  OV_TRY(statement.step_row());
  TransactionTotals totals;
  totals.total = OV_TRY(statement.column_int64(0));
  totals.count = OV_TRY(statement.column_int64(1));
  return totals;
}

Result<std::vector<IncomeExpenseEntry>> list_income_expense_entries(Connection& connection, std::int64_t book_id,
                                                                    std::optional<Date> from,
                                                                    std::optional<Date> to, std::int64_t limit,
                                                                    std::int64_t offset) {
  std::vector<IncomeExpenseEntry> rows;
  OV_TRY(for_each_income_expense_entry(connection, book_id, from, to, limit, offset,
                                       [&](IncomeExpenseEntry&& row) -> Status {
                                         rows.push_back(std::move(row));
                                         return {};
                                       }));
  return rows;
}

Status for_each_income_expense_entry(Connection& connection, std::int64_t book_id, std::optional<Date> from,
                                     std::optional<Date> to, std::int64_t limit, std::int64_t offset,
                                     const IncomeExpenseVisitor& visit) {
  Statement statement = OV_TRY(connection.prepare_cached(kIncomeExpenseEntries));
  statement.bind_int64(1, book_id)
      .bind_text(2, from_bound_text(from))
      .bind_text(3, to_bound_text(to))
      .bind_int64(4, limit)
      .bind_int64(5, offset);
  while (OV_TRY(statement.step())) OV_TRY(visit(OV_TRY(read_income_expense_entry(statement))));
  return {};
}

Result<std::vector<IncomeExpenseEffect>> income_expense_effects(
    Connection& connection, std::int64_t book_id, Date from, Date to,
    const std::function<bool(const IncomeExpenseEffect&)>& wanted) {
  // The period's income and expense lines from the index alone; it holds no
  // entry id, which the lines' own rows give in id order next.
  struct LineFact {
    std::int64_t line_id = 0;
    std::int64_t entry_id = 0;
    std::int64_t amount = 0;
    Date date;
    bool income = false;
    bool realized = false;
  };
  std::vector<LineFact> lines;
  {
    Statement statement = OV_TRY(connection.prepare_cached(kIncomeExpenseLines));
    statement.bind_int64(1, book_id).bind_text(2, date_text(from)).bind_text(3, date_text(to));
    while (OV_TRY(statement.step())) {
      LineFact line;
      line.line_id = OV_TRY(statement.column_int64(0));
      // As in the full list: a date that does not parse is a damaged row.
      auto parsed = parse_date(OV_TRY(statement.column_text(1)));
      if (!parsed) return fail(bad_column(1, "stored date does not parse"));
      line.date = *parsed;
      line.income = OV_TRY(statement.column_int64(2)) != 0;
      line.realized = OV_TRY(statement.column_int64(3)) != 0;
      line.amount = OV_TRY(statement.column_int64(4));
      lines.push_back(line);
    }
  }
  std::sort(lines.begin(), lines.end(), [](const LineFact& a, const LineFact& b) { return a.line_id < b.line_id; });
  {
    Statement statement = OV_TRY(connection.prepare_cached(kLineEntries));
    OV_TRY(read_id_runs(statement, lines.size(), [&](std::size_t i) { return lines[i].line_id; },
                        [&](std::size_t i, const Statement& row) -> Status {
                          lines[i].entry_id = OV_TRY(row.column_int64(1));
                          return {};
                        }));
  }
  std::sort(lines.begin(), lines.end(), [](const LineFact& a, const LineFact& b) {
    return std::tie(a.entry_id, a.income, a.line_id) < std::tie(b.entry_id, b.income, b.line_id);
  });

  std::vector<IncomeExpenseEffect> kept;
  kept.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size();) {
    const LineFact& first = lines[i];
    if (first.entry_id == 0) return fail(bad_column(1, "line without its entry"));
    std::int64_t effect = 0, booked = 0;
    for (; i < lines.size() && lines[i].entry_id == first.entry_id && lines[i].income == first.income; ++i) {
      effect = OV_TRY(checked_add(effect, lines[i].amount));
      if (!lines[i].realized) booked = OV_TRY(checked_add(booked, lines[i].amount));
    }
    if (effect == 0) continue;
    IncomeExpenseEffect e;
    e.entry_id = first.entry_id;
    e.date = first.date;
    e.income = first.income;
    e.amount = e.income ? OV_TRY(checked_negate(effect)) : effect;
    if (booked != 0 && booked != effect) e.booked_amount = e.income ? OV_TRY(checked_negate(booked)) : booked;
    if (wanted(e)) kept.push_back(std::move(e));
  }

  // The kept effects' descriptions, by entry id (an entry's income and
  // expense effects sit side by side).
  std::vector<std::size_t> firsts;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (i == 0 || kept[i].entry_id != kept[i - 1].entry_id) firsts.push_back(i);
  Statement statement = OV_TRY(connection.prepare_cached(kEntryDescriptions));
  OV_TRY(read_id_runs(statement, firsts.size(), [&](std::size_t i) { return kept[firsts[i]].entry_id; },
                      [&](std::size_t i, const Statement& row) -> Status {
                        std::optional<std::string> description = OV_TRY(row.column_optional_text(1));
                        const std::size_t first = firsts[i];
                        const std::size_t end = i + 1 < firsts.size() ? firsts[i + 1] : kept.size();
                        for (std::size_t k = first + 1; k < end; ++k) kept[k].description = description;
                        kept[first].description = std::move(description);
                        return {};
                      }));
  return kept;
}

Result<std::optional<PartyStatementRow>> read_party_statement_row(Statement& statement) {
  return pull_row(statement, [](const Statement& row) -> Result<PartyStatementRow> {
    PartyStatementRow record;
    record.entry_id = OV_TRY(row.column_int64(0));
    record.date = OV_TRY(column_date(row, 1));
    record.kind = OV_TRY(column_kind(row, 2));
    record.description = OV_TRY(row.column_optional_text(3));
    record.receivable = OV_TRY(row.column_int64(4));
    record.payable = OV_TRY(row.column_int64(5));
    return record;
  });
}

Result<std::optional<CashFlowKindRow>> read_cash_flow_row(Statement& statement) {
  return pull_row(statement, [](const Statement& row) -> Result<CashFlowKindRow> {
    CashFlowKindRow record;
    record.kind = OV_TRY(column_kind(row, 0));
    record.inflow = OV_TRY(row.column_int64(1));
    record.outflow = OV_TRY(row.column_int64(2));
    return record;
  });
}

Result<std::optional<MonthTotalsRow>> read_month_totals_row(Statement& statement) {
  return pull_row(statement, [](const Statement& row) -> Result<MonthTotalsRow> {
    MonthTotalsRow record;
    record.month = OV_TRY(row.column_text(0));
    record.first = OV_TRY(row.column_int64(1));
    record.second = OV_TRY(row.column_int64(2));
    return record;
  });
}

Result<std::optional<AccountStatementRow>> read_account_statement_row(Statement& statement) {
  return pull_row(statement, [](const Statement& row) -> Result<AccountStatementRow> {
    AccountStatementRow record;
    record.entry_id = OV_TRY(row.column_int64(0));
    record.date = OV_TRY(column_date(row, 1));
    record.kind = OV_TRY(column_kind(row, 2));
    record.description = OV_TRY(row.column_optional_text(3));
    record.counter_account = OV_TRY(row.column_optional_text(4));
    record.amount = OV_TRY(row.column_int64(5));
    record.foreign_amount = OV_TRY(row.column_optional_int64(6));
    return record;
  });
}

Result<std::optional<ActivityCategoryTotal>> read_activity_category_row(Statement& statement) {
  return pull_row(statement, [](const Statement& row) -> Result<ActivityCategoryTotal> {
    ActivityCategoryTotal record;
    record.income = OV_TRY(row.column_text(2)) == "INCOME";
    const std::int64_t sum = OV_TRY(row.column_int64(3));
    record.amount = record.income ? OV_TRY(checked_negate(sum)) : sum;
    record.activity_id = OV_TRY(row.column_int64(0));
    record.name = OV_TRY(row.column_text(1));
    return record;
  });
}

}  // namespace ov
