#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/json/member_text.h"
#include "storage/json/value.h"
#include "storage/json/writer.h"

namespace ov::json {
namespace {

TEST(JsonParse, RefusesWhatALenientReaderWouldAccept) {
  struct Case { std::string text; const char* why; };
  const Case cases[] = {
      {R"({"a":1,"a":2})", "duplicate key"},
      {R"({"x":{"b":1,"b":1}})", "duplicate key"},
      {R"({"a":1,})", "parse error"},
      {"[1] [2]", "parse error"},
      {"", "parse error"},
      {"{\"a\":\"\xff\"}", "ill-formed UTF-8"},
      {std::string(129, '[') + std::string(129, ']'), "nesting deeper than 128"},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_NE(r.error().find(c.why), std::string::npos) << c.text << " -> " << r.error();
  }
  EXPECT_TRUE(parse(std::string(128, '[') + std::string(128, ']')).has_value());
}

TEST(JsonParse, KeepsNumberFormsApart) {
  auto v = parse(R"([5, 5.0, "5", -9223372036854775808, 9223372036854775807, 9223372036854775808, 1e2, null])").value();
  const auto& it = v.items();
  ASSERT_EQ(it.size(), 8u);
  EXPECT_TRUE(it[0].is_integer());
  EXPECT_EQ(it[0].as_int(), 5);
  EXPECT_EQ(it[1].type(), Value::Type::Float);
  EXPECT_TRUE(it[2].is_string());
  EXPECT_EQ(it[3].as_int(), INT64_MIN);
  EXPECT_EQ(it[4].as_int(), INT64_MAX);
  EXPECT_EQ(it[5].type(), Value::Type::Unsigned);
  EXPECT_EQ(it[6].type(), Value::Type::Float);
  EXPECT_TRUE(it[7].is_null());
}

TEST(JsonParse, ObjectsKeepKeyOrderAndFindByKey) {
  auto v = parse(R"({"z":1,"a":{"k":"ş"}})").value();
  ASSERT_EQ(v.members().size(), 2u);
  EXPECT_EQ(v.members()[0].first, "z");
  EXPECT_EQ(v.find("a")->find("k")->as_string(), "ş");
  EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(JsonWriter, WritesCompactFieldsInOrder) {
  Writer w;
  w.begin_object()
      .key("id").integer(7)
      .key("name").string("Ali \"Usta\"\n\x01")
      .key("amount").money(-12345)
      .key("limit").optional_money(std::nullopt)
      .key("tags").begin_array().string("a").begin_object().end_object().integer(1).end_array()
      .key("ok").boolean(true)
      .end_object();
  EXPECT_EQ(w.text(), R"({"id":7,"name":"Ali \"Usta\"\n\u0001","amount":"-12345","limit":null,"tags":["a",{},1],"ok":true})");
}

// Escapes at either end, back to back and between plain runs; bytes from
// 0x20 up, DEL and multi-byte letters included, go through as they are.
TEST(JsonWriter, QuotesEveryEscapeWhereverItStands) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"abc", R"("abc")"},
      {"\"x", R"("\"x")"},
      {"x\\", R"("x\\")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {"a\x1f" "b\x7f" "c", R"("a\u001fb)" "\x7f" R"(c")"},
      {"\xc3\xa7" "ay \"\"\x01 \xc4\x9f", R"("çay \"\"\u0001 ğ")"},
      {std::string("a\0b", 3), R"("a\u0000b")"},
  };
  for (const auto& [text, quoted] : cases) {
    std::string out = "[";
    append_quoted(out, text);
    EXPECT_EQ(out, "[" + quoted) << text;
  }
}

TEST(JsonWriter, RoundTripsParsedText) {
  const std::string text = R"({"b":[1,-2,true,false,null,"x"],"a":{"c":"ç"},"e":[],"big":18446744073709551615})";
  EXPECT_EQ(write(parse(text).value()), text);
}

TEST(JsonMemberText, FindsATopLevelScalarAsItIsWritten) {
  struct Case {
    std::string text;
    std::optional<std::string_view> id;
  };
  const Case cases[] = {
      {R"({"id":7,"cmd":"get_workspace"})", "7"},
      {R"( { "cmd" : "x", "args" : {"id": 1, "list": [{"id": 2}, "]}"]} , "id" : -12.5e3 } )", "-12.5e3"},
      {R"({"args":{"id":1},"id":"a\"}b"})", R"("a\"}b")"},
      {R"({"id":null})", "null"},
      {R"({"id":true,"cmd":"x"})", "true"},
      {R"({"cmd":"x","args":{"id":3}})", std::nullopt},        // only in a nested object
      {R"({"id":[1],"cmd":"x"})", std::nullopt},               // not a scalar
      {R"({"id":01})", std::nullopt},                          // no JSON number
      {R"({"id":7x})", std::nullopt},                          // nor is what follows it
      {R"({"cmd":"x" "id":7})", std::nullopt},                 // no object past its first member
      {"{\"id\":\"a\nb\"}", std::nullopt},                   // a raw line break in a string
      {R"([{"id":7}])", std::nullopt},
      {R"({"id":)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scalar_member_text(c.text, "id"), c.id) << c.text;
}

}  // namespace
}  // namespace ov::json
