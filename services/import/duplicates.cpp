// Duplicate detection: the file's rows by date, direction and amount first,
// so that only the posted effects one of them can match have their
// descriptions read and folded.
#include "services/import/duplicates.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/search_text.h"
#include "core/unicode_text.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

// Date, direction and base amount: what a row and a posted effect must share
// before their descriptions are compared.
struct Probe {
  Date date;
  bool income = false;
  std::int64_t amount = 0;

  bool operator==(const Probe&) const = default;
};

struct ProbeHash {
  std::size_t operator()(const Probe& p) const noexcept {
    const std::uint64_t day = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.date.year)) << 9) |
                              (static_cast<std::uint64_t>(p.date.month) << 5) | p.date.day;
    return std::hash<std::uint64_t>{}((day << 1 | (p.income ? 1 : 0)) * 0x9E3779B97F4A7C15ULL ^
                                      static_cast<std::uint64_t>(p.amount));
  }
};

// One folded description the file's rows carry at a probe, as the first of
// them wrote it, and whether a posted effect carries it too.
struct Wanted {
  std::string folded;
  std::string_view written;  // trimmed, into the row's own description: read before the rows move
  bool posted = false;
};

using WantedMap = std::unordered_map<Probe, std::vector<Wanted>, ProbeHash>;

std::string_view trimmed(const std::optional<std::string>& description) {
  return description ? trim_white_space(*description) : std::string_view();
}

// Marks the wanted description a posted one folds to; the same text as a
// row wrote needs no folding.
void mark_posted(std::vector<Wanted>& at, std::string_view written, std::optional<std::string>& folded) {
  for (Wanted& w : at) {
    if (w.written == written) {
      w.posted = true;
      return;
    }
  }
  if (!folded) folded = fold_search_text(written);
  for (Wanted& w : at) {
    if (w.folded == *folded) {
      w.posted = true;
      return;
    }
  }
}

// What makes a row the same as an earlier row of the file: the probe, the
// folded description and the account.
std::string repeat_key(const Probe& p, const std::string& folded, std::int64_t account_id) {
  std::string key = date_text(p.date);
  key += p.income ? "\x1f+" : "\x1f-";
  key += std::to_string(p.amount);
  key += '\x1f';
  key += folded;
  key += '\x1f';
  key += std::to_string(account_id);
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
  std::vector<std::string> folded;
  folded.reserve(ready.size());
  WantedMap wanted;
  wanted.reserve(ready.size());
  for (const ImportRow& row : ready) {
    const std::string_view written = trimmed(row.description);
    folded.push_back(fold_search_text(written));
    std::vector<Wanted>& at = wanted[Probe{row.date, row.income, row.base_amount}];
    if (std::ranges::find(at, folded.back(), &Wanted::folded) == at.end()) at.push_back({folded.back(), written});
  }

  if (!ready.empty()) {
    auto [from, to] = std::ranges::minmax(ready, {}, &ImportRow::date);
    // An expense paid from foreign money books its category at the day's
    // value and the exchange difference of the account's average cost on a
    // line of its own; the row that made it carries the day's value, so it
    // is known by that too, at a gain and at a loss alike. The probes found
    // are kept in the order of the effects kept.
    std::vector<std::array<std::vector<Wanted>*, 2>> found;
    auto wanted_at = [&](Date date, bool income, std::int64_t amount) -> std::vector<Wanted>* {
      const auto at = wanted.find(Probe{date, income, amount});
      return at == wanted.end() ? nullptr : &at->second;
    };
    std::vector<IncomeExpenseEffect> effects =
        OV_TRY(income_expense_effects(connection, book_id, from.date, to.date, [&](const IncomeExpenseEffect& e) {
          std::array<std::vector<Wanted>*, 2> at{wanted_at(e.date, e.income, e.amount), nullptr};
          if (e.booked_amount) at[1] = wanted_at(e.date, e.income, *e.booked_amount);
          if (!at[0] && !at[1]) return false;
          found.push_back(at);
          return true;
        }));
    for (std::size_t i = 0; i < effects.size(); ++i) {
      const std::string_view written = trimmed(effects[i].description);
      std::optional<std::string> folded_posted;
      for (std::vector<Wanted>* at : found[i])
        if (at) mark_posted(*at, written, folded_posted);
    }
  }

  std::unordered_map<std::uint64_t, std::size_t> preview_of;
  for (std::size_t i = 0; i < previews.size(); ++i) preview_of.emplace(previews[i].row, i);
  const std::unordered_set<std::uint64_t> included(include_duplicates.begin(), include_duplicates.end());

  DuplicateOutcome out;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    ImportRow& row = ready[i];
    ImportPreviewRow& preview = previews[preview_of.at(row.row)];
    const Probe probe{row.date, row.income, row.base_amount};
    if (!seen.insert(repeat_key(probe, folded[i], row.account_id)).second) preview.repeated = true;
    const std::vector<Wanted>& at = wanted.at(probe);
    if (std::ranges::find(at, folded[i], &Wanted::folded)->posted) {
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
