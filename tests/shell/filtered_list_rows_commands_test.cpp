// A category filter on the income and expense lists chooses rows and leaves
// them as the unfiltered list shows them: an entry's amount is its net on
// every account of the listed type (the exchange gain or loss lines of money
// spent from a foreign-currency account among them), and the filtered totals
// line is the sum of the rows it counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "money_book_fixture.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class FilteredListRowsCommands : public MoneyBookTest {
 protected:
  struct Listed {
    std::map<std::int64_t, std::string> rows;  // id -> the row as written
    std::vector<std::int64_t> order;
    std::string total;
    std::int64_t count = 0;
  };
  Listed list(bool income, std::optional<std::int64_t> category) {
    std::string args = income ? R"("income":true)" : R"("income":false)";
    if (category) args += R"(,"filter":{"categoryId":)" + num(*category) + "}";
    const Reply r = h.call("list_transactions", with_book(book, args));
    EXPECT_TRUE(r.ok) << r.json;
    Listed out;
    if (!r.ok) return out;
    const json::Value v = parsed(r);
    for (const json::Value& row : v.find("rows")->items()) {
      const std::int64_t id = row.find("id")->as_int();
      out.rows[id] = json::write(row);
      out.order.push_back(id);
    }
    out.total = v.find("total")->as_string();
    out.count = v.find("count")->as_int();
    return out;
  }
  static std::string field(const std::string& row, std::string_view key) {
    const json::Value v = *json::parse(row);
    const json::Value* f = v.find(key);
    return f->is_string() ? f->as_string() : "<null>";
  }
};

TEST_F(FilteredListRowsCommands, ACategoryFilterChoosesRowsWithoutChangingThem) {
  // The dollars cost 34,5 each; ten of them go at 20 (a loss of 145,00 beside
  // the category's 200,00) and at 40 (a gain of 55,00 beside its 400,00).
  const std::int64_t groceries = entry_of(add_transaction(false, transaction_input(false, cash, "40")));
  const std::int64_t at_loss = entry_of(add_transaction(false, transaction_input(false, usd, "10", "20")));
  const std::int64_t at_gain = entry_of(add_transaction(false, transaction_input(false, usd, "10", "40")));
  const std::int64_t fee = entry_of(add_transfer(bank, cash, "1.000", R"("fee":"15")"));
  const std::int64_t earned = entry_of(add_transaction(true, transaction_input(true, bank, "70")));
  auto refund = [&](std::int64_t entry, std::int64_t account, const char* amount) {
    return entry_of(h.call("refund_transaction",
                           with_book(book, R"("entryId":)" + num(entry) + R"(,"input":{"amount":")" + amount +
                                               R"(","accountId":)" + num(account) + R"(,"date":"2025-03-09"})")));
  };
  const std::int64_t refunded = refund(groceries, cash, "10");
  const std::int64_t refunded_dollars = refund(at_loss, usd, "5");
  const std::int64_t loss = system_account("REALIZED_LOSS");
  const std::int64_t gain = system_account("REALIZED_GAIN");
  const std::int64_t fees = system_account("TRANSFER_FEE");

  // What the unfiltered lists show, the numbers every filtered row must keep.
  const Listed expenses = list(false, std::nullopt);
  const Listed incomes = list(true, std::nullopt);
  struct Shown {
    const char* what;
    const Listed& in;
    std::int64_t entry;
    const char* amount;
  };
  const std::vector<Shown> shown = {
      {"an expense from cash", expenses, groceries, "4000"},
      {"dollars spent at a loss: the category and the loss", expenses, at_loss, "34500"},
      {"dollars spent at a gain: the category alone", expenses, at_gain, "40000"},
      {"the gain of that expense in the income list", incomes, at_gain, "5500"},
      {"a transfer's fee", expenses, fee, "1500"},
      {"an income into the bank", incomes, earned, "7000"},
      {"a refund of the cash expense", expenses, refunded, "-1000"},
      {"five of the dollars back at the expense's rate", expenses, refunded_dollars, "-10000"},
  };
  for (const Shown& s : shown) {
    ASSERT_TRUE(s.in.rows.contains(s.entry)) << s.what;
    EXPECT_EQ(field(s.in.rows.at(s.entry), "amount"), s.amount) << s.what;
  }

  struct Case {
    const char* what;
    bool income;
    std::int64_t category;
    std::vector<std::int64_t> entries;  // highest id first
  };
  const std::vector<Case> cases = {
      {"the category", false, expense_category,
       {refunded_dollars, refunded, at_gain, at_loss, groceries}},
      {"the exchange loss account", false, loss, {at_loss}},
      {"the transfer fee account", false, fees, {fee}},
      {"the income category", true, income_category, {earned}},
      {"the exchange gain account", true, gain, {at_gain}},
      {"an expense category in the income list", true, expense_category, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Listed& whole = k.income ? incomes : expenses;
    const Listed filtered = list(k.income, k.category);
    std::vector<std::int64_t> order = filtered.order;
    std::sort(order.begin(), order.end(), std::greater<>());
    EXPECT_EQ(order, k.entries);
    std::int64_t sum = 0;
    for (const auto& [id, row] : filtered.rows) {
      ASSERT_TRUE(whole.rows.contains(id)) << id;
      EXPECT_EQ(row, whole.rows.at(id));  // amount, category and account as unfiltered
      sum += std::stoll(field(row, "amount"));
    }
    EXPECT_EQ(filtered.total, std::to_string(sum));
    EXPECT_EQ(filtered.count, std::ssize(k.entries));
  }
}

}  // namespace
}  // namespace ov
