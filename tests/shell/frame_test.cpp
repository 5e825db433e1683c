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

// The body run_body runs, as a command function is a plain function.
const DatabaseBody* g_body = nullptr;
void run_body(CommandCall& call) { run_with_database(call, *g_body); }

// A fault costs the call it happened in; it costs the session only when the
// unit of work it unwound could not be rolled back, which poisons the
// database for good.
TEST_F(FrameTest, AFaultCostsOneCallUnlessItsUnitOfWorkCouldNotBeRolledBack) {
  struct Case {
    const char* name;
    DatabaseBody body;
    bool poisons;
    std::int64_t committed;  // probe rows once the fault has been answered
  };
  auto insert = [](Connection& c) { ASSERT_TRUE(c.exec("INSERT INTO probe VALUES (1)").has_value()); };
  const Case cases[] = {
      {"a read",
       [](Connection& c) -> Result<std::string> {
         (void)c.query_int64("SELECT COUNT(*) FROM probe");
         throw std::bad_alloc();
       },
       false, 0},
      {"a write whose unit of work rolls back",
       [&](Connection& c) -> Result<std::string> {
         return unit_of_work(c, [&]() -> Result<std::string> {
           insert(c);
           throw std::bad_alloc();
         });
       },
       false, 0},
      {"a fault after its unit of work committed",
       [&](Connection& c) -> Result<std::string> {
         (void)unit_of_work(c, [&]() -> Status {
           insert(c);
           return {};
         });
         throw std::runtime_error("after the commit");
       },
       false, 1},
      // The unit's savepoint is gone under a transaction of the body's own,
      // so its roll-back fails and the write stays pending, uncommitted.
      {"a write whose roll-back fails",
       [&](Connection& c) -> Result<std::string> {
         return unit_of_work(c, [&]() -> Result<std::string> {
           EXPECT_TRUE(c.exec("RELEASE ov_atomic; SAVEPOINT stray").has_value());
           insert(c);
           throw std::bad_alloc();
         });
       },
       true, 0},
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

    // The next calls: the poisoned mark is never cleared.
    for (int i = 0; i < 2; ++i) {
      Answer b;
      auto next = make_call(&app, "get_workspace", R"({"bookId":1})", b);
      echo_book(next);
      if (c.poisons) {
        EXPECT_EQ(json::parse(b.json).value().find("code")->as_string(), "database_lock_poisoned");
      } else {
        EXPECT_TRUE(b.ok);
        EXPECT_EQ(b.json, "1");
      }
    }
    EXPECT_EQ(committed_rows(folder / "orvanta.db"), c.committed);
  }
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
