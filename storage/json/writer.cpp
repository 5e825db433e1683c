// Compact JSON writer: commas and quoting handled here so that reply writers
// only name their fields in order.
#include "storage/json/writer.h"

#include <charconv>
#include <cmath>

namespace ov::json {

void append_quoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  // Runs of characters that need no escape go in at once.
  std::size_t plain = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  out.append(s, plain, s.size() - plain);
  out.push_back('"');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_items_.empty()) {
    if (has_items_.back()) out_.push_back(',');
    has_items_.back() = true;
  }
}

Writer& Writer::begin_object() {
  before_value();
  out_.push_back('{');
  has_items_.push_back(false);
  return *this;
}
Writer& Writer::end_object() {
  out_.push_back('}');
  has_items_.pop_back();
  return *this;
}
Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  has_items_.push_back(false);
  return *this;
}
Writer& Writer::end_array() {
  out_.push_back(']');
  has_items_.pop_back();
  return *this;
}

Writer& Writer::key(std::string_view k) {
  before_value();
  append_quoted(out_, k);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
  return *this;
}
Writer& Writer::optional_string(const std::optional<std::string>& s) { return s ? string(*s) : null(); }

Writer& Writer::integer(std::int64_t i) {
  before_value();
  out_ += std::to_string(i);
  return *this;
}
Writer& Writer::optional_integer(std::optional<std::int64_t> i) { return i ? integer(*i) : null(); }

Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}
Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}
Writer& Writer::money(std::int64_t minor) {
  before_value();
  out_.push_back('"');
  out_ += std::to_string(minor);
  out_.push_back('"');
  return *this;
}
Writer& Writer::optional_money(std::optional<std::int64_t> minor) { return minor ? money(*minor) : null(); }
Writer& Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

Writer& Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return null();
    case Value::Type::Bool: return boolean(v.as_bool());
    case Value::Type::Integer: return integer(v.as_int());
    case Value::Type::Unsigned: return raw(std::to_string(v.as_unsigned()));
    case Value::Type::Float: {
      // Only echoed values take this path; the shortest round-trip form keeps them exact.
      char buf[32];
      auto r = std::isfinite(v.as_double()) ? std::to_chars(buf, buf + sizeof buf, v.as_double())
                                            : std::to_chars_result{buf, std::errc()};
      return raw(r.ptr == buf ? std::string_view("null") : std::string_view(buf, r.ptr - buf));
    }
    case Value::Type::String: return string(v.as_string());
    case Value::Type::Array:
      begin_array();
      for (const auto& item : v.items()) value(item);
      return end_array();
    case Value::Type::Object:
      begin_object();
      for (const auto& [k, item] : v.members()) key(k).value(item);
      return end_object();
  }
  return *this;
}

std::string write(const Value& v) {
  Writer w;
  w.value(v);
  return w.take();
}

}  // namespace ov::json
