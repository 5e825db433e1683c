// Tests of the settings store on the settings table as the schema defines it.
#include "storage/settings.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/capture_log.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::TestDatabase;

// On the settings table of the latest schema.
class Settings : public ::testing::Test {
 protected:
  Connection& conn() { return db_.connection(); }
  std::optional<std::string> read(std::string_view key) {
    auto value = get_setting(conn(), key);
    EXPECT_TRUE(value.has_value()) << key;
    return value.value_or(std::nullopt);
  }
  std::int64_t rows(std::string_view key) {
    auto stmt = conn().prepare("SELECT COUNT(*) FROM settings WHERE key = ?1");
    stmt->bind_text(1, key);
    EXPECT_TRUE(stmt->step_row().has_value());
    return stmt->column_int64(0).value_or(-1);
  }

  TestDatabase db_;
};

TEST_F(Settings, WriteReplaceAndRead) {
  CaptureLog log;
  EXPECT_EQ(read("backup.auto_enabled"), std::optional<std::string>());
  ASSERT_TRUE(set_setting(conn(), "backup.auto_enabled", "1").has_value());
  EXPECT_EQ(read("backup.auto_enabled"), std::optional<std::string>("1"));
  ASSERT_TRUE(set_setting(conn(), "backup.auto_enabled", "0").has_value());
  EXPECT_EQ(read("backup.auto_enabled"), std::optional<std::string>("0"));
  EXPECT_EQ(rows("backup.auto_enabled"), 1);
  // Reading an absent key is neither a failure nor logged.
  EXPECT_TRUE(log.records().empty());
}

TEST_F(Settings, DeleteOfAbsentAndPresentKeys) {
  ASSERT_TRUE(delete_setting(conn(), "lock.password").has_value());
  EXPECT_EQ(read("lock.password"), std::optional<std::string>());
  ASSERT_TRUE(set_setting(conn(), "lock.password", "x").has_value());
  ASSERT_TRUE(set_setting(conn(), "lock.recovery", "y").has_value());
  ASSERT_TRUE(delete_setting(conn(), "lock.password").has_value());
  EXPECT_EQ(read("lock.password"), std::optional<std::string>());
  EXPECT_EQ(read("lock.recovery"), std::optional<std::string>("y"));
}

TEST_F(Settings, EmptyTextIsAValueAndKeysAreExact) {
  struct Case {
    std::string key;
    std::string value;
  };
  const Case cases[] = {
      {"app.version", ""},
      {"", "empty key"},
      {"active_book_id", "Robert'); DROP TABLE settings;--"},
      {"App.Version", "case matters"},
      {"backup.location", "C:\\Kullanıcılar\\Ayşe\\Yedekler"},
  };
  for (const auto& c : cases) ASSERT_TRUE(set_setting(conn(), c.key, c.value).has_value()) << c.key;
  for (const auto& c : cases) EXPECT_EQ(read(c.key), std::optional<std::string>(c.value)) << c.key;
  EXPECT_EQ(conn().query_int64("SELECT COUNT(*) FROM settings"), 5);  // a fresh database holds none
}

TEST_F(Settings, FailuresGoThroughTheMapping) {
  ASSERT_TRUE(conn().exec("DROP TABLE settings").has_value());
  CaptureLog log;
  EXPECT_EQ(get_setting(conn(), "k").error(), AppError::unexpected("database_error"));
  EXPECT_EQ(set_setting(conn(), "k", "v").error(), AppError::unexpected("database_error"));
  EXPECT_EQ(delete_setting(conn(), "k").error(), AppError::unexpected("database_error"));
  EXPECT_EQ(log.count(LogLevel::Error, "beklenmeyen veritabanı hatası"), 3u);
}

TEST_F(Settings, SeveralKeysInOneUnitChangeTogetherOrNotAtAll) {
  ASSERT_TRUE(set_setting(conn(), "lock.failures", "2").has_value());
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(set_setting(conn(), "lock.failures", "0"));
    OV_TRY(set_setting(conn(), "lock.blocked_until", "2025-01-01T00:00:00Z"));
    return fail(AppError::unexpected("stop"));
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(read("lock.failures"), std::optional<std::string>("2"));
  EXPECT_EQ(read("lock.blocked_until"), std::optional<std::string>());
}

}  // namespace
}  // namespace ov
