// The entry an earlier request with the same idempotency key left in the
// book, looked up inside the credit operation's unit of work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "storage/repo/entries.h"

namespace ov::credit {

// None without a key.
inline Result<std::optional<std::int64_t>> earlier_entry(Connection& connection, std::int64_t book_id,
                                                         const std::optional<std::string>& key) {
  if (!key) return std::optional<std::int64_t>();
  return find_entry_by_idempotency_key(connection, book_id, *key);
}

}  // namespace ov::credit
