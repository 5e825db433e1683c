// A TRY book set up through the commands, with a cash, a bank, a card and a
// USD account opened with 1.000,00 at 34,5, and the calls that move money
// through it, for the tests of what the ledger books and what reads show.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "book_command_fixture.h"

namespace ov::testing {

struct MoneyBook {
  explicit MoneyBook(std::string_view profiles = R"(["personal"])") {
    book = make_book(h, "Ev", profiles);
    cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"10.000"})");
    bank = make_account(h, book, R"({"kind":"BANK","name":"Banka","openingAmount":"5.000"})");
    card = make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart"})");
    usd = make_account(
        h, book, R"({"kind":"FOREIGN","name":"Dolar","currency":"USD","openingAmount":"1.000","openingRate":"34,5"})");
    expense_category = first_category("EXPENSE_CATEGORY");
    income_category = first_category("INCOME_CATEGORY");
  }

  std::int64_t first_category(std::string_view subtype) {
    return query_int(h.db(), "SELECT id FROM accounts WHERE book_id = " + num(book) + " AND subtype = '" +
                                 std::string(subtype) + "' AND is_system = 0 ORDER BY id LIMIT 1");
  }
  std::int64_t system_account(std::string_view subtype) {
    return query_int(h.db(), "SELECT id FROM accounts WHERE book_id = " + num(book) + " AND subtype = '" +
                                 std::string(subtype) + "' AND is_system = 1 ORDER BY id LIMIT 1");
  }

  // The `input` of add_transaction and update_transaction on `account`;
  // `more` is added as further keys.
  std::string transaction_input(bool income, std::int64_t account, std::string_view amount,
                                std::string_view rate = "", std::string_view date = "2025-03-07",
                                std::string_view more = "") const {
    std::string out = R"({"amount":")" + std::string(amount) + R"(","categoryId":)" +
                      num(income ? income_category : expense_category) + R"(,"accountId":)" + num(account) +
                      R"(,"date":")" + std::string(date) + "\"";
    if (!rate.empty()) out += R"(,"rate":")" + std::string(rate) + "\"";
    if (!more.empty()) out += "," + std::string(more);
    return out + "}";
  }
  Reply add_transaction(bool income, const std::string& input) {
    return h.call("add_transaction",
                  with_book(book, R"("income":)" + std::string(income ? "true" : "false") + R"(,"input":)" + input));
  }
  Reply update_transaction(std::int64_t entry, const std::string& input) {
    return h.call("update_transaction", with_book(book, R"("entryId":)" + num(entry) + R"(,"input":)" + input));
  }
  Reply entry_call(std::string_view command, std::int64_t entry) {
    return h.call(std::string(command), with_book(book, R"("entryId":)" + num(entry)));
  }
  Reply add_transfer(std::int64_t from, std::int64_t to, std::string_view amount, std::string_view more = "") {
    std::string input = R"({"fromId":)" + num(from) + R"(,"toId":)" + num(to) + R"(,"amount":")" +
                        std::string(amount) + R"(","date":"2025-03-08")";
    if (!more.empty()) input += "," + std::string(more);
    return h.call("add_transfer", with_book(book, R"("input":)" + input + "}"));
  }
  static std::int64_t entry_of(const Reply& r) {
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("entryId")->as_int() : 0;
  }

  // The stored lines of an entry as "account:amount[:foreign]" in line order.
  std::string lines_of(std::int64_t entry) {
    return query_text(h.db(),
                      "SELECT group_concat(account_id || ':' || amount || COALESCE(':' || foreign_amount, ''), ' ') "
                      "FROM (SELECT * FROM entry_lines WHERE entry_id = " +
                          num(entry) + " ORDER BY line_no)");
  }
  // The sums of the account's posted lines as "amount/foreign".
  std::string sums_of(std::int64_t account) {
    return query_text(h.db(), "SELECT COALESCE(SUM(amount), 0) || '/' || COALESCE(SUM(foreign_amount), 0) "
                              "FROM entry_lines WHERE posted = 1 AND account_id = " +
                                  num(account));
  }
  std::int64_t posted_entries() {
    return query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE status = 'POSTED' AND book_id = " + num(book));
  }

  CommandHarness h;
  std::int64_t book = 0, cash = 0, bank = 0, card = 0, usd = 0;
  std::int64_t expense_category = 0, income_category = 0;
};

class MoneyBookTest : public ::testing::Test, public MoneyBook {};

}  // namespace ov::testing
