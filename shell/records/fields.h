// Typed reading of command arguments and input records: an object read by key
// (unknown keys ignored) or an array read by declaration order.
#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "storage/json/value.h"

namespace ov::records {

// Why an argument could not be read; the command frame turns it into the
// plain-text refusal naming the argument and the command.
struct ReadError {
  std::string key;     // the argument or field path, e.g. "input.amount"
  std::string reason;  // "missing", "expected an integer", ...
};
template <class T>
using Read = std::expected<T, ReadError>;

// Value-level readers; `v` is nullptr for a missing key.
Read<std::int64_t> read_i64(const json::Value* v);
Read<std::uint32_t> read_u32(const json::Value* v);
Read<std::uint8_t> read_u8(const json::Value* v);
Read<bool> read_bool(const json::Value* v);
Read<std::string> read_text(const json::Value* v);
Read<Date> read_date(const json::Value* v);

class Fields {
 public:
  // An object, or an array of at most order.size() values taken in that order.
  static Read<Fields> of(const json::Value& v, std::initializer_list<std::string_view> order,
                         std::string_view path = {});
  // An object only (command arguments).
  static Read<Fields> object(const json::Value& v, std::string_view path = {});

  // The value, or nullptr when the key is missing or null.
  const json::Value* get(std::string_view key) const;
  bool present(std::string_view key) const { return get(key) != nullptr; }

  Read<std::int64_t> i64(std::string_view key) const { return need(key, read_i64); }
  Read<std::uint32_t> u32(std::string_view key) const { return need(key, read_u32); }
  Read<bool> boolean(std::string_view key) const { return need(key, read_bool); }
  Read<std::string> text(std::string_view key) const { return need(key, read_text); }
  Read<Date> date(std::string_view key) const { return need(key, read_date); }

  Read<std::optional<std::int64_t>> opt_i64(std::string_view key) const { return maybe(key, read_i64); }
  Read<std::optional<std::uint8_t>> opt_u8(std::string_view key) const { return maybe(key, read_u8); }
  Read<std::optional<bool>> opt_bool(std::string_view key) const { return maybe(key, read_bool); }
  Read<std::optional<std::string>> opt_text(std::string_view key) const { return maybe(key, read_text); }
  Read<std::optional<Date>> opt_date(std::string_view key) const { return maybe(key, read_date); }

  // A nested record read by `reader(const json::Value&, path)`; absent when missing or null.
  template <class F>
  auto opt_record(std::string_view key, F reader) const
      -> Read<std::optional<typename decltype(reader(std::declval<const json::Value&>(), std::string()))::value_type>> {
    const json::Value* v = get(key);
    if (!v) return std::nullopt;
    auto r = reader(*v, path_of(key));
    if (!r) return std::unexpected(std::move(r).error());
    return std::optional(std::move(*r));
  }

  // A required nested record.
  template <class F>
  auto record(std::string_view key, F reader) const -> decltype(reader(std::declval<const json::Value&>(), std::string())) {
    const json::Value* v = get(key);
    if (!v) return std::unexpected(ReadError{path_of(key), "missing required key"});
    return reader(*v, path_of(key));
  }

  std::string path_of(std::string_view key) const;

 private:
  template <class F>
  auto need(std::string_view key, F read) const -> decltype(read(nullptr)) {
    auto r = read(get(key));
    if (!r) return std::unexpected(ReadError{path_of(key), r.error().reason});
    return r;
  }
  template <class F>
  auto maybe(std::string_view key, F read) const -> Read<std::optional<typename decltype(read(nullptr))::value_type>> {
    const json::Value* v = get(key);
    if (!v) return std::nullopt;
    auto r = read(v);
    if (!r) return std::unexpected(ReadError{path_of(key), r.error().reason});
    return std::optional(std::move(*r));
  }

  std::vector<std::pair<std::string_view, const json::Value*>> values_;
  std::string path_;
};

// "invalid args `bookId` for command `add_transaction`: missing required key"
std::string refusal_text(std::string_view command, const ReadError& e);

}  // namespace ov::records
