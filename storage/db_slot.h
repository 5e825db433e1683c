// The database slot that the application state shares between threads: the
// error of a failed open or the open connection, behind one mutex that is
// marked poisoned while a holder has left the slot or its connection in a
// state no later holder may build on.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "core/error.h"
#include "storage/db.h"

namespace ov {

struct DatabaseSlot {
  std::optional<AppError> open_error;     // kept unchanged, handed out as a copy
  std::optional<Connection> connection;   // absent after a failed open and after shut-down
  // The open failed by an internal fault (memory ran out), which says nothing
  // of the file: the next command that needs the database opens it again.
  bool open_again = false;
};

class SharedDatabase {
 public:
  SharedDatabase() = default;
  explicit SharedDatabase(DatabaseSlot slot) : slot_(std::move(slot)) {}
  SharedDatabase(const SharedDatabase&) = delete;
  SharedDatabase& operator=(const SharedDatabase&) = delete;

  // Holds the mutex for its lifetime. When it is released it looks at what
  // the holder leaves behind. A connection that is not as every call leaves
  // it (a unit of work whose roll-back failed, a transaction left open) is
  // settled on the spot: rolled back whole, back to what it was before the
  // holder began. Should that fail too (SQLite's roll-back needs memory, the
  // very thing a fault most often ran out of), the mutex reads as poisoned
  // until a later holder's lock settles it. A holder that unwinds after it
  // changed the slot leaves it half-changed, and that poisons the mutex for
  // good. A holder whose units of work all rolled back leaves the mutex as
  // usable as it found it: the fault costs that holder's call only.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

    // Whether an earlier holder left the slot half-changed, or its
    // connection half-done beyond what this lock could settle.
    bool poisoned() const;
    // The slot itself, poisoned or not (shut-down skips a poisoned one),
    // for a holder that changes it: should that holder unwind, the slot
    // counts as half-changed.
    DatabaseSlot& slot();
    // The slot's connection when there is one, whatever else the slot
    // holds; for a holder that works through it without changing the slot.
    Connection* present_connection();
    // In this order: database_lock_poisoned (Unexpected), a copy of the stored
    // open error, database_closed (Unexpected); else the connection.
    Result<Connection*> connection();
    // Whether the stored open error came from a fault, so that opening again may succeed.
    bool open_due_again() const;
    // Stores an opening's outcome in the slot in steps that cannot fail: the
    // connection (clearing the error), or the error with whether it was a fault.
    void store_opening(Result<Connection> opened, bool faulted) noexcept;

   private:
    friend class SharedDatabase;
    Guard(SharedDatabase* owner, std::unique_lock<std::mutex> lock);
    SharedDatabase* owner_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_at_start_;
    bool slot_changed_ = false;
  };

  // Both settle a connection that an earlier holder left half-done, when they can.
  Guard lock();
  // Absent when another thread holds the mutex now.
  std::optional<Guard> try_lock();

 private:
  // Settles the slot's connection, if any; whether none is left half-done.
  bool settle_connection() noexcept;
  // At a lock: what an earlier holder left unsettled, tried again now that memory may be back.
  void retry_settling() noexcept;
  std::mutex mutex_;
  // Written and read only under mutex_.
  bool poisoned_ = false;   // a holder unwound with the slot half-changed: for good
  bool unsettled_ = false;  // the connection was left half-done and could not be settled yet
  DatabaseSlot slot_;
};

// What the automatic backup worker needs of the application state; the
// shell's state provides it.
class BackupHost {
 public:
  virtual ~BackupHost() = default;
  // Fixed for the life of the process.
  virtual const std::filesystem::path& data_folder() const = 0;
  virtual SharedDatabase& database() = 0;
  // Told when a pass starts and ends writing a backup, so that screens kept
  // waiting for the database meanwhile can say why.
  virtual void writing_backup(bool writing) { (void)writing; }
};

}  // namespace ov
