// Compact JSON text written straight from values, keys in the order given:
// the writer of command replies and backup manifests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/json/value.h"

namespace ov::json {

// Appends s as a JSON string literal (quotes included).
void append_quoted(std::string& out, std::string_view s);

class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);

  Writer& string(std::string_view s);
  Writer& optional_string(const std::optional<std::string>& s);
  Writer& integer(std::int64_t i);
  Writer& optional_integer(std::optional<std::int64_t> i);
  Writer& boolean(bool b);
  Writer& null();
  // Money travels as a decimal string of minor units; an absent amount as null.
  Writer& money(std::int64_t minor);
  Writer& optional_money(std::optional<std::int64_t> minor);
  // Text that is already JSON, spliced in as one value.
  Writer& raw(std::string_view json);
  Writer& value(const Value& v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  std::string out_;
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

// The compact text of a parsed value, members in their stored order.
std::string write(const Value& v);

}  // namespace ov::json
