// Every operation that takes money out of a foreign-currency account, through
// the commands: what it books (the account reduced at its weighted average
// cost, the difference to the day's value on a realized gain or loss line)
// and its refusal, with nothing written, when the account holds too little.
// Operations that may not use such an account at all refuse it outright.
//
// The dollar account holds 1.000,00 USD bought at 34,5: a cost of 34.500,00.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "money_book_fixture.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using namespace testing;

struct Book : MoneyBook {
  // The entry's lines in order: "name amount [foreign]", with categories and
  // system accounts by subtype.
  std::string booked(std::int64_t entry) {
    return query_text(h.db(),
                      "SELECT group_concat(CASE WHEN a.is_system = 1 OR a.subtype IN ('INCOME_CATEGORY', "
                      "'EXPENSE_CATEGORY') THEN a.subtype ELSE a.name END || ' ' || l.amount || "
                      "COALESCE(' ' || l.foreign_amount, ''), ', ') FROM (SELECT * FROM entry_lines WHERE entry_id = " +
                          num(entry) + " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id");
  }
  // Every entry's status and every line, to see that a refusal wrote nothing.
  std::string ledger() {
    return query_text(h.db(), "SELECT (SELECT group_concat(id || status || revision) FROM entries) || '|' || "
                              "(SELECT group_concat(entry_id || ':' || account_id || ':' || amount) FROM entry_lines)");
  }
  // What the ledger holds right before the refused call.
  void mark() { marked = ledger(); }
  std::string marked;

  std::int64_t spend(const char* amount, const char* rate = "35") {
    return entry_of(add_transaction(false, transaction_input(false, usd, amount, rate)));
  }
  std::int64_t earn(const char* amount, const char* rate) {
    return entry_of(add_transaction(true, transaction_input(true, usd, amount, rate)));
  }
  Reply refund(std::int64_t entry, const char* amount) {
    return h.call("refund_transaction", with_book(book, R"("entryId":)" + num(entry) + R"(,"input":{"amount":")" +
                                                            amount + R"(","accountId":)" + num(usd) +
                                                            R"(,"date":"2025-03-09"})"));
  }
  std::int64_t second_dollar_account() {
    return make_account(h, book, R"({"kind":"FOREIGN","name":"Dolar 2","currency":"USD"})");
  }
  Reply import_row(const std::string& amount) {
    const std::string path = (files.path() / "dolar.csv").string();
    std::ofstream(path, std::ios::binary) << "Tarih;Tutar;Hesap;Kur\n07.03.2025;" << amount << ";Dolar;35\n";
    h.state().picked_files.add(path);
    const std::string spec = R"("spec":{"path":")" + path + R"(","mapping":["date","amount","account","rate"],)"
                             R"("amountMode":"signed","defaultExpenseCategoryId":)" + num(expense_category) + "}";
    // As the screen does: the run posts what the preview showed.
    h.call("preview_import", with_book(book, spec));
    return h.call("run_import", with_book(book, spec + R"(,"today":"2025-03-31")"));
  }
  std::int64_t imported_entry() {
    return query_int(h.db(), "SELECT MAX(entry_id) FROM import_batch_entries");
  }
  std::int64_t lent() {
    return entry_of(h.call("add_debt", with_book(book, R"("input":{"origin":"LENT","partyId":)" + num(party()) +
                                                           R"(,"amount":"100","date":"2025-03-02","accountId":)" +
                                                           num(cash) + "}")));
  }
  std::int64_t party() {
    const Reply r = h.call("add_party", with_book(book, R"("input":{"name":"Ali"})"));
    return r.ok ? parsed(r).find("id")->as_int() : query_int(h.db(), "SELECT id FROM parties WHERE name = 'Ali'");
  }
  std::int64_t loan() {
    const Reply r = h.call("add_loan", with_book(book, R"("input":{"name":"Ev","mode":"CALCULATED","amount":"1.200",)"
                                                       R"("termCount":12,"firstDue":"2025-04-15","ratePercent":"0",)"
                                                       R"("accountId":)" + num(bank) + R"(},"today":"2025-03-15")"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }
  TempDir files;
};

using Operation = std::function<std::int64_t(Book&)>;  // the entry whose lines show what was booked
using Refused = std::function<Reply(Book&)>;

struct Case {
  const char* operation;
  Operation run;         // null when the operation refuses the account itself
  std::string booked;    // the lines it posts
  Refused short_run;     // the same when the account holds too little
  std::string refusal;
};

TEST(ForeignHolding, EveryOperationThatTakesForeignMoneyOutBooksItAtAverageCost) {
  const std::vector<Case> cases = {
      {"an expense at a gain: 100 USD at 35",
       [](Book& b) { return b.spend("100"); },
       "EXPENSE_CATEGORY 350000, Dolar -345000 -10000, REALIZED_GAIN -5000",
       [](Book& b) { return b.mark(), b.add_transaction(false, b.transaction_input(false, b.usd, "1.500,00", "35")); },
       "insufficient_quantity"},
      {"an expense at a loss: 100 USD at 34",
       [](Book& b) { return b.spend("100", "34"); },
       "EXPENSE_CATEGORY 340000, Dolar -345000 -10000, REALIZED_LOSS 5000",
       [](Book& b) { return b.mark(), b.add_transaction(false, b.transaction_input(false, b.usd, "1.000,01", "34")); },
       "insufficient_quantity"},
      {"an expense corrected to 200 USD at 36 (its own 100 back in the holding)",
       [](Book& b) {
         const std::int64_t entry = b.spend("100");
         EXPECT_TRUE(b.update_transaction(entry, b.transaction_input(false, b.usd, "200", "36")).ok);
         return entry;
       },
       "EXPENSE_CATEGORY 720000, Dolar -690000 -20000, REALIZED_GAIN -30000",
       [](Book& b) {
         const std::int64_t entry = b.spend("100");
         b.mark();
         return b.update_transaction(entry, b.transaction_input(false, b.usd, "1.000,01", "35"));
       },
       "insufficient_quantity"},
      {"a cancelled expense restored",
       [](Book& b) {
         const std::int64_t entry = b.spend("100");
         EXPECT_TRUE(b.entry_call("undo_transaction", entry).ok);
         EXPECT_TRUE(b.entry_call("restore_transaction", entry).ok);
         return entry;
       },
       "EXPENSE_CATEGORY 350000, Dolar -345000 -10000, REALIZED_GAIN -5000",
       [](Book& b) {
         const std::int64_t entry = b.spend("600");
         EXPECT_TRUE(b.entry_call("undo_transaction", entry).ok);
         b.spend("600");
         b.mark();
         return b.entry_call("restore_transaction", entry);
       },
       "foreign_history_conflict"},
      {"an income of 100 USD at 36 refunded: 1.100 USD cost 38.100,00",
       [](Book& b) { return Book::entry_of(b.refund(b.earn("100", "36"), "100")); },
       "INCOME_CATEGORY 360000, Dolar -346364 -10000, REALIZED_GAIN -13636",
       [](Book& b) {
         const std::int64_t income = b.earn("100", "36");
         b.spend("1.100,00");
         b.mark();
         return b.refund(income, "100");
       },
       "insufficient_quantity"},
      {"an income undone after its dollars were spent",
       [](Book& b) {
         const std::int64_t income = b.earn("100", "36");
         EXPECT_TRUE(b.entry_call("undo_transaction", income).ok);
         return std::int64_t{0};
       },
       "",
       [](Book& b) {
         const std::int64_t income = b.earn("100", "36");
         b.spend("1.100,00");
         b.mark();
         return b.entry_call("undo_transaction", income);
       },
       "foreign_history_conflict"},
      {"the account's opening lowered below what was spent", nullptr, "",
       [](Book& b) {
         b.spend("600");
         b.mark();
         return b.h.call("update_account", with_book(b.book, R"("accountId":)" + num(b.usd) +
                                                                 R"(,"input":{"name":"Dolar","openingAmount":"500",)"
                                                                 R"("openingRate":"34,5"},"today":"2025-03-20")"));
       },
       "foreign_history_conflict"},
      {"a transfer of 100 USD to another dollar account, at its cost",
       [](Book& b) {
         const std::int64_t other = b.second_dollar_account();
         return Book::entry_of(b.add_transfer(b.usd, other, "100"));
       },
       "Dolar 2 345000 10000, Dolar -345000 -10000",
       [](Book& b) {
         const std::int64_t other = b.second_dollar_account();
         b.mark();
         return b.add_transfer(b.usd, other, "1.000,01");
       },
       "insufficient_quantity"},
      {"100 USD sold for 3.600,00",
       [](Book& b) { return Book::entry_of(b.add_transfer(b.usd, b.bank, "100", R"("receivedAmount":"3.600")")); },
       "Banka 360000, Dolar -345000 -10000, REALIZED_GAIN -15000",
       [](Book& b) { return b.mark(), b.add_transfer(b.usd, b.bank, "1.000,01", R"("receivedAmount":"36.000")"); },
       "insufficient_quantity"},
      {"an import row of 100 USD spent at 35",
       [](Book& b) {
         EXPECT_TRUE(b.import_row("-100").ok);
         return b.imported_entry();
       },
       "EXPENSE_CATEGORY 350000, Dolar -345000 -10000, REALIZED_GAIN -5000",
       // The preview makes the row an error row (import_row_insufficient_quantity): nothing is left to import.
       [](Book& b) { return b.mark(), b.import_row("-1.000,01"); },
       "import_nothing"},
      {"a transfer between books from the dollar account", nullptr, "",
       [](Book& b) {
         const std::int64_t other = make_book(b.h, "İş");
         const std::int64_t there = make_account(b.h, other, R"({"kind":"CASH","name":"İş Kasası"})");
         b.mark();
         return b.h.call("add_interbook_transfer",
                         with_book(b.book, R"("input":[)" + num(b.usd) + "," + num(other) + "," + num(there) +
                                               R"(,"100","2025-03-08"])"));
       },
       "transfer_currency_mismatch"},
      {"a card paid from the dollar account", nullptr, "",
       [](Book& b) { return b.mark(), b.add_transfer(b.usd, b.card, "100"); }, "card_payment_needs_base_account"},
      {"money lent from the dollar account", nullptr, "",
       [](Book& b) {
         const std::int64_t party = b.party();
         b.mark();
         return b.h.call("add_debt", with_book(b.book, R"("input":{"origin":"LENT","partyId":)" + num(party) +
                                                           R"(,"amount":"100","date":"2025-03-02","accountId":)" +
                                                           num(b.usd) + "}"));
       },
       "debt_needs_base_account"},
      {"a debt settled from the dollar account", nullptr, "",
       [](Book& b) {
         const std::int64_t debt = b.lent();
         b.mark();
         return b.h.call("settle_debt", with_book(b.book, R"("debtId":)" + num(debt) +
                                                              R"(,"input":{"amount":"50","accountId":)" + num(b.usd) +
                                                              R"(,"date":"2025-03-05"})"));
       },
       "debt_needs_base_account"},
      {"a loan instalment paid from the dollar account", nullptr, "",
       [](Book& b) {
         const std::int64_t loan = b.loan();
         const std::int64_t installment =
             query_int(b.h.db(), "SELECT MIN(id) FROM loan_installments WHERE loan_id = " + num(loan));
         b.mark();
         return b.h.call("pay_loan_installment",
                         with_book(b.book, R"("loanId":)" + num(loan) + R"(,"input":{"installmentId":)" +
                                               num(installment) + R"(,"amount":"100","accountId":)" + num(b.usd) +
                                               R"(,"date":"2025-04-15"})"));
       },
       "debt_needs_base_account"},
      {"a loan paid off from the dollar account", nullptr, "",
       [](Book& b) {
         const std::int64_t loan = b.loan();
         b.mark();
         return b.h.call("pay_off_loan", with_book(b.book, R"("loanId":)" + num(loan) +
                                                               R"(,"input":{"amount":"1.200","accountId":)" +
                                                               num(b.usd) + R"(,"date":"2025-04-15"})"));
       },
       "debt_needs_base_account"},
      {"gold bought with dollars", nullptr, "",
       [](Book& b) {
         b.mark();
         return b.h.call("buy_gold", with_book(b.book, R"("input":{"unit":"XAU-GRAM","quantity":"1","total":"3.000",)"
                                                       R"("accountId":)" + num(b.usd) + R"(,"date":"2025-03-05"})"));
       },
       "debt_needs_base_account"},
      {"a recurring item, and so its automatic postings, on the dollar account", nullptr, "",
       [](Book& b) {
         b.mark();
         return b.h.call("add_recurring",
                         with_book(b.book, R"("input":{"income":false,"name":"Kira","amount":"500","categoryId":)" +
                                               num(b.expense_category) + R"(,"accountId":)" + num(b.usd) +
                                               R"(,"unit":"MONTH","every":1,"startDate":"2025-03-01",)"
                                               R"("autoPost":true},"today":"2025-03-01")"));
       },
       "recurring_needs_base_account"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    if (c.run) {
      Book b;
      const std::int64_t entry = c.run(b);
      if (!c.booked.empty()) {
        EXPECT_EQ(b.booked(entry), c.booked);
      }
      // Every line on the dollar account carries its amount in dollars.
      EXPECT_EQ(query_int(b.h.db(), "SELECT COUNT(*) FROM entry_lines WHERE posted = 1 AND account_id = " +
                                        num(b.usd) + " AND foreign_amount IS NULL"),
                0);
    }
    Book b;
    const Reply refused = c.short_run(b);
    EXPECT_EQ(refused.code(), c.refusal) << refused.json;
    EXPECT_FALSE(b.marked.empty());
    EXPECT_EQ(b.ledger(), b.marked) << "a refusal writes nothing";
  }
}

}  // namespace
}  // namespace ov
