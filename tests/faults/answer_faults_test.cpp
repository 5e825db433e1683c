// Every command, on a small book, with the allocations of one call failing
// one at a time: a call answered with an error has left the database as it
// found it, and a call answered ok has written what the same call writes
// undisturbed and answers as it does. The fault library
// (tests/faults/fault_shim.cpp, preloaded) numbers the allocations of this
// thread alone, and every command runs on this thread, so a number names the
// same allocation on every run whatever other threads do. The database is
// put back between runs through SQLite's online backup.
//
// By default each call fails at every allocation from its first commit on and
// at a stride of those before it, and the restore, whose commit is a file
// taking the database's place, at each of its last allocations;
// ANSWER_FAULTS_ALL=1 fails at every one of every call (by hand: tens of
// minutes). ANSWER_FAULTS_AT=<n> fails only the n-th,
// ANSWER_FAULTS_TRACE=1 shows every run's answer; --gtest_filter picks the
// commands (EveryCommand/AnswerFaults.*/buy_gold).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/dialogs.h"
#include "shell/dispatch/command_table.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/state.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"
#include "storage/migrations.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

// The answer of a restore that swapped the file but could not read it back.
constexpr std::string_view kRestoredUnread = "restored_database_not_opened";

// The fault library's numbering of the calling thread's allocations.
struct Numbering {
  using Begin = void (*)(std::uint64_t fail_at, std::uint64_t fail_from);
  using Count = std::uint64_t (*)();
  Begin begin = reinterpret_cast<Begin>(dlsym(RTLD_DEFAULT, "ov_fault_number_begin"));
  Count numbered = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "ov_fault_numbered"));
  Count end = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "ov_fault_number_end"));
  bool loaded() const { return begin && numbered && end; }
};
const Numbering g_numbering;

// Where a call's commits fell among its numbered allocations: the first
// commit's start, and the end of the last one (SQLite's WAL hook runs once a
// commit is in the file).
struct Commits {
  std::uint64_t first_start = 0;
  std::uint64_t last_end = 0;
};

int on_commit(void* data) {
  auto* c = static_cast<Commits*>(data);
  if (c->first_start == 0) c->first_start = g_numbering.numbered() + 1;
  return 0;
}

int on_wal_commit(void* data, sqlite3*, const char*, int) {
  static_cast<Commits*>(data)->last_end = g_numbering.numbered();
  return SQLITE_OK;
}

struct Answer {
  bool answered = false;
  bool ok = false;
  std::string json;
};

class RawDb {
 public:
  RawDb() = default;
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  ~RawDb() {
    if (db_) sqlite3_close_v2(db_);
  }
  sqlite3* get() const { return db_; }
  sqlite3** out() { return &db_; }

 private:
  sqlite3* db_ = nullptr;
};

void copy_database(sqlite3* from, sqlite3* into) {
  sqlite3_backup* b = sqlite3_backup_init(into, "main", from, "main");
  ASSERT_NE(b, nullptr) << sqlite3_errmsg(into);
  const int rc = sqlite3_backup_step(b, -1);
  ASSERT_EQ(sqlite3_backup_finish(b), SQLITE_OK) << sqlite3_errmsg(into);
  ASSERT_EQ(rc, SQLITE_DONE);
}

// The days the clock may read while the test runs, as YYYY-MM-DD, in UTC and
// locally: yesterday, today and tomorrow.
const std::set<std::string>& clock_days() {
  static const std::set<std::string> days = [] {
    std::set<std::string> out;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t : {now - 86'400, now, now + 86'400}) {
      std::tm parts{};
      char text[16];
      for (bool utc : {true, false}) {
        if (!(utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts))) continue;
        if (std::strftime(text, sizeof text, "%Y-%m-%d", &parts) == 10) out.insert(text);
      }
    }
    return out;
  }();
  return days;
}

// What a clock wrote stands for any time: a timestamp such as
// "2025-03-10T08:01:02Z" or the "2025-03-10_080102" of a backup's name reads
// as "<t>", and a day the clock may read now as "<d>", so that a run in the
// next second, or past midnight, compares with the first.
std::string mask_times(std::string_view text) {
  std::string out;
  auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  std::size_t i = 0;
  while (i < text.size()) {
    const bool day = digit(i) && digit(i + 1) && digit(i + 2) && digit(i + 3) && i + 9 < text.size() &&
                     text[i + 4] == '-' && text[i + 7] == '-' && digit(i + 8) && digit(i + 9);
    const bool stamp = day && i + 10 < text.size() && (text[i + 10] == 'T' || text[i + 10] == '_') && digit(i + 11);
    if (day && !stamp && clock_days().contains(std::string(text.substr(i, 10)))) {
      out += "<d>";
      i += 10;
      continue;
    }
    if (!stamp) {
      out += text[i++];
      continue;
    }
    out += "<t>";
    i += 11;
    while (i < text.size() && (digit(i) || std::string_view(":.Z").find(text[i]) != std::string_view::npos)) ++i;
  }
  return out;
}

// Every row of every table as text, in table and row order, timestamps
// masked; the rows of `settings` whose key is in `unkept` are left out.
std::string fingerprint(sqlite3* db, const std::set<std::string>& unkept = {}) {
  std::vector<std::string> tables;
  std::string out;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const unsigned char* sql = sqlite3_column_text(s, 2);
    out += type + " " + name + " " + (sql ? reinterpret_cast<const char*>(sql) : "") + "\n";
    if (type == "table") tables.push_back(name);
  }
  sqlite3_finalize(s);
  for (const std::string& table : tables) {
    out += "== " + table + "\n";
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        switch (sqlite3_column_type(s, c)) {
          case SQLITE_NULL: row += "∅"; break;
          case SQLITE_INTEGER: row += std::to_string(sqlite3_column_int64(s, c)); break;
          case SQLITE_FLOAT: row += std::to_string(sqlite3_column_double(s, c)); break;
          default:
            row += mask_times(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                               static_cast<std::size_t>(sqlite3_column_bytes(s, c))));
        }
        row += "|";
      }
      if (table == "settings" && unkept.contains(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))) continue;
      out += row + "\n";
    }
    sqlite3_finalize(s);
  }
  return out;
}

// Where two fingerprints part: the table and the first line of each that differs.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = a.rfind('\n', i == 0 ? 0 : i - 1);
  const std::size_t start = from == std::string::npos ? 0 : from + 1;
  const std::size_t table = a.rfind("\n== ", start > 1 ? start - 2 : 0);
  auto line = [&](const std::string& s, std::size_t at) { return s.substr(at, s.find('\n', at) - at); };
  return "\n  in " + (table == std::string::npos ? std::string("the schema") : line(a, table + 1)) +
         "\n  expected: " + line(a, start) + "\n  found:    " + line(b, start);
}

// The application's state on a database in a folder of its own, with every
// command run on the calling thread, and a second connection that looks at
// and puts back what the first one committed.
class Session {
 public:
  explicit Session(const fs::path& folder) : folder_(folder) {
    DatabaseSlot slot;
    fs::create_directories(folder / "data");
    auto opened = open_database(database_file_path(folder));
    EXPECT_TRUE(opened.has_value());
    EXPECT_TRUE(run_migrations(*opened).has_value());
    slot.connection = std::move(*opened);
    state_ = std::make_unique<AppState>(folder, std::move(slot));
    register_all_commands(registry_);
    attach();
  }

  // The hooks on the live connection, and the outside connection on the file.
  void attach() {
    Connection* connection = state_->database.lock().present_connection();
    ASSERT_NE(connection, nullptr);
    sqlite3* live = connection->handle();
    // SQLite serves small allocations from a connection's lookaside slots
    // without malloc, and a failed allocation can leave the slots off for
    // later statements too: without them every allocation goes through
    // malloc, numbered the same on every run.
    EXPECT_EQ(sqlite3_db_config(live, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0), SQLITE_OK);
    sqlite3_commit_hook(live, &on_commit, &commits_);
    sqlite3_wal_hook(live, &on_wal_commit, &commits_);
    outside_ = std::make_unique<RawDb>();
    EXPECT_EQ(sqlite3_open_v2(database_file_path(folder_).c_str(), outside_->out(), SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_busy_timeout(outside_->get(), 10'000);
  }

  AppState& state() { return *state_; }
  sqlite3* outside() { return outside_->get(); }
  bool live_in_transaction() {
    Connection* c = state_->database.lock().present_connection();
    return c && c->in_transaction();
  }
  bool poisoned() { return state_->database.lock().poisoned(); }

  // The call undisturbed.
  Answer call(std::string_view name, const std::string& args) {
    std::uint64_t n = 0;
    return numbered_call(name, parse(args), 0, 0, n);
  }

  // The call with its allocations numbered, the `fail_at`-th failing and,
  // when `fail_from` is not 0, every one from it on; `count` gets how many
  // were numbered, commits() where its commits fell.
  Answer numbered_call(std::string_view name, const json::Value& args, std::uint64_t fail_at,
                       std::uint64_t fail_from, std::uint64_t& count) {
    Answer answer;
    CommandCall call;
    call.name = std::string(name);
    call.args = args;
    call.state = state_.get();
    call.reply = ReplyChannel([&answer](bool ok, std::string json) {
      answer.answered = true;
      answer.ok = ok;
      answer.json = std::move(json);
    });
    const int index = find_command(name);
    EXPECT_GE(index, 0) << name;
    commits_ = Commits{};
    g_numbering.begin(fail_at, fail_from);
    run_contained(call, registry_.at(index));
    if (call.continuation && !call.reply.answered()) run_continuation(call);
    count = g_numbering.end();
    return answer;
  }

  const Commits& commits() const { return commits_; }

  static json::Value parse(const std::string& args) {
    auto v = json::parse(args);
    EXPECT_TRUE(v.has_value()) << args;
    return v ? std::move(*v) : json::Value::object();
  }

 private:
  fs::path folder_;
  std::unique_ptr<AppState> state_;
  CommandRegistry registry_;
  std::unique_ptr<RawDb> outside_;
  Commits commits_;
};

// The book states a call may start from.
enum class Start {
  Empty,     // no book yet
  Book,      // the small book
  Demo,      // with a sample book beside it
  Imported,  // after an import
  Locked,    // with the application lock on, two wrong passwords counted, and the application locked
  LockOn,    // with the application lock on and two wrong passwords counted, unlocked
  BackupFailed,  // with the failure of the last backup noted
};

enum class Kind {
  Writes,     // swept
  Reads,      // run once: it must leave the database as it was
};

struct Case {
  const char* command;
  std::string args;  // $name stands for a value of the book (ids, paths)
  Kind kind = Kind::Writes;
  Start start = Start::Book;
  // Random content (a lock's salt, a recovery code): an ok answer is held
  // only to having written, not to what the undisturbed call wrote.
  bool random = false;
  // A backup that failed is noted (its time and code) along with the error.
  bool notes_backup_failure = false;
  // The call replaces the database file (a restore).
  bool replaces_file = false;
  // A call made undisturbed before each one (an import runs what its preview showed).
  const char* before_each = nullptr;
  std::string before_args = {};
  // An ok answer may count failures of its own parts (`failed`), each of
  // which left its part unwritten.
  bool counts_failures = false;
  // The answer holds what the clock makes of the same work (the size of a
  // compressed backup that holds its own time).
  bool answer_varies = false;
};

// gtest names a case by its command.
void PrintTo(const Case& c, std::ostream* out) { *out << c.command; }

const std::set<std::string> kBackupFailure = {"backup.last_failure_at", "backup.last_failure_code"};

const std::string kTrade = R"({"unit":"XAU-GRAM","quantity":"1","total":"2.500","accountId":$cash,"date":"2025-03-05"})";
const std::string kRecurring =
    R"({"income":false,"name":"Aidat","amount":"80","categoryId":$expense,"accountId":$cash,"unit":"MONTH",)"
    R"("every":1,"startDate":"2025-02-10","endDate":null,"autoPost":false,"note":null,"partyId":null,)"
    R"("activityId":null,"vat":null})";
const std::string kImportSpec =
    R"({"path":"$csv","mapping":["date","amount","account","description"],"amountMode":"signed",)"
    R"("defaultIncomeCategoryId":$income,"defaultExpenseCategoryId":$expense})";
const std::string kReport = R"({"kind":"records","from":"2025-01-01","to":"2025-12-31","today":"2025-03-10"})";

// Every command of the dispatcher's table, with arguments that the small book
// answers ok.
std::vector<Case> all_cases() {
  const std::string b = R"("bookId":$book)";
  auto in_book = [&](std::string rest) { return "{" + b + (rest.empty() ? "" : "," + rest) + "}"; };
  return {
      {"get_app_info", "{}", Kind::Reads},
      {"get_workspace", "{}", Kind::Reads},
      {"list_profiles", "{}", Kind::Reads},
      {"complete_setup", R"({"profiles":["personal"],"name":"Ev"})", Kind::Writes, Start::Empty},
      {"create_book", R"({"profiles":["personal"],"name":"Yeni","currency":null})"},
      {"rename_book", in_book(R"("name":"Ev Defteri")")},
      {"set_active_book", R"({"bookId":$book2})"},
      {"set_book_archived", R"({"bookId":$book2,"archived":true})"},
      {"delete_book", R"({"bookId":$book2,"typedName":"İş"})"},
      {"change_profiles", in_book(R"("profiles":["personal","farmer"])")},
      {"set_module_visible", in_book(R"("module":"farm","visible":true)")},
      {"create_demo", R"({"profile":"personal","today":"2025-03-10"})"},
      {"remove_demo", "{}", Kind::Writes, Start::Demo},
      {"get_dashboard", in_book(R"("today":"2025-03-10")"), Kind::Reads},
      {"get_all_books", R"({"today":"2025-03-10"})", Kind::Reads},
      {"list_transactions", in_book(R"("income":false)"), Kind::Reads},
      {"add_transaction", in_book(R"("income":false,"input":{"amount":"75","categoryId":$expense,"accountId":$cash,"date":"2025-03-05"})")},
      {"undo_transaction", in_book(R"("entryId":$spent)")},
      {"list_accounts", in_book(""), Kind::Reads},
      {"add_account", in_book(R"("input":{"kind":"CASH","name":"Cüzdan","openingAmount":"50"},"today":"2025-03-01")")},
      {"list_categories", in_book(R"("income":false)"), Kind::Reads},
      {"add_category", in_book(R"("income":false,"name":"Kırtasiye Gideri")")},
      {"preview_amount", in_book(R"("text":"1.250,5")"), Kind::Reads},
      {"get_backup_status", "{}", Kind::Reads},
      {"save_backup_settings", R"({"settings":{"autoEnabled":true,"frequencyDays":7,"keepDays":0,"maxTotalMb":0}})"},
      {"backup_now", R"({"today":"2025-03-10"})", Kind::Writes, Start::BackupFailed, false, true, false, nullptr, {},
       false, true},
      {"pick_backup_folder", R"({"title":"Klasör"})", Kind::Reads},
      {"pick_backup_file", R"({"title":"Yedek","filterName":"Yedekler"})", Kind::Reads},
      {"restore_backup", R"({"path":"$backup"})", Kind::Writes, Start::Book, false, false, true},
      {"set_vat_enabled", in_book(R"("enabled":false)")},
      {"list_currencies", "{}", Kind::Reads},
      {"get_transaction", in_book(R"("entryId":$spent)"), Kind::Reads},
      {"update_transaction", in_book(R"("entryId":$spent,"input":{"amount":"300","categoryId":$expense,"accountId":$cash,"date":"2025-03-01"})")},
      {"restore_transaction", in_book(R"("entryId":$voided)")},
      {"get_account", in_book(R"("accountId":$cash)"), Kind::Reads},
      {"update_account", in_book(R"("accountId":$cash,"input":{"name":"Kasa 2"},"today":"2025-03-01")")},
      {"set_account_archived", in_book(R"("accountId":$card,"archived":true)")},
      {"rename_category", in_book(R"("categoryId":$expense,"name":"Mutfak")")},
      {"set_category_archived", in_book(R"("categoryId":$expense2,"archived":true)")},
      {"merge_category", in_book(R"("fromId":$expense,"intoId":$expense2)")},
      {"list_transfers", in_book(""), Kind::Reads},
      {"get_transfer", in_book(R"("entryId":$transfer)"), Kind::Reads},
      {"add_transfer", in_book(R"("input":{"fromId":$cash,"toId":$bank,"amount":"10","date":"2025-03-03"})")},
      {"update_transfer", in_book(R"("entryId":$transfer,"input":{"fromId":$cash,"toId":$bank,"amount":"150","date":"2025-03-02"})")},
      {"preview_exchange", in_book(R"("currency":"USD","amount":"10","rate":"34,5")"), Kind::Reads},
      {"list_vat_rates", in_book(""), Kind::Reads},
      {"add_vat_rate", in_book(R"("percent":"19")")},
      {"remove_vat_rate", in_book(R"("percent":"18")")},
      {"refund_transaction", in_book(R"("entryId":$spent,"input":{"amount":"50","accountId":$cash,"date":"2025-03-06"})")},
      {"list_parties", in_book(""), Kind::Reads},
      {"add_party", in_book(R"("input":{"name":"Veli"})")},
      {"update_party", in_book(R"("partyId":$party,"input":{"name":"Ali Can"})")},
      {"set_party_archived", in_book(R"("partyId":$party2,"archived":true)")},
      {"get_party", in_book(R"("partyId":$party,"today":"2025-03-10")"), Kind::Reads},
      {"list_debts", in_book(R"("today":"2025-03-10")"), Kind::Reads},
      {"add_debt", in_book(R"("input":{"origin":"LENT","partyId":$party,"amount":"200","date":"2025-03-04","dueDate":null,)"
               R"("description":"Borç","accountId":$cash})")},
      {"get_debt", in_book(R"("debtId":$debt,"today":"2025-03-10")"), Kind::Reads},
      {"update_debt", in_book(R"("debtId":$debt,"input":{"amount":"600","date":"2025-03-01","accountId":$cash})")},
      {"settle_debt", in_book(R"("debtId":$debt,"input":{"amount":"100","accountId":$cash,"date":"2025-03-05"})")},
      {"list_loans", in_book(R"("today":"2025-03-15")"), Kind::Reads},
      {"preview_loan", in_book(R"("input":{"name":"Ev","mode":"MANUAL","termCount":2,"firstDue":"2025-04-15","installmentAmount":"10"})"), Kind::Reads},
      {"add_loan", in_book(R"("input":{"name":"Araba","mode":"CALCULATED","amount":"6.000","termCount":6,"firstDue":"2025-04-20",)"
               R"("ratePercent":"2","accountId":$cash},"today":"2025-03-15")")},
      {"get_loan", in_book(R"("loanId":$loan,"today":"2025-04-15")"), Kind::Reads},
      {"pay_loan_installment", in_book(R"("loanId":$loan,"input":{"installmentId":$installment,"amount":"1.000","accountId":$cash,"date":"2025-04-15"})")},
      {"pay_off_loan", in_book(R"("loanId":$loan,"input":{"amount":"12.000","accountId":$cash,"date":"2025-05-01"})")},
      {"get_card", in_book(R"("accountId":$card,"today":"2025-03-15")"), Kind::Reads},
      {"add_interbook_transfer", in_book(R"("input":{"fromAccountId":$cash,"toBookId":$book2,"toAccountId":$cash2,"amount":"5","date":"2025-03-01"})")},
      {"list_interbook_transfers", in_book(""), Kind::Reads},
      {"list_recurring", in_book(R"("today":"2025-03-10")"), Kind::Reads},
      {"get_recurring", in_book(R"("recurringId":$recurring,"today":"2025-03-10")"), Kind::Reads},
      {"get_occurrence", in_book(R"("recurringId":$recurring,"dueDate":"2025-03-05","today":"2025-03-10")"), Kind::Reads},
      {"add_recurring", in_book(R"("input":)" + kRecurring + R"(,"today":"2025-03-10")")},
      {"update_recurring", in_book(R"("recurringId":$recurring,"input":)" + kRecurring + R"(,"today":"2025-03-10")")},
      {"set_recurring_status", in_book(R"("recurringId":$recurring,"action":"PAUSE","today":"2025-03-10")")},
      {"skip_occurrence", in_book(R"("recurringId":$recurring,"dueDate":"2025-01-05")")},
      {"reopen_occurrence", in_book(R"("recurringId":$recurring,"dueDate":"2025-02-05")")},
      {"set_occurrence_amount", in_book(R"("recurringId":$recurring,"dueDate":"2025-03-05","amount":"75")")},
      {"confirm_occurrence", in_book(R"("recurringId":$recurring,"input":{"dueDate":"2025-01-05","amount":"100","date":"2025-01-06","accountId":$cash})")},
      {"run_recurring", in_book(R"("today":"2025-03-10")"), Kind::Writes, Start::Book, false, false, false, nullptr, {},
       true},
      {"get_calendar", in_book(R"("from":"2025-03-01","to":"2025-03-31","today":"2025-03-10")"), Kind::Reads},
      {"get_forecast", in_book(R"("today":"2025-03-10","months":3)"), Kind::Reads},
      {"get_budget", in_book(R"("month":"2025-03-10")"), Kind::Reads},
      {"set_budget", in_book(R"("input":{"amount":"500"},"month":"2025-03-17")")},
      {"update_loan_installment", in_book(R"("loanId":$loan,"input":{"installmentId":$installment2,"dueDate":"2025-05-20","amount":"1.000"},"today":"2025-04-15")")},
      {"write_off_debt", in_book(R"("debtId":$debt,"input":{"date":"2025-03-20"})")},
      {"list_activities", in_book(R"("family":"ALL")"), Kind::Reads},
      {"get_activity", in_book(R"("activityId":$activity)"), Kind::Reads},
      {"list_activity_options", in_book(R"("keep":null)"), Kind::Reads},
      {"add_activity", in_book(R"("input":{"kind":"JOB","name":"Boya"})")},
      {"update_activity", in_book(R"("activityId":$activity,"input":{"kind":"HERD","name":"Sürü"})")},
      {"set_activity_archived", in_book(R"("activityId":$activity,"archived":true)")},
      {"list_goals", in_book(R"("today":"2025-03-10")"), Kind::Reads},
      {"add_goal", in_book(R"("input":{"name":"Araba","target":"50.000"},"today":"2025-03-10")")},
      {"update_goal", in_book(R"("goalId":$goal,"input":{"name":"Tatil","target":"2.000"},"today":"2025-03-10")")},
      {"remove_goal", in_book(R"("goalId":$goal)")},
      {"get_gold", in_book(R"("today":"2025-03-10")"), Kind::Reads},
      {"buy_gold", in_book(R"("input":)" + kTrade)},
      {"sell_gold", in_book(R"("input":)" + kTrade)},
      {"cancel_gold_move", in_book(R"("entryId":$gold)")},
      {"set_gold_price", in_book(R"("unit":"XAU-GRAM","price":"3.100","today":"2025-03-10")")},
      {"add_gold_type", R"({"name":"Bilezik","byWeight":true})"},
      {"add_activity_output", in_book(R"("activityId":$activity,"input":{"date":"2025-03-02","quantity":"2"})")},
      {"remove_activity_output", in_book(R"("activityId":$activity,"outputId":$output)")},
      {"list_reports", in_book(""), Kind::Reads},
      {"get_report", in_book(R"("request":)" + kReport), Kind::Reads},
      {"export_report", in_book(R"("request":)" + kReport + R"(,"format":"csv","dialogTitle":"Kaydet")"), Kind::Reads},
      {"set_currency_rate", in_book(R"("currency":"USD","rate":"32,5","today":"2025-03-10")")},
      {"pick_import_file", in_book(R"("title":"Dosya","filterName":"Tablo")"), Kind::Reads},
      {"get_import_columns", in_book(R"("path":"$csv")"), Kind::Reads},
      {"preview_import", in_book(R"("spec":)" + kImportSpec), Kind::Reads},
      {"run_import", in_book(R"("spec":)" + kImportSpec + R"(,"today":"2025-03-10")"), Kind::Writes,
       Start::BackupFailed, false, true, false, "preview_import", in_book(R"("spec":)" + kImportSpec)},
      {"list_imports", in_book(""), Kind::Reads},
      {"preview_import_undo", in_book(R"("batchId":$batch)"), Kind::Reads, Start::Imported},
      {"undo_import", in_book(R"("batchId":$batch)"), Kind::Writes, Start::Imported},
      {"save_import_template", R"({"kind":"general","withSamples":true,"today":"2025-03-10","dialogTitle":"Kaydet"})", Kind::Reads},
      {"get_lock_status", "{}", Kind::Reads, Start::LockOn},
      {"unlock_app", R"({"password":"gizli-parola"})", Kind::Writes, Start::Locked},
      {"lock_app", "{}", Kind::Reads, Start::LockOn},
      {"enable_app_lock", R"({"password":"gizli-parola"})", Kind::Writes, Start::Book, true},
      {"change_app_lock_password", R"({"current":"gizli-parola","new":"yeni-parola"})", Kind::Writes, Start::LockOn, true},
      {"disable_app_lock", R"({"password":"gizli-parola"})", Kind::Writes, Start::LockOn},
      {"reset_app_lock", R"({"code":"$recovery","new":"yeni-parola"})", Kind::Writes, Start::Locked, true},
      {"get_progress", "{}", Kind::Reads},
      {"get_history", in_book(R"("group":"all","offset":0)"), Kind::Reads},
      {"get_entry_history", in_book(R"("entryId":$spent)"), Kind::Reads},
      {"list_cancelled", in_book(R"("offset":0)"), Kind::Reads},
      {"get_period_lock", in_book(""), Kind::Reads},
      {"set_period_lock", in_book(R"("lockDate":"2025-01-31","today":"2025-03-10")")},
      {"check_data", "{}", Kind::Reads},
      {"open_promotion", R"({"id":"orvanta-cep"})", Kind::Reads},
  };
}

// $name replaced by its value.
std::string expand(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= '0' && text[j] <= '9'))) ++j;
    const std::string name(text.substr(i + 1, j - i - 1));
    auto it = values.find(name);
    EXPECT_NE(it, values.end()) << "no value for $" << name;
    if (it != values.end()) out += it->second;
    i = j;
  }
  return out;
}

std::int64_t query_id(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
  std::int64_t id = 0;
  if (s && sqlite3_step(s) == SQLITE_ROW) id = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  EXPECT_NE(id, 0) << sql;
  return id;
}

std::string setting(sqlite3* db, const std::string& key) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr);
  sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  std::string value;
  if (sqlite3_step(s) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return value;
}

std::string error_code(const Answer& a) {
  auto v = json::parse(a.json);
  const json::Value* code = v && v->is_object() ? v->find("code") : nullptr;
  return code && code->is_string() ? code->as_string() : "";
}

std::string member(const Answer& a, std::string_view key) {
  auto v = json::parse(a.json);
  const json::Value* m = v ? v->find(key) : nullptr;
  EXPECT_TRUE(m != nullptr) << key << " in " << a.json;
  if (!m) return "";
  return m->is_string() ? m->as_string() : json::write(*m);
}

// The application on the small book, made once for every command's sweep,
// with the database states the calls start from.
class World {
 public:
  void set_up() {
    fs::create_directories(data_);
    // Files the commands save, and the promotion's address, go to a folder.
    setenv("ORVANTA_DENEME_KAYIT", (dir_ / "kayit").c_str(), 1);
    session_ = std::make_unique<Session>(data_);
    install_dialog_host(DialogHost{
        [this](const OpenFileRequest& r) -> std::optional<std::string> {
          bool backup = false;
          for (const auto& e : r.filter.extensions) backup = backup || e == "ovyedek";
          return backup ? values_["backup"] : values_["csv"];
        },
        [this](const PickFolderRequest&) -> std::optional<std::string> { return (dir_ / "klasor").string(); },
        [this](const SaveFileRequest& r) -> std::optional<std::string> { return (dir_ / "kayit" / r.default_name).string(); },
    });
    fs::create_directories(dir_ / "kayit");
    fs::create_directories(dir_ / "klasor");
    snapshot(empty_);
    build_book();
  }
  ~World() {
    install_dialog_host(DialogHost{});
    unsetenv("ORVANTA_DENEME_KAYIT");
  }

  // After a call: the database left as every call leaves it, or else the
  // fault noted and the application started afresh on the same folder.
  template <class Fault>
  bool session_usable(std::uint64_t k, Fault& fault) {
    const bool open = session_->live_in_transaction();
    const bool poisoned = session_->poisoned();
    if (!open && !poisoned) return true;
    fault(k, open ? "a transaction was left open" : "the database was left poisoned");
    restart();
    return false;
  }

  void restart() {
    session_.reset();
    session_ = std::make_unique<Session>(data_);
    for (const char* picked : {"csv", "backup"}) session_->state().picked_files.add(values_[picked]);
  }

  Answer must(std::string_view command, const std::string& args) {
    Answer a = session_->call(command, expand(args, values_));
    EXPECT_TRUE(a.ok) << command << " " << args << " -> " << a.json;
    return a;
  }

  // The small book every call starts from, and the values its arguments name.
  void build_book() {
    auto& v = values_;
    v["book"] = member(must("complete_setup", R"({"profiles":["personal"],"name":"Ev"})"), "activeBook");
    v["book"] = std::to_string(json::parse(v["book"])->find("id")->as_int());
    const std::string b = R"({"bookId":$book,)";
    auto account = [&](const char* input) {
      return member(must("add_account", b + R"("input":)" + input + R"(,"today":"2025-01-01"})"), "id");
    };
    v["cash"] = account(R"({"kind":"CASH","name":"Kasa","openingAmount":"10.000"})");
    v["bank"] = account(R"({"kind":"BANK","name":"Banka","openingAmount":"5.000"})");
    v["card"] = account(R"({"kind":"CREDIT_CARD","name":"Kart"})");
    sqlite3* db = session_->outside();
    const std::string of_book = " WHERE book_id = " + v["book"] + " AND is_system = 0 AND subtype = ";
    v["expense"] = std::to_string(query_id(db, "SELECT id FROM accounts" + of_book + "'EXPENSE_CATEGORY' ORDER BY id"));
    v["expense2"] = std::to_string(
        query_id(db, "SELECT id FROM accounts" + of_book + "'EXPENSE_CATEGORY' AND id <> " + v["expense"] + " ORDER BY id"));
    v["income"] = std::to_string(query_id(db, "SELECT id FROM accounts" + of_book + "'INCOME_CATEGORY' ORDER BY id"));
    v["party"] = member(must("add_party", b + R"("input":{"name":"Ali"}})"), "id");
    v["party2"] = member(must("add_party", b + R"("input":{"name":"Zeynep"}})"), "id");
    auto spend = [&](const char* amount) {
      return member(must("add_transaction", b + R"("income":false,"input":{"amount":")" + amount +
                                                R"(","categoryId":$expense,"accountId":$cash,"date":"2025-03-01"}})"),
                    "entryId");
    };
    v["spent"] = spend("250");
    v["voided"] = spend("40");
    must("undo_transaction", b + R"("entryId":$voided})");
    v["transfer"] = member(
        must("add_transfer", b + R"("input":{"fromId":$cash,"toId":$bank,"amount":"100","date":"2025-03-02"}})"),
        "entryId");
    v["debt"] = member(must("add_debt", b + R"("input":{"origin":"LENT","partyId":$party,"amount":"500",)"
                                            R"("date":"2025-03-01","dueDate":null,"description":"Ödünç",)"
                                            R"("accountId":$cash}})"),
                       "entryId");
    v["loan"] = member(must("add_loan", b + R"("input":{"name":"Ev","mode":"CALCULATED","amount":"12.000",)"
                                            R"("termCount":12,"firstDue":"2025-04-15","ratePercent":"0",)"
                                            R"("accountId":$cash},"today":"2025-03-15"})"),
                       "id");
    v["installment"] = std::to_string(query_id(db, "SELECT MIN(id) FROM loan_installments WHERE loan_id = " + v["loan"]));
    v["installment2"] = std::to_string(
        query_id(db, "SELECT MIN(id) FROM loan_installments WHERE loan_id = " + v["loan"] + " AND id > " + v["installment"]));
    const std::string monthly =
        R"({"income":false,"name":"Kira","amount":"100","categoryId":$expense,"accountId":$cash,"unit":"MONTH",)"
        R"("every":1,"startDate":"2025-01-05","endDate":null,"autoPost":)";
    v["recurring"] = member(must("add_recurring", b + R"("input":)" + monthly +
                                                      R"(false,"note":null,"partyId":null,"activityId":null,"vat":null},)"
                                                      R"("today":"2025-03-10"})"),
                            "id");
    must("add_recurring", b + R"("input":)" + monthly +
                              R"(true,"note":null,"partyId":null,"activityId":null,"vat":null},"today":"2025-01-01"})");
    must("skip_occurrence", b + R"("recurringId":$recurring,"dueDate":"2025-02-05"})");
    v["gold"] = member(must("buy_gold", b + R"("input":{"unit":"XAU-GRAM","quantity":"10","total":"25.000",)"
                                            R"("accountId":$cash,"date":"2025-03-01"}})"),
                       "entryId");
    v["activity"] = member(must("add_activity", b + R"("input":{"kind":"HERD","name":"İnekler"}})"), "id");
    must("add_activity_output", b + R"("activityId":$activity,"input":{"date":"2025-03-01","quantity":"1"}})");
    v["output"] = std::to_string(query_id(db, "SELECT MAX(id) FROM activity_outputs"));
    v["goal"] = member(must("add_goal", b + R"("input":{"name":"Tatil","target":"1.000"},"today":"2025-03-10"})"), "id");
    must("add_vat_rate", b + R"("percent":"18"})");
    must("set_vat_enabled", b + R"("enabled":true})");
    v["book2"] = std::to_string(
        json::parse(member(must("create_book", R"({"profiles":["personal"],"name":"İş","currency":null})"), "activeBook"))
            ->find("id")
            ->as_int());
    v["cash2"] = member(must("add_account", R"({"bookId":$book2,"input":{"kind":"CASH","name":"Kasa"},"today":"2025-01-01"})"),
                        "id");
    must("set_active_book", R"({"bookId":$book})");

    // A statement to import, and a backup to restore of a state unlike the book's.
    v["csv"] = (dir_ / "ekstre.csv").string();
    std::ofstream csv(v["csv"], std::ios::binary);
    csv << "Tarih;Tutar;Hesap;Açıklama\n";
    for (int i = 0; i < 4; ++i) csv << "0" << 1 + i << ".02.2025;" << (i % 2 ? "-" : "") << 10 + i << ",50;Kasa;satır " << i << "\n";
    csv.close();
    session_->state().picked_files.add(v["csv"]);
    const Answer status = must("backup_now", R"({"today":"2025-03-10"})");
    v["backup"] = (dir_ / "geri.ovyedek").string();
    fs::copy_file(fs::path(member(status, "location")) / member(status, "lastBackupFile"), v["backup"]);
    session_->state().picked_files.add(v["backup"]);
    must("add_transaction",
         b + R"("income":true,"input":{"amount":"1.000","categoryId":$income,"accountId":$bank,"date":"2025-03-08"}})");
    clear_backups();
    snapshot(book_);
  }

  void snapshot(RawDb& into) {
    ASSERT_EQ(sqlite3_open(":memory:", into.out()), SQLITE_OK);
    copy_database(session_->outside(), into.get());
  }
  // The copy moves the schema's version on, which would make the live
  // connection read the schema and prepare its statements afresh: the schema
  // is the same, so its version is set back to the one the connection knows.
  void restore(const RawDb& from) {
    sqlite3* outside = session_->outside();
    const std::int64_t version = query_id(outside, "PRAGMA schema_version");
    copy_database(from.get(), outside);
    const std::string set = "PRAGMA schema_version = " + std::to_string(version);
    ASSERT_EQ(sqlite3_exec(outside, set.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(outside);
  }

  // The backups calls leave behind, so that each finds the folder as the first one did.
  void clear_backups() {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(data_ / "backups", ec))
      if (e.is_regular_file()) fs::remove(e.path(), ec);
  }

  // The database a case starts from, with what the application state holds for it.
  void prepare(const Case& c, RawDb& start) {
    restore(c.start == Start::Empty ? empty_ : book_);
    session_->state().locked = false;
    const std::string b = R"({"bookId":$book,)";
    switch (c.start) {
      case Start::Empty:
      case Start::Book:
        break;
      case Start::Demo:
        must("create_demo", R"({"profile":"personal","today":"2025-03-10"})");
        break;
      case Start::Imported:
        must("preview_import", b + R"("spec":)" + kImportSpec + "}");
        values_["batch"] = member(must("run_import", b + R"("spec":)" + kImportSpec + R"(,"today":"2025-03-10"})"),
                                  "batchId");
        break;
      case Start::Locked:
      case Start::LockOn:
        values_["recovery"] = json::parse(must("enable_app_lock", R"({"password":"gizli-parola"})").json)->as_string();
        for (int i = 0; i < 2; ++i)
          EXPECT_EQ(session_->call("unlock_app", R"({"password":"yanlış-parola"})").ok, false);
        break;
      case Start::BackupFailed:
        ASSERT_EQ(sqlite3_exec(session_->outside(),
                               "INSERT INTO settings (key, value) VALUES ('backup.last_failure_at', "
                               "'2025-03-09T10:00:00Z'), ('backup.last_failure_code', 'disk_full')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        break;
    }
    clear_backups();
    snapshot(start);
    locked_ = c.start == Start::Locked;
  }

  // Before each call: the database of the case's start and the state that goes with it.
  void reset(const RawDb& start) {
    ASSERT_FALSE(session_->live_in_transaction());
    restore(start);
    clear_backups();
    session_->state().locked = locked_;
    session_->state().import_files.drop();
  }

  testing::TempDir tmp_;
  fs::path dir_ = tmp_.path();
  fs::path data_ = tmp_.path() / "veri";
  std::unique_ptr<Session> session_;
  std::map<std::string, std::string> values_;
  RawDb empty_;
  RawDb book_;
  bool locked_ = false;
};

// What the sweep of one command found.
struct Sweep {
  std::uint64_t allocations = 0;   // numbered in the undisturbed call
  std::uint64_t first_commit = 0;  // the first numbered once its first commit began (0: none)
  std::uint64_t after_commit = 0;  // numbered after its last commit ended
  std::uint64_t runs = 0;
  std::uint64_t faults = 0;
};

class AnswerFaults : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    world_ = new World;
    world_->set_up();
  }
  static void TearDownTestSuite() {
    delete world_;
    world_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(g_numbering.loaded()) << "the fault library is not preloaded (LD_PRELOAD=fault_shim.so)";
  }
  static World* world_;
};

World* AnswerFaults::world_ = nullptr;

TEST_P(AnswerFaults, AnErrorMeansNothingWasWrittenAndAWriteIsAnsweredOk) {
  const Case& c = GetParam();
  World& w = *world_;
  const bool all = std::getenv("ANSWER_FAULTS_ALL") && std::string_view(std::getenv("ANSWER_FAULTS_ALL")) == "1";
  const bool trace = std::getenv("ANSWER_FAULTS_TRACE") != nullptr;
  constexpr std::uint64_t kBeforeCommit = 12;  // failures spread over a call's work before its first commit
  const auto started = std::chrono::steady_clock::now();

  RawDb start;
  w.prepare(c, start);
  const json::Value args = Session::parse(expand(c.args, w.values_));
  const std::string before = fingerprint(start.get());
  const std::string before_unnoted = fingerprint(start.get(), kBackupFailure);

  // Each numbered call runs after the same call undisturbed, so that it
  // starts from the same caches (prepared statements) as every other. A
  // call that replaces the file reopens the connection, so it starts afresh
  // instead, on the application started on the file again.
  Commits commits;
  auto start_again = [&] {
    w.reset(start);
    if (c.before_each) w.must(c.before_each, c.before_args);
  };
  auto numbered = [&](std::uint64_t fail_at, std::uint64_t fail_from, std::uint64_t& n) {
    if (c.replaces_file) {
      w.restart();
    } else {
      start_again();
      std::uint64_t warm = 0;
      w.session_->numbered_call(c.command, args, 0, 0, warm);
    }
    start_again();
    Answer a = w.session_->numbered_call(c.command, args, fail_at, fail_from, n);
    commits = w.session_->commits();
    if (c.replaces_file) w.restart();
    return a;
  };

  // Undisturbed: what the call writes and answers, and how it allocates.
  Sweep sweep;
  const Answer clean = numbered(0, 0, sweep.allocations);
  const Commits counted = commits;
  const std::string written = fingerprint(w.session_->outside());
  ASSERT_TRUE(clean.ok) << "undisturbed, answered " << clean.json;
  if (c.kind == Kind::Reads) {
    EXPECT_TRUE(written == before) << "a reading command wrote" << first_difference(before, written);
    return;
  }
  EXPECT_TRUE(written != before) << "the call wrote nothing";
  sweep.first_commit = counted.first_start;
  sweep.after_commit = counted.last_end ? sweep.allocations - counted.last_end : 0;

  std::vector<std::uint64_t> failing;
  const std::uint64_t from = all || counted.first_start == 0 ? 1 : counted.first_start;
  const std::uint64_t stride = std::max<std::uint64_t>(1, from / kBeforeCommit);
  if (all || !c.replaces_file) {
    for (std::uint64_t k = stride; k < from; k += stride) failing.push_back(k);
    for (std::uint64_t k = from; k <= sweep.allocations; ++k) failing.push_back(k);
  } else {
    // A restore starts the application again around every run, so by default
    // only its last part is swept: the swapped file's lock setting and data
    // read back into the reply, where an error would deny a restore that
    // happened, or lock out the owner of data that has no password.
    constexpr std::uint64_t kRestoreTail = 400;
    const std::uint64_t tail = sweep.allocations > kRestoreTail ? sweep.allocations - kRestoreTail : 1;
    for (std::uint64_t k = tail; k <= sweep.allocations; ++k) failing.push_back(k);
  }
  if (const char* at = std::getenv("ANSWER_FAULTS_AT")) failing = {std::strtoull(at, nullptr, 10)};

  auto fault = [&](std::uint64_t k, const std::string& what) {
    if (++sweep.faults <= 5) ADD_FAILURE() << "allocation " << k << " of " << sweep.allocations << ": " << what;
  };
  // After a call: the database left as every call leaves it, or else the
  // fault noted and the application started afresh on the same folder.
  auto usable = [&](std::uint64_t k) {
    const bool open = w.session_->live_in_transaction();
    if (!open && !w.session_->poisoned()) return true;
    fault(k, open ? "a transaction was left open" : "the database was left poisoned");
    w.restart();
    return false;
  };
  for (const std::uint64_t k : failing) {
    std::uint64_t n = 0;
    const Answer a = numbered(k, 0, n);
    ++sweep.runs;
    if (trace)
      std::printf("  %llu: %s (numbered %llu, commits from %llu to %llu)\n", static_cast<unsigned long long>(k),
                  a.answered ? a.json.substr(0, 100).c_str() : "-", static_cast<unsigned long long>(n),
                  static_cast<unsigned long long>(commits.first_start),
                  static_cast<unsigned long long>(commits.last_end));
    if (!usable(k)) continue;
    const std::string after = fingerprint(w.session_->outside());
    if (!a.answered) {
      if (after != before) fault(k, "not answered, though it wrote" + first_difference(before, after));
    } else if (!a.ok) {
      // Only the note of a failed backup may go with an error, and it notes that error.
      const bool noted = c.notes_backup_failure &&
                         fingerprint(w.session_->outside(), kBackupFailure) == before_unnoted &&
                         setting(w.session_->outside(), "backup.last_failure_code") == error_code(a);
      // A restore whose reply could not be made after the swap says that the backup is in place.
      const bool says_restored = c.replaces_file && error_code(a) == kRestoredUnread && after == written;
      if (after != before && !noted && !says_restored)
        fault(k, "answered " + a.json + " after writing" + first_difference(before, after));
      else if (w.locked_ && !w.session_->state().locked) fault(k, "answered " + a.json + ", unlocked");
    } else if (w.locked_ && w.session_->state().locked) {
      fault(k, "answered ok, still locked");
    } else if (c.random) {
      if (after == before) fault(k, "answered ok " + a.json + " without writing");
    } else if (c.counts_failures && member(a, "failed") != "0") {
      // The answer tells of the parts that failed and were left unwritten.
    } else if (after != written) {
      fault(k, "answered ok, but wrote otherwise" + first_difference(written, after));
    } else if (!c.answer_varies && mask_times(a.json) != mask_times(clean.json)) {
      fault(k, "answered " + a.json + " instead of " + clean.json);
    }
  }
  // Every allocation after the last commit failing: the call is answered ok all the same.
  if (counted.last_end != 0 && counted.last_end < sweep.allocations && (all || !c.replaces_file)) {
    std::uint64_t n = 0;
    const Answer a = numbered(0, counted.last_end + 1, n);
    ++sweep.runs;
    usable(counted.last_end + 1);
    const bool says_restored = c.replaces_file && a.answered && error_code(a) == kRestoredUnread &&
                               fingerprint(w.session_->outside()) == written;
    if (!a.ok && !says_restored)
      fault(counted.last_end + 1, "with every allocation after the commit failing, answered " +
                                      (a.answered ? a.json : std::string("nothing")));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s: %llu allocations, first commit %llu, %llu after the last commit, %llu runs, %llu faults, %.2f s\n",
              c.command, static_cast<unsigned long long>(sweep.allocations),
              static_cast<unsigned long long>(sweep.first_commit), static_cast<unsigned long long>(sweep.after_commit),
              static_cast<unsigned long long>(sweep.runs), static_cast<unsigned long long>(sweep.faults), seconds);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, AnswerFaults, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.command); });

// The cases name every command of the dispatcher, once.
TEST(AnswerFaultCases, NameEveryCommandOnce) {
  std::set<std::string> named;
  for (const Case& c : all_cases()) EXPECT_TRUE(named.insert(c.command).second) << c.command << " twice";
  for (const CommandName& n : kCommandNames) EXPECT_TRUE(named.contains(std::string(n.name))) << n.name;
  EXPECT_EQ(named.size(), kCommandCount);
}

}  // namespace
}  // namespace ov
