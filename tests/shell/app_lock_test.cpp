#include "shell/lock/app_lock.h"

#include <gtest/gtest.h>

#include "storage/settings.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::TestDatabase;
using testing::query_int;

constexpr std::int64_t kNow = 1'750'000'000;

template <class T>
std::string code_of(const Result<T>& s) { return s ? "" : s.error().code; }
std::string param(const Status& s, const char* key) { return s ? "" : s.error().params.at(key); }

class AppLockTest : public ::testing::Test {
 protected:
  Connection& c() { return db.connection(); }
  std::optional<std::string> setting(std::string_view key) { return get_setting(c(), key).value(); }
  TestDatabase db;
};

TEST_F(AppLockTest, PasswordLengthCountsCharactersAsTyped) {
  struct Case { std::string password; const char* code; };
  const Case cases[] = {
      {"abcdef", ""}, {std::string(128, 'x'), ""}, {"abcde", "lock_password_too_short"},
      {std::string(129, 'x'), "lock_password_too_long"}, {"şşşşşş", ""}, {"şşşşş", "lock_password_too_short"},
      {"  ab  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(check_lock_password_length(c.password)), c.code) << c.password;
  EXPECT_EQ(param(check_lock_password_length("abc"), "min"), "6");
}

TEST_F(AppLockTest, EnableStoresTwoRecordsAndHandsOutAGroupedCode) {
  auto code = enable_lock(c(), "gizli-parola");
  ASSERT_TRUE(code.has_value());
  ASSERT_EQ(code->size(), 24u);
  for (std::size_t i = 0; i < code->size(); ++i) {
    if (i == 4 || i == 9 || i == 14 || i == 19)
      EXPECT_EQ((*code)[i], '-');
    else
      EXPECT_NE(kRecoveryAlphabet.find((*code)[i]), std::string_view::npos);
  }
  for (auto key : {kLockPasswordKey, kLockRecoveryKey}) {
    auto record = setting(key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 116u);
    EXPECT_TRUE(record->starts_with("argon2id$19456$2$1$"));
  }
  EXPECT_EQ(query_int(c(), "SELECT COUNT(*) FROM audit_log WHERE entity = 'app_lock' AND action = 'ENABLE'"), 1);
  EXPECT_EQ(code_of(enable_lock(c(), "baska-parola")), "lock_already_enabled");
  EXPECT_TRUE(verify_lock_password(c(), kLockPasswordKey, "gizli-parola", kNow).has_value());
  // The recovery code verifies however it is typed.
  std::string lower;
  for (char ch : *code) lower.push_back(ch == '-' ? ' ' : static_cast<char>(std::tolower(ch)));
  EXPECT_TRUE(verify_lock_password(c(), kLockRecoveryKey, normalize_recovery_code(lower), kNow).has_value());
}

TEST_F(AppLockTest, EmptyStoredPasswordStillCountsAsEnabled) {
  ASSERT_TRUE(set_setting(c(), kLockPasswordKey, "").has_value());
  EXPECT_EQ(code_of(enable_lock(c(), "gizli-parola")), "lock_already_enabled");
  EXPECT_TRUE(load_lock_status(c(), kNow)->enabled);
}

TEST_F(AppLockTest, WrongAttemptsCountDownThenWaitLonger) {
  ASSERT_TRUE(enable_lock(c(), "gizli-parola").has_value());
  struct Step { std::int64_t at; const char* secret; const char* code; const char* key; const char* value; };
  const Step steps[] = {
      {kNow, "yanlis", "lock_wrong_password", "remaining", "4"},
      {kNow, "yanlis", "lock_wrong_password", "remaining", "3"},
      {kNow, "yanlis", "lock_wrong_password", "remaining", "2"},
      {kNow, "yanlis", "lock_wrong_password", "remaining", "1"},
      {kNow, "yanlis", "lock_wait", "seconds", "30"},
      {kNow + 10, "gizli-parola", "lock_wait", "seconds", "20"},  // refused, right or not
      {kNow + 30, "yanlis", "lock_wait", "seconds", "60"},
      {kNow + 90, "yanlis", "lock_wait", "seconds", "120"},
      {kNow + 210, "yanlis", "lock_wait", "seconds", "240"},
      {kNow + 450, "yanlis", "lock_wait", "seconds", "480"},
      {kNow + 930, "yanlis", "lock_wait", "seconds", "900"},
      {kNow + 1830, "yanlis", "lock_wait", "seconds", "900"},
  };
  for (const auto& s : steps) {
    auto r = verify_lock_password(c(), kLockPasswordKey, s.secret, s.at);
    EXPECT_EQ(code_of(r), s.code) << s.at;
    EXPECT_EQ(param(r, s.key), s.value) << s.at;
  }
  EXPECT_EQ(*setting("lock.failures"), "11");
  EXPECT_TRUE(verify_lock_password(c(), kLockPasswordKey, "gizli-parola", kNow + 2730).has_value());
  EXPECT_FALSE(setting("lock.failures"));
  EXPECT_FALSE(setting("lock.blocked_until"));
}

// A wait is a stored wall-clock moment; however the clock moves once the wait
// has begun, the owner never waits longer than the wait that was set.
TEST_F(AppLockTest, AWaitNeverOutlastsTheWaitThatWasSet) {
  constexpr std::int64_t kHour = 3600, kDay = 86'400, kYear = 365 * kDay;
  struct Case {
    const char* name;
    const char* failures_before;  // the stored count before the wrong attempt that starts the wait
    std::int64_t moved;           // how far the clock moves after that attempt
    std::int64_t wait;            // the wait that attempt set, and the longest left after the move
  };
  const Case cases[] = {
      {"back an hour", "4", -kHour, 30},
      {"back a day", "9", -kDay, 900},
      {"back a year", "4", -kYear, 30},
      {"back a year, a longer wait", "7", -kYear, 240},
      {"forward an hour", "4", kHour, 0},
      {"forward a year", "9", kYear, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TestDatabase fresh;
    Connection& conn = fresh.connection();
    ASSERT_TRUE(enable_lock(conn, "gizli-parola").has_value());
    ASSERT_TRUE(set_setting(conn, "lock.failures", k.failures_before).has_value());
    const Status started = verify_lock_password(conn, kLockPasswordKey, "yanlis", kNow);
    EXPECT_EQ(code_of(started), "lock_wait");
    const std::int64_t at = kNow + k.moved;
    if (k.wait > 0) {
      EXPECT_EQ(load_lock_status(conn, at)->wait_seconds, k.wait);
      // The right password and the recovery code are refused only for what is left of that wait.
      const Status refused = verify_lock_password(conn, kLockPasswordKey, "gizli-parola", at + 1);
      EXPECT_EQ(code_of(refused), "lock_wait");
      EXPECT_EQ(param(refused, "seconds"), std::to_string(k.wait - 1));
      EXPECT_EQ(code_of(reset_lock_with_recovery_code(conn, "AAAA-AAAA-AAAA-AAAA-AAAA", "yeni-parola", at + 2)),
                "lock_wait");
      EXPECT_EQ(load_lock_status(conn, at + k.wait - 1)->wait_seconds, 1);
    }
    EXPECT_EQ(load_lock_status(conn, at + k.wait)->wait_seconds, 0);
    EXPECT_TRUE(verify_lock_password(conn, kLockPasswordKey, "gizli-parola", at + k.wait).has_value());
  }
}

// An end written without the count that set it (by hand, or by a program that
// kept only the end) is held to the longest wait.
TEST_F(AppLockTest, AStoredEndWithoutItsCountWaitsAtMostTheLongestWait) {
  ASSERT_TRUE(enable_lock(c(), "gizli-parola").has_value());
  ASSERT_TRUE(set_setting(c(), "lock.blocked_until", std::to_string(kNow + 31'536'030)).has_value());
  const Status refused = verify_lock_password(c(), kLockPasswordKey, "gizli-parola", kNow);
  EXPECT_EQ(param(refused, "seconds"), "900");
  EXPECT_EQ(load_lock_status(c(), kNow + 600)->wait_seconds, 300);
  EXPECT_TRUE(verify_lock_password(c(), kLockPasswordKey, "gizli-parola", kNow + 900).has_value());
}

TEST_F(AppLockTest, OddStoredCountsAndCorruptRecords) {
  ASSERT_TRUE(enable_lock(c(), "gizli-parola").has_value());
  ASSERT_TRUE(set_setting(c(), "lock.failures", "abc").has_value());
  EXPECT_EQ(param(verify_lock_password(c(), kLockPasswordKey, "x", kNow), "remaining"), "4");
  ASSERT_TRUE(set_setting(c(), "lock.failures", "-3").has_value());
  EXPECT_EQ(param(verify_lock_password(c(), kLockPasswordKey, "x", kNow), "seconds"), "900");

  std::string good = *setting(kLockPasswordKey);
  ASSERT_TRUE(set_setting(c(), "lock.failures", "2").has_value());
  ASSERT_TRUE(delete_setting(c(), "lock.blocked_until").has_value());
  const std::string salt = good.substr(19, 32), digest = good.substr(52);
  const std::string corrupt[] = {
      "argon2id$19456$2$1$" + salt,                            // five fields
      "argon2i$19456$2$1$" + salt + "$" + digest,              // other algorithm
      "argon2id$lots$2$1$" + salt + "$" + digest,              // memory not a number
      "argon2id$19456$2$1$" + salt.substr(1) + "$" + digest,   // odd salt digits
      "argon2id$19456$2$0$" + salt + "$" + digest,             // parallelism 0
  };
  for (const auto& record : corrupt) {
    ASSERT_TRUE(set_setting(c(), kLockPasswordKey, record).has_value());
    EXPECT_EQ(code_of(verify_lock_password(c(), kLockPasswordKey, "gizli-parola", kNow)), "lock_record_corrupt");
  }
  EXPECT_EQ(*setting("lock.failures"), "2");
  // A digest of another length is a wrong secret, not a corrupt record.
  ASSERT_TRUE(set_setting(c(), kLockPasswordKey, good.substr(0, good.size() - 2)).has_value());
  EXPECT_EQ(code_of(verify_lock_password(c(), kLockPasswordKey, "gizli-parola", kNow)), "lock_wrong_password");
}

TEST_F(AppLockTest, ResetChangeAndDisable) {
  auto code = enable_lock(c(), "gizli-parola").value();
  auto bad = reset_lock_with_recovery_code(c(), "AAAA-AAAA-AAAA-AAAA-AAAA", "yeni-parola", kNow);
  EXPECT_EQ(bad.error().code, "lock_wrong_recovery_code");
  EXPECT_EQ(bad.error().message_key, "errors.lock_wrong_recovery_code");
  EXPECT_EQ(bad.error().params.at("remaining"), "4");
  // Recovery codes and passwords share one count.
  EXPECT_EQ(param(verify_lock_password(c(), kLockPasswordKey, "x", kNow), "remaining"), "3");

  auto next = reset_lock_with_recovery_code(c(), code, "yeni-parola", kNow).value();
  EXPECT_NE(next, code);
  EXPECT_EQ(code_of(verify_lock_password(c(), kLockRecoveryKey, normalize_recovery_code(code), kNow)),
            "lock_wrong_password");  // the old code stopped working
  EXPECT_TRUE(verify_lock_password(c(), kLockPasswordKey, "yeni-parola", kNow).has_value());

  EXPECT_EQ(change_lock_password(c(), "yeni-parola", "kisa", kNow).error().code, "lock_password_too_short");
  ASSERT_TRUE(change_lock_password(c(), "yeni-parola", "en-yeni-parola", kNow).has_value());

  EXPECT_EQ(code_of(disable_lock(c(), "yanlis", kNow)), "lock_wrong_password");
  EXPECT_TRUE(setting(kLockPasswordKey));
  ASSERT_TRUE(disable_lock(c(), "en-yeni-parola", kNow).has_value());
  for (auto key : {"lock.password", "lock.recovery", "lock.failures", "lock.blocked_until"})
    EXPECT_FALSE(setting(key)) << key;
  EXPECT_EQ(query_int(c(), "SELECT COUNT(*) FROM audit_log WHERE entity = 'app_lock' AND action = 'DISABLE'"), 1);
  EXPECT_EQ(query_int(c(), "SELECT COUNT(*) FROM audit_log WHERE entity = 'app_lock'"), 4);
  EXPECT_EQ(code_of(reset_lock_with_recovery_code(c(), next, "yeni-parola", kNow)),
            "lock_not_enabled");
}

TEST_F(AppLockTest, StatusReportsARunningWaitEvenWithoutALock) {
  ASSERT_TRUE(set_setting(c(), "lock.blocked_until", std::to_string(kNow + 42)).has_value());
  auto s = load_lock_status(c(), kNow).value();
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.wait_seconds, 42);
  EXPECT_EQ(load_lock_status(c(), kNow + 100)->wait_seconds, 0);
}

TEST_F(AppLockTest, FailedAuditLeavesTheOldSecretsInForce) {
  auto first = enable_lock(c(), "gizli-parola").value();
  std::string before = *setting(kLockPasswordKey);
  // Refuse the audit row: the new secrets must not be kept without it.
  testing::exec_or_throw(c(), "CREATE TRIGGER no_audit BEFORE INSERT ON audit_log WHEN NEW.entity = 'app_lock' "
                              "BEGIN SELECT RAISE(ABORT, 'audit refused'); END;");
  EXPECT_FALSE(change_lock_password(c(), "gizli-parola", "yeni-parola", kNow).has_value());
  EXPECT_EQ(*setting(kLockPasswordKey), before);
  EXPECT_TRUE(verify_lock_password(c(), kLockRecoveryKey, normalize_recovery_code(first), kNow).has_value());
}

TEST_F(AppLockTest, RandomSourceFailure) {
  RandomSource broken = [](std::span<std::uint8_t>) -> Status {
    return fail(AppError::environment("random_source_unavailable"));
  };
  EXPECT_EQ(enable_lock(c(), "gizli-parola", broken).error().code, "random_source_unavailable");
  EXPECT_FALSE(setting(kLockPasswordKey));
}

TEST(LockHex, RoundTripAndRefusals) {
  std::vector<std::uint8_t> bytes = {0x00, 0xab, 0xff};
  EXPECT_EQ(to_hex(bytes), "00abff");
  EXPECT_EQ(from_hex("00ABff").value(), bytes);
  EXPECT_FALSE(from_hex("abc"));
  EXPECT_FALSE(from_hex("zz"));
}

}  // namespace
}  // namespace ov
