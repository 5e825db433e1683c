// The shared database slot and its poisoning mutex.
#include "storage/db_slot.h"

#include <exception>

namespace ov {

SharedDatabase::Guard::Guard(SharedDatabase* owner, std::unique_lock<std::mutex> lock)
    : owner_(owner), lock_(std::move(lock)), uncaught_at_start_(std::uncaught_exceptions()) {}

SharedDatabase::Guard::Guard(Guard&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)), uncaught_at_start_(other.uncaught_at_start_) {
  other.owner_ = nullptr;
}

SharedDatabase::Guard::~Guard() {
  // More exceptions in flight than when the lock was taken: the holder is
  // unwinding, so the slot may be half-changed.
  if (owner_ && lock_.owns_lock() && std::uncaught_exceptions() > uncaught_at_start_) owner_->poisoned_ = true;
}

bool SharedDatabase::Guard::poisoned() const { return owner_->poisoned_; }

DatabaseSlot& SharedDatabase::Guard::slot() { return owner_->slot_; }

Result<Connection*> SharedDatabase::Guard::connection() {
  if (owner_->poisoned_) return fail(AppError::unexpected("database_lock_poisoned"));
  if (owner_->slot_.open_error) return fail(*owner_->slot_.open_error);
  if (!owner_->slot_.connection) return fail(AppError::unexpected("database_closed"));
  return &*owner_->slot_.connection;
}

SharedDatabase::Guard SharedDatabase::lock() { return Guard(this, std::unique_lock<std::mutex>(mutex_)); }

std::optional<SharedDatabase::Guard> SharedDatabase::try_lock() {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return Guard(this, std::move(lock));
}

}  // namespace ov
