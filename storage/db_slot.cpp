// The shared database slot and its poisoning mutex.
#include "storage/db_slot.h"

#include <exception>

#include "core/log.h"

namespace ov {

SharedDatabase::Guard::Guard(SharedDatabase* owner, std::unique_lock<std::mutex> lock)
    : owner_(owner), lock_(std::move(lock)), uncaught_at_start_(std::uncaught_exceptions()) {}

SharedDatabase::Guard::Guard(Guard&& other) noexcept
    : owner_(other.owner_),
      lock_(std::move(other.lock_)),
      uncaught_at_start_(other.uncaught_at_start_),
      slot_changed_(other.slot_changed_) {
  other.owner_ = nullptr;
}

SharedDatabase::Guard::~Guard() {
  if (!owner_ || !lock_.owns_lock()) return;
  // More exceptions in flight than when the lock was taken: the holder is
  // unwinding. Its units of work have rolled back on the way out by now (or
  // failed to); what remains to judge is what it leaves for the next holder.
  const bool unwinding = std::uncaught_exceptions() > uncaught_at_start_;
  if (unwinding && slot_changed_) owner_->poisoned_ = true;
  const std::optional<Connection>& connection = owner_->slot_.connection;
  // An unwinding holder may also have cut a memo's filling short, which the
  // settling drops.
  if (unwinding || owner_->unsettled_ || (connection && !connection->settled())) (void)owner_->settle_connection();
}

bool SharedDatabase::Guard::poisoned() const { return owner_->poisoned_ || owner_->unsettled_; }

DatabaseSlot& SharedDatabase::Guard::slot() {
  slot_changed_ = true;
  return owner_->slot_;
}

Connection* SharedDatabase::Guard::present_connection() {
  return owner_->slot_.connection ? &*owner_->slot_.connection : nullptr;
}

Result<Connection*> SharedDatabase::Guard::connection() {
  if (poisoned()) return fail(AppError::unexpected("database_lock_poisoned"));
  if (owner_->slot_.open_error) return fail(*owner_->slot_.open_error);
  if (!owner_->slot_.connection) return fail(AppError::unexpected("database_closed"));
  return &*owner_->slot_.connection;
}

bool SharedDatabase::Guard::open_due_again() const {
  const DatabaseSlot& s = owner_->slot_;
  return !poisoned() && !s.connection && s.open_error && s.open_again;
}

void SharedDatabase::Guard::store_opening(Result<Connection> opened, bool faulted) noexcept {
  DatabaseSlot& s = owner_->slot_;
  if (opened) {
    s.connection = std::move(*opened);
    s.open_error.reset();
    s.open_again = false;
  } else {
    s.open_error = std::move(opened).error();
    s.open_again = faulted;
  }
}

bool SharedDatabase::settle_connection() noexcept {
  unsettled_ = slot_.connection && !slot_.connection->settle();
  return !unsettled_;
}

SharedDatabase::Guard SharedDatabase::lock() {
  Guard guard(this, std::unique_lock<std::mutex>(mutex_));
  if (unsettled_) retry_settling();
  return guard;
}

std::optional<SharedDatabase::Guard> SharedDatabase::try_lock() {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  Guard guard(this, std::move(lock));
  if (unsettled_) retry_settling();
  return guard;
}

void SharedDatabase::retry_settling() noexcept {
  if (!settle_connection()) return;
  try {
    log_warn("ov_storage::db", "yarım kalan işlem geri alındı");
  } catch (...) {
  }
}

}  // namespace ov
