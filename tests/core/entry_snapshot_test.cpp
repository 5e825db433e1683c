// Entry snapshot JSON: exact writing, strict reading, and the round trip.
#include "core/entry_snapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ov {
namespace {

using S = AccountSubtype;

const char kExample[] =
    R"({"kind":"EXPENSE","date":"2025-03-02","description":null,"party_id":null,"related_entry_id":null,)"
    R"("document_no":null,"lines":[{"account":{"id":14,"subtype":"EXPENSE_CATEGORY","currency":"TRY"},)"
    R"("amount":12000,"foreign_amount":null,"rate_micro":null,"party_id":null,"activity_id":null,)"
    R"("quantity_micro":null,"tax":{"rate_micro":200000,"amount":2000,"treatment":"DEDUCTIBLE"},"memo":null},)"
    R"({"account":{"id":3,"subtype":"CASH","currency":"TRY"},"amount":-12000,"foreign_amount":null,)"
    R"("rate_micro":null,"party_id":null,"activity_id":null,"quantity_micro":null,"tax":null,"memo":null}]})";

EntryDraft example_draft() {
  EntryDraft d;
  d.kind = EntryKind::Expense;
  d.date = Date::make(2025, 3, 2).value();
  Line category;
  category.account = AccountRef{14, S::ExpenseCategory, "TRY"};
  category.amount = 12000;
  category.tax = LineTax{200000, 2000, TaxTreatment::Deductible};
  Line cash;
  cash.account = AccountRef{3, S::Cash, "TRY"};
  cash.amount = -12000;
  d.lines = {category, cash};
  return d;
}

// Every optional field set, on both the draft and a line.
EntryDraft full_draft() {
  EntryDraft d = example_draft();
  d.kind = EntryKind::Refund;
  d.description = "İade: \"çift\" tırnak\\ters";
  d.party_id = 7;
  d.related_entry_id = -9;
  d.document_no = "FT/2025/0001";
  Line holding;
  holding.account = AccountRef{std::numeric_limits<std::int64_t>::min(), S::Holding, "XAU-GRAM"};
  holding.amount = std::numeric_limits<std::int64_t>::max();
  holding.foreign_amount = 1500;
  holding.rate_micro = 3'250'000'000;
  holding.party_id = 0;
  holding.activity_id = 12;
  holding.quantity_micro = -2'500'000;
  holding.tax = LineTax{0, 0, TaxTreatment::NonDeductible};
  holding.memo = "";
  d.lines.push_back(holding);
  return d;
}

std::string message_of(const Result<EntryDraft>& r) {
  if (r.has_value()) return "(read)";
  auto it = r.error().params.find("message");
  return it == r.error().params.end() ? "(no message)" : it->second;
}

TEST(EntrySnapshotWrite, WritesTheExactBytes) {
  EXPECT_EQ(entry_snapshot_json(example_draft()), kExample);

  EntryDraft empty;
  empty.kind = EntryKind::Opening;
  empty.date = Date::make(1900, 1, 1).value();
  EXPECT_EQ(entry_snapshot_json(empty),
            R"({"kind":"OPENING","date":"1900-01-01","description":null,"party_id":null,)"
            R"("related_entry_id":null,"document_no":null,"lines":[]})");
}

TEST(EntrySnapshotWrite, EscapesStringsTheStandardWay) {
  struct Case { std::string memo; std::string written; };
  const Case cases[] = {
      {"a\"b\\c\nd\x01" "e", R"("a\"b\\c\nd\u0001e")"},
      {"\b\t\f\r\x1f\x7f/", R"("\b\t\f\r\u001f)" "\x7f" R"(/")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"Iğdır'da şöför çalıştı ÜĞİ", "\"Iğdır'da şöför çalıştı ÜĞİ\""},
      {"😀€", "\"😀€\""},
      // Bytes that are not UTF-8 cannot go into JSON; they become U+FFFD.
      {"a\xff" "b\xc3", "\"a\uFFFDb\uFFFD\""},
  };
  for (const auto& c : cases) {
    EntryDraft d = example_draft();
    d.lines[1].memo = c.memo;
    std::string text = entry_snapshot_json(d);
    const std::string tail = R"(,"memo":)" + c.written + "}]}";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.written;
    auto back = read_entry_snapshot(text);
    ASSERT_TRUE(back.has_value()) << message_of(back);
    EXPECT_EQ(entry_snapshot_json(*back), text);
  }
}

TEST(EntrySnapshotRead, RoundTripsEveryField) {
  for (const EntryDraft& d : {example_draft(), full_draft()}) {
    const std::string text = entry_snapshot_json(d);
    auto back = read_entry_snapshot(text);
    ASSERT_TRUE(back.has_value()) << message_of(back);
    EXPECT_EQ(*back, d);
    EXPECT_EQ(entry_snapshot_json(*back), text);
  }
}

TEST(EntrySnapshotRead, AcceptsTheUsualVariationsOfJson) {
  const EntryDraft want = example_draft();
  const char* variants[] = {
      // White space everywhere, members in another order, extra members at every level.
      " \n{ \"lines\" : [ { \"amount\" : 12000 , \"account\" : { \"currency\" : \"TRY\" , \"id\" : 14 ,"
      " \"subtype\" : \"EXPENSE_CATEGORY\" , \"x\" : [ 1 , { \"y\" : -2.5e+3 } ] } ,"
      " \"tax\" : { \"treatment\" : \"DEDUCTIBLE\" , \"amount\" : 2000 , \"rate_micro\" : 200000 , \"z\" : true } } ,"
      " { \"account\" : { \"id\" : 3 , \"subtype\" : \"CASH\" , \"currency\" : \"TRY\" } , \"amount\" : -12000 ,"
      " \"status\" : \"POSTED\" } ] ,\r\n\t\"date\" : \"2025-03-02\" , \"kind\" : \"EXPENSE\" ,"
      " \"status\" : { \"a\" : [ ] , \"b\" : { } , \"c\" : null , \"d\" : false } } \n ",
      // Optional members left out, or null.
      R"({"kind":"EXPENSE","date":"2025-03-02","description":null,"lines":[)"
      R"({"account":{"id":14,"subtype":"EXPENSE_CATEGORY","currency":"TRY"},"amount":12000,)"
      R"("tax":{"rate_micro":200000,"amount":2000,"treatment":"DEDUCTIBLE"}},)"
      R"({"account":{"id":3,"subtype":"CASH","currency":"TRY"},"amount":-12000,"tax":null,"memo":null}]})",
      // Every record as an array of its values in order; enumerations as one-member objects.
      R"(["EXPENSE","2025-03-02",null,null,null,null,[)"
      R"([[14,{"EXPENSE_CATEGORY":null},"TRY"],12000,null,null,null,null,null,[200000,2000,{ "DEDUCTIBLE" : null }],null],)"
      R"({"account":[3,"CASH","TRY"],"amount":-12000}]])",
      // Escapes in keys and values.
      R"({"\u006bind":{"\u0045XPENSE":null},"date":"2025\u002d03-02","lines":[)"
      R"({"account":{"id":14,"subtype":"EXPENSE_CATEGORY","currency":"\u0054RY"},"amount":12000,)"
      R"("tax":{"rate_micro":200000,"amount":2000,"treatment":"DEDUCTIBLE"}},)"
      R"({"account":{"id":3,"subtype":"CASH","currency":"TRY"},"amount":-12000}]})",
  };
  for (const char* text : variants) {
    auto r = read_entry_snapshot(text);
    ASSERT_TRUE(r.has_value()) << message_of(r) << "\n" << text;
    EXPECT_EQ(*r, want) << text;
  }
}

TEST(EntrySnapshotRead, DecodesEscapesInStrings) {
  struct Case { const char* json; std::string want; };
  const Case cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e7\u011F\u0000")", std::string("çğ\0", 5)},
      {R"("\ud83d\ude00")", "😀"},
      {"\"ş😀\"", "ş😀"},
      {"\"\xef\xbf\xbd\"", "\uFFFD"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(kExample);
    text.replace(text.rfind("\"memo\":null"), 11, std::string("\"memo\":") + c.json);
    auto r = read_entry_snapshot(text);
    ASSERT_TRUE(r.has_value()) << message_of(r) << " " << c.json;
    EXPECT_EQ(r->lines[1].memo, c.want) << c.json;
  }
}

// The example with one piece of its text replaced.
std::string example_with(std::string_view from, std::string_view to, bool last = false) {
  std::string text = kExample;
  auto at = last ? text.rfind(from) : text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

TEST(EntrySnapshotRead, RefusesWhatBreaksTheRules) {
  struct Case { std::string text; std::string message_part; };
  const Case cases[] = {
      {example_with(R"("amount":12000,)", ""), "missing field `amount`"},
      {example_with(R"(,"lines":[)", R"(,"other":[)"), "missing field `lines`"},
      {example_with(R"({"id":14,)", "{"), "missing field `id`"},
      {example_with(R"(,"treatment":"DEDUCTIBLE")", ""), "missing field `treatment`"},
      {example_with(R"("kind":"EXPENSE")", R"("kind":"expense")"),
       "expected one of OPENING, INCOME, EXPENSE, ASSET_PURCHASE, TRANSFER, CARD_PAYMENT, RECEIVABLE_NEW, "
       "COLLECTION, PAYABLE_NEW, PAYMENT, LOAN_DRAWDOWN, LOAN_INSTALLMENT, REFUND, INTERBOOK, COGS, EXCHANGE, "
       "WRITE_OFF, ADJUSTMENT"},
      {example_with(R"("kind":"EXPENSE")", R"("kind":{"EXPENSE":1})"), "expected null"},
      {example_with(R"("kind":"EXPENSE")", R"("kind":{"EXPENSE":null,"INCOME":null})"), "expected `}`"},
      {example_with(R"("kind":"EXPENSE")", R"("kind":" EXPENSE")"), "unknown `kind`"},
      {example_with(R"("subtype":"CASH")", R"("subtype":"cash")"), "expected one of CASH, BANK"},
      {example_with("\"DEDUCTIBLE\"", "\"NONDEDUCTIBLE\""), "expected one of OUTPUT, DEDUCTIBLE, NON_DEDUCTIBLE"},
      {example_with("12000,", "12000.0,"), "expected an integer for `amount`"},
      {example_with("12000,", "1.2e4,"), "expected an integer for `amount`"},
      {example_with("12000,", "\"12000\","), "expected an integer for `amount`"},
      {example_with("12000,", "true,"), "expected an integer for `amount`"},
      {example_with("12000,", "012000,"), "leading zero"},
      {example_with("12000,", "9223372036854775808,"), "integer out of range for `amount`"},
      {example_with("12000,", "-9223372036854775809,"), "integer out of range for `amount`"},
      {example_with("12000,", "- 1,"), "expected an integer for `amount`"},
      {example_with(R"("kind":"EXPENSE")", R"("kind":null)"), "`kind` may not be null"},
      {example_with(R"("amount":12000)", R"("amount":null)"), "`amount` may not be null"},
      {example_with(R"("lines":[)", R"("lines":null,"x":[)"), "`lines` may not be null"},
      {example_with(R"("tax":{"rate_micro":200000)", R"("tax":{"rate_micro":null)"), "`rate_micro` may not be null"},
      {example_with(R"("currency":"TRY")", R"("currency":"try")"), "invalid currency code"},
      {example_with(R"("currency":"TRY")", R"("currency":1)"), "invalid currency code"},
      {example_with("2025-03-02", "2025-02-30"), "invalid date"},
      {example_with(R"("2025-03-02")", "20250302"), "invalid date"},
      {example_with("{\"kind\"", R"({"kind":"INCOME","kind")"), "duplicate key `kind`"},
      {example_with(R"("amount":12000,)", R"("amount":12000,"amount":12000,)"), "duplicate key `amount`"},
      {example_with(R"("memo":null)", R"("memo":null,"x":1,"x":2)", true), "duplicate key `x`"},
      {example_with(R"("id":3,)", R"("id":3,"\u0069d":3,)"), "duplicate key `id`"},
      {example_with(R"("memo":null)", R"("memo":"a\x")", true), "invalid escape"},
      {example_with(R"("memo":null)", R"("memo":"\ud83d")", true), "lone surrogate"},
      {example_with(R"("memo":null)", R"("memo":"\ude00x")", true), "lone surrogate"},
      {example_with(R"("memo":null)", R"("memo":"\ud83d\u0041")", true), "lone surrogate"},
      {example_with(R"("memo":null)", R"("memo":"\u12g4")", true), "invalid \\u escape"},
      {example_with(R"("memo":null)", "\"memo\":\"a\nb\"", true), "control character"},
      {example_with(R"("memo":null)", "\"memo\":\"\xc3\"", true), "invalid UTF-8"},
      {example_with(R"("memo":null)", "\"memo\":\"\xed\xa0\x80\"", true), "invalid UTF-8"},
      {example_with(R"("memo":null)", R"("memo":5)", true), "expected a string for `memo`"},
      {example_with(R"("lines":[)", R"("lines":{)"), "expected an array for `lines`"},
      {example_with(R"("tax":null)", R"("tax":true)"), "expected an object or array for tax"},
      {example_with(R"("memo":null)", R"("memo":null,)", true), "expected a key"},
      {example_with(R"("memo":null)", R"("memo":null,"x":tru)", true), "expected a value"},
      {example_with(R"("memo":null)", R"("memo":null,"x":01)", true), "invalid number"},
      {example_with(R"("memo":null)", R"("memo":null,"x":1.)", true), "invalid number"},
      {example_with(R"("memo":null)", R"("memo":null,"x":[1,])", true), "expected a value"},
      {example_with(R"("memo":null)", R"("memo":null,"x":"a)", true), "unterminated string"},
      {std::string(kExample) + "x", "trailing characters"},
      {std::string(kExample) + "{}", "trailing characters"},
      {"", "expected an object or array for entry"},
      {"null", "expected an object or array for entry"},
      {std::string(kExample).substr(0, std::string(kExample).size() - 1), "expected `,` or `}`"},
  };
  for (const auto& c : cases) {
    auto r = read_entry_snapshot(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().code, "invalid_entry_snapshot");
    EXPECT_EQ(r.error().kind, ErrorKind::Integrity);
    EXPECT_NE(message_of(r).find(c.message_part), std::string::npos) << message_of(r) << "\n" << c.text;
    EXPECT_TRUE(r.error().params.count("offset")) << c.text;
  }
  EXPECT_EQ(message_of(read_entry_snapshot(example_with("2025-03-02", "2025-02-30"))), "invalid date");
  EXPECT_EQ(message_of(read_entry_snapshot(example_with("\"TRY\"", "\"TRY \""))), "invalid currency code");
}

TEST(EntrySnapshotRead, RecordArraysNeedExactlyOneValuePerField) {
  const std::string nine = R"([[3,"CASH","TRY"],-12000,null,null,null,null,null,null,null])";
  const std::string eight = R"([[3,"CASH","TRY"],-12000,null,null,null,null,null,null])";
  const std::string ten = R"([[3,"CASH","TRY"],-12000,null,null,null,null,null,null,null,null])";
  const std::string cash_line = R"({"account":{"id":3,"subtype":"CASH","currency":"TRY"},"amount":-12000,)"
                                R"("foreign_amount":null,"rate_micro":null,"party_id":null,"activity_id":null,)"
                                R"("quantity_micro":null,"tax":null,"memo":null})";
  auto as_nine = read_entry_snapshot(example_with(cash_line, nine));
  ASSERT_TRUE(as_nine.has_value()) << message_of(as_nine);
  EXPECT_EQ(*as_nine, example_draft());

  struct Case { std::string from, to, message; };
  const Case cases[] = {
      {cash_line, eight, "line needs 9 values"},
      {cash_line, ten, "line needs exactly 9 values"},
      {cash_line, "[]", "line needs 9 values"},
      {R"({"id":3,"subtype":"CASH","currency":"TRY"})", R"([3,"CASH"])", "account needs 3 values"},
      {R"({"rate_micro":200000,"amount":2000,"treatment":"DEDUCTIBLE"})", R"([200000,2000,"DEDUCTIBLE",1])",
       "tax needs exactly 3 values"},
      // A required value may not be null in the array form either.
      {cash_line, R"([[3,"CASH","TRY"],null,null,null,null,null,null,null,null])", "`amount` may not be null"},
  };
  for (const auto& c : cases) {
    auto r = read_entry_snapshot(example_with(c.from, c.to));
    ASSERT_FALSE(r.has_value()) << c.to;
    EXPECT_NE(message_of(r).find(c.message), std::string::npos) << message_of(r);
  }
  auto short_draft = read_entry_snapshot(R"(["EXPENSE","2025-03-02",null,null,null,null])");
  ASSERT_FALSE(short_draft.has_value());
  EXPECT_EQ(message_of(short_draft), "entry needs 7 values");
}

TEST(EntrySnapshotRead, LimitsTheNestingOfSkippedValues) {
  // The draft object is one level; an unknown member may add 127 more.
  auto nested = [](int depth) {
    return example_with(R"("memo":null}]})", R"("memo":null}],"x":)" + std::string(depth, '[') +
                                                  std::string(depth, ']') + "}",
                        true);
  };
  EXPECT_TRUE(read_entry_snapshot(nested(127)).has_value());
  auto deep = read_entry_snapshot(nested(128));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(message_of(deep), "nesting too deep");
  // Far beyond the limit must end in a refusal, not a stack overflow.
  EXPECT_FALSE(read_entry_snapshot(nested(1'000'000)).has_value());
  EXPECT_FALSE(read_entry_snapshot(std::string(1'000'000, '{')).has_value());
  EXPECT_FALSE(read_entry_snapshot(std::string(1'000'000, '[')).has_value());
}

TEST(EntrySnapshotRead, AcceptsTheIntegerRangeEnds) {
  auto r = read_entry_snapshot(example_with(R"("id":14)", R"("id":-9223372036854775808)"));
  ASSERT_TRUE(r.has_value()) << message_of(r);
  EXPECT_EQ(r->lines[0].account.id, std::numeric_limits<std::int64_t>::min());
  r = read_entry_snapshot(example_with(R"("id":14)", R"("id":9223372036854775807)"));
  ASSERT_TRUE(r.has_value()) << message_of(r);
  EXPECT_EQ(r->lines[0].account.id, std::numeric_limits<std::int64_t>::max());
  r = read_entry_snapshot(example_with(R"("id":14)", R"("id":-0)"));
  ASSERT_TRUE(r.has_value()) << message_of(r);
  EXPECT_EQ(r->lines[0].account.id, 0);
}

}  // namespace
}  // namespace ov
