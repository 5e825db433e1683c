// The lock commands own the lock flag: who sets it, who clears it, and which
// commands still answer while it is set.
#include <gtest/gtest.h>

#include <ctime>

#include "command_harness.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CommandHarness;

TEST(AppLockCommands, EnableLockUnlockAndReset) {
  CommandHarness h;
  EXPECT_EQ(h.call("lock_app", "{}").json, R"({"enabled":false,"locked":false,"waitSeconds":0})");
  EXPECT_FALSE(h.state().locked.load());

  auto code = h.call("enable_app_lock", R"({"password":"gizli-parola"})");
  ASSERT_TRUE(code.ok) << code.json;
  auto recovery = json::parse(code.json)->as_string();
  EXPECT_EQ(recovery.size(), 24u);
  EXPECT_FALSE(h.state().locked.load());  // enabling does not lock the running program
  EXPECT_EQ(h.call("enable_app_lock", R"({"password":"gizli-parola"})").code(), "lock_already_enabled");

  EXPECT_EQ(h.call("lock_app", "{}").json, R"({"enabled":true,"locked":true,"waitSeconds":0})");
  EXPECT_EQ(h.call("enable_app_lock", R"({"password":"gizli-parola"})").code(), "app_locked");
  EXPECT_EQ(h.call("disable_app_lock", R"({"password":"gizli-parola"})").code(), "app_locked");

  auto wrong = h.call("unlock_app", R"({"password":"yanlis"})");
  EXPECT_EQ(wrong.code(), "lock_wrong_password");
  EXPECT_TRUE(h.state().locked.load());
  EXPECT_EQ(h.call("get_lock_status", "{}").json, R"({"enabled":true,"locked":true,"waitSeconds":0})");

  EXPECT_EQ(h.call("reset_app_lock", R"({"code":")" + recovery + R"(","new":"kisa"})").code(),
            "lock_password_too_short");
  std::string lower;
  for (char ch : recovery)
    if (ch != '-') lower.push_back(static_cast<char>(std::tolower(ch)));
  auto reset = h.call("reset_app_lock", R"({"code":")" + lower + R"(","new":"yeni-parola"})");
  ASSERT_TRUE(reset.ok) << reset.json;
  EXPECT_FALSE(h.state().locked.load());
  EXPECT_NE(json::parse(reset.json)->as_string(), recovery);

  EXPECT_EQ(h.call("disable_app_lock", R"({"password":"yeni-parola"})").json, "null");
  EXPECT_EQ(h.call("get_lock_status", "{}").json, R"({"enabled":false,"locked":false,"waitSeconds":0})");
  EXPECT_TRUE(h.call("unlock_app", "{}").refused_as_text());
}

// What a refused attempt writes (the count of wrong passwords, a wait's end
// that a clock set back had pushed off) stays, although the call answers an
// error and nothing else it did is kept.
TEST(AppLockCommands, WhatARefusedAttemptRecordsStays) {
  struct Case {
    const char* name;
    const char* failures;  // stored before, or null
    bool far_end;          // a wait's end a year off stored before
    const char* password;
    const char* code;
    const char* failures_after;
  };
  const Case cases[] = {
      {"a first wrong password", nullptr, false, "yanlis", "lock_wrong_password", "1"},
      {"a fifth wrong password", "4", false, "yanlis", "lock_wait", "5"},
      {"the right one while a wait pushed off runs", nullptr, true, "gizli-parola", "lock_wait", "<NULL>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandHarness h;
    ASSERT_TRUE(h.call("enable_app_lock", R"({"password":"gizli-parola"})").ok);
    ASSERT_TRUE(h.call("lock_app", "{}").ok);
    if (c.failures)
      testing::exec_or_throw(h.db(), std::string("INSERT INTO settings VALUES ('lock.failures', '") + c.failures + "')");
    const std::int64_t year_off = std::time(nullptr) + 365LL * 86'400;
    if (c.far_end)
      testing::exec_or_throw(h.db(),
                             "INSERT INTO settings VALUES ('lock.blocked_until', '" + std::to_string(year_off) + "')");
    EXPECT_EQ(h.call("unlock_app", std::string(R"({"password":")") + c.password + R"("})").code(), c.code);
    EXPECT_TRUE(h.state().locked.load());
    EXPECT_EQ(testing::query_text(h.db(), "SELECT (SELECT value FROM settings WHERE key = 'lock.failures')"), c.failures_after);
    if (c.far_end) {
      // The wait starts again from the attempt at its own length.
      const std::int64_t end =
          testing::query_int(h.db(), "SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'lock.blocked_until'");
      EXPECT_LE(end, std::time(nullptr) + 900);
    }
  }
}

}  // namespace
}  // namespace ov
