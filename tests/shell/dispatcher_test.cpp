// The dispatcher's lanes and the containment of command faults: where each
// kind of command runs, that the dispatching thread never waits on the
// database, and that a command that throws is answered while the process
// goes on, with the database poisoned only while what the fault left half-done
// cannot be undone.
#include "shell/dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "command_harness.h"
#include "shell/dispatch/frame.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::PendingCall;
using testing::Reply;

constexpr std::string_view kFaultReply =
    R"({"code":"unexpected","kind":"UNEXPECTED","messageKey":"errors.unexpected","params":{}})";

// What the test commands saw, in the order they ran.
struct Trace {
  std::mutex mutex;
  std::vector<std::int64_t> books;
  std::vector<std::thread::id> threads;
  void add(std::int64_t book) {
    std::lock_guard lock(mutex);
    books.push_back(book);
    threads.push_back(std::this_thread::get_id());
  }
};
Trace* g_trace = nullptr;

// Reads `bookId` and answers with it, on the database.
void echo_book(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection&) -> Result<std::string> {
    g_trace->add(book_id);
    return std::to_string(book_id);
  });
}

void answer_plain(CommandCall& call) {
  run_without_database(
      call,
      []() -> Result<std::string> {
        g_trace->add(0);
        return std::string("\"plain\"");
      },
      {.guarded = false});
}

void throw_under_guard(CommandCall& call) {
  run_with_database(call, [](Connection&) -> Result<std::string> { throw std::bad_alloc(); });
}

// A fault that leaves a transaction open, as a unit of work whose roll-back
// failed does: the call's own savepoint is gone under a transaction of the body's.
void throw_in_open_transaction(CommandCall& call) {
  run_with_database(call, [](Connection& c) -> Result<std::string> {
    EXPECT_TRUE(c.exec("RELEASE ov_atomic; BEGIN").has_value());
    throw std::bad_alloc();
  });
}

void throw_outside_guard(CommandCall& call) {
  if (!command_args(call)) return;
  throw std::runtime_error("after the frame");
}

void answer_then_throw(CommandCall& call) {
  call.reply.resolve("\"done\"");
  throw std::runtime_error("after the answer");
}

// Claims the progress slot on the dispatching thread, then faults in the pool
// while it holds the database.
void claim_then_throw(CommandCall& call) {
  auto claim = call.state->progress.claim(OperationKind::Import);
  if (!claim) return call.reply.reject(error_to_reply(claim.error()));
  call.continue_in_pool([claim = std::move(*claim)](CommandCall& queued) mutable {
    run_with_database(queued, [](Connection&) -> Result<std::string> { throw std::logic_error("in the pool"); });
  });
}

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    g_trace = &trace;
    DatabaseSlot slot;
    slot.connection = open_database(dir / "orvanta.db").value();
    state = std::make_unique<AppState>(dir.path(), std::move(slot));
  }
  ~DispatcherTest() override { g_trace = nullptr; }

  std::shared_ptr<PendingCall> start(Dispatcher& d, std::string name, const char* args) {
    auto pending = std::make_shared<PendingCall>();
    CommandCall call;
    call.name = std::move(name);
    call.args = json::parse(args).value();
    call.state = state.get();
    call.reply = ReplyChannel([pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); });
    EXPECT_TRUE(d.dispatch(std::move(call)));
    return pending;
  }

  Trace trace;
  testing::TempDir dir;
  std::unique_ptr<AppState> state;
  TaskPool pool{2};
};

TEST_F(DispatcherTest, TheDispatchingThreadNeverWaitsOnTheDatabase) {
  CommandRegistry registry;
  ASSERT_TRUE(registry.add("get_workspace", &echo_book));
  ASSERT_TRUE(registry.add("list_profiles", &answer_plain, Placement::DispatchingThread));
  ASSERT_TRUE(registry.add("restore_backup", &echo_book));
  Dispatcher d(registry, pool);

  std::vector<std::shared_ptr<PendingCall>> queued;
  std::shared_ptr<PendingCall> async;
  {
    auto held = state->database.lock();  // as an import holds it
    for (const char* args : {R"({"bookId":1})", R"({"bookId":2})", R"({"bookId":3})"}) {
      queued.push_back(start(d, "get_workspace", args));
      // Answered before dispatch returned, with three commands waiting ahead of it.
      const Reply plain = start(d, "list_profiles", "{}")->reply();
      EXPECT_TRUE(plain.answered);
      EXPECT_EQ(plain.json, "\"plain\"");
    }
    async = start(d, "restore_backup", R"({"bookId":4})");
    for (const auto& q : queued) EXPECT_FALSE(q->reply().answered);
    EXPECT_FALSE(async->reply().answered);
  }
  d.drain();
  for (std::size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(queued[i]->reply().json, std::to_string(i + 1));
  EXPECT_EQ(async->reply().json, "4");

  // The three database commands ran in arrival order on one thread of their
  // own; the plain ones on the dispatching thread.
  std::vector<std::int64_t> synchronous;
  std::thread::id command_thread;
  for (std::size_t i = 0; i < trace.books.size(); ++i) {
    const std::int64_t b = trace.books[i];
    if (b == 0) {
      EXPECT_EQ(trace.threads[i], std::this_thread::get_id());
    }
    if (b < 1 || b > 3) continue;
    synchronous.push_back(b);
    if (b == 1) command_thread = trace.threads[i];
    EXPECT_EQ(trace.threads[i], command_thread);
  }
  EXPECT_EQ(synchronous, (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_NE(command_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, UnknownAndUnfilledNames) {
  CommandRegistry registry;
  EXPECT_FALSE(registry.add("no_such_command", &echo_book));
  // A placement must fit the command's mode.
  EXPECT_FALSE(registry.add("restore_backup", &echo_book, Placement::DispatchingThread));
  EXPECT_FALSE(registry.add("get_workspace", &echo_book, Placement::CheckThenPool));
  Dispatcher d(registry, pool);

  auto pending = std::make_shared<PendingCall>();
  CommandCall unknown;
  unknown.name = "Get_workspace";
  unknown.state = state.get();
  unknown.reply = ReplyChannel([pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); });
  EXPECT_FALSE(d.dispatch(std::move(unknown)));
  d.drain();
  EXPECT_FALSE(pending->reply().answered);

  auto later = start(d, "list_reports", R"({"bookId":1})");
  d.drain();
  EXPECT_EQ(json::parse(later->reply().json).value().find("code")->as_string(), "not_implemented");
}

TEST_F(DispatcherTest, AFaultInACommandIsAnsweredAndTheProcessGoesOn) {
  struct Case {
    const char* name;  // the slot the faulty function fills, which fixes its lane
    CommandFn fn;
    Placement placement;
    std::string_view reply;
    const char* error;
  };
  const Case cases[] = {
      {"get_workspace", &throw_under_guard, Placement::Default, kFaultReply, "std::bad_alloc"},
      {"restore_backup", &throw_under_guard, Placement::Default, kFaultReply, "std::bad_alloc"},
      {"get_workspace", &throw_in_open_transaction, Placement::Default, kFaultReply, "std::bad_alloc"},
      {"restore_backup", &throw_in_open_transaction, Placement::Default, kFaultReply, "std::bad_alloc"},
      {"get_dashboard", &throw_outside_guard, Placement::Default, kFaultReply, "after the frame"},
      {"list_profiles", &throw_outside_guard, Placement::DispatchingThread, kFaultReply, "after the frame"},
      {"run_import", &claim_then_throw, Placement::CheckThenPool, kFaultReply, "in the pool"},
      {"get_workspace", &answer_then_throw, Placement::Default, "\"done\"", "after the answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatabaseSlot slot;
    slot.connection = open_database(dir / "orvanta.db").value();
    state = std::make_unique<AppState>(dir.path(), std::move(slot));
    CommandRegistry registry;
    ASSERT_TRUE(registry.add(c.name, c.fn, c.placement));
    ASSERT_TRUE(registry.add("list_accounts", &echo_book));
    Dispatcher d(registry, pool);
    testing::CaptureLog log;

    auto faulty = start(d, c.name, R"({})");
    d.drain();
    EXPECT_EQ(faulty->reply().json, c.reply);
    EXPECT_EQ(faulty->reply().ok, c.reply == "\"done\"");
    const auto errors = log.matching(LogLevel::Error, "komut iç hatayla bitti");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].module, "orvanta_lib::commands");
    EXPECT_EQ(errors[0].field("command"), c.name);
    EXPECT_EQ(errors[0].field("error"), c.error);
    const auto warns = log.matching(LogLevel::Warn, "komut başarısız");
    if (c.reply == kFaultReply) {
      ASSERT_EQ(warns.size(), 1u);
      EXPECT_EQ(warns[0].field("code"), "unexpected");
    } else {
      EXPECT_TRUE(warns.empty());
    }
    EXPECT_FALSE(state->progress.active.load());  // a claim is given back on the way out

    // The process goes on, and so does the database: a transaction the fault
    // left open was rolled back as the faulty call let go of it.
    auto next = start(d, "list_accounts", R"({"bookId":7})");
    d.drain();
    EXPECT_EQ(next->reply().json, "7");
  }
}

}  // namespace
}  // namespace ov
