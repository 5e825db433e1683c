// The benchmark cases. A baseline is the cheapest direct SQLite work that
// gives the same reply data, every row stepped and every column read; the
// command pays besides for reading its arguments, the frame, the service's
// checks and writing the JSON reply.
#include "tools/bench/bench_cases.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include <xlsxwriter.h>

#include "core/amount_text.h"
#include "core/entry_kind.h"
#include "core/search_text.h"
#include "services/import/read.h"
#include "services/ledger/accounts.h"
#include "services/ledger/books.h"
#include "shell/app/identity.h"
#include "storage/backup/backup_settings.h"
#include "services/planning/budgets.h"
#include "services/planning/calendar.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/state.h"
#include "storage/connection_files.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/db_slot.h"
#include "storage/json/value.h"
#include "storage/repo/books.h"
#include "storage/repo/reports.h"
#include "storage/sqlite_file.h"
#include "storage/statement.h"
#include "tools/bench/book_generator.h"
#include "tools/bench/fail_fast.h"
#include "tools/bench/own_process.h"

namespace ov::bench {
namespace {

using Clock = std::chrono::steady_clock;

using Param = std::variant<std::monostate, std::int64_t, std::string>;

// Steps every row of a statement and reads every column, as a reply would.
void drain(Connection& c, std::string_view sql, const std::vector<Param>& params) {
  Statement st = must(c.prepare_cached(sql), "prepare baseline");
  int i = 1;
  for (const Param& p : params) {
    if (const auto* n = std::get_if<std::int64_t>(&p)) {
      st.bind_int64(i, *n);
    } else if (const auto* t = std::get_if<std::string>(&p)) {
      st.bind_text(i, *t);
    } else {
      st.bind_null(i);
    }
    ++i;
  }
  volatile std::size_t sink = 0;
  while (must(st.step(), "step baseline")) {
    for (int k = 0; k < st.column_count(); ++k) {
      if (st.column_is_null(k)) continue;
      auto text = st.column_optional_text(k);
      if (text && *text) sink = sink + (*text)->size();
    }
  }
}

bool g_quick = false;

}  // namespace

void copy_to_disk(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::remove_all(to, ec);
  std::filesystem::create_directories(to);
  for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(from)) {
    const std::filesystem::path target = to / std::filesystem::relative(entry.path(), from);
    if (entry.is_directory()) {
      std::filesystem::create_directories(target);
      continue;
    }
    if (!opened_by_a_connection(entry.path())) {
      std::filesystem::copy(entry.path(), target);
      continue;
    }
    // A database this process has open is read through SQLite's descriptor:
    // closing one of ours would drop the connection's locks. Its log and
    // shared-memory file stay behind, the log folded in by the caller first.
    const std::string name = entry.path().filename().string();
    if (name.ends_with("-wal") || name.ends_with("-shm")) {
      if (name.ends_with("-wal") && entry.file_size() != 0) die("the log of an open database is not folded in: " + name);
      continue;
    }
    const std::optional<SqliteFile> file = SqliteFile::open(entry.path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    std::vector<std::byte> block(1 << 20);
    if (!file || !file->read(block, [&](std::span<const std::byte> piece) {
          out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
          return static_cast<bool>(out);
        }))
      die("read " + entry.path().string());
    out.close();
    if (!out) die("write " + target.string());
  }
  for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(to)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) die("open " + entry.path().string());
    const int synced = ::fdatasync(fd);
    ::close(fd);
    if (synced != 0) die("fdatasync " + entry.path().string());
  }
}

namespace {

// Repeats a body in rounds long enough to time, after a call that warms the
// cache and the prepared statements.
class Rounds {
 public:
  explicit Rounds(const std::function<void()>& body) : body_(body) {
    if (g_quick) return;
    body_();
    const auto probe = Clock::now();
    body_();
    const double once = std::chrono::duration<double>(Clock::now() - probe).count();
    reps_ = std::clamp(static_cast<int>(0.15 / std::max(once, 1e-7)), 1, 2000);
  }
  // Seconds per call over one round.
  double run() {
    const auto t0 = Clock::now();
    for (int i = 0; i < reps_; ++i) body_();
    return std::chrono::duration<double>(Clock::now() - t0).count() / reps_;
  }

 private:
  const std::function<void()>& body_;
  int reps_ = 1;
};

constexpr int kRounds = 5;
constexpr int kPreviewRounds = 15;

// The middle round by `key`, the upper of the two middle ones of an even count.
template <typename T, typename Key = std::identity>
T median_of(std::vector<T> rounds, Key key = {}) {
  std::ranges::sort(rounds, {}, key);
  return rounds[rounds.size() / 2];
}

// Two sides of a ratio in turn, which goes first changing each round, so
// that a burst of load on the machine falls on both sides rather than on one.
template <typename A, typename B>
void in_turn(int round, A&& a, B&& b) {
  if (round % 2 == 0) {
    a();
    b();
  } else {
    b();
    a();
  }
}

// Seconds per call: the median of five rounds.
double time_per_call(const std::function<void()>& body) {
  Rounds timed(body);
  if (g_quick) return timed.run();
  std::vector<double> rounds;
  for (int r = 0; r < kRounds; ++r) rounds.push_back(timed.run());
  return median_of(std::move(rounds));
}

// The same for a command and its baseline with their rounds taken in turn:
// the median of each side, and the median of the rounds' ratios. Each round's
// two sides run a moment apart, so its ratio keeps out the machine's changes
// of speed between rounds, which the two sides' medians taken apart do not:
// on a machine that ran fast and slow by turns, they fell in different
// stretches and moved a ratio of 1.1 to 1.3.
struct SideBySide {
  double command = 0, baseline = 0, ratio = 0;
};

SideBySide time_side_by_side(const std::function<void()>& command, const std::function<void()>& baseline,
                             int round_count = kRounds) {
  Rounds a(command), b(baseline);
  if (g_quick) {
    const double once = a.run(), base = b.run();
    return {once, base, once / base};
  }
  std::vector<double> first, second, ratios;
  for (int r = 0; r < round_count; ++r) {
    in_turn(r, [&] { first.push_back(a.run()); }, [&] { second.push_back(b.run()); });
    ratios.push_back(first.back() / second.back());
  }
  return {median_of(std::move(first)), median_of(std::move(second)), median_of(std::move(ratios))};
}

std::string ms(double seconds) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f ms", seconds * 1e3);
  return b;
}

// The cheapest statement for one page of the income or expense list: walk
// the entry order, net each entry's lines of the type, and name the category
// and the money account (a transfer's sending line, else the first) for the
// rows kept only. A category filter is one of the entry filters: it chooses
// entries and leaves their rows whole.
std::string page_sql(std::string_view entry_filter) {
  return "SELECT x.id, x.date, x.kind, x.description, x.effect * ?3,\n"
         "(SELECT COALESCE(p.name || ' › ', '') || a.name FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
         " LEFT JOIN accounts p ON p.id = a.parent_id WHERE l.entry_id = x.id AND a.type = ?2"
         " ORDER BY l.line_no LIMIT 1),\n"
         "COALESCE(CASE WHEN x.kind = 'TRANSFER' THEN (SELECT a.name FROM entry_lines l JOIN accounts a ON a.id = "
         "l.account_id\n"
         " WHERE l.entry_id = x.id AND l.amount < 0 AND a.subtype IN ('CASH', 'BANK', 'CREDIT_CARD') ORDER BY l.line_no"
         " LIMIT 1) END,\n"
         "(SELECT a.name FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
         " WHERE l.entry_id = x.id AND a.subtype IN ('CASH', 'BANK', 'CREDIT_CARD') ORDER BY l.line_no LIMIT 1))\n"
         "FROM (SELECT e.id, e.date, e.kind, e.description, (SELECT SUM(l.amount) FROM entry_lines l JOIN accounts a\n"
         " ON a.id = l.account_id WHERE l.entry_id = e.id AND a.type = ?2) AS effect FROM entries e\n"
         " WHERE e.book_id = ?1 AND e.status = 'POSTED' AND e.date BETWEEN ?4 AND ?5" +
         std::string(entry_filter) +
         "\n ORDER BY e.date DESC, e.id DESC) x\n"
         "WHERE x.effect <> 0 LIMIT ?6 OFFSET ?7";
}

// The entries with a line of the type on the category ?9 or a direct child.
constexpr std::string_view kInCategory =
    " AND EXISTS (SELECT 1 FROM entry_lines z JOIN accounts za ON za.id = z.account_id\n"
    " WHERE z.entry_id = e.id AND za.type = ?2 AND (za.id = ?9 OR za.parent_id = ?9))";

// The entries the filter keeps, as a test of `column`.
std::string entry_in(std::string_view column, std::string_view entry_filter) {
  return std::string(column) +
         " IN (SELECT e.id FROM entries e WHERE e.book_id = ?1 AND e.status = 'POSTED' AND e.date BETWEEN ?4 AND ?5" +
         std::string(entry_filter) + ")";
}

// The totals line: every matching line once, netted per entry. A category
// filter reads the category's own lines (from the accounts: left to itself
// SQLite reads every line of the period instead) for the entries it keeps,
// and nets each of those entries' lines of the type.
std::string totals_sql(std::string_view entry_filter, bool category) {
  std::string sql = "SELECT COALESCE(SUM(net), 0) * ?3, COUNT(*) FROM (";
  if (category) {
    sql +=
        "SELECT (SELECT SUM(l.amount) FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
        " WHERE l.entry_id = k.entry_id AND a.type = ?2) AS net\n"
        "FROM (SELECT DISTINCT z.entry_id FROM accounts za CROSS JOIN entry_lines z ON z.account_id = za.id\n"
        " WHERE z.book_id = ?1 AND z.posted = 1 AND z.entry_date BETWEEN ?4 AND ?5 AND za.type = ?2\n"
        " AND (za.id = ?9 OR za.parent_id = ?9)) k";
    if (!entry_filter.empty()) sql += " WHERE " + entry_in("k.entry_id", entry_filter);
    return sql + " LIMIT -1) WHERE net <> 0";
  }
  sql +=
      "SELECT SUM(l.amount) AS net\n"
      "FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
      "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?4 AND ?5 AND a.type = ?2";
  if (!entry_filter.empty()) sql += " AND " + entry_in("l.entry_id", entry_filter);
  return sql + "\nGROUP BY l.entry_id HAVING net <> 0)";
}

struct ListCase {
  std::string name;
  bool income = false;
  std::optional<std::string> from, to;
  std::optional<std::int64_t> category;
  std::optional<std::string> text;
  std::int64_t offset = 0;
};

}  // namespace

struct BenchRun::State {
  State(const std::filesystem::path& dir, Date t, BenchSettings s)
      : data_dir(dir), today(t), settings(s), app(dir, open_slot(dir)), pool(2), dispatcher(registry, pool) {
    register_all_commands(registry);
  }

  static DatabaseSlot open_slot(const std::filesystem::path& dir) {
    DatabaseSlot slot;
    slot.connection = must(open_database(database_file_path(dir)), "open");
    return slot;
  }

  std::string call(const std::string& name, const std::string& args) {
    std::string out;
    bool ok = false;
    CommandCall c;
    c.name = name;
    auto parsed = json::parse(args);
    if (!parsed) die("bad arguments: " + parsed.error());
    c.args = std::move(*parsed);
    c.state = &app;
    c.reply = ReplyChannel([&](bool good, std::string json) {
      ok = good;
      out = std::move(json);
    });
    dispatcher.dispatch(std::move(c));
    dispatcher.drain();
    if (!ok) die(name + " failed: " + out);
    return out;
  }

  Connection& db() {
    // The benchmark runs alone: the connection is borrowed outside the mutex
    // between command calls, never during one.
    auto guard = app.database.lock();
    return *guard.slot().connection;
  }

  void print(const Measured& m) {
    std::printf("%-44s %12s %12s", m.name.c_str(), ms(m.command).c_str(),
                m.baseline > 0 ? ms(m.baseline).c_str() : "-");
    if (m.baseline > 0) {
      const double ratio = m.ratio.value_or(m.command / m.baseline);
      std::printf("  ratio %6.2f", ratio);
      if (m.ratio_goal) std::printf(" (goal <= %.1f: %s)", *m.ratio_goal, ratio <= *m.ratio_goal ? "met" : "MISSED");
    }
    std::printf("\n");
    std::fflush(stdout);
    results.push_back(m);
  }

  void measure(std::string name, const std::function<void()>& command, const std::function<void()>& baseline,
               std::optional<double> ratio_goal, std::optional<double> slope_goal, int rounds = kRounds) {
    Measured m;
    m.name = std::move(name);
    if (baseline) {
      const SideBySide timed = time_side_by_side(command, baseline, rounds);
      m.command = timed.command;
      m.baseline = timed.baseline;
      m.ratio = timed.ratio;
    } else {
      m.command = time_per_call(command);
    }
    m.ratio_goal = ratio_goal;
    m.slope_goal = slope_goal;
    if (slope_goal) slope_cases.push_back(SlopeCase{m.name, command, baseline, *slope_goal});
    print(m);
  }

  std::pair<std::string, std::string> fixed_period();
  void list_cases();
  void page_cases();
  void dashboard_cases();
  void category_and_account_cases();
  void report_cases();
  void posting_case();
  void import_cases();
  void journal_tool_cases();

  std::filesystem::path data_dir;
  Date today;
  BenchSettings settings;
  AppState app;
  CommandRegistry registry;
  TaskPool pool;
  Dispatcher dispatcher;
  std::int64_t book = 0;
  std::int64_t expense_parent = 0;
  std::vector<Measured> results;
  std::vector<SlopeCase> slope_cases;
};

// The last days of the book that hold about 2,000 posted entries: a period
// whose contents do not grow with the book, so that its cost should not.
std::pair<std::string, std::string> BenchRun::State::fixed_period() {
  Connection& c = db();
  const std::string from = must(
      [&]() -> Result<std::string> {
        Statement st = OV_TRY(c.prepare("SELECT date FROM entries WHERE book_id = ?1 AND status = 'POSTED'\n"
                                        "ORDER BY date DESC, id DESC LIMIT 1 OFFSET 2000"));
        st.bind_int64(1, book);
        if (!OV_TRY(st.step())) return std::string("1900-01-01");  // a small book: all of it
        return st.column_text(0);
      }(),
      "period");
  return {from, date_text(today)};
}

void BenchRun::State::list_cases() {
  const auto [month_from, month_to] = fixed_period();
  std::vector<ListCase> cases(6);
  cases[0].name = "list_transactions expense, first page";
  cases[1].name = "list_transactions income, first page";
  cases[1].income = true;
  cases[2].name = "list_transactions expense, page 2";
  cases[2].offset = 100;
  cases[3].name = "list_transactions expense, ~2000 entries' days";
  cases[3].from = month_from;
  cases[3].to = month_to;
  cases[4].name = "list_transactions expense, a category";
  cases[4].category = expense_parent;
  cases[5].name = "list_transactions expense, text \"market\"";
  cases[5].text = "market";
  for (const ListCase& lc : cases) {
    std::string filter = "{";
    auto add = [&](const std::string& key, const std::string& value) {
      if (filter.size() > 1) filter += ",";
      filter += "\"" + key + "\":" + value;
    };
    if (lc.from) add("from", "\"" + *lc.from + "\"");
    if (lc.to) add("to", "\"" + *lc.to + "\"");
    if (lc.category) add("categoryId", std::to_string(*lc.category));
    if (lc.text) add("text", "\"" + *lc.text + "\"");
    filter += "}";
    const std::string args = "{\"bookId\":" + std::to_string(book) + ",\"income\":" + (lc.income ? "true" : "false") +
                             ",\"filter\":" + filter + ",\"offset\":" + std::to_string(lc.offset) + "}";
    std::string text_filter;
    if (lc.text) text_filter = " AND e.search_text LIKE ?8 ESCAPE '\\'";
    const std::string page = page_sql(text_filter + (lc.category ? std::string(kInCategory) : ""));
    const std::string totals = totals_sql(text_filter, lc.category.has_value());
    const std::string type = lc.income ? "INCOME" : "EXPENSE";
    const std::int64_t sign = lc.income ? -1 : 1;
    const Param pattern = lc.text ? Param(like_pattern(*lc.text)) : Param();
    const Param category = lc.category ? Param(*lc.category) : Param();
    const std::string lo = lc.from.value_or("0000-00-00"), hi = lc.to.value_or("9999-99-99");
    // By value: a case with a slope goal is called again after this returns.
    measure(
        lc.name, [this, args] { call("list_transactions", args); },
        [=, this] {
          Connection& c = db();
          std::vector<Param> page_params = {book, type, sign, lo, hi, std::int64_t{100}, lc.offset};
          std::vector<Param> total_params = {book, type, sign, lo, hi};
          if (lc.text || lc.category) {
            for (auto* params : {&page_params, &total_params}) {
              params->resize(7);
              params->push_back(pattern);
              if (lc.category) params->push_back(category);
            }
          }
          drain(c, page, page_params);
          drain(c, totals, total_params);
        },
        2.0, lc.from ? std::optional<double>(0.2) : std::nullopt);
  }
}

// A page's own cost, without the totals line that reads every match: the
// repository's page statement against the direct one.
void BenchRun::State::page_cases() {
  const std::string page = page_sql("");
  const std::string text_page = page_sql(" AND e.search_text LIKE ?8 ESCAPE '\\'");
  const std::string lo = "0000-00-00", hi = "9999-99-99";
  struct PageCase {
    const char* name;
    bool income;
    std::int64_t limit, offset;
    std::optional<std::string> text;
  };
  const PageCase cases[] = {{"page alone: expense, first", false, 100, 0, std::nullopt},
                            {"page alone: income, first", true, 100, 0, std::nullopt},
                            {"page alone: expense, page 2", false, 100, 100, std::nullopt},
                            {"page alone: dashboard's recent rows", false, 6, 0, std::nullopt},
                            {"page alone: text \"market\"", false, 100, 0, std::string("market")}};
  for (const PageCase& pc : cases) {
    TransactionFilter filter;
    filter.text = pc.text;
    const std::string type = pc.income ? "INCOME" : "EXPENSE";
    measure(
        pc.name, [=, this] { must(query_transactions(db(), book, pc.income, filter, pc.limit, pc.offset), "page"); },
        [=, this] {
          std::vector<Param> params = {book, type, std::int64_t{pc.income ? -1 : 1}, lo, hi, pc.limit, pc.offset};
          if (pc.text) params.push_back(like_pattern(*pc.text));
          drain(db(), pc.text ? text_page : page, params);
        },
        2.0, 0.2);
  }
}

void BenchRun::State::dashboard_cases() {
  const std::string month_from = date_text(must(add_months(today, 0, 1), "month"));
  const std::string month_to = date_text(must(add_months(today, 0, 31), "month"));
  const std::string recent = page_sql("");
  auto one_book = [&](Connection& c, std::int64_t id) {
    drain(c,
          "SELECT a.id, a.type, SUM(l.amount) FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
          "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?2 AND ?3 GROUP BY l.account_id",
          {id, month_from, month_to});
    drain(c,
          "SELECT a.id, a.subtype, a.currency, a.archived_at, s.amount, s.foreign_amount FROM accounts a\n"
          "LEFT JOIN (SELECT account_id, SUM(amount) AS amount, SUM(foreign_amount) AS foreign_amount\n"
          " FROM entry_lines WHERE book_id = ?1 AND posted = 1 GROUP BY account_id) s ON s.account_id = a.id\n"
          "WHERE a.book_id = ?1 ORDER BY a.type, a.sort_order, a.name",
          {id});
  };
  const std::string args = "{\"bookId\":" + std::to_string(book) + ",\"today\":\"" + date_text(today) + "\"}";
  measure(
      "get_dashboard", [&] { call("get_dashboard", args); },
      [&] {
        Connection& c = db();
        one_book(c, book);
        for (const char* type : {"INCOME", "EXPENSE"}) {
          drain(c, recent,
                {book, std::string(type), std::int64_t{1}, std::string("0000-00-00"), std::string("9999-99-99"),
                 std::int64_t{6}, std::int64_t{0}});
        }
        const Book b = must(load_book(c, book), "book");
        must(build_calendar_items(c, b, today, must(add_days(today, 14), "until")), "calendar");
        must(summarize_month_budget(c, book, today), "budget");
      },
      2.0, std::nullopt);
  const std::string all_args = "{\"today\":\"" + date_text(today) + "\"}";
  measure(
      "get_all_books", [&] { call("get_all_books", all_args); },
      [&] {
        Connection& c = db();
        drain(c, "SELECT id, name, base_currency, is_sample, archived_at FROM books ORDER BY is_sample, name", {});
        for (const Book& b : must(list_books(c), "books")) {
          drain(c,
                "SELECT a.type, SUM(l.amount) FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
                "WHERE l.book_id = ?1 AND l.posted = 1 AND l.entry_date BETWEEN ?2 AND ?3 AND a.type IN ('INCOME', "
                "'EXPENSE') GROUP BY a.type",
                {b.id, month_from, month_to});
          drain(c,
                "SELECT SUM((SELECT SUM(amount) FROM entry_lines l WHERE l.book_id = ?1 AND l.posted = 1 AND\n"
                " l.account_id = a.id)) FROM accounts a WHERE a.book_id = ?1 AND a.subtype IN ('CASH', 'BANK')\n"
                " AND a.currency = ?2",
                {b.id, b.base_currency});
        }
      },
      2.0, std::nullopt);
}

void BenchRun::State::category_and_account_cases() {
  const std::string args = "{\"bookId\":" + std::to_string(book) + ",\"income\":false}";
  measure(
      "list_categories expense", [&] { call("list_categories", args); },
      [&] {
        Connection& c = db();
        drain(c,
              "SELECT a.id, a.name, a.parent_id, a.archived_at, (SELECT COUNT(DISTINCT l.entry_id) FROM entry_lines l\n"
              " WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id)\n"
              "FROM accounts a WHERE a.book_id = ?1 AND a.subtype = 'EXPENSE_CATEGORY' AND a.is_system = 0\n"
              " AND a.archived_at IS NULL ORDER BY a.id",
              {book});
      },
      2.0, std::nullopt);
  const std::string account_args = "{\"bookId\":" + std::to_string(book) + "}";
  measure(
      "list_accounts", [&] { call("list_accounts", account_args); },
      [&] {
        Connection& c = db();
        drain(c,
              "SELECT a.id, a.name, a.subtype, a.currency, a.variant,\n"
              " (SELECT SUM(amount) FROM entry_lines l WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id),\n"
              " (SELECT SUM(foreign_amount) FROM entry_lines l WHERE l.book_id = ?1 AND l.posted = 1\n"
              "  AND l.account_id = a.id)\n"
              "FROM accounts a WHERE a.book_id = ?1 AND a.subtype IN ('CASH', 'BANK', 'CREDIT_CARD') AND\n"
              " a.is_system = 0 AND a.archived_at IS NULL ORDER BY a.id",
              {book});
      },
      2.0, std::nullopt);
}

namespace {

// The cash flow's movements by hand: each kind's posted entries of the period
// from the kind index, the cash lines with their entry (one pass over the
// line table for the whole book, the ledger index for a period), each entry's
// net, summed by month and kind where the net is not zero.
void cash_movements_by_hand(Connection& c, std::int64_t book, const std::string& lo, const std::string& hi,
                            bool whole) {
  std::vector<std::pair<std::int64_t, int>> entries;
  Statement of_kind = must(c.prepare_cached("SELECT id FROM entries WHERE book_id = ?1 AND status = 'POSTED'"
                                            " AND kind = ?2 AND date BETWEEN ?3 AND ?4"),
                           "prepare baseline");
  for (int k = 0; k < kEntryKindCount; ++k) {
    of_kind.reset();
    of_kind.bind_int64(1, book).bind_text(2, as_str(static_cast<EntryKind>(k))).bind_text(3, lo).bind_text(4, hi);
    while (must(of_kind.step(), "step baseline")) entries.emplace_back(must(of_kind.column_int64(0), "id"), k);
  }
  const std::string cash = "SELECT l.entry_id, l.amount, l.entry_date FROM entry_lines l";
  const std::string where =
      " WHERE l.account_id IN (SELECT id FROM accounts WHERE book_id = ?1 AND subtype IN ('CASH', 'BANK')"
      " AND currency = ?2) AND l.book_id = ?1 AND l.posted = 1";
  Statement lines = must(c.prepare_cached(whole ? cash + " NOT INDEXED" + where
                                                : cash + where + " AND l.entry_date BETWEEN ?3 AND ?4"),
                         "prepare baseline");
  lines.bind_int64(1, book).bind_text(2, "TRY");
  if (!whole) lines.bind_text(3, lo).bind_text(4, hi);
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> rows;  // entry, month, amount
  while (must(lines.step(), "step baseline")) {
    const std::string date = must(lines.column_text(2), "date");  // "YYYY-MM-DD"
    std::int64_t month = 0;
    for (const std::size_t at : {0U, 1U, 2U, 3U, 5U, 6U}) month = month * 10 + (date[at] - '0');
    rows.emplace_back(must(lines.column_int64(0), "entry"), month, must(lines.column_int64(1), "amount"));
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> nets;
  for (const auto& [entry, month, amount] : rows) {
    if (!nets.empty() && std::get<0>(nets.back()) == entry) {
      std::get<2>(nets.back()) += amount;
    } else {
      nets.emplace_back(entry, month, amount);
    }
  }
  // By id, both sorted: one walk meets them.
  std::sort(entries.begin(), entries.end());
  std::map<std::pair<std::int64_t, int>, std::pair<std::int64_t, std::int64_t>> sums;
  auto net = nets.begin();
  for (const auto& [id, kind] : entries) {
    while (net != nets.end() && std::get<0>(*net) < id) ++net;
    if (net == nets.end()) break;
    if (std::get<0>(*net) != id || std::get<2>(*net) == 0) continue;
    auto& sum = sums[{std::get<1>(*net), kind}];
    (std::get<2>(*net) > 0 ? sum.first : sum.second) += std::get<2>(*net);
  }
  volatile std::size_t sink = sums.size();
  (void)sink;
}

}  // namespace

void BenchRun::State::report_cases() {
  const auto [month_from, month_to] = fixed_period();
  auto report = [&](const std::string& kind, bool month) {
    std::string args = "{\"bookId\":" + std::to_string(book) + ",\"request\":{\"kind\":\"" + kind + "\"";
    if (month) args += ",\"from\":\"" + month_from + "\",\"to\":\"" + month_to + "\"";
    args += ",\"today\":\"" + date_text(today) + "\"}}";
    return args;
  };
  const std::string lo_all = "0000-00-00", hi_all = "9999-99-99";
  for (const bool month : {true, false}) {
    const std::string lo = month ? month_from : lo_all, hi = month ? month_to : hi_all;
    const std::string span = month ? ", ~2000 entries' days" : ", whole book";
    // By value: the period's cases are called again after this returns.
    const std::string summary_args = report("summary", month), categories_args = report("categories", month),
                      cashflow_args = report("cashflow", month);
    measure(
        "report summary" + span, [this, summary_args] { call("get_report", summary_args); },
        [this, lo, hi] {
          // Each income and expense account's own slice of the ledger index
          // for each month between the period's first and last line: cheaper
          // than grouping the period's lines by month, which sorts them all.
          drain(db(),
                "WITH RECURSIVE span(lo, hi) AS (SELECT (SELECT MIN(entry_date) FROM entry_lines WHERE book_id = ?1\n"
                " AND posted = 1 AND entry_date BETWEEN ?2 AND ?3), (SELECT MAX(entry_date) FROM entry_lines\n"
                " WHERE book_id = ?1 AND posted = 1 AND entry_date BETWEEN ?2 AND ?3)),\n"
                " months(m) AS (SELECT substr(lo, 1, 7) FROM span WHERE lo IS NOT NULL UNION ALL\n"
                " SELECT strftime('%Y-%m', m || '-01', '+1 month') FROM months, span WHERE m < substr(hi, 1, 7))\n"
                "SELECT m, SUM(CASE WHEN type = 'INCOME' THEN -s END), SUM(CASE WHEN type = 'EXPENSE' THEN s END)\n"
                " FROM (SELECT m, a.type AS type, (SELECT SUM(l.amount) FROM entry_lines l WHERE l.book_id = ?1\n"
                " AND l.posted = 1 AND l.account_id = a.id AND l.entry_date BETWEEN max(m || '-00', ?2)\n"
                " AND min(m || '-99', ?3)) AS s FROM accounts a CROSS JOIN months WHERE a.book_id = ?1\n"
                " AND a.type IN ('INCOME', 'EXPENSE') LIMIT -1) GROUP BY m HAVING COUNT(s) > 0 ORDER BY m",
                {book, lo, hi});
        },
        2.0, month ? std::optional<double>(0.2) : std::nullopt);
    measure(
        "report categories" + span, [this, categories_args] { call("get_report", categories_args); },
        [this, lo, hi] {
          // Each expense account's own slice of the ledger index over the
          // period, with what names its group.
          drain(db(),
                "SELECT a.id, a.name, a.parent_id, (SELECT SUM(l.amount) FROM entry_lines l WHERE l.book_id = ?1\n"
                " AND l.posted = 1 AND l.account_id = a.id AND l.entry_date BETWEEN ?2 AND ?3)\n"
                "FROM accounts a WHERE a.book_id = ?1 AND a.type = 'EXPENSE'",
                {book, lo, hi});
        },
        2.0, month ? std::optional<double>(0.2) : std::nullopt);
    // The opening by hand sums every cash line before the period.
    auto cash_by_hand = [this, lo, hi, month] {
      Connection& c = db();
      if (month) {
        drain(c,
              "SELECT SUM((SELECT SUM(l.amount) FROM entry_lines l WHERE l.book_id = ?1 AND l.posted = 1\n"
              " AND l.account_id = a.id AND l.entry_date < ?3)) FROM accounts a WHERE a.book_id = ?1\n"
              " AND a.subtype IN ('CASH', 'BANK') AND a.currency = ?2",
              {book, std::string("TRY"), lo});
      }
      cash_movements_by_hand(c, book, lo, hi, !month);
    };
    measure(
        "report cashflow" + span, [this, cashflow_args] { call("get_report", cashflow_args); }, cash_by_hand, 2.0,
        month ? std::optional<double>(0.2) : std::nullopt);
    if (month) {
      // The first report after a change: the write drops what the
      // connection remembered of the opening, and the same write comes before
      // each baseline call.
      auto write = [&] {
        Statement touch = must(db().prepare_cached("UPDATE books SET name = name WHERE id = ?1"), "prepare write");
        touch.bind_int64(1, book);
        must(touch.run(), "write");
      };
      measure(
          "report cashflow" + span + ", after a write",
          [&] {
            write();
            call("get_report", cashflow_args);
          },
          [&] {
            write();
            cash_by_hand();
          },
          std::nullopt, std::nullopt);
    }
  }
}

void BenchRun::State::posting_case() {
  // Each call posts one more entry; both sides post the same count.
  Connection& c0 = db();
  const std::int64_t category =
      must(c0.query_int64("SELECT id FROM accounts WHERE book_id = " + std::to_string(book) +
                          " AND subtype = 'EXPENSE_CATEGORY' AND is_system = 0 ORDER BY id LIMIT 1"),
           "category");
  const std::int64_t cash = must(c0.query_int64("SELECT id FROM accounts WHERE book_id = " + std::to_string(book) +
                                                " AND subtype = 'CASH' ORDER BY id LIMIT 1"),
                                 "cash");
  int n = 0;
  auto command = [&] {
    ++n;
    call("add_transaction", "{\"bookId\":" + std::to_string(book) +
                                ",\"income\":false,\"input\":{\"amount\":\"123,45\",\"categoryId\":" +
                                std::to_string(category) + ",\"accountId\":" + std::to_string(cash) +
                                ",\"date\":\"2025-06-15\",\"description\":\"Ölçüm " + std::to_string(n) +
                                "\",\"idempotencyKey\":\"bench-" + std::to_string(n) + "\"}}");
  };
  auto bare = [&] {
    Connection& c = db();
    ++n;
    must(c.exec("BEGIN"), "begin");
    const std::string text = "olcum " + std::to_string(n);
    {
      Statement ins = must(c.prepare_cached(
                               "INSERT INTO entries (book_id, date, kind, status, description, search_text, created_at, "
                               "updated_at) VALUES (?1, '2025-06-15', 'EXPENSE', 'DRAFT', ?2, ?2, "
                               "'2025-06-15T00:00:00Z', '2025-06-15T00:00:00Z')"),
                           "entry");
      ins.bind_int64(1, book).bind_text(2, text);
      must(ins.run(), "insert entry");
    }
    const std::int64_t id = c.last_insert_rowid();
    for (int k = 0; k < 2; ++k) {
      Statement line = must(c.prepare_cached("INSERT INTO entry_lines (entry_id, book_id, line_no, account_id, amount, "
                                             "currency, entry_date) VALUES (?1, ?2, ?3, ?4, ?5, 'TRY', '2025-06-15')"),
                            "line");
      line.bind_int64(1, id).bind_int64(2, book).bind_int64(3, k + 1).bind_int64(4, k == 0 ? category : cash)
          .bind_int64(5, k == 0 ? 12345 : -12345);
      must(line.run(), "insert line");
    }
    Statement post = must(c.prepare_cached("UPDATE entries SET status = 'POSTED' WHERE id = ?1"), "post");
    post.bind_int64(1, id);
    must(post.run(), "post");
    must(c.exec("COMMIT"), "commit");
  };
  measure("add_transaction vs INSERT+COMMIT", command, bare, 1.5, std::nullopt);
}

namespace {

struct FileRow {
  std::string date;  // dd.mm.yyyy
  std::string description;
  Amount amount = 0;
  std::string category;
  std::string account;
};

std::string dotted(std::string_view iso) {
  return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." + std::string(iso.substr(0, 4));
}

void write_csv(const std::filesystem::path& path, const std::vector<FileRow>& rows) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Tarih;Açıklama;Tutar;Kategori;Hesap\r\n";
  for (const FileRow& r : rows)
    out << r.date << ";" << r.description << ";" << format_amount(r.amount, 2) << ";" << r.category << ";" << r.account
        << "\r\n";
}

void write_xlsx(const std::filesystem::path& path, const std::vector<FileRow>& rows) {
  lxw_workbook* book = workbook_new(path.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Hareketler");
  const char* heads[] = {"Tarih", "Açıklama", "Tutar", "Kategori", "Hesap"};
  for (int k = 0; k < 5; ++k) worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(k), heads[k], nullptr);
  lxw_row_t at = 1;
  for (const FileRow& r : rows) {
    worksheet_write_string(sheet, at, 0, r.date.c_str(), nullptr);
    worksheet_write_string(sheet, at, 1, r.description.c_str(), nullptr);
    worksheet_write_string(sheet, at, 2, format_amount(r.amount, 2).c_str(), nullptr);
    worksheet_write_string(sheet, at, 3, r.category.c_str(), nullptr);
    worksheet_write_string(sheet, at, 4, r.account.c_str(), nullptr);
    ++at;
  }
  if (workbook_close(book) != LXW_NO_ERROR) die("cannot write " + path.string());
}

// The time and the highest resident memory of each stage of an import
// run, sampled from its progress slot while it runs.
struct RunPhases {
  double seconds[3] = {0, 0, 0};   // reading and planning, backup, posting
  double peak_mib[3] = {0, 0, 0};
};

RunPhases watch_phases(const OperationProgress& progress, const std::function<void()>& run) {
  RunPhases phases;
  std::atomic<bool> finished{false};
  std::jthread watcher([&] {
    int stage = 0;  // index of the phase being timed
    auto at = Clock::now();
    // The stage is looked at every half millisecond, the resident memory (a
    // read of a /proc file, which the bare insert does not pay beside it)
    // every tenth time and when the stage changes.
    for (int tick = 0; !finished.load(); ++tick) {
      const int now = std::clamp(static_cast<int>(progress.stage.load()) - 1, 0, 2);
      if (now != stage && now > stage) {
        const auto t = Clock::now();
        phases.seconds[stage] += std::chrono::duration<double>(t - at).count();
        phases.peak_mib[stage] = std::max(phases.peak_mib[stage], resident_mib());
        at = t;
        stage = now;
        tick = 0;
      }
      if (tick % 10 == 0) phases.peak_mib[stage] = std::max(phases.peak_mib[stage], resident_mib());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    phases.seconds[stage] += std::chrono::duration<double>(Clock::now() - at).count();
  });
  run();
  finished.store(true);
  watcher.join();
  return phases;
}

// The import case's files: a date, a description, an expense, a category
// and an account in each row.
std::string import_spec(const std::filesystem::path& file) {
  return std::string(R"({"path":)") + "\"" + file.string() + "\"" +
         R"(,"mapping":["date","description","expense","category","account"],"dateOrder":"DMY","decimal":","})";
}

// What the child process of import_run_alone reports.
struct AloneRun {
  double seconds = 0;
  RunPhases phases;
  double before_mib = 0;
  double peak_mib = 0;
  std::uint64_t database_bytes = 0;
};

constexpr const char* kAloneTag = "import-run-alone";

AloneRun run_alone(const std::filesystem::path& data_dir, std::int64_t book_id, const std::filesystem::path& file) {
  const std::string out =
      run_own_process({"--import-run", data_dir.string(), std::to_string(book_id), file.string()}, "the import run");
  AloneRun r;
  std::istringstream line(out.substr(std::min(out.size(), out.find(kAloneTag))));
  std::string tag;
  line >> tag >> r.seconds >> r.phases.seconds[0] >> r.phases.seconds[1] >> r.phases.seconds[2] >>
      r.phases.peak_mib[0] >> r.phases.peak_mib[1] >> r.phases.peak_mib[2] >> r.before_mib >> r.peak_mib >>
      r.database_bytes;
  if (tag != kAloneTag || !line) die("the import run's process said: " + out);
  return r;
}

// What a book holds after an import, one line a row, without identifiers or
// times: the run and the bare insert must leave the same.
std::vector<std::string> imported_state(Connection& c, std::int64_t book_id) {
  static constexpr const char* kQueries[] = {
      "SELECT quote(e.date) || quote(e.kind) || quote(e.status) || quote(e.description) || quote(e.search_text) ||\n"
      "       quote(e.party_id) || quote(e.related_entry_id) || quote(e.document_no) || quote(e.idempotency_key) ||\n"
      "       quote(e.revision) || quote(e.voided_at) || quote(e.void_reason) || quote(b.row_no) ||\n"
      "       (SELECT group_concat(quote(l.line_no) || quote(a.name) || quote(l.amount) || quote(l.currency) ||\n"
      "                            quote(l.foreign_amount) || quote(l.rate_micro) || quote(l.party_id) ||\n"
      "                            quote(l.activity_id) || quote(l.quantity_micro) || quote(l.tax_rate_micro) ||\n"
      "                            quote(l.tax_amount) || quote(l.tax_treatment) || quote(l.memo) ||\n"
      "                            quote(l.entry_date) || quote(l.posted), ';' ORDER BY l.line_no)\n"
      "          FROM entry_lines l JOIN accounts a ON a.id = l.account_id WHERE l.entry_id = e.id)\n"
      "  FROM entries e LEFT JOIN import_batch_entries b ON b.entry_id = e.id WHERE e.book_id = ?1 ORDER BY e.id",
      "SELECT quote(file_name) || quote(file_hash) || quote(sheet) || quote(row_count) || quote(income_total) ||\n"
      "       quote(expense_total) || quote(undone_at) || (SELECT COUNT(*) FROM import_batch_entries x WHERE x.batch_id = b.id)\n"
      "  FROM import_batches b WHERE book_id = ?1 ORDER BY id",
      "SELECT quote(signature) || quote(mapping) FROM import_mappings WHERE book_id = ?1 ORDER BY signature",
      "SELECT quote(entity) || quote(action) || quote(before_json) || quote(after_json) || quote(reason) || COUNT(*)\n"
      "  FROM audit_log WHERE book_id = ?1 GROUP BY entity, action, before_json, after_json, reason ORDER BY 1",
      "SELECT quote(type) || quote(subtype) || quote(name) || quote(currency) FROM accounts WHERE book_id = ?1 ORDER BY id",
  };
  std::vector<std::string> rows;
  for (const char* sql : kQueries) {
    Statement st = must(c.prepare(sql), "imported state");
    st.bind_int64(1, book_id);
    while (must(st.step(), "imported state")) rows.push_back(must(st.column_text(0), "imported state"));
    rows.emplace_back("--");
  }
  return rows;
}

}  // namespace

// The import: preview throughput of CSV and XLSX files, a preview where
// every row is already in the book against one over an empty book, and the
// run against the bare insert of the same rows with the schema's triggers.
void BenchRun::State::import_cases() {
  Connection& c = db();
  const std::int64_t rows_wanted =
      std::min<std::int64_t>(100'000, must(c.query_int64("SELECT COUNT(*) FROM entries WHERE book_id = " +
                                                         std::to_string(book) + " AND kind = 'EXPENSE'"),
                                           "count"));
  // Rows as the book holds them: plain expenses from the cash account.
  std::vector<FileRow> existing;
  {
    Statement st = must(c.prepare("SELECT e.date, COALESCE(e.description, ''), l.amount, a.name\n"
                                  "FROM entries e JOIN entry_lines l ON l.entry_id = e.id AND l.line_no = 1\n"
                                  "JOIN accounts a ON a.id = l.account_id\n"
                                  "WHERE e.book_id = ?1 AND e.status = 'POSTED' AND e.kind = 'EXPENSE' AND a.parent_id IS NULL\n"
                                  " AND a.subtype = 'EXPENSE_CATEGORY' AND (SELECT COUNT(*) FROM entry_lines x WHERE x.entry_id = e.id) = 2\n"
                                  " AND EXISTS (SELECT 1 FROM entry_lines m JOIN accounts ma ON ma.id = m.account_id\n"
                                  "  WHERE m.entry_id = e.id AND ma.name = 'Kasa')\n"
                                  "ORDER BY e.id LIMIT ?2"),
                        "rows");
    st.bind_int64(1, book).bind_int64(2, rows_wanted);
    while (must(st.step(), "rows")) {
      existing.push_back(FileRow{dotted(must(st.column_text(0), "date")), must(st.column_text(1), "text"),
                                 must(st.column_int64(2), "amount"), must(st.column_text(3), "category"), "Kasa"});
    }
  }
  if (existing.empty()) return;
  // Rows of the same shape after the book ends, as many as the book has
  // expenses (at most 100k): nothing in the book matches them.
  std::vector<FileRow> fresh;
  for (std::int64_t i = 0; i < rows_wanted; ++i) {
    FileRow r = existing[static_cast<std::size_t>(i) % existing.size()];
    r.date = r.date.substr(0, 6) + "2028";  // a leap year, as 2024 was
    r.description += " " + std::to_string(i);
    fresh.push_back(std::move(r));
  }
  const std::int64_t n = static_cast<std::int64_t>(fresh.size());
  const std::int64_t dupes = static_cast<std::int64_t>(existing.size());
  const std::filesystem::path dir = data_dir / "bench-import";
  std::filesystem::create_directories(dir);
  const auto csv_fresh = dir / "fresh.csv", xlsx_fresh = dir / "fresh.xlsx", csv_dupes = dir / "dupes.csv";
  write_csv(csv_fresh, fresh);
  write_xlsx(xlsx_fresh, fresh);
  write_csv(csv_dupes, existing);
  for (const auto& p : {csv_fresh, xlsx_fresh, csv_dupes}) app.picked_files.add(p.string());

  // Empty books with the same account and category names: one takes the
  // run, the other stays empty.
  auto new_empty_book = [&](const std::string& name) {
    const std::int64_t current = book;
    const Workspace ws = must(create_and_activate_book(c, {"personal", "tradesman"}, name, "TRY"), "empty book");
    NewAccount cash;
    cash.kind = "CASH";
    cash.name = "Kasa";
    must(create_account(c, ws.active_book->id, cash, today), "cash");
    must(activate_book(c, current), "activate");
    return *ws.active_book;
  };
  const Book empty_book = new_empty_book("Boş defter " + std::to_string(::getpid()));
  const Book still_empty = new_empty_book("Hep boş defter " + std::to_string(::getpid()));
  const auto spec = import_spec;
  // Each preview reads its file, as one does when nothing is kept for it
  // (the file changed, or another was read since): these lines time reading
  // and planning together, and the steps' line below what keeping saves.
  auto preview = [&](std::int64_t into, const std::filesystem::path& file) {
    app.import_files.drop();
    const std::string reply = call("preview_import", "{\"bookId\":" + std::to_string(into) + ",\"spec\":" + spec(file) + "}");
    if (reply.find("\"canImport\":") == std::string::npos) die("preview gave no reply");
    return reply;
  };
  // Every row must plan as it should, or the figures mean nothing.
  {
    const std::string fresh_reply = preview(book, csv_fresh);
    if (fresh_reply.find("\"readyRows\":" + std::to_string(n) + ",") == std::string::npos)
      die("the fresh file does not plan every row ready: " + fresh_reply.substr(0, 300));
    const std::string dup_reply = preview(book, csv_dupes);
    if (dup_reply.find("\"duplicateRows\":" + std::to_string(dupes) + ",") == std::string::npos)
      die("the duplicate file does not plan every row as a duplicate: " + dup_reply.substr(0, 300));
  }
  auto per_row = [&](double seconds) { return seconds / static_cast<double>(n); };
  Measured csv;
  csv.name = "preview_import CSV, per row";
  csv.command = per_row(time_per_call([&] { preview(book, csv_fresh); }));
  print(csv);
  std::printf("    %.0f rows/s (goal >= 100000)\n", 1.0 / csv.command);
  Measured xlsx;
  xlsx.name = "preview_import XLSX, per row";
  xlsx.command = per_row(time_per_call([&] { preview(book, xlsx_fresh); }));
  print(xlsx);
  std::printf("    %.0f rows/s (goal >= 60000)\n", 1.0 / xlsx.command);

  // The steps from picking a file to its first preview over a sheet at the
  // row limit, through the dialog hook: a workbook against the same rows as
  // delimited text plus one reading of the workbook, so that a workbook
  // costs its parse once whatever the steps do again.
  {
    const std::size_t at_limit = g_quick ? 500 : kImportMaxRows - 1;  // and the header row
    std::vector<FileRow> many;
    many.reserve(at_limit);
    for (std::size_t i = 0; i < at_limit; ++i) {
      FileRow r = existing[i % existing.size()];
      r.date = r.date.substr(0, 6) + "2028";
      r.description += " " + std::to_string(i);
      many.push_back(std::move(r));
    }
    const auto csv_many = dir / "limit.csv", xlsx_many = dir / "limit.xlsx", hook = dir / "secim.txt";
    write_csv(csv_many, many);
    write_xlsx(xlsx_many, many);
    ::setenv("ORVANTA_DENEME_SECIM", hook.c_str(), 1);
    const std::string into = "{\"bookId\":" + std::to_string(still_empty.id);
    auto three_steps = [&](const std::filesystem::path& file, const std::string& sheet) {
      app.import_files.drop();  // each time an import of its own, from nothing kept
      std::ofstream(hook, std::ios::binary | std::ios::trunc) << file.string();
      const std::string picked = call("pick_import_file", into + R"(,"title":"Dosya","filterName":"Tablolar"})");
      if (picked.find("\"rows\":" + std::to_string(at_limit + 1)) == std::string::npos)
        die("the pick does not count every row: " + picked.substr(0, 300));
      call("get_import_columns", into + ",\"path\":\"" + file.string() + "\",\"sheet\":" + sheet + "}");
      const std::string in_sheet = "{\"sheet\":" + sheet + "," + spec(file).substr(1);
      const std::string reply = call("preview_import", into + ",\"spec\":" + in_sheet + "}");
      if (reply.find("\"readyRows\":" + std::to_string(at_limit) + ",") == std::string::npos)
        die("the file does not plan every row ready: " + reply.substr(0, 300));
    };
    measure(
        "3 import steps XLSX 250k vs CSV + one read",
        [&] { three_steps(xlsx_many, "\"Hareketler\""); },
        [&] {
          three_steps(csv_many, "null");
          if (!read_import_file(xlsx_many, "Hareketler")) die("the workbook cannot be read");
        },
        1.5, std::nullopt);
    ::unsetenv("ORVANTA_DENEME_SECIM");
  }

  Connection& k = db();
  // The bare insert of the same rows with the schema's triggers, one
  // transaction, into a book of its own as empty as the run's: everything
  // the run leaves behind (each entry and its lines under its own category,
  // the batch with an entry row per posted row, the remembered mapping, the
  // audit row and the ledger volume), written with plain statements. The
  // file's hash and the mapping's texts are the run's own.
  struct RunTexts {
    std::string file_hash, signature, mapping;
  };
  auto bare_insert = [&](const Book& into, const RunTexts& texts) {
    const std::string into_id = std::to_string(into.id);
    const auto& [file_hash, signature, mapping] = texts;
    std::map<std::string, std::int64_t> categories;
    {
      Statement st = must(k.prepare("SELECT name, id FROM accounts WHERE book_id = ?1 AND subtype = 'EXPENSE_CATEGORY'"
                                    " AND parent_id IS NULL AND archived_at IS NULL"),
                          "categories");
      st.bind_int64(1, into.id);
      while (must(st.step(), "categories"))
        categories.insert_or_assign(must(st.column_text(0), "name"), must(st.column_int64(1), "id"));
    }
    std::vector<std::int64_t> row_category;
    std::vector<std::optional<std::string>> descriptions;  // as the import reads a cell: trimmed, empty is none
    Amount expense_total = 0;
    for (const FileRow& r : fresh) {
      descriptions.push_back(non_empty_trimmed(r.description));
      const auto found = categories.find(r.category);
      if (found == categories.end()) die("the bare book has no category " + r.category);
      row_category.push_back(found->second);
      expense_total += r.amount;
    }
    const std::int64_t cash = must(k.query_int64("SELECT id FROM accounts WHERE book_id = " + into_id +
                                                 " AND subtype = 'CASH' LIMIT 1"),
                                   "cash");
    constexpr const char* kAt = "2026-01-01T00:00:00Z";
    const auto i0 = Clock::now();
    must(k.exec("BEGIN"), "begin");
    {
      Statement batch = must(k.prepare("INSERT INTO import_batches (book_id, file_name, file_hash, sheet, row_count, "
                                       "income_total, expense_total, created_at) VALUES (?1, 'fresh.csv', ?2, NULL, ?3, "
                                       "0, ?4, ?5)"),
                             "batch");
      batch.bind_int64(1, into.id).bind_text(2, file_hash).bind_int64(3, static_cast<std::int64_t>(fresh.size()))
          .bind_int64(4, expense_total).bind_text(5, kAt);
      must(batch.run(), "insert batch");
      const std::int64_t batch_id = k.last_insert_rowid();
      Statement entry = must(k.prepare("INSERT INTO entries (book_id, date, kind, status, description, search_text, "
                                       "created_at, updated_at) VALUES (?1, ?2, 'EXPENSE', 'DRAFT', ?3, ?4, ?5, ?5)"),
                             "entry");
      Statement line = must(k.prepare("INSERT INTO entry_lines (entry_id, book_id, line_no, account_id, amount, "
                                      "currency, entry_date) VALUES (?1, ?2, ?3, ?4, ?5, 'TRY', ?6)"),
                            "line");
      Statement post = must(k.prepare("UPDATE entries SET status = 'POSTED' WHERE id = ?1"), "post");
      Statement link = must(k.prepare("INSERT INTO import_batch_entries (batch_id, entry_id, row_no) VALUES (?1, ?2, ?3)"),
                            "batch entry");
      for (std::size_t i = 0; i < fresh.size(); ++i) {
        const FileRow& r = fresh[i];
        const std::string date = r.date.substr(6, 4) + "-" + r.date.substr(3, 2) + "-" + r.date.substr(0, 2);
        entry.reset();
        entry.bind_int64(1, into.id).bind_text(2, date).bind_optional_text(3, descriptions[i])
            .bind_text(4, fold_search_text(descriptions[i].value_or(""))).bind_text(5, kAt);
        must(entry.run(), "insert entry");
        const std::int64_t id = k.last_insert_rowid();
        for (int j = 0; j < 2; ++j) {
          line.reset();
          line.bind_int64(1, id).bind_int64(2, into.id).bind_int64(3, j + 1)
              .bind_int64(4, j == 0 ? row_category[i] : cash).bind_int64(5, j == 0 ? r.amount : -r.amount)
              .bind_text(6, date);
          must(line.run(), "insert line");
        }
        post.reset();
        post.bind_int64(1, id);
        must(post.run(), "post");
        link.reset();
        link.bind_int64(1, batch_id).bind_int64(2, id).bind_int64(3, static_cast<std::int64_t>(i) + 2);  // under the header
        must(link.run(), "insert batch entry");
      }
      Statement remember = must(k.prepare("INSERT INTO import_mappings (book_id, signature, mapping, updated_at) "
                                          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (book_id, signature) DO UPDATE SET "
                                          "mapping = ?3, updated_at = ?4"),
                                "mapping");
      remember.bind_int64(1, into.id).bind_text(2, signature).bind_text(3, mapping).bind_text(4, kAt);
      must(remember.run(), "mapping");
      Statement audit = must(k.prepare("INSERT INTO audit_log (book_id, at, entity, entity_id, action, reason) "
                                       "VALUES (?1, ?2, 'import_batch', ?3, 'IMPORT', 'fresh.csv')"),
                             "audit");
      audit.bind_int64(1, into.id).bind_text(2, kAt).bind_int64(3, batch_id);
      must(audit.run(), "audit");
      // The ledger volume's first figure, the sum of debits, grows by the rows.
      std::string volume;
      {
        Statement read = must(k.prepare("SELECT value FROM settings WHERE key = 'ledger.volume'"), "volume");
        if (!must(read.step(), "volume")) die("no ledger volume row");
        volume = must(read.column_text(0), "volume");
      }
      const std::size_t blank = volume.find(' ');
      if (blank == std::string::npos) die("a ledger volume of another shape: " + volume);
      Statement grow = must(k.prepare("UPDATE settings SET value = ?1 WHERE key = 'ledger.volume'"), "volume");
      grow.bind_text(1, std::to_string(std::stoll(volume.substr(0, blank)) + expense_total) + volume.substr(blank));
      must(grow.run(), "volume");
    }
    must(k.exec("COMMIT"), "commit");
    return std::chrono::duration<double>(Clock::now() - i0).count();
  };
  // The run, by a process of its own, and the bare insert in turn, a few
  // rounds, each side first in every other round: a burst of load on this
  // machine then falls on both sides of a round, and the median round is
  // shown. Every round's run starts from the same file, a copy of the data
  // folder as it is now with the run's empty book, so that its backup packs
  // the same database each time; the bare insert goes into a fresh empty book
  // of this folder. Rounds on this machine ran from 0.5 to 1.25 of their
  // median at 10k, a side under a second, and from 0.75 to 1.25 at 100k and
  // 1M, where the median of three or five rounds moved from 0.92 to 0.70
  // from one run to the next: fifteen rounds at 10k, seven at 100k and five
  // at 1M, whose rounds take half a minute each.
  const std::uintmax_t database_mb = std::filesystem::file_size(database_file_path(data_dir)) >> 20;
  const int rounds_wanted = database_mb < 32 ? 15 : (database_mb < 256 ? 7 : 5);
  must(k.exec("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
  const std::filesystem::path start = data_dir.string() + "-import-start", round_dir = data_dir.string() + "-import-round";
  copy_to_disk(data_dir, start);
  std::error_code ec;
  std::filesystem::remove_all(start / dir.filename(), ec);  // the files stay where the run reads them
  struct RunRound {
    AloneRun alone;
    double bare_seconds = 0;
    double ratio = 0;  // the bare insert's time over the run's without its backup
  };
  std::vector<RunRound> rounds;
  std::optional<RunTexts> texts;
  std::optional<Book> first_bare;
  for (int r = 0; r < rounds_wanted; ++r) {
    const Book bare_book = new_empty_book("Yalın defter " + std::to_string(::getpid()) + " " + std::to_string(r + 1));
    if (!first_bare) first_bare = bare_book;
    copy_to_disk(start, round_dir);
    RunRound round;
    auto run = [&] {
      round.alone = run_alone(round_dir, empty_book.id, csv_fresh);
      if (texts) return;
      Connection copy = must(open_database(database_file_path(round_dir)), "the run's copy");
      Statement st = must(copy.prepare("SELECT b.file_hash, m.signature, m.mapping FROM import_batches b, import_mappings m"
                                       " WHERE b.book_id = ?1 AND m.book_id = ?1"),
                          "the run's batch");
      st.bind_int64(1, empty_book.id);
      if (!must(st.step(), "the run's batch")) die("the run left no batch and mapping");
      texts = RunTexts{must(st.column_text(0), "hash"), must(st.column_text(1), "signature"),
                       must(st.column_text(2), "mapping")};
    };
    in_turn(r, run, [&] { round.bare_seconds = bare_insert(bare_book, *texts); });
    round.ratio = round.bare_seconds / (round.alone.seconds - round.alone.phases.seconds[1]);
    if (r == 0) {
      // A baseline that left less behind would flatter it.
      Connection copy = must(open_database(database_file_path(round_dir)), "the run's copy");
      const std::vector<std::string> by_run = imported_state(copy, empty_book.id),
                                     by_bare = imported_state(k, bare_book.id);
      if (by_run != by_bare) {
        const auto [run_at, bare_at] = std::mismatch(by_run.begin(), by_run.end(), by_bare.begin(), by_bare.end());
        die("the bare insert leaves other rows than the run, first at row " +
            std::to_string(run_at - by_run.begin() + 1) + ": " + (run_at != by_run.end() ? *run_at : "(none)") +
            " against " + (bare_at != by_bare.end() ? *bare_at : "(none)"));
      }
    }
    rounds.push_back(round);
  }
  std::filesystem::remove_all(round_dir, ec);
  std::filesystem::remove_all(start, ec);
  // The first bare book holds the file's rows, as the run's book would.
  // A round holds only two or three previews of a small book, and five
  // rounds of them left this ratio, near its goal, a tenth or more apart
  // from one run to the next on a loaded machine: it takes more rounds.
  measure(
      "preview all duplicates vs empty book", [&] { preview(first_bare->id, csv_fresh); },
      [&] { preview(still_empty.id, csv_fresh); }, 1.2, std::nullopt, kPreviewRounds);

  const RunRound median = median_of(rounds, &RunRound::ratio);
  const AloneRun& alone = median.alone;
  const RunPhases& phases = alone.phases;
  const double run_seconds = alone.seconds;
  const double bare_seconds = median.bare_seconds;
  double peak_mib = 0;
  for (const RunRound& round : rounds) peak_mib = std::max(peak_mib, round.alone.peak_mib);
  // The backup reads and packs the whole database, which the bare insert of
  // the rows does not: the goal is the run without it, and the whole run is
  // shown beside it.
  const double without_backup = run_seconds - phases.seconds[1];
  const double database_mib = static_cast<double>(alone.database_bytes) / (1024.0 * 1024.0);
  std::printf("%-44s %10.0f rows/s, the bare insert %.0f rows/s: %.2f of it (goal >= 0.8: %s)\n",
              "run_import CSV without its backup", static_cast<double>(n) / without_backup,
              static_cast<double>(n) / bare_seconds, median.ratio, median.ratio >= 0.8 ? "met" : "MISSED");
  std::printf("%-44s %10s the median of %d rounds in turn with the bare insert:", "", "", rounds_wanted);
  for (const RunRound& round : rounds) std::printf(" %.2f", round.ratio);
  std::printf("\n");
  std::printf("%-44s %10.0f rows/s with it: %.2f of the bare insert\n", "", static_cast<double>(n) / run_seconds,
              bare_seconds / run_seconds);
  std::printf("%-44s %10s reading and planning %.2f s, backup %.2f s (%.0f MB database, %.0f MB/s), posting %.2f s\n",
              "", "", phases.seconds[0], phases.seconds[1], database_mib, database_mib / phases.seconds[1],
              phases.seconds[2]);
  std::printf("%-44s %10.1f MB peak resident in a process of its own at most, %lld rows (%.1f MB before; goal < 200: %s)\n",
              "", peak_mib, static_cast<long long>(n), alone.before_mib, peak_mib < 200 ? "met" : "MISSED");
  std::printf("%-44s %10s by phase: reading and planning %.1f MB, backup %.1f MB, posting %.1f MB\n", "", "",
              phases.peak_mib[0], phases.peak_mib[1], phases.peak_mib[2]);
  Measured m;
  m.name = "run_import CSV, per row";
  m.command = run_seconds / static_cast<double>(n);
  m.baseline = bare_seconds / static_cast<double>(n);
  results.push_back(m);
  std::filesystem::remove_all(dir, ec);
}

void BenchRun::import_run_alone(std::int64_t book_id, const std::filesystem::path& file) {
  State& s = *s_;
  s.app.picked_files.add(file.string());
  // As the screen does: the run posts what its preview showed. The preview's
  // reading is let go, so that the run still reads and plans the file whole,
  // as these figures have always counted it.
  s.call("preview_import", "{\"bookId\":" + std::to_string(book_id) + ",\"spec\":" + import_spec(file) + "}");
  s.app.import_files.drop();
  const std::string args = "{\"bookId\":" + std::to_string(book_id) + ",\"spec\":" + import_spec(file) +
                           ",\"today\":\"" + date_text(s.today) + "\"}";
  const std::uint64_t database_bytes = std::filesystem::file_size(database_file_path(s.data_dir));
  const double before = resident_mib();
  const auto t0 = Clock::now();
  const RunPhases phases = watch_phases(s.app.progress, [&] { s.call("run_import", args); });
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%s %.6f %.6f %.6f %.6f %.3f %.3f %.3f %.3f %.3f %llu\n", kAloneTag, seconds, phases.seconds[0],
              phases.seconds[1], phases.seconds[2], phases.peak_mib[0], phases.peak_mib[1], phases.peak_mib[2], before,
              static_cast<double>(peak_rss_kib()) / 1024.0, static_cast<unsigned long long>(database_bytes));
}

// The same transactions as a journal for the ledger and hledger programs:
// their whole-book balance against the reports over the whole book.
void BenchRun::State::journal_tool_cases() {
  const std::filesystem::path journal = data_dir / "book.journal";
  must(write_journal(db(), book, journal), "journal");
  auto seconds_of = [](const std::string& command) -> std::optional<double> {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
      const auto t0 = Clock::now();
      if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
      runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
  };
  const std::optional<double> ledger = seconds_of("ledger -f '" + journal.string() + "' bal");
  const std::optional<double> hledger = seconds_of("hledger -f '" + journal.string() + "' bal -M");
  if (!ledger || !hledger) {
    std::printf("ledger / hledger: not installed or failed (scripts/bench installs them)\n");
    return;
  }
  std::printf("%-44s %12s\n%-44s %12s\n", "ledger bal (same transactions)", ms(*ledger).c_str(),
              "hledger bal -M (same transactions)", ms(*hledger).c_str());
  for (const Measured& m : results) {
    if (!m.name.starts_with("report ") || !m.name.ends_with("whole book")) continue;
    const double vs_ledger = *ledger / m.command, vs_hledger = *hledger / m.command;
    std::printf("    %-40s %7.1fx faster than ledger bal (goal >= 10: %s), %7.1fx than hledger bal -M (goal >= 50: %s)\n",
                m.name.c_str(), vs_ledger, vs_ledger >= 10 ? "met" : "MISSED", vs_hledger,
                vs_hledger >= 50 ? "met" : "MISSED");
  }
}

std::string BenchRun::call(const std::string& name, const std::string& args) { return s_->call(name, args); }

const std::vector<SlopeCase>& BenchRun::slope_cases() const { return s_->slope_cases; }

std::vector<InTurnCosts> time_in_turn(const BenchRun& small, const BenchRun& large) {
  constexpr int kInTurnRounds = 7;
  std::vector<InTurnCosts> out;
  for (const SlopeCase& a : small.slope_cases()) {
    const auto b = std::ranges::find(large.slope_cases(), a.name, &SlopeCase::name);
    if (b == large.slope_cases().end()) continue;
    Rounds sides[] = {Rounds(a.command), Rounds(b->command), Rounds(a.baseline), Rounds(b->baseline)};
    std::vector<double> seconds[4];
    for (int r = 0; r < (g_quick ? 1 : kInTurnRounds); ++r) {
      // Forward in one round, backward in the next: a drift within a round
      // then falls on each side alike over two.
      for (int k = 0; k < 4; ++k) {
        const int side = r % 2 == 0 ? k : 3 - k;
        seconds[side].push_back(sides[side].run());
      }
    }
    InTurnCosts costs;
    costs.name = a.name;
    costs.small_command = median_of(seconds[0]);
    costs.large_command = median_of(seconds[1]);
    costs.small_baseline = median_of(seconds[2]);
    costs.large_baseline = median_of(seconds[3]);
    costs.slope_goal = a.slope_goal;
    out.push_back(costs);
  }
  return out;
}

BenchRun::BenchRun(const std::filesystem::path& data_folder, Date today, BenchSettings settings)
    : s_(std::make_unique<State>(data_folder, today, settings)) {
  g_quick = settings.quick;
}
BenchRun::~BenchRun() = default;

std::vector<Measured> BenchRun::measure_all() {
  Connection& c = s_->db();
  s_->book = must(c.query_int64("SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'active_book_id'"), "book");
  s_->expense_parent = must(c.query_int64("SELECT parent_id FROM accounts WHERE book_id = " + std::to_string(s_->book) +
                                          " AND parent_id IS NOT NULL ORDER BY id LIMIT 1"),
                            "category");
  std::printf("%-44s %12s %12s\n", "case", "command", "baseline");
  const auto& groups = s_->settings.groups;
  auto wanted = [&](std::string_view group) { return groups.empty() || std::ranges::find(groups, group) != groups.end(); };
  if (wanted("lists")) s_->list_cases();
  if (wanted("pages")) s_->page_cases();
  if (wanted("dashboard")) s_->dashboard_cases();
  if (wanted("accounts")) s_->category_and_account_cases();
  if (wanted("reports")) s_->report_cases();
  if (wanted("reports") && s_->settings.journal_tools) s_->journal_tool_cases();
  if (wanted("posting")) s_->posting_case();
  if (wanted("import")) s_->import_cases();
  return s_->results;
}

}  // namespace ov::bench
