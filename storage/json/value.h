// A parsed JSON document held as plain values: the strict reader behind
// command arguments and backup manifests (duplicate keys and deep nesting refused).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::json {

class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
  using Member = std::pair<std::string, Value>;

  Value() = default;
  static Value null() { return Value(); }
  static Value boolean(bool b);
  static Value integer(std::int64_t i);
  static Value unsigned_integer(std::uint64_t u);  // only for values above INT64_MAX
  static Value floating(double d);
  static Value string(std::string s);
  static Value array(std::vector<Value> items = {});
  static Value object(std::vector<Member> members = {});

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_bool() const { return type_ == Type::Bool; }
  bool is_integer() const { return type_ == Type::Integer; }  // fits int64, written without fraction or exponent
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }

  bool as_bool() const { return bool_; }
  std::int64_t as_int() const { return int_; }
  std::uint64_t as_unsigned() const { return uint_; }
  double as_double() const { return double_; }
  const std::string& as_string() const { return string_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }
  std::vector<Value>& items() { return items_; }
  std::vector<Member>& members() { return members_; }

  // The member with this key, or nullptr (also for a non-object).
  const Value* find(std::string_view key) const;

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  std::int64_t int_ = 0;
  std::uint64_t uint_ = 0;
  double double_ = 0;
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

inline constexpr int kMaxNesting = 128;

// Parses one JSON text. Refuses a key given twice in one object and arrays or
// objects nested deeper than max_depth; the error is a plain English reason.
std::expected<Value, std::string> parse(std::string_view text, int max_depth = kMaxNesting);

}  // namespace ov::json
