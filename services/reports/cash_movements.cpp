// The movements are summed per entry, and an entry's cash lines are found
// only through its id, which the ledger index does not hold: the plain
// statement therefore sorts every cash line by entry and looks each entry up
// for its kind. Here the entries come from the kind index alone and the lines
// from one read, and the two meet by id in memory (bounded by the period's own
// entries and cash lines).
#include "services/reports/cash_movements.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/entry_kind.h"
#include "core/money.h"
#include "storage/repo/filters.h"
#include "storage/statement.h"

namespace ov {
namespace {

// One row per month and entry kind. The lines are picked by account and date
// (a line's posted flag and entry_date follow its entry's status and date, as
// the schema's triggers hold them), so a period reads only itself. It answers
// when the passes below can't place every movement.
constexpr std::string_view kMovementsSql =
    "SELECT substr(date, 1, 7), kind,\n"
    "             COALESCE(SUM(CASE WHEN net > 0 THEN net END), 0),\n"
    "             COALESCE(SUM(CASE WHEN net < 0 THEN -net END), 0)\n"
    "        FROM (\n"
    "    SELECT e.id, e.date AS date, e.kind AS kind, SUM(l.amount) AS net\n"
    "      FROM entry_lines l\n"
    "      JOIN entries e ON e.id = l.entry_id\n"
    "     WHERE l.book_id = ?1 AND l.posted = 1\n"
    "       AND l.account_id IN (SELECT id FROM accounts WHERE book_id = ?1\n"
    "                               AND subtype IN ('CASH', 'BANK') AND currency = ?2)\n"
    "       AND l.entry_date BETWEEN ?3 AND ?4\n"
    "     GROUP BY e.id\n"
    ") WHERE net <> 0 GROUP BY 1, 2 ORDER BY 1, 2";

// The same lines one by one, with their entry: through the ledger index (a
// table lookup each for the entry), or in one pass over the table, which
// costs about a third of a lookup per line it passes. The pass tests the
// account first, as that turns away most lines; over an open period it skips
// the dates, which every stored date lies between.
#define OV_CASH_LINES_FROM "SELECT l.entry_id, l.amount, l.entry_date FROM entry_lines l"
#define OV_CASH_LINES_WHERE                                                             \
  "\n     WHERE l.account_id IN (SELECT id FROM accounts WHERE book_id = ?1\n"          \
  "                               AND subtype IN ('CASH', 'BANK') AND currency = ?2)\n" \
  "       AND l.book_id = ?1 AND l.posted = 1"
#define OV_CASH_LINES_DATES "\n       AND l.entry_date BETWEEN ?3 AND ?4"
constexpr std::string_view kCashLinesSql = OV_CASH_LINES_FROM OV_CASH_LINES_WHERE OV_CASH_LINES_DATES;
constexpr std::string_view kCashLinesPassSql =
    OV_CASH_LINES_FROM " NOT INDEXED" OV_CASH_LINES_WHERE OV_CASH_LINES_DATES;
constexpr std::string_view kAllCashLinesPassSql = OV_CASH_LINES_FROM " NOT INDEXED" OV_CASH_LINES_WHERE;
#undef OV_CASH_LINES_FROM
#undef OV_CASH_LINES_WHERE
#undef OV_CASH_LINES_DATES
// So the pass is taken when the period holds at least a third as many posted
// entries (most have one cash line) as the file has lines.
constexpr std::int64_t kLookupsPerPassedLine = 3;

// The highest line id: the file's line count or more, found at once.
constexpr std::string_view kLineIdsSql = "SELECT COALESCE(MAX(id), 0) FROM entry_lines";

// One kind's posted entries of the period, from the kind index alone.
constexpr std::string_view kPostedOfKindSql =
    "SELECT id FROM entries WHERE book_id = ?1 AND status = 'POSTED' AND kind = ?2\n"
    "       AND date BETWEEN ?3 AND ?4";

struct Period {
  std::string from;
  std::string to;
  bool open = false;  // neither end bound
};

// "YYYY-MM" as a number that orders as the text does.
using MonthKey = std::uint64_t;
constexpr std::size_t kMonthChars = 7;

MonthKey month_key(std::string_view date) {
  MonthKey key = 0;
  for (std::size_t i = 0; i < kMonthChars; ++i) {
    key = key << 8U | (i < date.size() ? static_cast<unsigned char>(date[i]) : 0U);
  }
  return key;
}

std::string month_text(MonthKey key) {
  std::string text;
  for (std::size_t i = kMonthChars; i-- > 0;) {
    const auto c = static_cast<char>((key >> (8U * i)) & 0xFFU);
    if (c == '\0') break;
    text.push_back(c);
  }
  return text;
}

Result<std::vector<CashMovementRow>> by_statement(Connection& connection, std::int64_t book_id,
                                                  const std::string& currency, const Period& period) {
  Statement statement = OV_TRY(connection.prepare_cached(kMovementsSql));
  statement.bind_int64(1, book_id).bind_text(2, currency).bind_text(3, period.from).bind_text(4, period.to);
  std::vector<CashMovementRow> rows;
  while (OV_TRY(statement.step())) {
    rows.push_back(CashMovementRow{OV_TRY(statement.column_text(0)), OV_TRY(statement.column_text(1)),
                                   OV_TRY(statement.column_int64(2)), OV_TRY(statement.column_int64(3))});
  }
  return rows;
}

struct PostedEntry {
  std::int64_t id = 0;
  EntryKind kind = EntryKind::Adjustment;
};

// Kind by kind, each in the index's order (newest first); a stored kind that
// names none is not among them.
Result<std::vector<PostedEntry>> posted_entries(Connection& connection, std::int64_t book_id,
                                                const Period& period) {
  Statement statement = OV_TRY(connection.prepare_cached(kPostedOfKindSql));
  std::vector<PostedEntry> entries;
  for (int k = 0; k < kEntryKindCount; ++k) {
    const auto kind = static_cast<EntryKind>(k);
    statement.reset();
    statement.bind_int64(1, book_id).bind_text(2, as_str(kind)).bind_text(3, period.from).bind_text(4, period.to);
    while (OV_TRY(statement.step())) entries.push_back(PostedEntry{OV_TRY(statement.column_int64(0)), kind});
  }
  return entries;
}

struct EntryNet {
  std::int64_t entry = 0;
  Amount net = 0;
  MonthKey month = 0;
};

// Each entry's net on its cash lines, by entry id, without those that cancel
// out; nothing when an entry's lines disagree on the month.
Result<std::optional<std::vector<EntryNet>>> entry_nets(Connection& connection, CashLineRead read,
                                                        std::int64_t book_id, const std::string& currency,
                                                        const Period& period) {
  const bool pass = read == CashLineRead::WholeTable;
  Statement statement = OV_TRY(connection.prepare_cached(
      !pass ? kCashLinesSql : period.open ? kAllCashLinesPassSql : kCashLinesPassSql));
  statement.bind_int64(1, book_id).bind_text(2, currency);
  if (!pass || !period.open) statement.bind_text(3, period.from).bind_text(4, period.to);
  std::vector<EntryNet> lines;
  while (OV_TRY(statement.step())) {
    lines.push_back(EntryNet{OV_TRY(statement.column_int64(0)), OV_TRY(statement.column_int64(1)),
                             month_key(OV_TRY(statement.column_text(2)))});
  }
  std::sort(lines.begin(), lines.end(), [](const EntryNet& a, const EntryNet& b) {
    return std::tie(a.entry, a.month, a.net) < std::tie(b.entry, b.month, b.net);
  });
  std::vector<EntryNet> nets;
  for (std::size_t i = 0; i < lines.size();) {
    EntryNet sum{lines[i].entry, 0, lines[i].month};
    for (; i < lines.size() && lines[i].entry == sum.entry; ++i) {
      if (lines[i].month != sum.month) return std::optional<std::vector<EntryNet>>();
      sum.net = OV_TRY(checked_add(sum.net, lines[i].net));
    }
    if (sum.net != 0) nets.push_back(sum);
  }
  return std::optional<std::vector<EntryNet>>(std::move(nets));
}

// The first net at or after the id, searched outwards from the last one
// found: one kind's entries come newest first, so the next is mostly close.
std::size_t nearest_net(const std::vector<EntryNet>& nets, std::size_t from, std::int64_t id) {
  std::size_t lo = 0;
  std::size_t hi = nets.size();
  if (from < nets.size() && nets[from].entry >= id) {
    // Back by doubling steps until a net below the id, or the start.
    std::size_t step = 1;
    hi = from;
    while (step <= hi && nets[hi - step].entry >= id) {
      hi -= step;
      step *= 2;
    }
    lo = step <= hi ? hi - step + 1 : 0;
  } else if (from < nets.size()) {
    // On by doubling steps until a net at or past the id, or the end.
    std::size_t step = 1;
    lo = from;
    while (lo + step < nets.size() && nets[lo + step].entry < id) {
      lo += step;
      step *= 2;
    }
    hi = std::min(lo + step, nets.size());
    ++lo;
  }
  const auto first = nets.begin();
  return static_cast<std::size_t>(std::lower_bound(first + static_cast<std::ptrdiff_t>(lo),
                                                   first + static_cast<std::ptrdiff_t>(hi), id,
                                                   [](const EntryNet& n, std::int64_t entry) { return n.entry < entry; }) -
                                  first);
}

// Nothing when some net's entry is not among the posted entries of the
// period, which the schema's triggers and checks rule out; the plain
// statement then answers (and fails on a damaged kind, as it always did).
Result<std::optional<std::vector<CashMovementRow>>> by_passes(Connection& connection, std::int64_t book_id,
                                                              const std::string& currency, const Period& period,
                                                              CashLineRead read) {
  const std::vector<PostedEntry> entries = OV_TRY(posted_entries(connection, book_id, period));

  if (read == CashLineRead::Chosen) {
    const std::int64_t line_ids = OV_TRY(connection.query_int64(kLineIdsSql));
    const auto period_entries = static_cast<std::int64_t>(entries.size());
    read = period_entries * kLookupsPerPassedLine >= line_ids ? CashLineRead::WholeTable : CashLineRead::ThroughIndex;
  }
  const std::optional<std::vector<EntryNet>> found = OV_TRY(entry_nets(connection, read, book_id, currency, period));
  if (!found) return std::optional<std::vector<CashMovementRow>>();
  const std::vector<EntryNet>& nets = *found;


  std::map<std::pair<MonthKey, std::string_view>, std::pair<Amount, Amount>> sums;
  std::pair<Amount, Amount>* current = nullptr;
  MonthKey current_month = 0;
  EntryKind current_kind = EntryKind::Adjustment;
  std::size_t placed = 0;
  std::size_t near = 0;
  for (const PostedEntry& entry : entries) {
    near = nearest_net(nets, near, entry.id);
    if (near == nets.size() || nets[near].entry != entry.id) continue;
    const EntryNet* net = &nets[near];
    ++placed;
    // The entries come kind by kind and by date, so one month and kind's
    // sums serve a run of them.
    if (current == nullptr || net->month != current_month || entry.kind != current_kind) {
      current_month = net->month;
      current_kind = entry.kind;
      current = &sums[{current_month, as_str(current_kind)}];
    }
    if (net->net > 0) {
      current->first = OV_TRY(checked_add(current->first, net->net));
    } else {
      current->second = OV_TRY(checked_sub(current->second, net->net));
    }
  }
  if (placed != nets.size()) return std::optional<std::vector<CashMovementRow>>();
  std::vector<CashMovementRow> rows;
  rows.reserve(sums.size());
  for (const auto& [key, amounts] : sums) {
    rows.push_back(CashMovementRow{month_text(key.first), std::string(key.second), amounts.first, amounts.second});
  }
  return std::optional<std::vector<CashMovementRow>>(std::move(rows));
}

}  // namespace

Result<std::vector<CashMovementRow>> read_cash_movements(Connection& connection, std::int64_t book_id,
                                                         const std::string& currency,
                                                         const std::optional<Date>& from,
                                                         const std::optional<Date>& to, CashLineRead read) {
  const Period period{from_bound_text(from), to_bound_text(to), !from && !to};
  if (read != CashLineRead::PlainStatement) {
    std::optional<std::vector<CashMovementRow>> rows = OV_TRY(by_passes(connection, book_id, currency, period, read));
    if (rows) return std::move(*rows);
  }
  return by_statement(connection, book_id, currency, period);
}

}  // namespace ov
