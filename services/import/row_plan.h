// Planning one data row of an import: its date, account, currency, amount and
// kind, rate, category, party, activity and description read from its cells,
// with the problem codes of whatever could not be read, and the lookups of the
// book's names that the rows are resolved against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/date.h"
#include "core/error.h"
#include "services/import/cells.h"
#include "services/import/columns.h"
#include "services/import/read.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"

namespace ov {

class Connection;

enum class AmountMode : std::uint8_t { Signed, Income, Expense };
enum class ImportRowStatus : std::uint8_t { Ready, Error, Duplicate };

inline constexpr std::string_view kRowMissingDate = "import_row_missing_date";
inline constexpr std::string_view kRowAmbiguousDate = "import_row_ambiguous_date";
inline constexpr std::string_view kRowInvalidDate = "import_row_invalid_date";
inline constexpr std::string_view kRowPeriodLocked = "import_row_period_locked";
inline constexpr std::string_view kRowMissingAccount = "import_row_missing_account";
inline constexpr std::string_view kRowMissingAmount = "import_row_missing_amount";
inline constexpr std::string_view kRowCurrencyMismatch = "import_row_currency_mismatch";
inline constexpr std::string_view kRowMissingRate = "import_row_missing_rate";
inline constexpr std::string_view kRowUnknownCategory = "import_row_unknown_category";
inline constexpr std::string_view kRowMissingCategory = "import_row_missing_category";
inline constexpr std::string_view kRowUnknownParty = "import_row_unknown_party";
inline constexpr std::string_view kRowUnknownActivity = "import_row_unknown_activity";
// What the run's posting would refuse, found before it.
inline constexpr std::string_view kRowIncomeOnCard = "import_row_income_on_card";
inline constexpr std::string_view kRowZeroBaseAmount = "import_row_zero_base_amount";
inline constexpr std::string_view kRowNameTooLong = "import_row_name_too_long";
inline constexpr std::string_view kRowCategoryNameTaken = "import_row_category_name_taken";
inline constexpr std::string_view kRowInsufficientQuantity = "import_row_insufficient_quantity";
inline constexpr std::string_view kRowHoldingHasNoCost = "import_row_holding_has_no_cost";
inline constexpr std::string_view kRowAmountOverflow = "import_row_amount_overflow";

// What the preview shows of one non-empty data row.
struct ImportPreviewRow {
  std::uint64_t row = 0;  // 1-based sheet row
  ImportRowStatus status = ImportRowStatus::Ready;
  ImportProblems problems;
  std::optional<Date> date;
  ImportRowKind income = ImportRowKind::Unknown;
  std::optional<std::int64_t> amount;  // base currency
  std::string description;
  std::string category;  // label: "Market › Ekmek"
  std::string account;   // the account's name, else the text as read
  std::string party;
  bool included = false;  // a duplicate imported anyway
  bool repeated = false;  // an earlier row of the file is the same

  bool operator==(const ImportPreviewRow&) const = default;
};

// A row the run posts.
struct ImportRow {
  std::uint64_t row = 0;
  Date date;
  bool income = false;
  std::int64_t account_id = 0;
  std::string currency;  // the account's
  std::int64_t amount = 0;  // in `currency`, at least 1
  std::int64_t base_amount = 0;
  std::optional<std::string> rate;  // the rate word as read, only for a foreign currency
  std::string category;
  std::optional<std::string> subcategory;
  std::optional<std::int64_t> category_id;  // only when the row took the default category
  std::optional<std::string> party;
  std::optional<std::int64_t> activity_id;
  std::optional<std::string> description;

  bool operator==(const ImportRow&) const = default;
};

struct NewCategory {
  std::string name;
  bool income = false;
  std::optional<std::string> subcategory;

  bool operator==(const NewCategory&) const = default;
};

// The book's names, read once per plan; every key is folded.
struct ImportLookups {
  std::vector<Account> accounts;  // usable: cash, bank and card accounts, not system, not archived
  std::unordered_map<std::string, std::size_t> account_by_name;  // first account of each folded name
  std::unordered_map<std::string, ImportCategoryRef> income_categories;
  std::unordered_map<std::string, ImportCategoryRef> expense_categories;
  std::unordered_set<std::string> subcategories;  // subcategory_key(parent, folded name)
  std::unordered_set<std::string> parties;
  std::unordered_map<std::string, std::int64_t> activities;
  // Names a new category may not take: those of the archived categories and
  // of the system accounts under the same parent (category_name_key).
  std::unordered_set<std::string> taken_category_names;

  const Account* find_account(std::string_view text) const;
  const Account* account_by_id(std::int64_t id) const;
};

// The key of a subcategory under its parent.
std::string subcategory_key(std::int64_t parent_id, std::string_view name);

// The key of a stored name of the kind under the parent (0 for none): the
// exact text, as the database compares names.
std::string category_name_key(bool income, std::int64_t parent_id, std::string_view name);

// What the plan settled before the rows are read.
struct ImportRowContext {
  ImportColumnMap columns;
  std::optional<DateOrder> date_order;
  std::optional<DecimalMark> decimal_mark;
  std::optional<AmountMode> amount_mode;
  bool amount_mode_open = false;
  bool unknown_to_default = false;
  bool create_missing = false;
  std::optional<Account> default_account;
  std::optional<ImportCategoryRef> default_income_category;
  std::optional<ImportCategoryRef> default_expense_category;
  std::string base_currency;
  MinorDigits base_digits = 2;
  std::optional<Date> lock_date;
  bool date1904 = false;
};

// Filled by the rows in sheet order; they become fields of the plan.
struct ImportRunningLists {
  std::vector<std::string> unknown_accounts;
  std::vector<NewCategory> new_categories;
  std::vector<std::string> new_parties;
  bool needs_date_order = false;
  bool needs_decimal = false;
};

struct PlannedRow {
  ImportPreviewRow preview;
  std::optional<ImportRow> row;  // present when the row is ready
};

Result<ImportLookups> build_import_lookups(Connection& connection, const Book& book);

// Problems are data of the row; the one error is an account currency that
// the currency table does not know.
Result<PlannedRow> plan_import_row(Connection& connection, const ImportRowContext& context,
                                   const ImportLookups& lookups, std::uint64_t row_no,
                                   std::span<const ImportCell> cells, ImportRunningLists& lists);

}  // namespace ov
