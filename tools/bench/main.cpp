// orvanta-bench: builds a book of N entries through the real services, then
// compares the commands' cost with the bare SQLite work they stand for, in
// one run under the same connection settings:
//   posting:  add_transaction through the dispatcher vs INSERT+COMMIT of the same lines
//   lists:    list_transactions (first page) and get_dashboard vs their direct queries
// Usage: orvanta-bench [entries=100000] [samples=2000]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "core/date.h"
#include "services/ledger/accounts.h"
#include "services/ledger/books.h"
#include "services/ledger/categories.h"
#include "services/ledger/transactions.h"
#include "services/planning/dashboard.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/state.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/json/value.h"
#include "storage/migrations.h"
#include "storage/repo/reports.h"
#include "storage/statement.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "orvanta-bench: %s\n", what.c_str());
  std::exit(1);
}

template <class T>
T must(ov::Result<T> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().one_line());
  return std::move(*r);
}
void must(ov::Status r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().one_line());
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Book {
  std::int64_t id = 0;
  std::int64_t cash = 0, bank = 0;
  std::vector<std::int64_t> expense, income;
};

Book make_book(ov::Connection& c, ov::Date today) {
  Book b;
  auto ws = must(ov::create_and_activate_book(c, {"personal"}, "Deneme Defteri", std::nullopt), "book");
  b.id = ws.active_book->id;
  ov::NewAccount cash, bank;
  cash.kind = "CASH";
  cash.name = "Kasa";
  cash.opening_amount = "1.000.000";
  bank.kind = "BANK";
  bank.name = "Banka";
  bank.opening_amount = "5.000.000";
  b.cash = must(ov::create_account(c, b.id, cash, today), "cash").id;
  b.bank = must(ov::create_account(c, b.id, bank, today), "bank").id;
  for (const auto& cat : must(ov::load_categories(c, b.id, false, false), "expense categories")) b.expense.push_back(cat.id);
  for (const auto& cat : must(ov::load_categories(c, b.id, true, false), "income categories")) b.income.push_back(cat.id);
  if (b.expense.empty() || b.income.empty()) die("the profile has no categories");
  return b;
}

// A year of mixed incomes, expenses and transfers, posted through the services.
void fill(ov::Connection& c, const Book& b, int n, ov::Date start) {
  std::mt19937 rng(42);
  must(c.exec("BEGIN"), "begin");
  for (int i = 0; i < n; ++i) {
    ov::NewTransaction t;
    bool income = rng() % 5 == 0;
    t.amount = std::to_string(10 + rng() % 5000) + "," + std::to_string(rng() % 90 + 10);
    t.category_id = income ? b.income[rng() % b.income.size()] : b.expense[rng() % b.expense.size()];
    t.account_id = rng() % 2 ? b.cash : b.bank;
    t.date = must(ov::add_days(start, i % 365), "date");
    t.description = std::string(income ? "Gelir " : "Gider ") + std::to_string(i);
    must(ov::post_transaction(c, b.id, income, t), "post");
    if (i % 2000 == 1999) {
      must(c.exec("COMMIT"), "commit");
      must(c.exec("BEGIN"), "begin");
    }
  }
  must(c.exec("COMMIT"), "commit");
}

struct Harness {
  explicit Harness(ov::AppState& s) : state(s), pool(2), dispatcher(registry, pool) { ov::register_all_commands(registry); }
  std::string call(const std::string& name, const std::string& args) {
    std::string out;
    bool ok = false;
    ov::CommandCall call;
    call.name = name;
    auto parsed = ov::json::parse(args);
    if (!parsed) die("bad arguments: " + parsed.error());
    call.args = std::move(*parsed);
    call.state = &state;
    call.reply = ov::ReplyChannel([&](bool good, std::string json) {
      ok = good;
      out = std::move(json);
    });
    dispatcher.dispatch(std::move(call));
    pool.drain();
    if (!ok) die(name + " failed: " + out);
    return out;
  }
  ov::AppState& state;
  ov::CommandRegistry registry;
  ov::TaskPool pool;
  ov::Dispatcher dispatcher;
};

}  // namespace

int main(int argc, char** argv) {
  int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  int samples = argc > 2 ? std::atoi(argv[2]) : 2000;
  auto dir = std::filesystem::temp_directory_path() / ("orvanta-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ov::Date start = must(ov::parse_date("2025-01-01"), "date");

  ov::DatabaseSlot slot;
  slot.connection = must(ov::open_database(dir / "orvanta.db"), "open");
  must(ov::run_migrations(*slot.connection), "migrate");
  Book book = make_book(*slot.connection, start);
  auto t0 = Clock::now();
  fill(*slot.connection, book, entries, start);
  std::printf("generated %d entries in %.1f s\n", entries, seconds_since(t0));

  ov::AppState state(dir, std::move(slot));
  Harness h(state);

  // Posting through the dispatcher: reading, frame, service, unit of work, reply.
  t0 = Clock::now();
  for (int i = 0; i < samples; ++i) {
    std::string args = R"({"bookId":)" + std::to_string(book.id) + R"(,"income":false,"input":{"amount":"123,45","categoryId":)" +
                       std::to_string(book.expense[0]) + R"(,"accountId":)" + std::to_string(book.cash) +
                       R"(,"date":"2025-06-15","description":"Ölçüm )" + std::to_string(i) + R"(","idempotencyKey":"b-)" +
                       std::to_string(i) + R"("}})";
    h.call("add_transaction", args);
  }
  double dispatched = seconds_since(t0) / samples;

  // The same lines written bare: one entry and its two lines, posted, committed.
  double bare = 0;
  {
    auto guard = state.database.lock();
    ov::Connection& c = *guard.slot().connection;
    auto ins = must(c.prepare("INSERT INTO entries (book_id, date, kind, status, description, search_text, created_at, updated_at) "
                              "VALUES (?1, '2025-06-15', 'EXPENSE', 'DRAFT', ?2, ?2, '2025-06-15T00:00:00Z', '2025-06-15T00:00:00Z')"),
                    "prepare entry");
    auto line = must(c.prepare("INSERT INTO entry_lines (entry_id, book_id, line_no, account_id, amount, currency, entry_date) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, 'TRY', '2025-06-15')"),
                     "prepare line");
    auto post = must(c.prepare("UPDATE entries SET status = 'POSTED' WHERE id = ?1"), "prepare post");
    t0 = Clock::now();
    for (int i = 0; i < samples; ++i) {
      must(c.exec("BEGIN"), "begin");
      std::string text = "olcum " + std::to_string(i);
      ins.reset();
      ins.bind_int64(1, book.id).bind_text(2, text);
      must(ins.run(), "insert entry");
      std::int64_t id = c.last_insert_rowid();
      for (int k = 0; k < 2; ++k) {
        line.reset();
        line.bind_int64(1, id).bind_int64(2, book.id).bind_int64(3, k + 1)
            .bind_int64(4, k == 0 ? book.expense[0] : book.cash).bind_int64(5, k == 0 ? 12345 : -12345);
        must(line.run(), "insert line");
      }
      post.reset();
      post.bind_int64(1, id);
      must(post.run(), "post");
      must(c.exec("COMMIT"), "commit");
    }
    bare = seconds_since(t0) / samples;
  }
  std::printf("add_transaction: %.1f us through the dispatcher, %.1f us bare; ratio %.2f (target <= 1.5)\n",
              dispatched * 1e6, bare * 1e6, dispatched / bare);

  // The first page of the expense list, as the command and as its two queries alone.
  const int reads = 200;
  std::string list_args = R"({"bookId":)" + std::to_string(book.id) + R"(,"income":false})";
  t0 = Clock::now();
  for (int i = 0; i < reads; ++i) h.call("list_transactions", list_args);
  double listed = seconds_since(t0) / reads;
  double direct = 0;
  {
    auto guard = state.database.lock();
    ov::Connection& c = *guard.slot().connection;
    t0 = Clock::now();
    for (int i = 0; i < reads; ++i) {
      must(ov::query_transactions(c, book.id, false, {}, 100, 0), "query");
      must(ov::count_transactions(c, book.id, false, {}), "count");
    }
    direct = seconds_since(t0) / reads;
  }
  std::printf("list_transactions: %.2f ms through the dispatcher, %.2f ms direct; ratio %.2f (target <= 2)\n",
              listed * 1e3, direct * 1e3, listed / direct);

  std::string dash_args = R"({"bookId":)" + std::to_string(book.id) + R"(,"today":"2025-12-31"})";
  ov::CommandCall probe;
  bool dashboard_ready = false;
  {
    std::string out;
    probe.name = "get_dashboard";
    probe.args = *ov::json::parse(dash_args);
    probe.state = &state;
    probe.reply = ov::ReplyChannel([&](bool ok, std::string) { dashboard_ready = ok; });
    h.dispatcher.dispatch(std::move(probe));
  }
  if (dashboard_ready) {
    t0 = Clock::now();
    for (int i = 0; i < reads; ++i) h.call("get_dashboard", dash_args);
    double dash = seconds_since(t0) / reads;
    double dash_direct = 0;
    {
      auto guard = state.database.lock();
      ov::Connection& c = *guard.slot().connection;
      ov::Date today = must(ov::parse_date("2025-12-31"), "date");
      t0 = Clock::now();
      for (int i = 0; i < reads; ++i) must(ov::build_dashboard(c, book.id, today), "dashboard");
      dash_direct = seconds_since(t0) / reads;
    }
    std::printf("get_dashboard: %.2f ms through the dispatcher, %.2f ms for its queries alone; ratio %.2f (target <= 2)\n",
                dash * 1e3, dash_direct * 1e3, dash / dash_direct);
  } else {
    std::printf("get_dashboard: not available in this build\n");
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
