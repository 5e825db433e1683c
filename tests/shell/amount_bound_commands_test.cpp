// No accepted write may make a later read fail: every write path that posts
// lines, through the commands, is accepted when it brings the ledger's
// totals exactly to the 64-bit bound and refused with amount_overflow, having
// written nothing, one minor unit beyond it; at the bound every list, the
// dashboard, the all-books page and every report of the book still answer.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/amount_text.h"
#include "money_book_fixture.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using namespace testing;

constexpr std::string_view kAllPurposes =
    R"(["personal","family","farmer","livestock","tradesman","business","ecommerce","freelancer"])";
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct BoundBook : MoneyBook {
  BoundBook() : MoneyBook(kAllPurposes) {
    party = parsed(h.call("add_party", with_book(book, R"("input":{"name":"Ali"})"))).find("id")->as_int();
    other_book = make_book(h, "İş");
    other_cash = make_account(h, other_book, R"({"kind":"CASH","name":"İş Kasası"})");
    h.call("set_active_book", R"({"bookId":)" + num(book) + "}");
  }

  // The debit volume of every posted line of every book.
  std::int64_t volume() {
    return query_int(h.db(), "SELECT COALESCE(SUM(amount), 0) FROM entry_lines WHERE posted = 1 AND amount > 0");
  }
  // Postings that leave exactly `room` minor units below the bound, spread
  // over incomes, expenses, a transfer and a card so that every kind of
  // total grows large: an income into the bank, a transfer from the bank to
  // the cash, an expense from the cash and one on the card.
  void fill_leaving(std::int64_t room) {
    const std::int64_t fill = kMax - volume() - room;
    ASSERT_GT(fill, 4);
    const std::int64_t part = fill / 4;
    const auto text = [](std::int64_t amount) { return format_amount(amount, 2); };
    const Reply parts[] = {
        add_transaction(true, transaction_input(true, bank, text(part), "", "2025-02-01")),
        add_transfer(bank, cash, text(part)),
        add_transaction(false, transaction_input(false, cash, text(part), "", "2025-02-02")),
        add_transaction(false, transaction_input(false, card, text(fill - 3 * part), "", "2025-02-03")),
    };
    for (const Reply& r : parts) ASSERT_TRUE(r.ok) << r.json;
  }
  std::string ledger() {
    return query_text(h.db(), "SELECT (SELECT group_concat(id || status || revision) FROM entries) || '|' || "
                              "(SELECT group_concat(entry_id || ':' || amount) FROM entry_lines) || '|' || "
                              "(SELECT COUNT(*) FROM accounts) || '|' || "
                              "(SELECT value FROM settings WHERE key = 'ledger.volume')");
  }
  Reply import_row(const std::string& amount) {
    const std::string path = (files.path() / "satir.csv").string();
    std::ofstream(path, std::ios::binary) << "Tarih;Tutar;Hesap\n07.03.2025;" << amount << ";Kasa\n";
    h.state().picked_files.add(path);
    return h.call("run_import", with_book(book, R"("spec":{"path":")" + path +
                                                    R"(","mapping":["date","amount","account"],"amountMode":"signed",)"
                                                    R"("defaultExpenseCategoryId":)" + num(expense_category) +
                                                    R"(},"today":"2025-03-31")"));
  }
  Reply lend(const char* amount) {
    return h.call("add_debt", with_book(book, R"("input":{"origin":"LENT","partyId":)" + num(party) + R"(,"amount":")" +
                                                  amount + R"(","date":"2025-03-02","accountId":)" + num(cash) + "}"));
  }
  std::int64_t loan(const char* amount) {
    const Reply r = h.call("add_loan", with_book(book, R"("input":{"name":"Ev","mode":"CALCULATED","amount":")" +
                                                           std::string(amount) +
                                                           R"(","termCount":12,"firstDue":"2025-04-15",)"
                                                           R"("ratePercent":"0","accountId":)" + num(bank) +
                                                           R"(},"today":"2025-03-15")"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }

  // Every read of the book that totals its lines; the failing ones, by name.
  std::vector<std::string> failing_reads() {
    std::vector<std::pair<std::string, std::string>> reads = {
        {"list_transactions", with_book(book, R"("income":false)")},
        {"list_transactions", with_book(book, R"("income":true)")},
        {"list_accounts", with_book(book)},
        {"get_dashboard", with_book(book, R"("today":"2025-03-20")")},
        {"get_all_books", R"({"today":"2025-03-20"})"},
        {"list_transfers", with_book(book)},
        {"list_interbook_transfers", with_book(book)},
        {"list_debts", with_book(book, R"("today":"2025-03-20")")},
        {"list_loans", with_book(book, R"("today":"2025-03-20")")},
        {"get_gold", with_book(book, R"("today":"2025-03-20")")},
        {"list_recurring", with_book(book, R"("today":"2025-03-20")")},
        {"get_calendar", with_book(book, R"("from":"2025-03-01","to":"2025-04-30","today":"2025-03-20")")},
        {"get_forecast", with_book(book, R"("today":"2025-03-20","months":3)")},
        {"get_budget", with_book(book, R"("month":"2025-03-01")")},
        {"list_goals", with_book(book, R"("today":"2025-03-20")")},
        {"list_parties", with_book(book)},
        {"get_party", with_book(book, R"("partyId":)" + num(party) + R"(,"today":"2025-03-20")")},
        {"list_categories", with_book(book, R"("income":false)")},
        {"get_card", with_book(book, R"("accountId":)" + num(card) + R"(,"today":"2025-03-20")")},
        {"get_account", with_book(book, R"("accountId":)" + num(cash))},
        {"list_cancelled", with_book(book, R"("offset":0)")},
        {"get_history", with_book(book, R"("group":"all","offset":0)")},
        {"list_imports", with_book(book)},
    };
    const json::Value catalogue = parsed(h.call("list_reports", with_book(book)));
    for (const json::Value& report : catalogue.items()) {
      const json::Value* picker = report.find("picker");
      const std::string picked = picker->is_null()                   ? ""
                                 : picker->as_string() == "party"    ? R"(,"partyId":)" + num(party)
                                 : picker->as_string() == "card"     ? R"(,"accountId":)" + num(card)
                                                                     : R"(,"accountId":)" + num(cash);
      reads.emplace_back("get_report", with_book(book, R"("request":{"kind":")" + report.find("kind")->as_string() +
                                                           R"(","from":"2025-01-01","to":"2025-12-31")" + picked +
                                                           R"(,"today":"2025-06-30"})"));
    }
    std::vector<std::string> failing;
    for (const auto& [command, args] : reads) {
      const Reply r = h.call(command, args);
      if (!r.ok) failing.push_back(command + " " + args + ": " + r.json);
    }
    return failing;
  }

  std::int64_t party = 0, other_book = 0, other_cash = 0;
  TempDir files;
};

struct WritePath {
  const char* what;
  std::int64_t volume;                     // what its posting adds to the debit volume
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
      {"a loan drawn", 1'200, nothing,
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
