// No accepted write may make a later read fail: every write path that posts
// lines, through the commands, is accepted when it brings the ledger's
// totals exactly to the 64-bit bound and refused with amount_overflow, having
// written nothing, one minor unit beyond it; at the bound every list, the
// dashboard, the all-books page and every report of the book still answer.
// A plan that is arranged first (a loan, a recurring item) holds its part of
// the bound already.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bound_book_fixture.h"

namespace ov {
namespace {

using namespace testing;

struct WritePath {
  const char* what;
  std::int64_t volume;                     // what it adds to the volume
  std::function<void(BoundBook&)> before;  // arranged before the bound is filled
  std::function<Reply(BoundBook&)> write;
  // The refusal beyond the bound: amount_overflow, unless the write reports
  // it its own way.
  std::string refusal = "amount_overflow";
};

TEST(AmountBound, EveryWritePathIsTakenAtTheBoundAndRefusedBeyondIt) {
  const auto nothing = [](BoundBook&) {};
  const std::vector<WritePath> paths = {
      {"an expense", 1'000, nothing,
       [](BoundBook& b) { return b.add_transaction(false, b.transaction_input(false, b.cash, "10")); }},
      {"an income", 1'000, nothing,
       [](BoundBook& b) { return b.add_transaction(true, b.transaction_input(true, b.bank, "10")); }},
      {"an expense corrected from 5,00 to 15,00", 1'000,
       [](BoundBook& b) { b.add_transaction(false, b.transaction_input(false, b.cash, "5", "", "2025-03-06")); },
       [](BoundBook& b) {
         const std::int64_t entry = query_int(b.h.db(), "SELECT MAX(id) FROM entries WHERE kind = 'EXPENSE' AND "
                                                        "date = '2025-03-06'");
         return b.update_transaction(entry, b.transaction_input(false, b.cash, "15", "", "2025-03-06"));
       }},
      {"a cancelled expense restored", 1'000,
       [](BoundBook& b) {
         const std::int64_t entry =
             MoneyBook::entry_of(b.add_transaction(false, b.transaction_input(false, b.cash, "10", "", "2025-03-06")));
         b.entry_call("undo_transaction", entry);
       },
       [](BoundBook& b) {
         return b.entry_call("restore_transaction",
                             query_int(b.h.db(), "SELECT id FROM entries WHERE status = 'VOID'"));
       }},
      {"a refund of an expense", 1'000,
       [](BoundBook& b) { b.add_transaction(false, b.transaction_input(false, b.cash, "20", "", "2025-03-06")); },
       [](BoundBook& b) {
         const std::int64_t entry = query_int(b.h.db(), "SELECT MAX(id) FROM entries WHERE date = '2025-03-06'");
         return b.h.call("refund_transaction", with_book(b.book, R"("entryId":)" + num(entry) +
                                                                     R"(,"input":{"amount":"10","accountId":)" +
                                                                     num(b.cash) + R"(,"date":"2025-03-09"})"));
       }},
      {"a transfer with its fee", 1'100, nothing,
       [](BoundBook& b) { return b.add_transfer(b.cash, b.bank, "10", R"("fee":"1")"); }},
      {"a transfer between books, one entry in each", 2'000, nothing,
       [](BoundBook& b) {
         return b.h.call("add_interbook_transfer", with_book(b.book, R"("input":[)" + num(b.cash) + "," +
                                                                         num(b.other_book) + "," + num(b.other_cash) +
                                                                         R"(,"10","2025-03-08"])"));
       }},
      {"money lent", 1'000, nothing, [](BoundBook& b) { return b.lend("10"); }},
      {"a debt collected", 1'000, [](BoundBook& b) { b.lend("20"); },
       [](BoundBook& b) {
         const std::int64_t debt = query_int(b.h.db(), "SELECT MAX(entry_id) FROM debts");
         return b.h.call("settle_debt", with_book(b.book, R"("debtId":)" + num(debt) +
                                                              R"(,"input":{"amount":"10","accountId":)" +
                                                              num(b.cash) + R"(,"date":"2025-03-05"})"));
       }},
      // Its principal posted, and the plan that pays it back.
      {"a loan drawn", 2'400, nothing,
       [](BoundBook& b) {
         return b.h.call("add_loan", with_book(b.book, R"("input":{"name":"Ev","mode":"CALCULATED","amount":"12",)"
                                                       R"("termCount":12,"firstDue":"2025-04-15","ratePercent":"0",)"
                                                       R"("accountId":)" + num(b.bank) + R"(},"today":"2025-03-15")"));
       }},
      {"a loan instalment paid", 100, [](BoundBook& b) { b.loan("12"); },
       [](BoundBook& b) {
         const std::int64_t loan = query_int(b.h.db(), "SELECT MAX(id) FROM loans");
         const std::int64_t installment =
             query_int(b.h.db(), "SELECT MIN(id) FROM loan_installments WHERE loan_id = " + num(loan));
         return b.h.call("pay_loan_installment",
                         with_book(b.book, R"("loanId":)" + num(loan) + R"(,"input":{"installmentId":)" +
                                               num(installment) + R"(,"amount":"1","accountId":)" + num(b.cash) +
                                               R"(,"date":"2025-04-15"})"));
       }},
      {"gold bought", 1'000, nothing,
       [](BoundBook& b) {
         return b.h.call("buy_gold", with_book(b.book, R"("input":{"unit":"XAU-GRAM","quantity":"1","total":"10",)"
                                                       R"("accountId":)" + num(b.cash) + R"(,"date":"2025-03-05"})"));
       }},
      {"an account opened with a balance", 1'000, nothing,
       [](BoundBook& b) {
         return b.h.call("add_account", with_book(b.book, R"("input":{"kind":"CASH","name":"Cep","openingAmount":"10"},)"
                                                          R"("today":"2025-03-01")"));
       }},
      {"an account's opening raised from 5,00 to 15,00", 1'000,
       [](BoundBook& b) { make_account(b.h, b.book, R"({"kind":"CASH","name":"Cep","openingAmount":"5"})"); },
       [](BoundBook& b) {
         return b.h.call("update_account", with_book(b.book, R"("accountId":)" + num(account_id(b.h, b.book, "Cep")) +
                                                                 R"(,"input":{"name":"Cep","openingAmount":"15"},)"
                                                                 R"("today":"2025-03-20")"));
       }},
      // The preview makes it an error row (import_row_amount_overflow), so nothing is left to import.
      {"an import row", 1'000, nothing, [](BoundBook& b) { return b.import_row("-10"); }, "import_nothing"},
      {"a recurring item posting itself", 1'000,
       [](BoundBook& b) {
         b.h.call("add_recurring", with_book(b.book, R"("input":{"income":false,"name":"Kira","amount":"10",)"
                                                     R"("categoryId":)" + num(b.expense_category) +
                                                     R"(,"accountId":)" + num(b.cash) +
                                                     R"(,"unit":"MONTH","every":1,"startDate":"2025-03-10",)"
                                                     R"("endDate":"2025-03-10","autoPost":true},"today":"2025-03-01")"));
       },
       [](BoundBook& b) { return b.h.call("run_recurring", with_book(b.book, R"("today":"2025-03-20")")); },
       "failed"},
      {"dollars spent at a gain: 10,00 USD at 35", 35'000, nothing,
       [](BoundBook& b) { return b.add_transaction(false, b.transaction_input(false, b.usd, "10", "35")); }},
  };
  for (const WritePath& path : paths) {
    SCOPED_TRACE(path.what);
    {
      BoundBook at;
      path.before(at);
      at.fill_leaving(path.volume);
      const Reply taken = path.write(at);
      EXPECT_TRUE(taken.ok) << taken.json;
      EXPECT_EQ(at.volume(), kMax);
      EXPECT_EQ(at.failing_reads(), std::vector<std::string>{});
    }
    {
      BoundBook beyond;
      path.before(beyond);
      beyond.fill_leaving(path.volume - 1);
      const std::string before = beyond.ledger();
      const Reply refused = path.write(beyond);
      if (path.refusal == "failed") {
        // The run answers what it posted and what it could not.
        ASSERT_TRUE(refused.ok) << refused.json;
        EXPECT_EQ(parsed(refused).find("posted")->as_int(), 0) << refused.json;
        EXPECT_EQ(parsed(refused).find("failed")->as_int(), 1) << refused.json;
      } else {
        EXPECT_EQ(refused.code(), path.refusal) << refused.json;
      }
      EXPECT_EQ(beyond.ledger(), before) << "a refused write leaves nothing";
    }
  }
}

}  // namespace
}  // namespace ov
