// The shared database slot: which failure a holder gets, and the poisoned
// mark left by a holder that unwinds while holding the mutex and leaves the
// slot or its connection half-done.
#include "storage/db_slot.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>

#include "storage/error.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

// A holder that fails halfway through changing the slot.
void unwind_while_holding(SharedDatabase& db) {
  try {
    auto guard = db.lock();
    guard.slot();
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

// What a holder leaves behind decides whether the next one may build on it:
// a connection left half-done is rolled back whole when the holder lets go,
// and the mutex reads as poisoned only while that cannot be done (a
// statement that a live owner still steps) or for good when an unwinding
// holder left the slot half-changed.
TEST(SharedDatabase, AHolderPoisonsOnlyWhatCannotBeSettled) {
  enum class After { Settled, PoisonedWhileHeld, PoisonedForGood };
  struct Case {
    const char* name;
    // What the holder did before it failed; `leaked` outlives the holder.
    std::function<void(SharedDatabase::Guard&, std::optional<Statement>& leaked)> work;
    After after;
    bool unwinds = true;  // the holder ends by an exception, else it returns
  };
  static const std::string kCached = "SELECT n FROM probe";
  const Case cases[] = {
      {"read through the connection", [](SharedDatabase::Guard& g, std::optional<Statement>&) {
         Connection& c = *g.connection().value();
         (void)c.query_int64("SELECT COUNT(*) FROM probe");
       }, After::Settled},
      {"a unit of work that rolled back on the way out", [](SharedDatabase::Guard& g, std::optional<Statement>&) {
         Connection& c = *g.connection().value();
         auto unit = Savepoint::begin(c);
         ASSERT_TRUE(unit.has_value());
         ASSERT_TRUE(c.exec("INSERT INTO probe VALUES (2)").has_value());
         throw std::bad_alloc();  // the unit's guard rolls back first
       }, After::Settled},
      {"a cached statement that stepped and was given back", [](SharedDatabase::Guard& g, std::optional<Statement>&) {
         Connection& c = *g.connection().value();
         Statement stmt = c.prepare_cached(kCached).value();
         ASSERT_TRUE(stmt.step().has_value());
       }, After::Settled},
      {"a transaction left open", [](SharedDatabase::Guard& g, std::optional<Statement>&) {
         ASSERT_TRUE(g.connection().value()->exec("BEGIN; INSERT INTO probe VALUES (3)").has_value());
       }, After::Settled},
      {"a transaction left open by a holder that returned", [](SharedDatabase::Guard& g, std::optional<Statement>&) {
         ASSERT_TRUE(g.connection().value()->exec("BEGIN; INSERT INTO probe VALUES (3)").has_value());
       }, After::Settled, false},
      {"a savepoint left open", [](SharedDatabase::Guard& g, std::optional<Statement>&) {
         ASSERT_TRUE(g.connection().value()->exec("SAVEPOINT stray; INSERT INTO probe VALUES (4)").has_value());
       }, After::Settled},
      {"a cached statement still stepping", [](SharedDatabase::Guard& g, std::optional<Statement>& leaked) {
         leaked = g.connection().value()->prepare_cached(kCached).value();
         ASSERT_TRUE(leaked->step().has_value());
       }, After::PoisonedWhileHeld},
      {"a statement still stepping in a transaction", [](SharedDatabase::Guard& g, std::optional<Statement>& leaked) {
         Connection& c = *g.connection().value();
         ASSERT_TRUE(c.exec("BEGIN; INSERT INTO probe VALUES (5)").has_value());
         leaked = c.prepare("SELECT n FROM probe").value();
         ASSERT_TRUE(leaked->step().has_value());
       }, After::PoisonedWhileHeld},
      {"the slot changed",
       [](SharedDatabase::Guard& g, std::optional<Statement>&) { g.slot().open_error.reset(); }, After::PoisonedForGood},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    DatabaseSlot slot;
    slot.connection = open_database(dir / "orvanta.db").value();
    ASSERT_TRUE(slot.connection->exec("CREATE TABLE probe (n INTEGER); INSERT INTO probe VALUES (1)").has_value());
    SharedDatabase db(std::move(slot));
    std::optional<Statement> leaked;  // goes before the connection
    try {
      auto guard = db.lock();
      c.work(guard, leaked);
      if (c.unwinds) throw std::runtime_error("holder fails");
    } catch (const std::exception&) {
    }
    for (bool owner_gone : {false, true}) {
      if (owner_gone) leaked.reset();
      auto guard = db.lock();
      const bool poisoned =
          c.after == After::PoisonedForGood || (c.after == After::PoisonedWhileHeld && !owner_gone);
      EXPECT_EQ(guard.poisoned(), poisoned) << (owner_gone ? "once the statement's owner is gone" : "at once");
      if (!poisoned) {
        Connection& conn = *guard.connection().value();
        EXPECT_FALSE(conn.in_transaction());
        EXPECT_EQ(conn.query_int64("SELECT COUNT(*) FROM probe"), 1);  // only what was committed
      } else {
        EXPECT_EQ(guard.connection(), fail(AppError::unexpected("database_lock_poisoned")));
      }
    }
  }
}

TEST(SharedDatabase, TryLockFailsWhileAnotherThreadHoldsIt) {
  SharedDatabase db;
  auto guard = db.lock();
  EXPECT_FALSE(std::async(std::launch::async, [&] { return db.try_lock().has_value(); }).get());
}

}  // namespace
}  // namespace ov
