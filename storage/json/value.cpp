// Strict JSON reading through nlohmann's SAX interface: its DOM would keep the
// last of two equal keys, so the tree is built here and duplicates are refused.
#include "storage/json/value.h"

#include <nlohmann/json.hpp>

#include <new>

namespace ov::json {

Value Value::boolean(bool b) { Value v; v.type_ = Type::Bool; v.bool_ = b; return v; }
Value Value::integer(std::int64_t i) { Value v; v.type_ = Type::Integer; v.int_ = i; return v; }
Value Value::unsigned_integer(std::uint64_t u) { Value v; v.type_ = Type::Unsigned; v.uint_ = u; return v; }
Value Value::floating(double d) { Value v; v.type_ = Type::Float; v.double_ = d; return v; }
Value Value::string(std::string s) { Value v; v.type_ = Type::String; v.string_ = std::move(s); return v; }
Value Value::array(std::vector<Value> items) { Value v; v.type_ = Type::Array; v.items_ = std::move(items); return v; }
Value Value::object(std::vector<Member> members) {
  Value v;
  v.type_ = Type::Object;
  v.members_ = std::move(members);
  return v;
}

const Value* Value::find(std::string_view key) const {
  if (type_ != Type::Object) return nullptr;
  for (const auto& [k, v] : members_)
    if (k == key) return &v;
  return nullptr;
}

namespace {

class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  explicit TreeBuilder(int max_depth) : max_depth_(max_depth) {}

  bool null() { return put(Value::null()); }
  bool boolean(bool b) { return put(Value::boolean(b)); }
  bool number_integer(number_integer_t i) { return put(Value::integer(i)); }
  bool number_unsigned(number_unsigned_t u) {
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) return put(Value::integer(static_cast<std::int64_t>(u)));
    return put(Value::unsigned_integer(u));
  }
  bool number_float(number_float_t d, const string_t&) { return put(Value::floating(d)); }
  bool string(string_t& s) { return put(Value::string(std::move(s))); }
  bool binary(binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Value::object()); }
  bool key(string_t& k) {
    Value& obj = stack_.back();
    for (const auto& m : obj.members())
      if (m.first == k) return refuse("duplicate key \"" + k + "\"");
    obj.members().emplace_back(std::move(k), Value());
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Value::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    if (error_.empty()) error_ = e.what();
    return false;
  }

  std::string error_;
  Value root_;
  bool have_root_ = false;

 private:
  bool refuse(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }
  bool open(Value v) {
    if (static_cast<int>(stack_.size()) >= max_depth_) return refuse("nesting deeper than " + std::to_string(max_depth_));
    stack_.push_back(std::move(v));
    return true;
  }
  bool close() {
    Value done = std::move(stack_.back());
    stack_.pop_back();
    return put(std::move(done));
  }
  bool put(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      have_root_ = true;
      return true;
    }
    Value& top = stack_.back();
    if (top.is_array())
      top.items().push_back(std::move(v));
    else
      top.members().back().second = std::move(v);
    return true;
  }

  int max_depth_;
  std::vector<Value> stack_;
};

}  // namespace

std::expected<Value, std::string> parse(std::string_view text, int max_depth) {
  TreeBuilder builder(max_depth);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  } catch (const std::bad_alloc&) {
    // No memory says nothing about the text: a stored manifest or snapshot
    // must not read as damaged for it. The caller's containment answers it.
    throw;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
  if (!ok || !builder.have_root_)
    return std::unexpected(builder.error_.empty() ? std::string("invalid JSON") : builder.error_);
  return std::move(builder.root_);
}

}  // namespace ov::json
