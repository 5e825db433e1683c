// Read-only sums and lists over the posted lines of the ledger: balances of
// one account and of every account, category, period and party totals, the
// paged income and expense lists with their totals line, the flat income and
// expense entry list, and the row readers of the report services' own
// statements. Every figure comes from posted lines only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "storage/repo/filters.h"

namespace ov {

class Connection;
class Statement;

struct AccountSums {
  std::int64_t amount = 0;
  std::int64_t foreign_amount = 0;

  bool operator==(const AccountSums&) const = default;
};

struct CategoryTotal {
  std::int64_t account_id = 0;
  std::string name;
  std::optional<std::string> parent_name;
  bool income = false;
  std::int64_t amount = 0;  // income shown positive
  std::int64_t entry_count = 0;

  bool operator==(const CategoryTotal&) const = default;
};

// Sums of the per-entry nets on one account over a period.
struct AccountPeriodTotals {
  std::int64_t entry_count = 0;  // entries netting to zero included
  std::int64_t debit = 0;
  std::int64_t credit = 0;  // as a positive number
  std::int64_t foreign_debit = 0;
  std::int64_t foreign_credit = 0;

  bool operator==(const AccountPeriodTotals&) const = default;
};

// One entry's effect on the accounts of one type (income or expense).
struct IncomeExpenseEntry {
  std::int64_t entry_id = 0;
  Date date;
  bool income = false;
  std::int64_t amount = 0;  // income shown positive
  std::optional<std::string> category;
  std::optional<std::string> category_parent;
  // The money line is a transfer's sending cash or bank line (its fee is
  // paid from there), else the entry's first cash, bank or card line.
  std::optional<std::string> money_account;
  std::optional<std::string> money_currency;  // as stored
  std::optional<std::int64_t> money_foreign_amount;
  std::optional<std::int64_t> money_rate_micro;
  std::optional<std::string> party;
  std::optional<std::string> activity;
  std::optional<std::string> description;

  bool operator==(const IncomeExpenseEntry&) const = default;
};

// One posted entry's lines on the accounts of one type netted: what the
// import's duplicate check compares a row with.
struct IncomeExpenseEffect {
  std::int64_t entry_id = 0;
  Date date;
  bool income = false;
  std::int64_t amount = 0;  // income shown positive
  // The effect without the realized exchange gain or loss lines, income shown
  // positive, where that differs from `amount` and is not zero: what an
  // expense or refund through foreign money booked at the day's value.
  std::optional<std::int64_t> booked_amount;
  std::optional<std::string> description;

  bool operator==(const IncomeExpenseEffect&) const = default;
};

// One row of the paged income or expense list.
struct TransactionRow {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Adjustment;
  std::optional<std::string> description;
  // The entry's net on the listed type, positive for an ordinary entry in
  // either list; like the category, the same whatever the filter.
  std::int64_t amount = 0;
  std::optional<std::string> category;  // "Parent › Child" when it has a parent
  std::optional<std::string> account;   // chosen as IncomeExpenseEntry's money line
  bool income = false;

  bool operator==(const TransactionRow&) const = default;
};

// The totals line of the whole filtered list.
struct TransactionTotals {
  std::int64_t total = 0;
  std::int64_t count = 0;

  bool operator==(const TransactionTotals&) const = default;
};

struct PartyBalance {
  std::int64_t party_id = 0;
  std::string name;
  std::int64_t receivable = 0;
  std::int64_t payable = 0;  // what is owed to the party, positive

  bool operator==(const PartyBalance&) const = default;
};

struct AccountBalance {
  std::int64_t account_id = 0;
  AccountSubtype subtype = AccountSubtype::Cash;
  AccountType type = AccountType::Asset;  // follows from the subtype
  std::string name;
  std::string currency;
  std::int64_t amount = 0;
  std::int64_t foreign_amount = 0;

  bool operator==(const AccountBalance&) const = default;
};

struct PartyStatementRow {
  std::int64_t entry_id = 0;
  Date date;
  EntryKind kind = EntryKind::Adjustment;
  std::optional<std::string> description;
  std::int64_t receivable = 0;
  std::int64_t payable = 0;

  bool operator==(const PartyStatementRow&) const = default;
};

struct CashFlowKindRow {
  EntryKind kind = EntryKind::Adjustment;
  std::int64_t inflow = 0;
  std::int64_t outflow = 0;

  bool operator==(const CashFlowKindRow&) const = default;
};

struct MonthTotalsRow {
  std::string month;  // "YYYY-MM"
  std::int64_t first = 0;
  std::int64_t second = 0;

  bool operator==(const MonthTotalsRow&) const = default;
};

struct AccountStatementRow {
  std::int64_t entry_id = 0;
  Date date;
  EntryKind kind = EntryKind::Adjustment;
  std::optional<std::string> description;
  std::optional<std::string> counter_account;
  std::int64_t amount = 0;
  std::optional<std::int64_t> foreign_amount;

  bool operator==(const AccountStatementRow&) const = default;
};

struct ActivityCategoryTotal {
  std::int64_t activity_id = 0;
  std::string name;  // the category
  std::int64_t amount = 0;  // income shown positive
  bool income = false;

  bool operator==(const ActivityCategoryTotal&) const = default;
};

// A statement parameter: NULL, an integer or a text.
using StatementParam = std::variant<std::monostate, std::int64_t, std::string>;

// The balances of every account of a book (?1 book, ?2 optional upper date
// text), for query_account_balances.
extern const std::string_view kAccountBalancesSql;
// The income and expense totals of a period (?1 book, ?2 and ?3 the dates).
extern const std::string_view kIncomeExpenseTotalsSql;
// The FROM part of the flat income and expense entry list (?1 book, ?2 and
// ?3 optional bounds), for statements that count or total that list.
extern const std::string_view kEntryEffectFrom;

// --- single accounts --------------------------------------------------------

Result<AccountSums> account_balance_at(Connection& connection, std::int64_t book_id, std::int64_t account_id);
// Lines dated strictly before the date; (0, 0) without touching the database
// when no date is given.
Result<AccountSums> account_balance_before(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                           std::optional<Date> date);
// Leaves out every line of the given entry, whatever its date.
Result<AccountSums> account_balance_excluding(Connection& connection, std::int64_t book_id,
                                              std::int64_t account_id, std::optional<std::int64_t> entry_id);
Result<AccountPeriodTotals> account_period_totals(Connection& connection, std::int64_t book_id,
                                                  std::int64_t account_id, std::optional<Date> from,
                                                  std::optional<Date> to);

// --- every account ----------------------------------------------------------

// Every account of the book, archived ones too, with lines up to the date.
Result<std::vector<AccountBalance>> account_balances(Connection& connection, std::int64_t book_id,
                                                     std::optional<Date> up_to);
// Every income and expense account with posted lines in the period, also
// when they net to zero; amounts keep the ledger's sign.
Result<std::vector<AccountBalance>> income_expense_totals(Connection& connection, std::int64_t book_id, Date from,
                                                          Date to);
// Runs one of the two balance statements above with the caller's parameters.
Result<std::vector<AccountBalance>> query_account_balances(Connection& connection, std::string_view sql,
                                                           std::span<const StatementParam> params);
// Categories whose period lines do not net to zero: expense before income,
// each parent followed by its children.
Result<std::vector<CategoryTotal>> category_totals(Connection& connection, std::int64_t book_id,
                                                   std::optional<Date> from, std::optional<Date> to);
// The same rows of one type (income or expense) with every entry_count 0,
// for callers that show only the amounts: each account's own lines read from
// the ledger index, without netting per entry.
Result<std::vector<CategoryTotal>> category_sums(Connection& connection, std::int64_t book_id, bool income,
                                                 std::optional<Date> from, std::optional<Date> to);
// Parties whose receivable minus payable is not zero, by name.
Result<std::vector<PartyBalance>> party_balances(Connection& connection, std::int64_t book_id);

// --- income and expense lists -------------------------------------------------

// One page, newest first.
Result<std::vector<TransactionRow>> query_transactions(Connection& connection, std::int64_t book_id, bool income,
                                                       const TransactionFilter& filter, std::int64_t limit,
                                                       std::int64_t offset);
Result<TransactionTotals> count_transactions(Connection& connection, std::int64_t book_id, bool income,
                                             const TransactionFilter& filter);
// Oldest first; an entry touching both types gives its expense row first.
Result<std::vector<IncomeExpenseEntry>> list_income_expense_entries(Connection& connection, std::int64_t book_id,
                                                                    std::optional<Date> from,
                                                                    std::optional<Date> to, std::int64_t limit,
                                                                    std::int64_t offset);
// The same rows, each handed to `visit` as soon as it is read, so that a
// file of every record of a book never holds them all. The first error, of
// the statement or of `visit`, ends the reading and is returned.
using IncomeExpenseVisitor = std::function<Status(IncomeExpenseEntry&&)>;
Status for_each_income_expense_entry(Connection& connection, std::int64_t book_id, std::optional<Date> from,
                                     std::optional<Date> to, std::int64_t limit, std::int64_t offset,
                                     const IncomeExpenseVisitor& visit);
// The same effects over a whole period, those that `wanted` keeps (asked
// before the description is filled in), with their descriptions, by entry
// and expense before income. The lines are read through lines_ledger and
// their entries by id ranges, so the cost follows the period's lines and a
// description is read only for a kept effect.
Result<std::vector<IncomeExpenseEffect>> income_expense_effects(
    Connection& connection, std::int64_t book_id, Date from, Date to,
    const std::function<bool(const IncomeExpenseEffect&)>& wanted);

// --- readers of the report services' statements -------------------------------
// Each steps to the next row and converts it; nothing after the last row.

Result<std::optional<PartyStatementRow>> read_party_statement_row(Statement& statement);
Result<std::optional<CashFlowKindRow>> read_cash_flow_row(Statement& statement);
Result<std::optional<MonthTotalsRow>> read_month_totals_row(Statement& statement);
Result<std::optional<AccountStatementRow>> read_account_statement_row(Statement& statement);
Result<std::optional<ActivityCategoryTotal>> read_activity_category_row(Statement& statement);

}  // namespace ov
