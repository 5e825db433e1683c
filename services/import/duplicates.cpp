// Duplicate detection: the file's rows by date, direction and amount first,
// so that only the posted effects one of them can match have their
// descriptions read and folded. The book is read on a thread of its own
// while this one indexes the file's rows: neither needs the other before
// the match.
#include "services/import/duplicates.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/search_text.h"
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

// A full mix of the fields (the finalizer of splitmix64), so that probes
// apart by one day or one minor unit spread over the buckets.
std::uint64_t mixed(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t probe_hash(const Probe& p) {
  const std::uint64_t day = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.date.year)) << 9) |
                            (static_cast<std::uint64_t>(p.date.month) << 5) | p.date.day;
  return mixed(mixed(day << 1 | (p.income ? 1 : 0)) ^ static_cast<std::uint64_t>(p.amount));
}

struct ProbeHash {
  std::size_t operator()(const Probe& p) const noexcept { return probe_hash(p); }
};

// A probe with a description, folded or as written, and the hash of both,
// computed once: the tables look at a key's hash again as they walk.
struct Described {
  Described(const Probe& p, std::string_view t)
      : probe(p), text(t), hash(mixed(probe_hash(p) ^ std::hash<std::string_view>{}(t))) {}

  Probe probe;
  std::string_view text;
  std::uint64_t hash = 0;

  bool operator==(const Described& o) const { return hash == o.hash && probe == o.probe && text == o.text; }
};

struct DescribedHash {
  std::size_t operator()(const Described& d) const noexcept { return d.hash; }
};

// The one description the rows at a probe carry, or several.
constexpr std::size_t kSeveral = static_cast<std::size_t>(-1);

// Folding drops the blanks at either end, so the same text as written
// folds the same, and no description folds as an empty one.
std::string_view written(const std::optional<std::string>& description) {
  return description ? std::string_view(*description) : std::string_view();
}

// The posted income and expense effects of the rows' period that share a
// date, a direction and an amount with one of them. An expense paid from
// foreign money books its category at the day's value and the exchange
// difference of the account's average cost on a line of its own; the row
// that made it carries the day's value, so it is known by that too, at a
// gain and at a loss alike. The reader keys the probes in a set of its own:
// the command's thread is building its probe map from the same rows meanwhile.
Result<std::vector<IncomeExpenseEffect>> effects_like(Connection& connection, std::int64_t book_id,
                                                      std::span<const ImportRow> ready) {
  std::unordered_set<Probe, ProbeHash> probes;
  probes.reserve(ready.size());
  for (const ImportRow& row : ready) probes.insert(Probe{row.date, row.income, row.base_amount});
  const auto [from, to] = std::ranges::minmax_element(ready, {}, &ImportRow::date);
  return income_expense_effects(connection, book_id, from->date, to->date, [&](const IncomeExpenseEffect& e) {
    return probes.contains(Probe{e.date, e.income, e.amount}) ||
           (e.booked_amount && probes.contains(Probe{e.date, e.income, *e.booked_amount}));
  });
}

}  // namespace

Result<DuplicateOutcome> mark_import_duplicates(Connection& connection, std::int64_t book_id,
                                                std::vector<ImportRow> ready,
                                                std::vector<ImportPreviewRow>& previews,
                                                std::vector<NewCategory> new_categories,
                                                std::vector<std::string> new_parties,
                                                std::span<const std::uint64_t> include_duplicates,
                                                bool include_all_duplicates) {
  // The connection is the reader's alone until it is joined; both threads
  // only read the rows.
  std::optional<Result<std::vector<IncomeExpenseEffect>>> read;
  std::exception_ptr thrown;
  auto read_effects = [&]() noexcept {
    try {
      read.emplace(effects_like(connection, book_id, ready));
    } catch (...) {
      thrown = std::current_exception();
    }
  };
  std::jthread reader;
  if (!ready.empty()) {
    try {
      reader = std::jthread(read_effects);
    } catch (...) {
      read_effects();  // no thread (or no memory for one): read first, then index
    }
  }

  // Each ready row's folded description and the number of its probe with
  // that description; the first row of each such number; each probe's one
  // number, or kSeveral, and for those the numbers by the text as written.
  // The views point into `folded`, which never grows past its reserve, and
  // into the rows, which move only at the end.
  std::vector<std::string> folded;
  folded.reserve(ready.size());
  std::vector<std::size_t> key_of, first_row;
  key_of.reserve(ready.size());
  std::unordered_map<Described, std::size_t, DescribedHash> keys, several_by_text;
  keys.reserve(ready.size());
  std::unordered_map<Probe, std::size_t, ProbeHash> probes;
  probes.reserve(ready.size());
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const ImportRow& row = ready[i];
    const Probe probe{row.date, row.income, row.base_amount};
    folded.push_back(fold_search_text(written(row.description)));
    const auto [at, added] = keys.try_emplace(Described{probe, folded.back()}, keys.size());
    if (added) first_row.push_back(i);
    key_of.push_back(at->second);
    const auto [one, first] = probes.try_emplace(probe, at->second);
    if (!first && one->second != at->second) one->second = kSeveral;
  }
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const Probe probe{ready[i].date, ready[i].income, ready[i].base_amount};
    if (probes.at(probe) == kSeveral) several_by_text.try_emplace(Described{probe, written(ready[i].description)}, key_of[i]);
  }
  std::vector<char> posted(keys.size(), 0);

  if (reader.joinable()) reader.join();
  if (thrown) std::rethrow_exception(thrown);
  if (read) {
    const std::vector<IncomeExpenseEffect> effects = OV_TRY(std::move(*read));
    for (const IncomeExpenseEffect& e : effects) {
      const std::string_view text = written(e.description);
      std::optional<std::string> folded_posted;  // the same text as a row wrote needs no folding
      auto fold_posted = [&]() -> const std::string& {
        if (!folded_posted) folded_posted = fold_search_text(text);
        return *folded_posted;
      };
      auto match = [&](std::int64_t amount) {
        const Probe probe{e.date, e.income, amount};
        const auto one = probes.find(probe);
        if (one == probes.end()) return;
        if (one->second != kSeveral) {
          const std::size_t row = first_row[one->second];
          if (written(ready[row].description) == text || folded[row] == fold_posted()) posted[one->second] = 1;
        } else if (const auto same = several_by_text.find(Described{probe, text}); same != several_by_text.end()) {
          posted[same->second] = 1;
        } else if (const auto at = keys.find(Described{probe, fold_posted()}); at != keys.end()) {
          posted[at->second] = 1;
        }
      };
      match(e.amount);
      if (e.booked_amount) match(*e.booked_amount);
    }
  }

  std::unordered_map<std::uint64_t, std::size_t> preview_of;
  preview_of.reserve(previews.size());
  for (std::size_t i = 0; i < previews.size(); ++i) preview_of.emplace(previews[i].row, i);
  const std::unordered_set<std::uint64_t> included(include_duplicates.begin(), include_duplicates.end());

  DuplicateOutcome out;
  out.rows.reserve(ready.size());
  // (probe with folded description, account) of the rows so far, the
  // accounts numbered as met
  std::unordered_set<std::uint64_t> seen;
  seen.reserve(ready.size());
  std::unordered_map<std::int64_t, std::uint64_t> account_number;
  for (std::size_t i = 0; i < ready.size(); ++i) {
    ImportRow& row = ready[i];
    ImportPreviewRow& preview = previews[preview_of.at(row.row)];
    const std::uint64_t account = account_number.try_emplace(row.account_id, account_number.size()).first->second;
    if (!seen.insert(key_of[i] * (ready.size() + 1) + account).second) preview.repeated = true;
    if (posted[key_of[i]]) {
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
