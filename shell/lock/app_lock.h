// The application lock: the password and recovery-code records (Argon2id),
// verification with growing waits after wrong attempts, and the audit rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "storage/db.h"

namespace ov {

inline constexpr std::string_view kLockPasswordKey = "lock.password";
inline constexpr std::string_view kLockRecoveryKey = "lock.recovery";
inline constexpr std::string_view kRecoveryAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

struct LockStatusValue {
  bool enabled = false;
  std::int64_t wait_seconds = 0;
};

// Fills the buffer from the system's random source (random_source_unavailable).
using RandomSource = Status (*)(std::span<std::uint8_t> out);
Status system_random(std::span<std::uint8_t> out);

Result<std::string> enable_lock(Connection& c, std::string_view password, RandomSource random = system_random);
Status disable_lock(Connection& c, std::string_view password, std::int64_t now);
Result<std::string> change_lock_password(Connection& c, std::string_view current, std::string_view next,
                                         std::int64_t now, RandomSource random = system_random);
Result<std::string> reset_lock_with_recovery_code(Connection& c, std::string_view code, std::string_view next,
                                                  std::int64_t now, RandomSource random = system_random);
Status verify_lock_password(Connection& c, std::string_view key, std::string_view secret, std::int64_t now);
Result<LockStatusValue> load_lock_status(Connection& c, std::int64_t now);
Result<bool> lock_password_stored(Connection& c);

// Pieces with rules of their own, exposed for their tests.
Status check_lock_password_length(std::string_view password);
std::string normalize_recovery_code(std::string_view typed);
Result<std::string> hash_lock_secret(std::string_view secret, RandomSource random = system_random);
Result<std::vector<std::uint8_t>> derive_lock_hash(std::string_view secret, std::span<const std::uint8_t> salt,
                                                   std::uint32_t memory_kib, std::uint32_t passes,
                                                   std::uint32_t parallelism);
Result<std::int64_t> get_int_setting(Connection& c, std::string_view key);
std::string to_hex(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text);

}  // namespace ov
