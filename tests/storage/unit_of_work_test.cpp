// Tests of units of work: commit, roll-back, nesting, the savepoint guard, and
// a transaction that SQLite itself rolled back underneath open units.
#include "storage/error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <new>
#include <optional>
#include <string_view>

#include "storage/db.h"
#include "support/capture_log.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::TempDir;

class UnitOfWork : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(dir_ / "u.db");
    ASSERT_TRUE(opened.has_value());
    conn_.emplace(std::move(opened).value());
    // A trigger that ends the whole transaction, as a full disk or an I/O error can.
    ASSERT_TRUE(conn().exec("CREATE TABLE t (v INTEGER NOT NULL) STRICT;"
                            "CREATE TRIGGER t_kill BEFORE INSERT ON t WHEN NEW.v < 0 "
                            "BEGIN SELECT RAISE(ROLLBACK, 'entry_frozen'); END;").has_value());
  }

  Connection& conn() { return *conn_; }
  Status insert(std::int64_t v) {
    Statement stmt = OV_TRY(conn().prepare_cached("INSERT INTO t (v) VALUES (?1)"));
    stmt.bind_int64(1, v);
    return stmt.run();
  }
  std::int64_t count() { return conn().query_int64("SELECT COUNT(*) FROM t").value_or(-1); }
  std::int64_t sum() { return conn().query_int64("SELECT COALESCE(SUM(v), 0) FROM t").value_or(-1); }

  TempDir dir_;
  std::optional<Connection> conn_;
};

TEST_F(UnitOfWork, CommitsTheBodysWorkAndReturnsItsResult) {
  Result<int> r = unit_of_work(conn(), [&]() -> Result<int> {
    OV_TRY(insert(1));
    OV_TRY(insert(2));
    return 7;
  });
  EXPECT_EQ(r, 7);
  EXPECT_EQ(sum(), 3);
  EXPECT_FALSE(conn().in_transaction());
}

TEST_F(UnitOfWork, FailedBodyLeavesNoTraceAndItsErrorIsReturnedUnchanged) {
  const AppError wanted = with_param(AppError::validation("amount_must_be_positive"), "field", "amount");
  CaptureLog log;
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    return fail(wanted);
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), wanted);
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(conn().in_transaction());
  EXPECT_TRUE(log.records().empty());
}

TEST_F(UnitOfWork, FailedStatementRollsBackTheStatementsBeforeIt) {
  ASSERT_TRUE(conn().exec("CREATE TABLE u (v INTEGER NOT NULL UNIQUE) STRICT").has_value());
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    OV_TRY(conn().exec("INSERT INTO u VALUES (1); INSERT INTO u VALUES (1)"));
    return {};
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), AppError::business_rule("already_exists"));
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(conn().query_int64("SELECT COUNT(*) FROM u"), 0);
}

TEST_F(UnitOfWork, HandledInnerFailureUndoesOnlyTheInnerWork) {
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    Status inner = unit_of_work(conn(), [&]() -> Status {
      OV_TRY(insert(10));
      return fail(AppError::business_rule("period_locked"));
    });
    EXPECT_EQ(inner.error(), AppError::business_rule("period_locked"));
    EXPECT_TRUE(conn().in_transaction());  // the outer unit is still open
    Status kept = unit_of_work(conn(), [&]() -> Status { return insert(100); });
    EXPECT_TRUE(kept.has_value());
    return insert(2);
  });
  ASSERT_TRUE(s.has_value()) << s.error().one_line();
  EXPECT_EQ(sum(), 103);
}

TEST_F(UnitOfWork, InnerErrorTravellingOutRollsBackEveryUnit) {
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    return unit_of_work(conn(), [&]() -> Status {
      OV_TRY(insert(2));
      return unit_of_work(conn(), [&]() -> Status {
        OV_TRY(insert(3));
        return fail(AppError::integrity("entry_unbalanced"));
      });
    });
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), AppError::integrity("entry_unbalanced"));
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(conn().in_transaction());
}

TEST_F(UnitOfWork, GuardRollsBackUnlessReleased) {
  {
    auto sp = Savepoint::begin(conn());
    ASSERT_TRUE(sp.has_value());
    ASSERT_TRUE(insert(1).has_value());
  }  // dropped without release
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(conn().in_transaction());
  {
    auto sp = Savepoint::begin(conn());
    ASSERT_TRUE(sp.has_value());
    ASSERT_TRUE(insert(5).has_value());
    ASSERT_TRUE(sp->release().has_value());
  }
  EXPECT_EQ(sum(), 5);
}

TEST_F(UnitOfWork, TransactionRolledBackBySqliteKeepsTheTrueErrorAndFailsEveryEnclosingUnit) {
  ASSERT_TRUE(insert(1000).has_value());  // committed before, must survive
  CaptureLog log;
  std::optional<AppError> inner_error;
  std::optional<AppError> after_loss;
  Status outer = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    Status inner = unit_of_work(conn(), [&]() -> Status {
      OV_TRY(insert(2));
      return insert(-1);  // SQLite ends the whole transaction here
    });
    inner_error = inner.error();
    // A caller that carries on after the inner failure (as a loop over items
    // does) must not write outside the transaction that is gone ...
    if (Status more = insert(3); !more) after_loss = more.error();
    // ... nor open a fresh unit that would commit on its own.
    Status sibling = unit_of_work(conn(), [&]() -> Status { return insert(4); });
    EXPECT_FALSE(sibling.has_value());
    return {};
  });
  ASSERT_TRUE(inner_error.has_value());
  EXPECT_EQ(*inner_error, AppError::integrity("entry_frozen"));  // not "no such savepoint"
  ASSERT_TRUE(after_loss.has_value());
  EXPECT_EQ(*after_loss, AppError::integrity("entry_frozen"));
  ASSERT_FALSE(outer.has_value());  // never reported as committed
  EXPECT_EQ(outer.error(), AppError::integrity("entry_frozen"));
  EXPECT_TRUE(log.records().empty());
  EXPECT_FALSE(conn().in_transaction());
  EXPECT_EQ(sum(), 1000);

  // Once the outermost unit has ended the connection works normally again.
  Status next = unit_of_work(conn(), [&]() -> Status { return insert(7); });
  EXPECT_TRUE(next.has_value());
  EXPECT_EQ(sum(), 1007);
}

TEST_F(UnitOfWork, TransactionRolledBackUnderTheOutermostUnitReturnsTheBodysError) {
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    return insert(-1);
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), AppError::integrity("entry_frozen"));
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(unit_of_work(conn(), [&]() -> Status { return insert(2); }).has_value());
  EXPECT_EQ(sum(), 2);
}

TEST_F(UnitOfWork, BodyIgnoringTheLostTransactionStillFails) {
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    (void)insert(-1);  // the failure is dropped by a careless body
    return {};
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), AppError::integrity("entry_frozen"));
  EXPECT_EQ(count(), 0);
}

TEST_F(UnitOfWork, FullDiskMidUnitIsDiskFullAndNothingIsKept) {
  // Limit the file to its present size so that growing it fails as a full disk.
  const std::int64_t pages = conn().query_int64("PRAGMA page_count").value_or(0);
  ASSERT_TRUE(conn().exec("PRAGMA max_page_count = " + std::to_string(pages)).has_value());
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    Statement big = OV_TRY(conn().prepare("WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                           "INSERT INTO t (v) SELECT i FROM n"));
    return big.run();
  });
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error(), AppError::environment("disk_full"));
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(conn().in_transaction());
}

// Counts the savepoints SQLite is asked to open while it lives.
class SavepointCounter {
 public:
  explicit SavepointCounter(Connection& c) : handle_(c.handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &SavepointCounter::on_statement, this);
  }
  ~SavepointCounter() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  int opened() const { return opened_; }

 private:
  static int on_statement(unsigned, void* self, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql != nullptr && std::string_view(sql).starts_with("SAVEPOINT")) ++static_cast<SavepointCounter*>(self)->opened_;
    return 0;
  }
  sqlite3* handle_;
  int opened_ = 0;
};

TEST_F(UnitOfWork, UnitsInsideOneSavepointScopeShareTheEnclosingSavepoint) {
  SavepointCounter counter(conn());
  Status s = unit_of_work(conn(), [&]() -> Status {
    OneSavepointScope one(conn());
    for (int i = 1; i <= 3; ++i) {
      OV_TRY(unit_of_work(conn(), [&]() -> Status {
        return unit_of_work(conn(), [&]() -> Status { return insert(i); });
      }));
    }
    return {};
  });
  ASSERT_TRUE(s.has_value()) << s.error().one_line();
  EXPECT_EQ(sum(), 6);
  EXPECT_EQ(counter.opened(), 1);
  EXPECT_FALSE(conn().in_transaction());
}

// A nested unit sharing the savepoint cannot undo its own part, so even a
// caller that handles its failure cannot commit the rest: nothing is kept.
TEST_F(UnitOfWork, FailureInsideOneSavepointScopeLeavesNothingEvenWhenHandled) {
  for (const bool handled : {false, true}) {
    Status s = unit_of_work(conn(), [&]() -> Status {
      OneSavepointScope one(conn());
      OV_TRY(unit_of_work(conn(), [&]() -> Status { return insert(1); }));
      Status inner = unit_of_work(conn(), [&]() -> Status {
        OV_TRY(insert(10));
        return fail(AppError::business_rule("period_locked"));
      });
      if (!handled) return inner;
      EXPECT_FALSE(insert(100).has_value()) << "the doomed unit takes no more statements";
      return {};
    });
    ASSERT_FALSE(s.has_value()) << handled;
    EXPECT_EQ(s.error(), AppError::business_rule("period_locked")) << handled;
    EXPECT_EQ(count(), 0) << handled;
    EXPECT_FALSE(conn().in_transaction()) << handled;
  }
  // After the doomed unit the connection takes work as before.
  EXPECT_TRUE(unit_of_work(conn(), [&]() -> Status { return insert(5); }).has_value());
  EXPECT_EQ(sum(), 5);
}

// A scope opened in a nested unit: its doom ends with that unit, and the
// enclosing unit that handles the failure keeps its own work.
TEST_F(UnitOfWork, DoomOfANestedScopeEndsWithItsUnit) {
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    Status doomed = unit_of_work(conn(), [&]() -> Status {
      OneSavepointScope one(conn());
      OV_TRY(insert(10));
      return unit_of_work(conn(), [&]() -> Status { return fail(AppError::business_rule("period_locked")); });
    });
    EXPECT_EQ(doomed.error(), AppError::business_rule("period_locked"));
    return insert(2);
  });
  ASSERT_TRUE(s.has_value()) << s.error().one_line();
  EXPECT_EQ(sum(), 3);
}

// Outside any unit there is no savepoint to share: units nest as usual.
// The record of a failure (kept_past_roll_back) stays with the error that
// undoes everything else, however deep in the units it was made, and is
// made at once where no unit is open.
TEST_F(UnitOfWork, AKeptRecordOutlivesTheRollBackOfTheWorkAroundIt) {
  auto record = [&](std::int64_t v) { keep_past_roll_back(conn(), [this, v](Connection&) { return insert(v); }); };
  struct Case {
    const char* name;
    std::function<Status()> call;
    std::int64_t sum;  // of what stays
  };
  const Case cases[] = {
      {"outside any unit",
       [&]() -> Status {
         record(1);
         EXPECT_EQ(sum(), 1);  // already written
         return {};
       },
       1},
      {"in a unit that fails",
       [&]() -> Status {
         return unit_of_work(conn(), [&]() -> Status {
           OV_TRY(insert(100));
           record(2);
           return fail(AppError::validation("lock_wrong_password"));
         });
       },
       2},
      {"in a nested unit, the error travelling out",
       [&]() -> Status {
         return unit_of_work(conn(), [&]() -> Status {
           OV_TRY(insert(100));
           return unit_of_work(conn(), [&]() -> Status {
             record(3);
             EXPECT_EQ(count(), 1);  // not before the outermost unit has ended
             return fail(AppError::environment("backup_failed"));
           });
         });
       },
       3},
      {"in a nested unit whose failure the outer one handles",
       [&]() -> Status {
         return unit_of_work(conn(), [&]() -> Status {
           OV_TRY(insert(100));
           (void)unit_of_work(conn(), [&]() -> Status {
             record(4);
             return fail(AppError::environment("backup_failed"));
           });
           return {};
         });
       },
       104},
      {"in a unit that SQLite rolled back whole",
       [&]() -> Status {
         return unit_of_work(conn(), [&]() -> Status {
           record(5);
           return insert(-1);
         });
       },
       5},
      {"in a unit thrown through",
       [&]() -> Status {
         try {
           (void)unit_of_work(conn(), [&]() -> Status {
             OV_TRY(insert(100));
             record(6);
             throw std::bad_alloc();
           });
         } catch (const std::bad_alloc&) {
         }
         return {};
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(conn().exec("DELETE FROM t").has_value());
    (void)c.call();
    EXPECT_EQ(sum(), c.sum);
    EXPECT_FALSE(conn().in_transaction());
  }
}

// A transaction that could not be undone stays open around the records:
// they are dropped with it instead of committing with the failed work.
TEST_F(UnitOfWork, AKeptRecordGoesWithATransactionThatCouldNotBeUndone) {
  Status s = unit_of_work(conn(), [&]() -> Status {
    keep_past_roll_back(conn(), [this](Connection&) { return insert(7); });
    // The unit's savepoint is gone under a transaction of the body's own.
    EXPECT_TRUE(conn().exec("RELEASE ov_atomic; BEGIN").has_value());
    OV_TRY(insert(100));
    return fail(AppError::validation("lock_wrong_password"));
  });
  EXPECT_FALSE(s.has_value());
  ASSERT_TRUE(conn().in_transaction());
  ASSERT_TRUE(conn().exec("ROLLBACK").has_value());
  EXPECT_EQ(count(), 0);
}

TEST_F(UnitOfWork, OneSavepointScopeOutsideAnyUnitChangesNothing) {
  OneSavepointScope one(conn());
  Status s = unit_of_work(conn(), [&]() -> Status {
    OV_TRY(insert(1));
    Status inner = unit_of_work(conn(), [&]() -> Status {
      OV_TRY(insert(10));
      return fail(AppError::business_rule("period_locked"));
    });
    EXPECT_FALSE(inner.has_value());
    return insert(2);
  });
  ASSERT_TRUE(s.has_value()) << s.error().one_line();
  EXPECT_EQ(sum(), 3);
}

}  // namespace
}  // namespace ov
