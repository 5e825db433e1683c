#include "shell/records/fields.h"

#include <gtest/gtest.h>

namespace ov::records {
namespace {

json::Value J(const char* text) { return json::parse(text).value(); }

TEST(Fields, IntegersMustBeExactJsonIntegers) {
  struct Case { const char* json; bool ok; };
  const Case cases[] = {
      {R"({"n":5})", true},   {R"({"n":-9223372036854775808})", true}, {R"({"n":9223372036854775807})", true},
      {R"({"n":5.0})", false}, {R"({"n":"5"})", false}, {R"({"n":9223372036854775808})", false},
      {R"({"n":1e2})", false}, {R"({"n":true})", false}, {R"({"n":null})", false}, {R"({})", false},
  };
  for (const auto& c : cases) {
    auto v = J(c.json);
    auto r = Fields::object(v).value().i64("n");
    EXPECT_EQ(r.has_value(), c.ok) << c.json;
    if (!r) {
      EXPECT_EQ(r.error().key, "n");
    }
  }
}

TEST(Fields, OptionalReadsNullAndMissingAsAbsent) {
  auto v = J(R"({"a":null,"extra":{"deep":[1,2]}})");
  auto f = Fields::object(v).value();
  EXPECT_EQ(f.opt_i64("a").value(), std::nullopt);
  EXPECT_EQ(f.opt_i64("b").value(), std::nullopt);
  EXPECT_FALSE(f.opt_i64("extra").has_value());
}

TEST(Fields, UnsignedRanges) {
  auto v = J(R"({"u32":4294967295,"big":4294967296,"neg":-1,"day":255,"day2":256})");
  auto f = Fields::object(v).value();
  EXPECT_EQ(f.u32("u32").value(), 4294967295u);
  EXPECT_FALSE(f.u32("big").has_value());
  EXPECT_FALSE(f.u32("neg").has_value());
  EXPECT_EQ(f.opt_u8("day").value(), 255);
  EXPECT_FALSE(f.opt_u8("day2").has_value());
}

TEST(Fields, DatesAndTexts) {
  auto v = J(R"({"d":"2025-02-28","bad":"2025-02-30","num":20250228,"t":"  x "})");
  auto f = Fields::object(v).value();
  EXPECT_EQ(date_text(f.date("d").value()), "2025-02-28");
  EXPECT_EQ(f.date("bad").error().reason, "invalid date");
  EXPECT_EQ(f.date("num").error().reason, "invalid date");
  EXPECT_EQ(f.text("t").value(), "  x ");
}

TEST(Fields, ArraysReadInDeclarationOrder) {
  auto v = J(R"([1, 2, "10"])");
  auto f = Fields::of(v, {"fromId", "toId", "amount", "fee"}, "input").value();
  EXPECT_EQ(f.i64("toId").value(), 2);
  EXPECT_EQ(f.text("amount").value(), "10");
  EXPECT_FALSE(f.present("fee"));
  auto too_many = J("[1,2,3]");
  EXPECT_FALSE(Fields::of(too_many, {"a", "b"}).has_value());
  auto r = f.text("fee");
  EXPECT_EQ(refusal_text("add_transfer", r.error()),
            "invalid args `input.fee` for command `add_transfer`: missing required key");
}

}  // namespace
}  // namespace ov::records
