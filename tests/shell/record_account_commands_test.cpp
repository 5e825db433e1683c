// Which account a listed income or expense record names, in the transaction
// lists, the records report and the income and expense reports alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "money_book_fixture.h"

namespace ov {
namespace {

using namespace testing;

class RecordAccountCommands : public MoneyBookTest {
 protected:
  // The account text of the list row of `entry`, or "<none>".
  std::string listed_account(bool income, std::int64_t entry) {
    const json::Value v = parsed(h.call("list_transactions", with_book(book, income ? R"("income":true)"
                                                                                     : R"("income":false)")));
    for (const json::Value& row : v.find("rows")->items()) {
      if (row.find("id")->as_int() != entry) continue;
      const json::Value* account = row.find("account");
      return account->is_string() ? account->as_string() : "<null>";
    }
    return "<none>";
  }
  // The text of column `column` in the rows of the report's table `table`,
  // in row order.
  std::vector<std::string> report_column(std::string_view kind, std::size_t table, std::size_t column) {
    const Reply r = h.call("get_report", with_book(book, R"("request":{"kind":")" + std::string(kind) +
                                                             R"(","from":"2025-03-01","to":"2025-03-31",)"
                                                             R"("today":"2025-06-30"})"));
    EXPECT_TRUE(r.ok) << r.json;
    std::vector<std::string> out;
    if (!r.ok) return out;
    const json::Value v = parsed(r);
    for (const json::Value& row : v.find("tables")->items()[table].find("rows")->items())
      out.push_back(row.items()[column].find("v")->as_string());
    return out;
  }
};

TEST_F(RecordAccountCommands, TheAccountThatPaidOrTookTheMoneyIsNamed) {
  // A transfer names its sending account for its fee; every other entry its
  // first money line, whichever way its effect went, and the records report
  // gives that account's rate only when it is in another currency. One
  // record per date, oldest first in the records report, except the three
  // made by transfers, which come in the order they were made.
  struct Case {
    const char* what;
    bool income;
    std::string expected;
    std::string rate;  // "Dövizli hesap kuru" of the records report
  };
  const std::int64_t fee = entry_of(add_transfer(bank, cash, "1.000", R"("fee":"15")"));
  // Ten of the dollars that cost 34,5 sold into the bank at 20 and at 40.
  const std::int64_t sold_at_loss = entry_of(add_transfer(usd, bank, "10", R"("receivedAmount":"200")"));
  const std::int64_t sold_at_gain = entry_of(add_transfer(usd, bank, "10", R"("receivedAmount":"400")"));
  const std::int64_t spent =
      entry_of(add_transaction(false, transaction_input(false, cash, "40", "", "2025-03-09")));
  const std::int64_t earned =
      entry_of(add_transaction(true, transaction_input(true, bank, "70", "", "2025-03-10")));
  const std::int64_t on_card =
      entry_of(add_transaction(false, transaction_input(false, card, "25", "", "2025-03-11")));
  const std::int64_t in_dollars =
      entry_of(add_transaction(false, transaction_input(false, usd, "10", "20", "2025-03-12")));
  const std::int64_t refunded =
      entry_of(h.call("refund_transaction", with_book(book, R"("entryId":)" + num(spent) +
                                                                R"(,"input":{"amount":"10","accountId":)" + num(cash) +
                                                                R"(,"date":"2025-03-13"})")));
  const std::vector<std::pair<std::int64_t, Case>> cases = {
      {fee, {"a transfer fee is paid by the sending bank, not by the receiving cash", false, "Banka", ""}},
      {sold_at_loss, {"dollars sold at a loss name the bank they went into", false, "Banka", ""}},
      {sold_at_gain, {"dollars sold at a gain name the same bank", true, "Banka", ""}},
      {spent, {"an expense from the cash", false, "Kasa", ""}},
      {earned, {"an income into the bank", true, "Banka", ""}},
      {on_card, {"an expense on the card", false, "Kart", ""}},
      {in_dollars, {"an expense from the dollars", false, "Dolar", "20 (USD)"}},
      {refunded, {"a refund into the cash", false, "Kasa", ""}},
  };
  std::vector<std::string> records, rates, expenses, incomes;
  for (const auto& [entry, c] : cases) {
    EXPECT_EQ(listed_account(c.income, entry), c.expected) << c.what;
    records.push_back(c.expected);
    rates.push_back(c.rate);
    // The reports' records come newest first.
    (c.income ? incomes : expenses).insert((c.income ? incomes : expenses).begin(), c.expected);
  }
  EXPECT_EQ(report_column("records", 0, 5), records);  // "Hesap"
  EXPECT_EQ(report_column("records", 0, 10), rates);
  EXPECT_EQ(report_column("expense", 1, 3), expenses);  // "Gider kayıtları", "Hesap"
  EXPECT_EQ(report_column("income", 1, 3), incomes);
}

}  // namespace
}  // namespace ov
