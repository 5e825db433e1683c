// The VAT rate commands through the real dispatcher: the built-in rates, the
// user's own with their percent text, and the refusals.
#include <gtest/gtest.h>

#include "book_command_fixture.h"

namespace ov {
namespace {

using namespace testing;

class VatRateCommands : public ::testing::Test {
 protected:
  VatRateCommands() { book = make_book(h, "Ev"); }

  Reply call(const char* command, const std::string& percent, std::int64_t in_book = 0) {
    return h.call(command, with_book(in_book ? in_book : book, R"("percent":")" + percent + "\""));
  }

  CommandHarness h;
  std::int64_t book = 0;
};

constexpr std::string_view kBuiltin =
    R"([{"percent":"1","custom":false},{"percent":"10","custom":false},{"percent":"20","custom":false}])";

TEST_F(VatRateCommands, NewBookListsTheThreeBuiltInRates) {
  EXPECT_EQ(h.call("list_vat_rates", with_book(book)).json, kBuiltin);
  EXPECT_EQ(h.call("list_vat_rates", with_book(999)).json, kBuiltin);
}

TEST_F(VatRateCommands, AddedRatesAreSortedAmongTheBuiltInOnes) {
  EXPECT_EQ(call("add_vat_rate", "18").json,
            R"([{"percent":"1","custom":false},{"percent":"10","custom":false},{"percent":"18","custom":true},)"
            R"({"percent":"20","custom":false}])");
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM tax_rates"), "18");
  const struct {
    const char* percent;
    const char* listed;
  } cases[] = {{"12,5", "12,5"}, {"0,01", "0,01"}, {"100", "100"}, {"0,5", "0,5"}};
  for (const auto& c : cases) {
    auto r = call("add_vat_rate", c.percent);
    ASSERT_TRUE(r.ok) << c.percent << " " << r.json;
    EXPECT_NE(r.json.find(std::string(R"({"percent":")") + c.listed + R"(","custom":true})"), std::string::npos)
        << r.json;
  }
  const json::Value v = parsed(h.call("list_vat_rates", with_book(book)));
  ASSERT_EQ(v.items().size(), 8u);
  EXPECT_EQ(v.items().front().find("percent")->as_string(), "0,01");
  EXPECT_EQ(v.items().back().find("percent")->as_string(), "100");
}

TEST_F(VatRateCommands, Refusals) {
  ASSERT_TRUE(call("add_vat_rate", "18").ok);
  const struct {
    const char* command;
    const char* percent;
    const char* code;
  } cases[] = {
      {"add_vat_rate", "18,00", "already_exists"},  {"add_vat_rate", "20", "already_exists"},
      {"add_vat_rate", "0", "invalid_tax_rate"},    {"add_vat_rate", "-5", "invalid_tax_rate"},
      {"add_vat_rate", "100,01", "invalid_tax_rate"}, {"add_vat_rate", "12,345", "invalid_tax_rate"},
      {"add_vat_rate", "yüzde", "invalid_tax_rate"}, {"remove_vat_rate", "20", "builtin_tax_rate"},
      {"remove_vat_rate", "1,00", "builtin_tax_rate"}, {"remove_vat_rate", "abc", "invalid_tax_rate"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.percent);
    EXPECT_EQ(r.code(), c.code) << c.command << " " << c.percent << " " << r.json;
  }
  EXPECT_EQ(call("add_vat_rate", "8", 999).code(), "not_found");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM tax_rates"), 1);
}

TEST_F(VatRateCommands, RemovingLeavesEntriesAloneAndAnUnknownRateIsNoError) {
  ASSERT_TRUE(call("add_vat_rate", "18").ok);
  EXPECT_EQ(call("remove_vat_rate", "7").json,
            R"([{"percent":"1","custom":false},{"percent":"10","custom":false},{"percent":"18","custom":true},)"
            R"({"percent":"20","custom":false}])");
  const std::int64_t cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa"})");
  auto sale = h.call("add_transaction",
                     with_book(book, R"("income":true,"input":{"amount":"118","categoryId":)" +
                                         num(account_id(h, book, "Maaş")) + R"(,"accountId":)" + num(cash) +
                                         R"(,"date":"2025-03-01","vat":{"ratePercent":"18","included":true,)"
                                         R"("deductible":false}})"));
  ASSERT_TRUE(sale.ok) << sale.json;
  const std::string lines = "SELECT group_concat(amount || ':' || COALESCE(tax_rate_micro, ''), ',') FROM entry_lines";
  const std::string before = query_text(h.db(), lines);
  EXPECT_EQ(call("remove_vat_rate", "18").json, kBuiltin);
  EXPECT_EQ(query_text(h.db(), lines), before);
}

}  // namespace
}  // namespace ov
