// Duplicate detection by hash keys over one read of the book's entries.
#include "services/import/duplicates.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/search_text.h"
#include "core/unicode_text.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

// Date, direction, base amount and folded description: what makes a row the
// same income or expense as a posted one.
std::string entry_key(Date date, bool income, std::int64_t amount, const std::optional<std::string>& description) {
  std::string key = date_text(date);
  key += income ? "\x1f+" : "\x1f-";
  key += std::to_string(amount);
  key += '\x1f';
  if (description) key += fold_search_text(trim_white_space(*description));
  return key;
}

}  // namespace

Result<DuplicateOutcome> mark_import_duplicates(Connection& connection, std::int64_t book_id,
                                                std::vector<ImportRow> ready,
                                                std::vector<ImportPreviewRow>& previews,
                                                std::vector<NewCategory> new_categories,
                                                std::vector<std::string> new_parties,
                                                std::span<const std::uint64_t> include_duplicates,
                                                bool include_all_duplicates) {
  std::unordered_set<std::string> posted;
  if (!ready.empty()) {
    auto [from, to] = std::ranges::minmax(ready, {}, &ImportRow::date);
    for (const IncomeExpenseEntry& e : OV_TRY(income_expense_effects(connection, book_id, from.date, to.date))) {
      posted.insert(entry_key(e.date, e.income, e.amount, e.description));
      // An expense paid from foreign money books its category at the day's
      // value and the exchange difference of the account's average cost on a
      // line of its own; the row that made it carries the day's value, so it
      // is known by that too, at a gain and at a loss alike.
      if (e.booked_amount) posted.insert(entry_key(e.date, e.income, *e.booked_amount, e.description));
    }
  }

  std::unordered_map<std::uint64_t, std::size_t> preview_of;
  for (std::size_t i = 0; i < previews.size(); ++i) preview_of.emplace(previews[i].row, i);
  const std::unordered_set<std::uint64_t> included(include_duplicates.begin(), include_duplicates.end());

  DuplicateOutcome out;
  std::unordered_set<std::string> seen;
  for (ImportRow& row : ready) {
    ImportPreviewRow& preview = previews[preview_of.at(row.row)];
    const std::string key = entry_key(row.date, row.income, row.base_amount, row.description);
    if (!seen.insert(key + '\x1f' + std::to_string(row.account_id)).second) preview.repeated = true;
    if (posted.contains(key)) {
      preview.status = ImportRowStatus::Duplicate;
      preview.included = include_all_duplicates || included.contains(row.row);
      if (!preview.included) continue;
    }
    out.rows.push_back(std::move(row));
  }
  out.new_categories = retain_used_new_categories(std::move(new_categories), out.rows);
  out.new_parties = retain_used_new_parties(std::move(new_parties), out.rows);
  return out;
}

}  // namespace ov
