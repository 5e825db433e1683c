// The lock commands own the lock flag: who sets it, who clears it, and which
// commands still answer while it is set.
#include <gtest/gtest.h>

#include "command_harness.h"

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

}  // namespace
}  // namespace ov
