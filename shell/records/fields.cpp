// Argument and record field readers: exact JSON forms only (5.0 and "5" are
// not integers), null read as absent, the first failure named by its key.
#include "shell/records/fields.h"

#include <limits>

namespace ov::records {
namespace {

ReadError why(std::string reason) { return ReadError{{}, std::move(reason)}; }

}  // namespace

Read<std::int64_t> read_i64(const json::Value* v) {
  if (!v) return std::unexpected(why("missing required key"));
  if (!v->is_integer()) return std::unexpected(why("expected a 64-bit integer"));
  return v->as_int();
}

Read<std::uint32_t> read_u32(const json::Value* v) {
  if (!v) return std::unexpected(why("missing required key"));
  if (!v->is_integer() || v->as_int() < 0 || v->as_int() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(why("expected an integer from 0 to 4294967295"));
  return static_cast<std::uint32_t>(v->as_int());
}

Read<std::uint8_t> read_u8(const json::Value* v) {
  if (!v) return std::unexpected(why("missing required key"));
  if (!v->is_integer() || v->as_int() < 0 || v->as_int() > 255)
    return std::unexpected(why("expected an integer from 0 to 255"));
  return static_cast<std::uint8_t>(v->as_int());
}

Read<bool> read_bool(const json::Value* v) {
  if (!v) return std::unexpected(why("missing required key"));
  if (!v->is_bool()) return std::unexpected(why("expected true or false"));
  return v->as_bool();
}

Read<std::string> read_text(const json::Value* v) {
  if (!v) return std::unexpected(why("missing required key"));
  if (!v->is_string()) return std::unexpected(why("expected a string"));
  return v->as_string();
}

Read<Date> read_date(const json::Value* v) {
  if (!v) return std::unexpected(why("missing required key"));
  if (!v->is_string()) return std::unexpected(why("invalid date"));
  auto d = parse_date(v->as_string());
  if (!d) return std::unexpected(why("invalid date"));
  return *d;
}

Read<Fields> Fields::of(const json::Value& v, std::initializer_list<std::string_view> order, std::string_view path) {
  if (!v.is_array()) return object(v, path);
  if (v.items().size() > order.size())
    return std::unexpected(ReadError{std::string(path), "expected at most " + std::to_string(order.size()) + " values"});
  Fields f;
  f.path_ = std::string(path);
  std::size_t i = 0;
  for (std::string_view key : order) {
    if (i >= v.items().size()) break;
    f.values_.emplace_back(key, &v.items()[i++]);
  }
  return f;
}

Read<Fields> Fields::object(const json::Value& v, std::string_view path) {
  if (!v.is_object()) return std::unexpected(ReadError{std::string(path), "expected an object"});
  Fields f;
  f.path_ = std::string(path);
  for (const auto& [k, item] : v.members()) f.values_.emplace_back(k, &item);
  return f;
}

const json::Value* Fields::get(std::string_view key) const {
  for (const auto& [k, v] : values_)
    if (k == key) return v->is_null() ? nullptr : v;
  return nullptr;
}

std::string Fields::path_of(std::string_view key) const {
  if (path_.empty()) return std::string(key);
  return path_ + "." + std::string(key);
}

std::string refusal_text(std::string_view command, const ReadError& e) {
  std::string out = "invalid args `";
  out += e.key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += e.reason;
  return out;
}

}  // namespace ov::records
