// The readers an import applies to single cells: amounts with their decimal
// marks and currency words, dates in their day-first and month-first forms,
// workbook serial days, kind words, the file-wide hints, the default
// categories of an import, and name matching by folded text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/error.h"
#include "services/import/columns.h"
#include "services/import/read.h"

namespace ov {

class Connection;

enum class DecimalMark : std::uint8_t { Comma, Dot };
enum class DateOrder : std::uint8_t { DMY, MDY };
enum class ImportRowKind : std::uint8_t { Income, Expense, Unknown };

// A row's problems: each code once, in the order first met.
using ImportProblems = std::vector<std::string_view>;
void add_import_problem(ImportProblems& problems, std::string_view code);
bool has_import_problem(const ImportProblems& problems, std::string_view code);

inline constexpr std::string_view kRowInvalidAmount = "import_row_invalid_amount";
inline constexpr std::string_view kRowAmbiguousAmount = "import_row_ambiguous_amount";
inline constexpr std::string_view kRowZeroAmount = "import_row_zero_amount";
inline constexpr std::string_view kRowBothAmounts = "import_row_both_amounts";
inline constexpr std::string_view kRowUnknownKind = "import_row_unknown_kind";
inline constexpr std::string_view kRowNegativeAmount = "import_row_negative_amount";
inline constexpr std::string_view kRowUnknownAccount = "import_row_unknown_account";

// What the amount reader needs of the row it reads.
struct AmountContext {
  const ImportColumnMap& columns;
  std::span<const ImportCell> cells;
  unsigned minor_digits = 2;               // of the row's currency, 0..6
  std::optional<DecimalMark> decimal_mark;  // in force for the file, or open
  bool& needs_decimal;                      // set when a text had no telling mark
};

// One amount cell (field Amount, Income or Expense) in minor units. Nothing
// for an unmapped, missing, empty or blank cell; a bad value records
// import_row_invalid_amount, an undecidable one import_row_ambiguous_amount.
std::optional<std::int64_t> parse_import_amount(const AmountContext& context, ImportField field,
                                                ImportProblems& problems);
// `text` holds only ASCII digits, ',' and '.'; `mark` splits at its last
// occurrence, nothing means every mark groups thousands.
std::optional<std::int64_t> parse_amount_digits(std::string_view text, std::optional<char> mark,
                                                unsigned minor_digits, bool negative);
std::optional<std::int64_t> digits_to_minor(std::string_view integer_digits, std::string_view fraction_digits,
                                            unsigned minor_digits, bool negative);
std::optional<DecimalMark> decimal_mark_hint(std::string_view text);

struct DateParse {
  enum class Type : std::uint8_t { Exact, Ambiguous, Invalid };
  Type type = Type::Invalid;
  Date date;         // Exact, or the day-first reading of Ambiguous
  Date month_first;  // Ambiguous only

  static DateParse exact(Date d) { return {Type::Exact, d, {}}; }
  static DateParse ambiguous(Date day_first, Date month_first) { return {Type::Ambiguous, day_first, month_first}; }
  static DateParse invalid() { return {}; }

  bool operator==(const DateParse&) const = default;
};

DateParse parse_import_date(std::string_view text);
std::optional<DateOrder> date_order_hint(std::string_view text);
// "DMY" or "MDY" exactly.
std::optional<DateOrder> parse_date_order(std::string_view text);
// 1900-system serials 18264..91677 (1950-01-01..2150-12-31), fraction dropped.
std::optional<Date> date_from_serial(double serial);
// Years 1900..2200 and a real day of a real month.
std::optional<Date> date_from_parts(std::uint32_t year, std::uint32_t month, std::uint32_t day);
// One to four ASCII digits.
std::optional<std::uint32_t> parse_small_number(std::string_view text);

ImportRowKind parse_kind_word(std::string_view text);
// The cell text of the row's "kind" column; empty when unmapped or missing.
std::string kind_cell_text(const ImportColumnMap& columns, std::span<const ImportCell> cells);

struct ImportCategoryRef {
  std::int64_t id = 0;
  std::string name;  // as stored

  bool operator==(const ImportCategoryRef&) const = default;
};

// The active top-level or sub category of that kind with that identifier;
// nothing when no identifier is given; category_mismatch when there is none.
Result<std::optional<ImportCategoryRef>> resolve_default_category(Connection& connection, std::int64_t book_id,
                                                                  bool income,
                                                                  std::optional<std::int64_t> category_id);

bool has_amount_problem(const ImportProblems& problems);
bool has_unknown_account_problem(const ImportProblems& problems);

// Folded equality, the one way the import compares names.
bool folded_equal(std::string_view a, std::string_view b);
// Both absent, or both present and fold-equal.
bool optional_folded_equal(const std::optional<std::string>& a, const std::optional<std::string>& b);
bool any_folded_name_equal(std::span<const std::string> names, std::string_view text);
// "Market › Sebze", or the category alone.
std::string category_label(std::string_view category, const std::optional<std::string>& subcategory);

// Accounts: any list of records with a `name`.
template <class Accounts>
auto find_by_folded_name(const Accounts& accounts, std::string_view text) -> const typename Accounts::value_type* {
  for (const auto& a : accounts)
    if (folded_equal(a.name, text)) return &a;
  return nullptr;
}

// Categories to create: records with `income` (bool), `name` and
// `subcategory` (optional text).
template <class NewCategories>
bool find_new_category(const NewCategories& list, bool income, std::string_view name,
                       const std::optional<std::string>& subcategory) {
  for (const auto& c : list)
    if (c.income == income && folded_equal(c.name, name) && optional_folded_equal(c.subcategory, subcategory)) return true;
  return false;
}

// Rows to import: records with `income` (bool), `category_id` (present when
// the row took the default category), `category`, `subcategory` and `party`
// (optional texts).
template <class NewCategory, class Rows>
bool row_uses_category(const NewCategory& c, const Rows& rows) {
  for (const auto& r : rows)
    if (r.income == c.income && !r.category_id && folded_equal(r.category, c.name) &&
        optional_folded_equal(r.subcategory, c.subcategory))
      return true;
  return false;
}

template <class Rows>
bool row_uses_party(std::string_view name, const Rows& rows) {
  for (const auto& r : rows)
    if (r.party && folded_equal(*r.party, name)) return true;
  return false;
}

template <class NewCategories, class Rows>
NewCategories retain_used_new_categories(NewCategories list, const Rows& rows) {
  std::erase_if(list, [&](const auto& c) { return !row_uses_category(c, rows); });
  return list;
}

template <class Rows>
std::vector<std::string> retain_used_new_parties(std::vector<std::string> names, const Rows& rows) {
  std::erase_if(names, [&](const std::string& n) { return !row_uses_party(n, rows); });
  return names;
}

}  // namespace ov
