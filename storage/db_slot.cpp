// The shared database slot and its poisoning mutex.
#include "storage/db_slot.h"

#include <exception>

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
  // More exceptions in flight than when the lock was taken: the holder is
  // unwinding. Its units of work have rolled back on the way out by now (or
  // failed to); what remains to judge is what it leaves for the next holder.
  if (!owner_ || !lock_.owns_lock() || std::uncaught_exceptions() <= uncaught_at_start_) return;
  std::optional<Connection>& connection = owner_->slot_.connection;
  const bool settled = connection ? connection->settle_after_fault() : true;
  if (slot_changed_ || !settled) owner_->poisoned_ = true;
}

bool SharedDatabase::Guard::poisoned() const { return owner_->poisoned_; }

DatabaseSlot& SharedDatabase::Guard::slot() {
  slot_changed_ = true;
  return owner_->slot_;
}

Connection* SharedDatabase::Guard::present_connection() {
  return owner_->slot_.connection ? &*owner_->slot_.connection : nullptr;
}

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
