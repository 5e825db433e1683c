// A book of every purpose, with a second book beside it, filled through the
// commands to a chosen distance from the 64-bit bound of the ledger volume,
// and the list of every read of the book that must still answer there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/amount_text.h"
#include "money_book_fixture.h"
#include "storage/db.h"
#include "storage/statement.h"
#include "support/temp_dir.h"

namespace ov::testing {

inline constexpr std::string_view kAllPurposes =
    R"(["personal","family","farmer","livestock","tradesman","business","ecommerce","freelancer"])";
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::string_view kBoundToday = "2025-03-20";

inline std::string amount_text(std::int64_t minor) { return format_amount(minor, 2); }

struct BoundBook : MoneyBook {
  BoundBook() : MoneyBook(kAllPurposes) {
    party = parsed(h.call("add_party", with_book(book, R"("input":{"name":"Ali"})"))).find("id")->as_int();
    other_book = make_book(h, "İş");
    other_cash = make_account(h, other_book, R"({"kind":"CASH","name":"İş Kasası"})");
    h.call("set_active_book", R"({"bookId":)" + num(book) + "}");
  }

  // The debit volume of every posted line of every book.
  std::int64_t debit() {
    return query_int(h.db(), "SELECT COALESCE(SUM(amount), 0) FROM entry_lines WHERE posted = 1 AND amount > 0");
  }
  // What the stored plans can add to a figure: a recurring amount on each of
  // the 2,000 pending dates a calendar holds (1,000 up to today, 1,000 after
  // it), every one-off amount, every instalment's parts, every card limit and
  // every agreed amount.
  std::int64_t planned() {
    return query_int(h.db(),
                     "SELECT (SELECT COALESCE(SUM(amount), 0) * 2000 FROM recurring_items)"
                     " + (SELECT COALESCE(SUM(amount), 0) FROM recurring_occurrences)"
                     " + (SELECT COALESCE(SUM(principal + interest + tax), 0) FROM loan_installments)"
                     " + (SELECT COALESCE(SUM(credit_limit), 0) FROM card_settings)"
                     " + (SELECT COALESCE(SUM(agreed_amount), 0) FROM activities)");
  }
  // What the foreign lines are worth at their book's highest price, in minor
  // units rounded up: a minor unit of the currency at price p (millionths of
  // the base currency per whole unit) is worth p × 10^base digits / 10^digits
  // millionths of a base minor unit, itself rounded up.
  std::int64_t valued() {
    Statement rows = h.db()
                         .prepare(
                             "SELECT l.foreign_amount, u.minor_digits, base.minor_digits,"
                             " (SELECT MAX(price_micro) FROM unit_prices p"
                             "   WHERE p.book_id = l.book_id AND p.unit_code = a.currency)"
                             " FROM entry_lines l JOIN accounts a ON a.id = l.account_id"
                             " JOIN currencies u ON u.code = a.currency JOIN books b ON b.id = l.book_id"
                             " JOIN currencies base ON base.code = b.base_currency"
                             " WHERE l.posted = 1 AND l.foreign_amount IS NOT NULL")
                         .value();
    const auto power = [](std::int64_t digits) {
      __int128 p = 1;
      for (std::int64_t i = 0; i < digits; ++i) p *= 10;
      return p;
    };
    __int128 millionths = 0;
    while (rows.step().value()) {
      const auto price = rows.column_optional_int64(3).value();
      if (!price) continue;
      const __int128 per_unit = (static_cast<__int128>(*price) * power(rows.column_int64(2).value()) +
                                 power(rows.column_int64(1).value()) - 1) /
                                power(rows.column_int64(1).value());
      const std::int64_t quantity = rows.column_int64(0).value();
      millionths += (quantity < 0 ? -static_cast<__int128>(quantity) : quantity) * per_unit;
    }
    return static_cast<std::int64_t>((millionths + 999'999) / 1'000'000);
  }
  // What the bound holds: debit, planned and valued together.
  std::int64_t volume() { return debit() + planned() + valued(); }

  // Postings that leave exactly `room` minor units below the bound, spread
  // over incomes, expenses, a transfer and a card so that every kind of
  // total grows large: an income into the bank, a transfer from the bank to
  // the cash, an expense from the cash and one on the card.
  void fill_leaving(std::int64_t room) {
    const std::int64_t fill = kMax - volume() - room;
    ASSERT_GT(fill, 4);
    const std::int64_t part = fill / 4;
    const Reply parts[] = {
        add_transaction(true, transaction_input(true, bank, amount_text(part), "", "2025-02-01")),
        add_transfer(bank, cash, amount_text(part)),
        add_transaction(false, transaction_input(false, cash, amount_text(part), "", "2025-02-02")),
        add_transaction(false, transaction_input(false, card, amount_text(fill - 3 * part), "", "2025-02-03")),
    };
    for (const Reply& r : parts) ASSERT_TRUE(r.ok) << r.json;
  }
  // One posting that brings the debit volume to `debit` exactly: an income
  // into `account`, or an expense from it, with `more` keys.
  void fill_debit_to(std::int64_t target, bool income, std::int64_t account, std::string_view more = "") {
    const std::int64_t missing = target - debit();
    ASSERT_GT(missing, 0);
    const Reply r =
        add_transaction(income, transaction_input(income, account, amount_text(missing), "", "2025-03-07", more));
    ASSERT_TRUE(r.ok) << r.json;
  }

  // Every row a write could leave behind, of the ledger and of the stored
  // plans, prices, targets, limits and outputs.
  std::string ledger() {
    return query_text(h.db(),
                      "SELECT (SELECT group_concat(id || status || revision) FROM entries) || '|' || "
                      "(SELECT group_concat(entry_id || ':' || amount) FROM entry_lines) || '|' || "
                      "(SELECT COUNT(*) FROM accounts) || '|' || "
                      "(SELECT value FROM settings WHERE key = 'ledger.volume') || '|' || "
                      "COALESCE((SELECT group_concat(id || ':' || amount) FROM recurring_items), '') || '|' || "
                      "COALESCE((SELECT group_concat(due_date || ':' || COALESCE(amount, '')) "
                      "FROM recurring_occurrences), '') || '|' || "
                      "COALESCE((SELECT group_concat(principal || ':' || interest || ':' || tax) "
                      "FROM loan_installments), '') || '|' || "
                      "COALESCE((SELECT group_concat(COALESCE(credit_limit, '')) FROM card_settings), '') || '|' || "
                      "COALESCE((SELECT group_concat(id || ':' || COALESCE(measure_micro, '') || ':' || "
                      "COALESCE(agreed_amount, '')) FROM activities), '') || '|' || "
                      "(SELECT COUNT(*) FROM activity_outputs) || '|' || "
                      "COALESCE((SELECT group_concat(target) FROM savings_goals), '') || '|' || "
                      "COALESCE((SELECT group_concat(COALESCE(amount, '')) FROM budget_months), '') || '|' || "
                      "COALESCE((SELECT group_concat(unit_code || date || price_micro) FROM unit_prices), '')");
  }
  Reply import_row(const std::string& amount) {
    const std::string path = (files.path() / "satir.csv").string();
    std::ofstream(path, std::ios::binary) << "Tarih;Tutar;Hesap\n07.03.2025;" << amount << ";Kasa\n";
    h.state().picked_files.add(path);
    const std::string spec = R"("spec":{"path":")" + path + R"(","mapping":["date","amount","account"],"amountMode":"signed",)"
                             R"("defaultExpenseCategoryId":)" + num(expense_category) + "}";
    // As the screen does: the run posts what the preview showed.
    h.call("preview_import", with_book(book, spec));
    return h.call("run_import", with_book(book, spec + R"(,"today":"2025-03-31")"));
  }
  Reply lend(const char* amount) {
    return h.call("add_debt", with_book(book, R"("input":{"origin":"LENT","partyId":)" + num(party) + R"(,"amount":")" +
                                                  amount + R"(","date":"2025-03-02","accountId":)" + num(cash) + "}"));
  }
  std::int64_t loan(const char* amount) {
    const Reply r = h.call(
        "add_loan", with_book(book, R"("input":{"name":"Ev","mode":"CALCULATED","amount":")" + std::string(amount) +
                                        R"(","termCount":12,"firstDue":"2025-04-15",)"
                                        R"("ratePercent":"0","accountId":)" +
                                        num(bank) + R"(},"today":"2025-03-15")"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }
  std::vector<std::int64_t> ids(const std::string& sql) {
    std::vector<std::int64_t> out;
    Statement rows = h.db().prepare(sql).value();
    while (rows.step().value()) out.push_back(rows.column_int64(0).value());
    return out;
  }

  // Every read of the book that totals its lines or its plans; the failing
  // ones, by name.
  std::vector<std::string> failing_reads() {
    const std::string today = R"("today":")" + std::string(kBoundToday) + "\"";
    std::vector<std::pair<std::string, std::string>> reads = {
        {"list_transactions", with_book(book, R"("income":false)")},
        {"list_transactions", with_book(book, R"("income":true)")},
        {"list_accounts", with_book(book)},
        {"get_dashboard", with_book(book, today)},
        {"get_all_books", "{" + today + "}"},
        {"list_transfers", with_book(book)},
        {"list_interbook_transfers", with_book(book)},
        {"list_debts", with_book(book, today)},
        {"list_loans", with_book(book, today)},
        {"get_gold", with_book(book, today)},
        {"list_recurring", with_book(book, today)},
        {"get_calendar", with_book(book, R"("from":"2025-03-01","to":"2025-04-30",)" + today)},
        {"get_calendar", with_book(book, R"("from":"2025-03-20","to":"2027-05-29",)" + today)},
        {"get_forecast", with_book(book, today + R"(,"months":3)")},
        {"get_forecast", with_book(book, today + R"(,"months":24)")},
        {"get_budget", with_book(book, R"("month":"2025-03-01")")},
        {"list_goals", with_book(book, today)},
        {"list_parties", with_book(book)},
        {"get_party", with_book(book, R"("partyId":)" + num(party) + "," + today)},
        {"list_categories", with_book(book, R"("income":false)")},
        {"get_account", with_book(book, R"("accountId":)" + num(cash))},
        {"list_cancelled", with_book(book, R"("offset":0)")},
        {"get_history", with_book(book, R"("group":"all","offset":0)")},
        {"list_imports", with_book(book)},
    };
    for (const char* family : {"FARM", "LIVESTOCK", "GENERAL"})
      reads.emplace_back("list_activities", with_book(book, R"("family":")" + std::string(family) + "\""));
    for (std::int64_t activity : ids("SELECT id FROM activities WHERE book_id = " + num(book)))
      reads.emplace_back("get_activity", with_book(book, R"("activityId":)" + num(activity)));
    for (std::int64_t loan_id : ids("SELECT id FROM loans WHERE book_id = " + num(book)))
      reads.emplace_back("get_loan", with_book(book, R"("loanId":)" + num(loan_id) + "," + today));
    for (std::int64_t card_id :
         ids("SELECT id FROM accounts WHERE subtype = 'CREDIT_CARD' AND is_system = 0 AND book_id = " + num(book)))
      reads.emplace_back("get_card", with_book(book, R"("accountId":)" + num(card_id) + "," + today));
    for (std::int64_t item : ids("SELECT id FROM recurring_items WHERE book_id = " + num(book)))
      reads.emplace_back("get_recurring", with_book(book, R"("recurringId":)" + num(item) + "," + today));
    const json::Value catalogue = parsed(h.call("list_reports", with_book(book)));
    for (const json::Value& report : catalogue.items()) {
      const json::Value* picker = report.find("picker");
      const std::string picked = picker->is_null()                ? ""
                                 : picker->as_string() == "party" ? R"(,"partyId":)" + num(party)
                                 : picker->as_string() == "card"  ? R"(,"accountId":)" + num(card)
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

}  // namespace ov::testing
