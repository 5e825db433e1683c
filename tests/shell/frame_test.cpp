#include "shell/dispatch/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/dispatch/dispatcher.h"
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

void throwing_body(CommandCall& call) {
  run_with_database(call, [](Connection&) -> Result<std::string> { throw std::runtime_error("fault"); });
}

TEST_F(FrameTest, BodyThatUnwindsPoisonsTheDatabaseForGood) {
  Answer a;
  auto call = make_call(state.get(), "get_workspace", R"({})", a);
  run_contained(call, &throwing_body);
  EXPECT_EQ(a.json, R"({"code":"unexpected","kind":"UNEXPECTED","messageKey":"errors.unexpected","params":{}})");
  for (int i = 0; i < 2; ++i) {
    Answer b;
    auto next = make_call(state.get(), "get_workspace", R"({"bookId":1})", b);
    echo_book(next);
    EXPECT_EQ(json::parse(b.json).value().find("code")->as_string(), "database_lock_poisoned");
  }
  // The fault's own warning, then one for each later command.
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 3u);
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
