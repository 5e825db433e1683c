// Application lock service. Every operation runs under the caller's database
// mutex, so the failure count needs no guard of its own.
#include "shell/lock/app_lock.h"

#include <argon2.h>
#include <sys/random.h>

#include <algorithm>
#include <charconv>
#include <cerrno>

#include "core/unicode_text.h"
#include "storage/error.h"
#include "storage/repo/entries.h"
#include "storage/settings.h"

namespace ov {
namespace {

constexpr std::string_view kFailuresKey = "lock.failures";
constexpr std::string_view kBlockedKey = "lock.blocked_until";
constexpr std::uint32_t kMemoryKib = 19456;
constexpr std::uint32_t kPasses = 2;
constexpr std::uint32_t kParallelism = 1;
constexpr std::int64_t kMaxFailures = 4'294'967'295LL;
constexpr std::int64_t kFreeAttempts = 5;  // wrong attempts before the first wait
constexpr std::int64_t kLongestWait = 900;

AppError lock_error(ErrorKind kind, std::string_view code) { return AppError::make(kind, code); }

std::optional<std::uint32_t> parse_u32(std::string_view t) {
  if (t.empty()) return std::nullopt;
  for (char ch : t)
    if (ch < '0' || ch > '9') return std::nullopt;
  std::uint32_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

Status audit(Connection& c, std::string_view action) {
  return insert_audit_log(c, std::nullopt, "app_lock", std::nullopt, action, std::nullopt);
}

Status clear_lock_failures(Connection& c) {
  OV_TRY(delete_setting(c, kFailuresKey));
  OV_TRY(delete_setting(c, kBlockedKey));
  return {};
}

// The stored count of wrong attempts; one that is out of range counts as the most.
Result<std::int64_t> failure_count(Connection& c) {
  const std::int64_t n = OV_TRY(get_int_setting(c, kFailuresKey));
  return (n < 0 || n > kMaxFailures) ? kMaxFailures : n;
}

// The wait that the count's latest wrong attempt set.
std::int64_t wait_after(std::int64_t count) {
  std::int64_t shift = std::min<std::int64_t>(count - kFreeAttempts, 10);
  return std::min<std::int64_t>(30LL << shift, kLongestWait);
}

// A wrong attempt is counted, and from the fifth on it sets a wait. The
// count stays when the call rolls back for the error it answers.
AppError record_lock_failure_or(Connection& c, std::int64_t now) {
  auto n = failure_count(c);
  if (!n) return n.error();
  const std::int64_t count = std::min(*n + 1, kMaxFailures);
  std::optional<std::int64_t> blocked_until;
  AppError error = with_param(lock_error(ErrorKind::Validation, "lock_wrong_password"), "remaining",
                              std::to_string(kFreeAttempts - count));
  if (count >= kFreeAttempts) {
    const std::int64_t wait = wait_after(count);
    blocked_until = now + wait;
    error = with_param(lock_error(ErrorKind::Validation, "lock_wait"), "seconds", std::to_string(wait));
  }
  keep_past_roll_back(c, [count, blocked_until](Connection& k) -> Status {
    OV_TRY(set_setting(k, kFailuresKey, std::to_string(count)));
    if (blocked_until) OV_TRY(set_setting(k, kBlockedKey, std::to_string(*blocked_until)));
    return {};
  });
  return error;
}

// The seconds still to wait at `now`. The end of a wait is a wall-clock
// moment, and a clock set back after the wait began would stretch it without
// bound (a clock a year ahead, then corrected, would lock the owner out for a
// year). So a wait never runs longer than the one that was set: nothing else
// writes the count while a wait runs, so the count tells that wait, and when
// the end lies further off than that, the wait starts again from now at its
// own length. A clock set forward simply ends it. The new end stays when the
// call rolls back for the wait it answers.
Result<std::int64_t> running_wait(Connection& c, std::int64_t now) {
  const std::int64_t blocked = OV_TRY(get_int_setting(c, kBlockedKey));
  if (blocked <= now) return 0;
  const std::int64_t count = OV_TRY(failure_count(c));
  // An end stored without the count that set it is held to the longest wait.
  const std::int64_t set = count >= kFreeAttempts ? wait_after(count) : kLongestWait;
  std::int64_t left = 0;
  if (!__builtin_sub_overflow(blocked, now, &left) && left <= set) return left;
  keep_past_roll_back(c, [end = now + set](Connection& k) { return set_setting(k, kBlockedKey, std::to_string(end)); });
  return set;
}

// Stores new password and recovery records together with the change's audit
// row, so a failed audit never leaves a new code in force that nobody saw.
Result<std::string> store_lock_secrets(Connection& c, std::string_view password, std::string_view action,
                                       RandomSource random) {
  std::uint8_t bytes[20];
  OV_TRY(random(std::span<std::uint8_t>(bytes)));
  std::string grouped;
  for (int i = 0; i < 20; ++i) {
    if (i == 4 || i == 8 || i == 12 || i == 16) grouped.push_back('-');
    grouped.push_back(kRecoveryAlphabet[bytes[i] % kRecoveryAlphabet.size()]);
  }
  auto password_record = OV_TRY(hash_lock_secret(password, random));
  auto recovery_record = OV_TRY(hash_lock_secret(normalize_recovery_code(grouped), random));
  OV_TRY(unit_of_work(c, [&]() -> Status {
    OV_TRY(set_setting(c, kLockPasswordKey, password_record));
    OV_TRY(set_setting(c, kLockRecoveryKey, recovery_record));
    OV_TRY(delete_setting(c, kFailuresKey));
    OV_TRY(delete_setting(c, kBlockedKey));
    return audit(c, action);
  }));
  return grouped;
}

}  // namespace

Status system_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(AppError::environment("random_source_unavailable"));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  auto nibble = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

Result<std::int64_t> get_int_setting(Connection& c, std::string_view key) {
  auto v = OV_TRY(get_setting(c, key));
  if (!v) return 0;
  std::string_view t = *v;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  std::int64_t out = 0;
  if (t.empty() || (t[0] != '-' && (t[0] < '0' || t[0] > '9'))) return 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
  return out;
}

Status check_lock_password_length(std::string_view password) {
  std::size_t count = 0, pos = 0;
  while (pos < password.size()) {
    next_scalar(password, pos);
    ++count;
  }
  if (count < 6) return fail(with_param(AppError::validation("lock_password_too_short"), "min", "6"));
  if (count > 128) return fail(AppError::validation("lock_password_too_long"));
  return {};
}

std::string normalize_recovery_code(std::string_view typed) {
  std::string out;
  for (char ch : typed) {
    if (ch >= 'a' && ch <= 'z') out.push_back(static_cast<char>(ch - 'a' + 'A'));
    else if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) out.push_back(ch);
  }
  return out;
}

Result<std::vector<std::uint8_t>> derive_lock_hash(std::string_view secret, std::span<const std::uint8_t> salt,
                                                   std::uint32_t m, std::uint32_t t, std::uint32_t p) {
  if (t < 1 || m < 8 || p < 1 || p > 16'777'215 || static_cast<std::uint64_t>(m) < 8ULL * p)
    return fail(AppError::integrity("lock_record_corrupt"));
  if (salt.size() < 8 || salt.size() > 4'294'967'295ULL || secret.size() >= 4'294'967'296ULL)
    return fail(AppError::unexpected("lock_hash_failed"));
  std::vector<std::uint8_t> digest(32);
  int rc = argon2id_hash_raw(t, m, p, secret.data(), secret.size(), salt.data(), salt.size(), digest.data(),
                             digest.size());
  if (rc != ARGON2_OK) return fail(AppError::unexpected("lock_hash_failed"));
  return digest;
}

Result<std::string> hash_lock_secret(std::string_view secret, RandomSource random) {
  std::uint8_t salt[16];
  OV_TRY(random(std::span<std::uint8_t>(salt)));
  auto digest = OV_TRY(derive_lock_hash(secret, salt, kMemoryKib, kPasses, kParallelism));
  return "argon2id$19456$2$1$" + to_hex(salt) + "$" + to_hex(digest);
}

Status verify_lock_password(Connection& c, std::string_view key, std::string_view secret, std::int64_t now) {
  auto stored = OV_TRY(get_setting(c, key));
  if (!stored) return fail(AppError::business_rule("lock_not_enabled"));
  if (const std::int64_t wait = OV_TRY(running_wait(c, now)); wait >= 1)
    return fail(with_param(AppError::validation("lock_wait"), "seconds", std::to_string(wait)));

  std::vector<std::string_view> fields;
  std::string_view rest = *stored;
  for (;;) {
    auto at = rest.find('$');
    fields.push_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  auto corrupt = [] { return fail(AppError::integrity("lock_record_corrupt")); };
  if (fields.size() != 6 || fields[0] != "argon2id") return corrupt();
  auto m = parse_u32(fields[1]), t = parse_u32(fields[2]), p = parse_u32(fields[3]);
  auto salt = from_hex(fields[4]), digest = from_hex(fields[5]);
  if (!m || !t || !p || !salt || !digest) return corrupt();

  auto derived = OV_TRY(derive_lock_hash(secret, *salt, *m, *t, *p));
  bool same = derived.size() == digest->size();
  std::uint8_t diff = 0;
  for (std::size_t i = 0; same && i < derived.size(); ++i) diff |= derived[i] ^ (*digest)[i];
  if (same && diff == 0) return clear_lock_failures(c);
  return fail(record_lock_failure_or(c, now));
}

Result<std::string> enable_lock(Connection& c, std::string_view password, RandomSource random) {
  if (OV_TRY(get_setting(c, kLockPasswordKey))) return fail(AppError::business_rule("lock_already_enabled"));
  OV_TRY(check_lock_password_length(password));
  return store_lock_secrets(c, password, "ENABLE", random);
}

Result<std::string> change_lock_password(Connection& c, std::string_view current, std::string_view next,
                                         std::int64_t now, RandomSource random) {
  OV_TRY(check_lock_password_length(next));
  OV_TRY(verify_lock_password(c, kLockPasswordKey, current, now));
  return store_lock_secrets(c, next, "CHANGE", random);
}

Result<std::string> reset_lock_with_recovery_code(Connection& c, std::string_view code, std::string_view next,
                                                  std::int64_t now, RandomSource random) {
  OV_TRY(check_lock_password_length(next));
  if (auto v = verify_lock_password(c, kLockRecoveryKey, normalize_recovery_code(code), now); !v) {
    AppError e = std::move(v).error();
    if (e.code == "lock_wrong_password") {
      e.code = "lock_wrong_recovery_code";
      e.message_key = "errors.lock_wrong_recovery_code";
    }
    return fail(std::move(e));
  }
  return store_lock_secrets(c, next, "RESET", random);
}

Status disable_lock(Connection& c, std::string_view password, std::int64_t now) {
  OV_TRY(verify_lock_password(c, kLockPasswordKey, password, now));
  return unit_of_work(c, [&]() -> Status {
    OV_TRY(delete_setting(c, kLockPasswordKey));
    OV_TRY(delete_setting(c, kLockRecoveryKey));
    OV_TRY(delete_setting(c, kFailuresKey));
    OV_TRY(delete_setting(c, kBlockedKey));
    return audit(c, "DISABLE");
  });
}

Result<LockStatusValue> load_lock_status(Connection& c, std::int64_t now) {
  LockStatusValue s;
  s.enabled = OV_TRY(get_setting(c, kLockPasswordKey)).has_value();
  s.wait_seconds = OV_TRY(running_wait(c, now));
  return s;
}

Result<bool> lock_password_stored(Connection& c) { return OV_TRY(get_setting(c, kLockPasswordKey)).has_value(); }

}  // namespace ov
