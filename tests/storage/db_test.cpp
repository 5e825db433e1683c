// Tests of opening the connection, statement batches, binding and the statement cache.
#include "storage/db.h"

#include <gtest/gtest.h>

#include "support/capture_log.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::TempDir;

TEST(OpenDatabase, Smoke) {
  TempDir dir;
  auto conn = open_database(dir / "x.db");
  ASSERT_TRUE(conn.has_value()) << conn.error().one_line();
  ASSERT_TRUE(conn->exec("CREATE TABLE t (a INTEGER)").has_value());
}

}  // namespace
}  // namespace ov
