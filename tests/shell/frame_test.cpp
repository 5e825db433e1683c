#include "shell/dispatch/frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "shell/dispatch/dispatcher.h"
#include "storage/error.h"
#include "storage/json/writer.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"
#include "support_storage/sqlite_memory_faults.h"

namespace ov {
namespace {

struct Answer {
  bool answered = false;
  bool ok = false;
  std::string json;
};

CommandCall make_call(AppState* state, std::string name, const char* args, Answer& out) {
  CommandCall call;
  call.name = std::move(name);
  call.args = json::parse(args).value();
  call.state = state;
  call.reply = ReplyChannel([&out](bool ok, std::string json) {
    out.answered = true;
    out.ok = ok;
    out.json = std::move(json);
  });
  return call;
}

// A command that reads `bookId` and answers with it, on the database.
void echo_book(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection&) -> Result<std::string> { return std::to_string(book_id); });
}

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    DatabaseSlot slot;
    slot.connection = open_database(dir / "orvanta.db").value();
    state = std::make_unique<AppState>(dir.path(), std::move(slot));
  }
  testing::TempDir dir;
  std::unique_ptr<AppState> state;
  testing::CaptureLog log;
};

TEST_F(FrameTest, AnswersTheBodyOnSuccess) {
  Answer a;
  auto call = make_call(state.get(), "get_workspace", R"({"bookId":7,"extra":[1]})", a);
  echo_book(call);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.json, "7");
  EXPECT_TRUE(log.records().empty());
}

TEST_F(FrameTest, LockedApplicationAnswersAppLockedWithWarning) {
  state->locked = true;
  Answer a;
  auto call = make_call(state.get(), "get_workspace", R"({"bookId":7})", a);
  // The answer comes even while another thread holds the database mutex.
  auto held = state->database.lock();
  echo_book(call);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, R"({"code":"app_locked","kind":"BUSINESS_RULE","messageKey":"errors.app_locked","params":{}})");
  auto warns = log.matching(LogLevel::Warn, "komut başarısız");
  ASSERT_EQ(warns.size(), 1u);
  EXPECT_EQ(warns[0].module, "orvanta_lib::commands");
  EXPECT_EQ(warns[0].field("command"), "get_workspace");
  EXPECT_EQ(warns[0].field("code"), "app_locked");
}

TEST_F(FrameTest, UnreadableArgumentIsPlainTextBeforeTheLockCheck) {
  state->locked = true;
  const char* cases[] = {R"({})", R"({"bookId":"7"})", R"({"bookId":7.0})", R"({"bookId":null})"};
  for (const char* args : cases) {
    Answer a;
    auto call = make_call(state.get(), "get_workspace", args, a);
    echo_book(call);
    ASSERT_TRUE(a.answered) << args;
    EXPECT_FALSE(a.ok);
    auto v = json::parse(a.json).value();
    ASSERT_TRUE(v.is_string()) << a.json;
    EXPECT_NE(v.as_string().find("bookId"), std::string::npos);
    EXPECT_NE(v.as_string().find("get_workspace"), std::string::npos);
  }
  EXPECT_TRUE(log.records().empty());
}

TEST_F(FrameTest, SlotAnswersInItsOrder) {
  // A stored open error wins over everything after it and is copied unchanged.
  {
    auto g = state->database.lock();
    g.slot().open_error = with_param(AppError::environment("database_newer_than_app"), "database", "9");
  }
  Answer a;
  auto call = make_call(state.get(), "get_workspace", R"({"bookId":1})", a);
  echo_book(call);
  EXPECT_EQ(a.json,
            R"({"code":"database_newer_than_app","kind":"ENVIRONMENT","messageKey":"errors.database_newer_than_app","params":{"database":"9"}})");
  {
    auto g = state->database.lock();
    g.slot().open_error.reset();
    g.slot().connection.reset();
  }
  Answer b;
  auto call2 = make_call(state.get(), "get_workspace", R"({"bookId":1})", b);
  echo_book(call2);
  EXPECT_EQ(json::parse(b.json).value().find("code")->as_string(), "database_closed");
}

// The rows of the probe table as another connection sees them: what was committed.
std::int64_t committed_rows(const std::filesystem::path& database) {
  Connection other = open_database(database).value();
  return other.query_int64("SELECT COUNT(*) FROM probe").value();
}

// Whether another connection, as another program would, can begin writing
// at once: the process holds no write lock on the file.
bool outside_writer_can_begin(const std::filesystem::path& database) {
  Connection other = open_database(database).value();
  EXPECT_TRUE(other.exec("PRAGMA busy_timeout = 0").has_value());
  auto begun = other.exec_unmapped("BEGIN IMMEDIATE");
  if (!begun) {
    EXPECT_NE(begun.error().message.find("database is locked"), std::string::npos) << begun.error().message;
    return false;
  }
  EXPECT_TRUE(other.exec("ROLLBACK").has_value());
  return true;
}

// The body run_body runs, as a command function is a plain function.
const DatabaseBody* g_body = nullptr;
void run_body(CommandCall& call) { run_with_database(call, *g_body); }

// A fault costs the call it happened in, and nothing of that call stays
// behind: a unit of work that could not roll back itself is rolled back whole
// when the call lets go of the database, so that no write of the failed call
// is kept and the file is not left locked against other programs.
TEST_F(FrameTest, AFaultCostsOnlyTheCallItHappenedIn) {
  struct Case {
    const char* name;
    DatabaseBody body;
    std::int64_t committed;  // probe rows once the fault has been answered
  };
  auto insert = [](Connection& c) { ASSERT_TRUE(c.exec("INSERT INTO probe VALUES (1)").has_value()); };
  const Case cases[] = {
      {"a read",
       [](Connection& c) -> Result<std::string> {
         (void)c.query_int64("SELECT COUNT(*) FROM probe");
         throw std::bad_alloc();
       },
       0},
      {"a write whose unit of work rolls back",
       [&](Connection& c) -> Result<std::string> {
         return unit_of_work(c, [&]() -> Result<std::string> {
           insert(c);
           throw std::bad_alloc();
         });
       },
       0},
      // The unit of work commits into the call's own, which the fault undoes:
      // the answer is an error, so nothing may stay.
      {"a fault after its unit of work, while the reply is made",
       [&](Connection& c) -> Result<std::string> {
         (void)unit_of_work(c, [&]() -> Status {
           insert(c);
           return {};
         });
         throw std::runtime_error("after the unit of work");
       },
       0},
      // The unit's savepoint, and the call's around it, are gone under a
      // transaction of the body's own, so their roll-backs fail and the
      // write would stay pending, uncommitted.
      {"a write whose roll-back fails",
       [&](Connection& c) -> Result<std::string> {
         return unit_of_work(c, [&]() -> Result<std::string> {
           EXPECT_TRUE(c.exec("RELEASE ov_atomic; RELEASE ov_atomic; SAVEPOINT stray").has_value());
           insert(c);
           throw std::bad_alloc();
         });
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    DatabaseSlot slot;
    slot.connection = open_database(folder / "orvanta.db").value();
    ASSERT_TRUE(slot.connection->exec("CREATE TABLE probe (n INTEGER)").has_value());
    AppState app(folder.path(), std::move(slot));
    testing::CaptureLog faults;

    Answer a;
    CommandCall faulty = make_call(&app, "get_workspace", R"({})", a);
    g_body = &c.body;
    run_contained(faulty, &run_body);
    g_body = nullptr;
    EXPECT_EQ(a.json, R"({"code":"unexpected","kind":"UNEXPECTED","messageKey":"errors.unexpected","params":{}})");
    EXPECT_EQ(faults.count(LogLevel::Error, "komut iç hatayla bitti"), 1u);
    EXPECT_TRUE(outside_writer_can_begin(folder / "orvanta.db"));
    EXPECT_EQ(committed_rows(folder / "orvanta.db"), c.committed);

    for (int i = 0; i < 2; ++i) {
      Answer b;
      auto next = make_call(&app, "get_workspace", R"({"bookId":1})", b);
      echo_book(next);
      EXPECT_TRUE(b.ok) << b.json;
      EXPECT_EQ(b.json, "1");
    }
    EXPECT_EQ(committed_rows(folder / "orvanta.db"), c.committed);
  }
}

// When SQLite runs out of memory in the middle of a write, its roll-back can
// fail for the same want of memory. The database then reads as poisoned, and
// the file stays locked, only while that lasts: the next call once memory is
// back rolls the failed call's write back and goes on.
TEST(FrameFaults, ARollBackThatRanOutOfMemoryIsDoneByALaterCall) {
  testing::SqliteMemoryFaults memory;  // before any connection opens
  testing::TempDir folder;
  const auto database = folder / "orvanta.db";
  DatabaseSlot slot;
  slot.connection = open_database(database).value();
  ASSERT_TRUE(slot.connection->exec("CREATE TABLE probe (n INTEGER); INSERT INTO probe VALUES (1)").has_value());
  AppState app(folder.path(), std::move(slot));
  testing::CaptureLog log;

  const DatabaseBody write = [&](Connection& c) -> Result<std::string> {
    return unit_of_work(c, [&]() -> Result<std::string> {
      OV_TRY(c.exec("INSERT INTO probe VALUES (2)"));
      memory.fail_next(testing::SqliteMemoryFaults::kUntilStopped);
      OV_TRY(c.exec("INSERT INTO probe VALUES (3)"));
      return std::string("null");
    });
  };
  Answer failed;
  CommandCall faulty = make_call(&app, "add_transaction", R"({})", failed);
  g_body = &write;
  run_contained(faulty, &run_body);
  g_body = nullptr;
  EXPECT_EQ(json::parse(failed.json).value().find("code")->as_string(), "unexpected");

  auto next_call = [&] {
    Answer b;
    auto call = make_call(&app, "get_workspace", R"({"bookId":1})", b);
    echo_book(call);
    return b;
  };
  // Memory still short: the roll-back cannot be done yet.
  const Answer meanwhile = next_call();
  EXPECT_EQ(json::parse(meanwhile.json).value().find("code")->as_string(), "database_lock_poisoned");

  memory.stop();
  EXPECT_FALSE(outside_writer_can_begin(database));  // the failed write still holds the file
  const Answer after = next_call();
  EXPECT_TRUE(after.ok) << after.json;
  EXPECT_EQ(log.count(LogLevel::Warn, "yarım kalan işlem geri alındı"), 1u);
  EXPECT_TRUE(outside_writer_can_begin(database));
  EXPECT_EQ(committed_rows(database), 1);  // as it was before the failed call
  EXPECT_TRUE(next_call().ok);
}

TEST_F(FrameTest, PreviewsAnswerFailuresWithoutWarning) {
  Answer a;
  auto call = make_call(state.get(), "preview_amount", R"({})", a);
  run_with_database(call, [](Connection&) -> Result<std::string> { return fail(AppError::invalid_amount()); },
                    FrameOptions{.guarded = true, .log_failure = false});
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace ov
