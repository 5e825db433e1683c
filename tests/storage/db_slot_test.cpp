// The shared database slot: which failure a holder gets, and the poisoned
// mark left by a holder that unwinds while holding the mutex.
#include "storage/db_slot.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "support/temp_dir.h"

namespace ov {
namespace {

void unwind_while_holding(SharedDatabase& db) {
  try {
    auto guard = db.lock();
    throw std::runtime_error("holder fails halfway");
  } catch (const std::runtime_error&) {
  }
}

TEST(SharedDatabase, HolderGetsTheConnectionOrTheFailureInOrder) {
  testing::TempDir dir;
  DatabaseSlot open;
  open.connection = open_database(dir / "orvanta.db").value();
  SharedDatabase with_connection(std::move(open));
  auto got = with_connection.lock().connection();
  ASSERT_TRUE(got.has_value());
  EXPECT_NE(*got, nullptr);

  DatabaseSlot failed;
  failed.open_error = with_param(AppError::business_rule("database_newer_than_app"), "database", "9");
  SharedDatabase with_error(std::move(failed));
  const AppError stored = *with_error.lock().slot().open_error;
  EXPECT_EQ(with_error.lock().connection(), fail(stored));  // a copy, unchanged
  EXPECT_EQ(with_error.lock().slot().open_error, stored);

  SharedDatabase closed;
  EXPECT_EQ(closed.lock().connection(), fail(AppError::unexpected("database_closed")));

  // Poisoned wins over a stored error.
  unwind_while_holding(with_error);
  EXPECT_EQ(with_error.lock().connection(), fail(AppError::unexpected("database_lock_poisoned")));
}

TEST(SharedDatabase, OnlyUnwindingPoisonsTheMutexAndThePoisonStays) {
  SharedDatabase db;
  { auto guard = db.lock(); }
  EXPECT_FALSE(db.lock().poisoned());

  // A guard taken while another exception is already in flight is not
  // poisoned by that exception alone.
  try {
    struct TakesLockWhileUnwinding {
      SharedDatabase& db;
      ~TakesLockWhileUnwinding() { auto guard = db.lock(); }
    } during{db};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(db.lock().poisoned());

  unwind_while_holding(db);
  EXPECT_TRUE(db.lock().poisoned());
  EXPECT_TRUE(db.lock().poisoned());
}

TEST(SharedDatabase, TryLockFailsWhileAnotherThreadHoldsIt) {
  SharedDatabase db;
  auto guard = db.lock();
  EXPECT_FALSE(std::async(std::launch::async, [&] { return db.try_lock().has_value(); }).get());
}

}  // namespace
}  // namespace ov
