// The database slot that the application state shares between threads: the
// error of a failed start-up open or the open connection, behind one mutex
// that is marked poisoned when a holder unwinds while holding it and leaves
// the slot or its connection in a state no later holder may build on.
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
};

class SharedDatabase {
 public:
  SharedDatabase() = default;
  explicit SharedDatabase(DatabaseSlot slot) : slot_(std::move(slot)) {}
  SharedDatabase(const SharedDatabase&) = delete;
  SharedDatabase& operator=(const SharedDatabase&) = delete;

  // Holds the mutex for its lifetime. If it is destroyed while an exception
  // unwinds through its holder, it looks at what the holder may have left
  // half-done: a slot the holder changed, or a connection that is not as
  // every call leaves it (a unit of work whose roll-back failed, say). Then
  // the mutex stays marked poisoned for good. A holder that only worked on
  // the connection, and whose units of work all rolled back, leaves the
  // mutex as usable as it found it: the fault costs that holder's call only.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    ~Guard();

    // Whether an earlier holder unwound while holding the mutex.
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

   private:
    friend class SharedDatabase;
    Guard(SharedDatabase* owner, std::unique_lock<std::mutex> lock);
    SharedDatabase* owner_;
    std::unique_lock<std::mutex> lock_;
    int uncaught_at_start_;
    bool slot_changed_ = false;
  };

  Guard lock();
  // Absent when another thread holds the mutex now.
  std::optional<Guard> try_lock();

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // written and read only under mutex_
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
