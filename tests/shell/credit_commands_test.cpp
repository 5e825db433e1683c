// The debt, loan, card and gold commands through the real dispatcher: their
// replies, the refusals of their services, the correction of a loan's plan,
// the application lock and arguments of the wrong form.
#include <gtest/gtest.h>

#include <numeric>

#include "book_command_fixture.h"
#include "storage/json/writer.h"
#include "support/capture_log.h"

namespace ov {
namespace {

using namespace testing;

// Minor units of a two-digit currency as the user would type them: 101234 -> "1012,34".
std::string typed(const std::string& minor) {
  return minor.substr(0, minor.size() - 2) + "," + minor.substr(minor.size() - 2);
}

class CreditCommands : public ::testing::Test {
 protected:
  CreditCommands() {
    book = make_book(h, "Ev");
    cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"100.000"})");
    auto r = h.call("add_party", with_book(book, R"("input":{"name":"Ali"})"));
    ali = parsed(r).find("id")->as_int();
  }

  // --- debts ---
  std::int64_t add_debt(const char* origin, const char* amount, bool with_account = true,
                        const char* date = "2025-03-01", const char* due = "null") {
    auto r = h.call("add_debt", with_book(book, std::string(R"("input":{"origin":")") + origin +
                                                    R"(","partyId":)" + num(ali) + R"(,"amount":")" + amount +
                                                    R"(","date":")" + date + R"(","dueDate":)" + due +
                                                    R"(,"description":"Borç","accountId":)" +
                                                    (with_account ? num(cash) : "null") + "}"));
    EXPECT_TRUE(r.ok) << origin << " " << r.json;
    return r.ok ? parsed(r).find("entryId")->as_int() : 0;
  }
  Reply settle(std::int64_t debt, const char* amount, const char* date = "2025-03-05") {
    return h.call("settle_debt", with_book(book, R"("debtId":)" + num(debt) + R"(,"input":{"amount":")" + amount +
                                                     R"(","accountId":)" + num(cash) + R"(,"date":")" + date +
                                                     R"("})"));
  }
  Reply get_debt(std::int64_t debt, std::int64_t in_book = 0) {
    return h.call("get_debt", with_book(in_book ? in_book : book,
                                        R"("debtId":)" + num(debt) + R"(,"today":"2025-03-11")"));
  }
  Reply write_off(std::int64_t debt) {
    return h.call("write_off_debt",
                  with_book(book, R"("debtId":)" + num(debt) + R"(,"input":{"date":"2025-03-20"})"));
  }

  // --- loans ---
  // 12.000,00 at no interest in twelve instalments of 1.000,00 from 15 April.
  std::string calculated_loan(const char* terms = "12", const char* rate = "0", const char* name = "Ev") const {
    return std::string(R"({"name":")") + name + R"(","mode":"CALCULATED","amount":"12.000","termCount":)" + terms +
           R"(,"firstDue":"2025-04-15","ratePercent":")" + rate + R"(","accountId":)" + num(cash) + "}";
  }
  static std::string manual_loan(const char* each = "1.000", const char* terms = "3") {
    return std::string(R"({"name":" Araba ","mode":"MANUAL","termCount":)") + terms +
           R"(,"firstDue":"2025-04-15","installmentAmount":")" + each + R"("})";
  }
  std::int64_t add_loan(const std::string& input) {
    auto r = h.call("add_loan", with_book(book, R"("input":)" + input + R"(,"today":"2025-03-15")"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }
  Reply get_loan(std::int64_t loan, const char* today = "2025-04-15") {
    return h.call("get_loan", with_book(book, R"("loanId":)" + num(loan) + R"(,"today":")" + today + "\""));
  }
  std::vector<std::int64_t> installment_ids(std::int64_t loan) {
    std::vector<std::int64_t> ids;
    const json::Value detail = parsed(get_loan(loan));
    for (const auto& row : detail.find("installments")->items()) ids.push_back(row.find("id")->as_int());
    return ids;
  }
  Reply pay(std::int64_t loan, std::int64_t installment, const char* amount, const char* date = "2025-04-15") {
    return h.call("pay_loan_installment",
                  with_book(book, R"("loanId":)" + num(loan) + R"(,"input":{"installmentId":)" + num(installment) +
                                      R"(,"amount":")" + amount + R"(","accountId":)" + num(cash) +
                                      R"(,"date":")" + date + R"("})"));
  }
  Reply pay_off(std::int64_t loan, const char* amount) {
    return h.call("pay_off_loan", with_book(book, R"("loanId":)" + num(loan) + R"(,"input":{"amount":")" + amount +
                                                      R"(","accountId":)" + num(cash) +
                                                      R"(,"date":"2025-05-01"})"));
  }
  Reply correct(std::int64_t loan, const std::string& input) {
    return h.call("update_loan_installment", with_book(book, R"("loanId":)" + num(loan) + R"(,"input":)" + input +
                                                                 R"(,"today":"2025-04-15")"));
  }
  // Principals of the stored plan, by seq.
  std::vector<std::int64_t> principals(std::int64_t loan) {
    std::vector<std::int64_t> out;
    const json::Value detail = parsed(get_loan(loan));
    for (const auto& row : detail.find("installments")->items())
      out.push_back(std::stoll(row.find("principal")->as_string()));
    return out;
  }
  std::int64_t stored_amount(std::int64_t loan) {
    return query_int(h.db(), "SELECT amount FROM loans WHERE id = " + num(loan));
  }
  std::int64_t revisions(std::int64_t loan) {
    return query_int(h.db(), "SELECT COUNT(*) FROM entry_revisions WHERE entry_id = "
                             "(SELECT open_entry_id FROM loans WHERE id = " + num(loan) + ")");
  }

  // --- gold ---
  Reply trade(const char* command, const char* quantity, const char* total, const char* unit = "XAU-GRAM") {
    return h.call(command, with_book(book, std::string(R"("input":{"unit":")") + unit + R"(","quantity":")" +
                                               quantity + R"(","total":")" + total + R"(","accountId":)" +
                                               num(cash) + R"(,"date":"2025-03-01"})"));
  }
  Reply set_price(const char* unit, const char* price, const char* today) {
    return h.call("set_gold_price", with_book(book, std::string(R"("unit":")") + unit + R"(","price":")" + price +
                                                        R"(","today":")" + today + "\""));
  }
  Reply get_gold(const char* today = "2025-03-10") {
    return h.call("get_gold", with_book(book, std::string(R"("today":")") + today + "\""));
  }

  CommandHarness h;
  std::int64_t book = 0;
  std::int64_t cash = 0;
  std::int64_t ali = 0;
};

// --- debts --------------------------------------------------------------------

TEST_F(CreditCommands, DebtListOfABookWithoutDebtsHasZeroTotals) {
  EXPECT_EQ(h.call("list_debts", with_book(book, R"("today":"2025-03-11")")).json,
            R"({"currency":"TRY","receivableTotal":"0","receivableRemaining":"0","payableTotal":"0",)"
            R"("payableRemaining":"0","debts":[]})");
}

TEST_F(CreditCommands, DebtListTotalsOpenReceivablesAndPayables) {
  const std::int64_t lent = add_debt("LENT", "300");
  add_debt("BORROWED", "50");
  ASSERT_TRUE(settle(lent, "100").ok);
  const json::Value v = parsed(h.call("list_debts", with_book(book, R"("today":"2025-03-11")")));
  EXPECT_EQ(v.find("receivableTotal")->as_string(), "30000");
  EXPECT_EQ(v.find("receivableRemaining")->as_string(), "20000");
  EXPECT_EQ(v.find("payableTotal")->as_string(), "5000");
  EXPECT_EQ(v.find("payableRemaining")->as_string(), "5000");
  ASSERT_EQ(v.find("debts")->items().size(), 2u);
}

TEST_F(CreditCommands, DebtDetailWithItsSettlementsNewestFirst) {
  const std::int64_t debt = add_debt("LENT", "1.250", true, "2025-03-01", R"("2025-03-31")");
  EXPECT_EQ(get_debt(debt).json,
            R"({"debt":{"id":)" + num(debt) + R"(,"receivable":true,"origin":"LENT","partyId":)" + num(ali) +
                R"(,"partyName":"Ali","date":"2025-03-01","dueDate":"2025-03-31","description":"Borç",)"
                R"("amount":"125000","paid":"0","remaining":"125000","writtenOff":"0","refunded":"0",)"
                R"("done":false,"overdue":false,"daysLeft":20},"amountText":"1.250,00","remainingText":"1.250,00",)"
                R"("accountId":)" + num(cash) + R"(,"editable":true,"payments":[],"writeOffs":[]})");

  auto first = settle(debt, "250");
  auto second = settle(debt, "1.000");
  ASSERT_TRUE(first.ok && second.ok) << first.json << second.json;
  const std::int64_t first_id = parsed(first).find("entryId")->as_int();
  const std::int64_t second_id = parsed(second).find("entryId")->as_int();
  ASSERT_LT(first_id, second_id);
  const json::Value v = parsed(get_debt(debt));
  EXPECT_EQ(v.find("remainingText")->as_string(), "0,00");
  EXPECT_EQ(v.find("debt")->find("remaining")->as_string(), "0");
  EXPECT_TRUE(v.find("debt")->find("done")->as_bool());
  EXPECT_EQ(json::write(*v.find("payments")),
            R"([{"id":)" + num(second_id) + R"(,"date":"2025-03-05","amount":"100000","account":"Kasa"},{"id":)" +
                num(first_id) + R"(,"date":"2025-03-05","amount":"25000","account":"Kasa"}])");
}

TEST_F(CreditCommands, AnOverSettledDebtShowsZeroLeftWhileKeepingItsRealRemainder) {
  const std::int64_t debt = add_debt("LENT", "100");
  auto settled = settle(debt, "100");
  ASSERT_TRUE(settled.ok) << settled.json;
  // The services refuse to collect more than remains, so the collection is
  // enlarged behind their back to stand for a debt settled twice over.
  exec_or_throw(h.db(), "DROP TRIGGER lines_update_only_in_draft; UPDATE entry_lines SET amount = amount * 3 / 2 "
                        "WHERE entry_id = " + num(parsed(settled).find("entryId")->as_int()));
  const json::Value v = parsed(get_debt(debt));
  EXPECT_EQ(v.find("debt")->find("remaining")->as_string(), "-5000") << json::write(v);
  EXPECT_EQ(v.find("remainingText")->as_string(), "0,00");
  EXPECT_EQ(v.find("amountText")->as_string(), "100,00");
}

TEST_F(CreditCommands, DebtDetailAccountAndEditableFollowTheOpeningEntry) {
  const std::int64_t category = account_id(h, book, "Maaş");
  auto sale = h.call("add_transaction",
                     with_book(book, R"("income":true,"input":{"amount":"80","categoryId":)" + num(category) +
                                         R"(,"accountId":)" + num(cash) + R"(,"date":"2025-03-01","partyId":)" +
                                         num(ali) + R"(,"deferred":{"dueDate":null}})"));
  ASSERT_TRUE(sale.ok) << sale.json;
  const std::int64_t sale_debt = parsed(sale).find("entryId")->as_int();
  const std::int64_t old = add_debt("OLD_RECEIVABLE", "40", false);
  const struct {
    std::int64_t debt;
    const char* origin;
    bool editable;
    std::optional<std::int64_t> account;
  } cases[] = {
      {sale_debt, "SALE", false, std::nullopt},
      {old, "OLD_RECEIVABLE", true, std::nullopt},
      {add_debt("LENT", "10"), "LENT", true, cash},
      {add_debt("BORROWED", "10"), "BORROWED", true, cash},
      {add_debt("OLD_PAYABLE", "10", false), "OLD_PAYABLE", true, std::nullopt},
  };
  for (const auto& c : cases) {
    const json::Value v = parsed(get_debt(c.debt));
    ASSERT_TRUE(v.is_object()) << c.origin;
    EXPECT_EQ(v.find("debt")->find("origin")->as_string(), c.origin);
    EXPECT_EQ(v.find("editable")->as_bool(), c.editable) << c.origin;
    if (c.account)
      EXPECT_EQ(v.find("accountId")->as_int(), *c.account) << c.origin;
    else
      EXPECT_TRUE(v.find("accountId")->is_null()) << c.origin;
  }
}

TEST_F(CreditCommands, DebtOfAnotherBookIsNotFound) {
  const std::int64_t debt = add_debt("LENT", "10");
  const std::int64_t other = make_book(h, "İş");
  EXPECT_EQ(get_debt(debt, other).code(), "debt_not_found");
  EXPECT_EQ(get_debt(999).code(), "debt_not_found");
}

TEST_F(CreditCommands, UpdateDebtAnswersNullAndRevisesTheDebt) {
  const std::int64_t debt = add_debt("LENT", "100");
  auto r = h.call("update_debt", with_book(book, R"("debtId":)" + num(debt) +
                                                     R"(,"input":{"amount":"150","date":"2025-03-02",)"
                                                     R"("dueDate":"2025-04-01","description":null,"accountId":)" +
                                                     num(cash) + "}"));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  const json::Value v = parsed(get_debt(debt));
  EXPECT_EQ(v.find("amountText")->as_string(), "150,00");
  EXPECT_EQ(v.find("debt")->find("dueDate")->as_string(), "2025-04-01");
}

TEST_F(CreditCommands, WriteOffPostsAndIsListedWithTheDebt) {
  const std::int64_t debt = add_debt("LENT", "100");
  ASSERT_TRUE(settle(debt, "30").ok);
  auto r = write_off(debt);
  ASSERT_TRUE(r.ok) << r.json;
  const std::int64_t entry = parsed(r).find("entryId")->as_int();
  EXPECT_EQ(r.json, R"({"entryId":)" + num(entry) + R"(,"duplicate":false})");
  const json::Value v = parsed(get_debt(debt));
  EXPECT_EQ(json::write(*v.find("writeOffs")), R"([{"id":)" + num(entry) + R"(,"date":"2025-03-20","amount":"7000"}])");
  EXPECT_EQ(v.find("debt")->find("writtenOff")->as_string(), "7000");
}

TEST_F(CreditCommands, DebtRefusalsPassThroughAndLeaveNothingBehind) {
  const std::int64_t lent = add_debt("LENT", "100");
  const std::int64_t borrowed = add_debt("BORROWED", "100");
  const std::int64_t closed = add_debt("LENT", "10");
  ASSERT_TRUE(settle(closed, "10").ok);
  const std::int64_t entries = query_int(h.db(), "SELECT COUNT(*) FROM entries");
  CaptureLog log;
  const struct {
    Reply reply;
    const char* code;
  } cases[] = {
      {settle(lent, "100,01"), "payment_exceeds_remaining"},
      {settle(lent, "0"), "amount_must_be_positive"},
      {settle(999, "1"), "debt_not_found"},
      {write_off(borrowed), "write_off_needs_receivable"},
      {write_off(closed), "debt_already_closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply.code(), c.code) << c.reply.json;
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries"), entries);
  const auto warnings = log.matching(LogLevel::Warn, "komut başarısız");
  ASSERT_EQ(warnings.size(), std::size(cases));
  EXPECT_EQ(warnings[0].field("command"), "settle_debt");
  EXPECT_EQ(warnings[3].field("code"), "write_off_needs_receivable");
}

// --- loans --------------------------------------------------------------------

TEST_F(CreditCommands, LoanListOfABookWithoutLoansIsEmpty) {
  EXPECT_EQ(h.call("list_loans", with_book(book, R"("today":"2025-03-15")")).json, "[]");
}

TEST_F(CreditCommands, PreviewOfCalculatedManualAndOneInstalmentLoans) {
  const auto preview = [&](const std::string& input) {
    return h.call("preview_loan", with_book(book, R"("input":)" + input));
  };
  EXPECT_EQ(preview(calculated_loan()).json,
            R"({"currency":"TRY","payment":"100000","lastPayment":"100000","totalPayment":"1200000",)"
            R"("totalCost":"0","lastDue":"2026-03-15"})");
  EXPECT_EQ(preview(manual_loan("750", "4")).json,
            R"({"currency":"TRY","payment":"75000","lastPayment":"75000","totalPayment":"300000",)"
            R"("totalCost":null,"lastDue":"2025-07-15"})");
  const json::Value one = parsed(preview(calculated_loan("1", "2,5")));
  EXPECT_EQ(one.find("payment")->as_string(), "1230000");
  EXPECT_EQ(one.find("lastPayment")->as_string(), "1230000");
  EXPECT_EQ(one.find("totalPayment")->as_string(), "1230000");
  EXPECT_EQ(one.find("totalCost")->as_string(), "30000");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM loans"), 0);
}

TEST_F(CreditCommands, PreviewFailsWithoutAWarningWhileAddingTheSameLogsIt) {
  CaptureLog log;
  const std::string bad = calculated_loan("0");
  auto previewed = h.call("preview_loan", with_book(book, R"("input":)" + bad));
  EXPECT_EQ(previewed.code(), "invalid_loan_terms");
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);
  auto added = h.call("add_loan", with_book(book, R"("input":)" + bad + R"(,"today":"2025-03-15")"));
  EXPECT_EQ(added.json, previewed.json);
  const auto warnings = log.matching(LogLevel::Warn, "komut başarısız");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].field("command"), "add_loan");
  EXPECT_EQ(warnings[0].field("code"), "invalid_loan_terms");
}

TEST_F(CreditCommands, AddedLoanIsListedAndDetailedWithItsPlan) {
  auto r = h.call("add_loan", with_book(book, R"("input":)" + calculated_loan("12", "2,5") + R"(,"today":"2025-03-15")"));
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value summary = parsed(r);
  const std::int64_t loan = summary.find("id")->as_int();
  EXPECT_EQ(summary.find("name")->as_string(), "Ev");
  EXPECT_TRUE(summary.find("calculated")->as_bool());
  EXPECT_EQ(summary.find("amount")->as_string(), "1200000");
  EXPECT_EQ(summary.find("termCount")->as_int(), 12);
  EXPECT_EQ(h.call("list_loans", with_book(book, R"("today":"2025-03-15")")).json, "[" + r.json + "]");

  const json::Value detail = parsed(get_loan(loan, "2025-04-16"));
  EXPECT_EQ(json::write(*detail.find("loan")), json::write(*parsed(h.call(
      "list_loans", with_book(book, R"("today":"2025-04-16")"))).items().begin()));
  const auto& rows = detail.find("installments")->items();
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0].find("seq")->as_int(), 1);
  EXPECT_EQ(rows[0].find("dueDate")->as_string(), "2025-04-15");
  EXPECT_EQ(rows[0].find("status")->as_string(), "OVERDUE");  // due yesterday
  EXPECT_EQ(rows[1].find("status")->as_string(), "DUE");
  EXPECT_TRUE(rows[0].find("editable")->as_bool());
  EXPECT_EQ(rows[0].find("interest")->as_string(), "30000");
  EXPECT_EQ(std::stoll(rows[0].find("payment")->as_string()),
            std::stoll(rows[0].find("principal")->as_string()) + 30000 + std::stoll(rows[0].find("tax")->as_string()));
  EXPECT_EQ(json::write(*detail.find("payments")), "[]");
  EXPECT_EQ(detail.find("rateText")->as_string(), "2,5");
  EXPECT_EQ(detail.find("balanceText")->as_string(), "12.000,00");

  const std::int64_t manual = add_loan(manual_loan());
  EXPECT_TRUE(parsed(get_loan(manual)).find("rateText")->is_null());
}

TEST_F(CreditCommands, InstalmentPaymentsAndPayOffShowInTheDetail) {
  const std::int64_t loan = add_loan(calculated_loan());
  const auto ids = installment_ids(loan);
  auto first = pay(loan, ids[0], "1.000");
  ASSERT_TRUE(first.ok) << first.json;
  const std::int64_t first_id = parsed(first).find("entryId")->as_int();
  EXPECT_EQ(first.json, R"({"entryId":)" + num(first_id) + R"(,"duplicate":false})");
  auto partial = pay(loan, ids[1], "400");
  ASSERT_TRUE(partial.ok) << partial.json;

  json::Value v = parsed(get_loan(loan));
  auto rows = v.find("installments")->items();
  EXPECT_EQ(rows[0].find("status")->as_string(), "PAID");
  EXPECT_EQ(rows[0].find("remaining")->as_string(), "0");
  EXPECT_EQ(rows[1].find("status")->as_string(), "PARTIAL");
  EXPECT_EQ(rows[1].find("paid")->as_string(), "40000");
  EXPECT_EQ(rows[1].find("remaining")->as_string(), "60000");
  EXPECT_EQ(rows[1].find("remainingText")->as_string(), "600,00");
  EXPECT_FALSE(rows[1].find("editable")->as_bool());
  EXPECT_EQ(v.find("balanceText")->as_string(), "10.600,00");

  auto off = pay_off(loan, "10.600");
  ASSERT_TRUE(off.ok) << off.json;
  const std::int64_t off_id = parsed(off).find("entryId")->as_int();
  v = parsed(get_loan(loan));
  rows = v.find("installments")->items();
  EXPECT_EQ(rows[0].find("status")->as_string(), "PAID");
  EXPECT_EQ(rows[1].find("status")->as_string(), "CANCELLED");
  EXPECT_EQ(rows[11].find("status")->as_string(), "CANCELLED");
  EXPECT_FALSE(rows[11].find("editable")->as_bool());
  const auto& payments = v.find("payments")->items();
  ASSERT_EQ(payments.size(), 3u);
  EXPECT_EQ(json::write(payments[0]),
            R"({"id":)" + num(off_id) + R"(,"date":"2025-05-01","amount":"1060000","seq":null})");
  EXPECT_EQ(payments[2].find("id")->as_int(), first_id);
  EXPECT_EQ(payments[2].find("seq")->as_int(), 1);
  EXPECT_EQ(v.find("balanceText")->as_string(), "0,00");
  EXPECT_TRUE(v.find("loan")->find("closed")->as_bool());
}

TEST_F(CreditCommands, LoanRefusalsPassThrough) {
  const std::int64_t loan = add_loan(calculated_loan());
  const std::int64_t other = add_loan(manual_loan());
  const auto ids = installment_ids(loan);
  const auto other_ids = installment_ids(other);
  const std::int64_t closed = add_loan(calculated_loan("2", "0", "Kapalı"));
  ASSERT_TRUE(pay_off(closed, "12.000").ok);
  const struct {
    Reply reply;
    const char* code;
  } cases[] = {
      {get_loan(999), "loan_not_found"},
      {pay(999, ids[0], "1"), "loan_not_found"},
      {pay(loan, other_ids[0], "1"), "installment_not_found"},
      {pay(loan, ids[0], "0"), "amount_must_be_positive"},
      {pay(loan, ids[0], "1.000,01"), "payment_exceeds_remaining"},
      {pay(closed, installment_ids(closed)[0], "1"), "loan_already_closed"},
      {pay_off(closed, "1"), "loan_already_closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply.code(), c.code) << c.reply.json;
}

// --- correcting an instalment ---------------------------------------------------

TEST_F(CreditCommands, CalculatedCorrectionMovesThePrincipalToTheLastInstalment) {
  const std::int64_t loan = add_loan(calculated_loan());
  const auto ids = installment_ids(loan);
  const std::int64_t entry_lines = query_int(h.db(), "SELECT COUNT(*) FROM entry_lines");
  auto r = correct(loan, R"({"installmentId":)" + num(ids[2]) + R"(,"dueDate":"2025-06-20","amount":"900"})");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, get_loan(loan).json);
  const auto p = principals(loan);
  EXPECT_EQ(p[2], 90000);
  EXPECT_EQ(p[11], 110000);
  EXPECT_EQ(p[1], 100000);
  EXPECT_EQ(std::accumulate(p.begin(), p.end(), std::int64_t{0}), 1200000);
  EXPECT_EQ(parsed(r).find("installments")->items()[2].find("dueDate")->as_string(), "2025-06-20");
  EXPECT_EQ(stored_amount(loan), 1200000);
  EXPECT_EQ(revisions(loan), 0);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entry_lines"), entry_lines);
}

TEST_F(CreditCommands, CalculatedCorrectionKeepsOrSetsInterestAndTax) {
  const std::int64_t loan = add_loan(calculated_loan("12", "1"));
  const auto ids = installment_ids(loan);
  const json::Value before = parsed(get_loan(loan)).find("installments")->items()[0];
  const std::string payment = before.find("payment")->as_string();
  // An empty interest and a null tax keep the stored ones: the same amount changes nothing.
  const std::string same = typed(payment);
  auto kept = correct(loan, R"({"installmentId":)" + num(ids[0]) + R"(,"dueDate":"2025-04-15","amount":")" + same +
                                R"(","interest":" ","tax":null})");
  ASSERT_TRUE(kept.ok) << kept.json;
  EXPECT_EQ(json::write(parsed(kept).find("installments")->items()[0]), json::write(before));

  auto split = correct(loan, R"([)" + num(ids[0]) + R"(,"2025-04-15",")" + same + R"(","0","0"])");
  ASSERT_TRUE(split.ok) << split.json;
  const json::Value row = parsed(split).find("installments")->items()[0];
  EXPECT_EQ(row.find("interest")->as_string(), "0");
  EXPECT_EQ(row.find("tax")->as_string(), "0");
  EXPECT_EQ(row.find("principal")->as_string(), payment);
}

TEST_F(CreditCommands, CorrectionRefusals) {
  const std::int64_t loan = add_loan(calculated_loan());
  const auto ids = installment_ids(loan);
  const std::int64_t partly = add_loan(calculated_loan("12", "0", "Kısmen"));
  const auto partly_ids = installment_ids(partly);
  ASSERT_TRUE(pay(partly, partly_ids[4], "1").ok);
  const std::int64_t last_paid = add_loan(calculated_loan("12", "0", "Son"));
  const auto last_paid_ids = installment_ids(last_paid);
  ASSERT_TRUE(pay(last_paid, last_paid_ids[11], "1").ok);
  const std::int64_t closed = add_loan(calculated_loan("2", "0", "Kapalı"));
  ASSERT_TRUE(pay_off(closed, "12.000").ok);
  const std::int64_t manual = add_loan(manual_loan());

  const auto edit = [&](std::int64_t l, std::int64_t id, const char* amount, const char* more = "") {
    return correct(l, R"({"installmentId":)" + num(id) + R"(,"dueDate":"2025-05-15","amount":")" + amount + "\"" +
                          more + "}");
  };
  const std::int64_t before = query_int(h.db(), "SELECT SUM(principal + interest + tax) FROM loan_installments");
  CaptureLog log;
  const struct {
    Reply reply;
    const char* code;
  } cases[] = {
      {edit(loan, ids[2], "0"), "amount_must_be_positive"},
      {edit(loan, ids[2], "-5"), "amount_must_be_positive"},
      {edit(loan, ids[2], "1.000", R"(,"interest":"-1")"), "amount_must_be_positive"},
      {edit(loan, ids[2], "1.000", R"(,"tax":"-1")"), "amount_must_be_positive"},
      {edit(loan, ids[2], "1.000", R"(,"interest":"950","tax":"100")"), "installment_breakdown_invalid"},
      {edit(loan, ids[11], "999"), "installment_principal_fixed"},
      {edit(loan, ids[2], "2.100"), "installment_exceeds_balance"},
      {edit(loan, ids[2], "2.000"), "installment_exceeds_balance"},  // the last would owe nothing
      {edit(loan, installment_ids(manual)[0], "1.000"), "installment_not_found"},
      {edit(999, ids[0], "1.000"), "loan_not_found"},
      {edit(partly, partly_ids[4], "1.000"), "installment_has_payment"},
      {edit(partly, partly_ids[11], "900"), "installment_principal_fixed"},
      {edit(last_paid, last_paid_ids[2], "900"), "installment_principal_fixed"},
      {edit(closed, installment_ids(closed)[1], "1.000"), "loan_already_closed"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply.code(), c.code) << c.reply.json;
  EXPECT_EQ(query_int(h.db(), "SELECT SUM(principal + interest + tax) FROM loan_installments"), before);
  EXPECT_EQ(query_text(h.db(), "SELECT due_date FROM loan_installments WHERE id = " + num(ids[2])), "2025-06-15");
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), std::size(cases));
  EXPECT_EQ(log.matching(LogLevel::Warn, "komut başarısız")[0].field("command"), "update_loan_installment");

  auto fixed = edit(loan, ids[11], "999");
  EXPECT_EQ(parsed(fixed).find("params")->find("principal")->as_string(), "1.000,00");
  // The last row may still move its date when its principal stays.
  auto moved = edit(loan, ids[11], "1.000");
  ASSERT_TRUE(moved.ok) << moved.json;
  EXPECT_EQ(parsed(moved).find("installments")->items()[11].find("dueDate")->as_string(), "2025-05-15");
}

TEST_F(CreditCommands, ManualCorrectionRevisesTheOpeningEntryOnlyWhenTheAmountChanges) {
  const std::int64_t loan = add_loan(manual_loan());
  const auto ids = installment_ids(loan);
  const std::int64_t open_entry = query_int(h.db(), "SELECT open_entry_id FROM loans WHERE id = " + num(loan));
  const std::int64_t loan_account = query_int(h.db(), "SELECT account_id FROM loans WHERE id = " + num(loan));

  auto dated = correct(loan, R"({"installmentId":)" + num(ids[1]) + R"(,"dueDate":"2025-05-20","amount":"1.000"})");
  ASSERT_TRUE(dated.ok) << dated.json;
  EXPECT_EQ(revisions(loan), 0);
  EXPECT_EQ(stored_amount(loan), 300000);

  // Interest and tax mean nothing to a manual loan.
  auto raised = correct(loan, R"({"installmentId":)" + num(ids[1]) +
                                  R"(,"dueDate":"2025-05-20","amount":"1.050","interest":"20","tax":"5"})");
  ASSERT_TRUE(raised.ok) << raised.json;
  EXPECT_EQ(raised.json, get_loan(loan).json);
  const json::Value row = parsed(raised).find("installments")->items()[1];
  EXPECT_EQ(row.find("principal")->as_string(), "105000");
  EXPECT_EQ(row.find("interest")->as_string(), "0");
  EXPECT_EQ(row.find("tax")->as_string(), "0");
  EXPECT_EQ(stored_amount(loan), 305000);
  EXPECT_EQ(revisions(loan), 1);
  EXPECT_EQ(query_text(h.db(), "SELECT reason FROM entry_revisions WHERE entry_id = " + num(open_entry)),
            "taksit planı düzeltildi");
  EXPECT_EQ(query_int(h.db(), "SELECT amount FROM entry_lines WHERE entry_id = " + num(open_entry) +
                                  " AND account_id = " + num(loan_account)),
            -305000);
  EXPECT_EQ(query_int(h.db(), "SELECT amount FROM entry_lines WHERE entry_id = " + num(open_entry) +
                                  " AND account_id <> " + num(loan_account)),
            305000);
  EXPECT_EQ(query_text(h.db(), "SELECT description FROM entries WHERE id = " + num(open_entry)), "Araba");
  EXPECT_EQ(parsed(get_loan(loan)).find("balanceText")->as_string(), "3.050,00");
}

// --- cards ----------------------------------------------------------------------

TEST_F(CreditCommands, CardPanelOfANewCard) {
  const std::int64_t card =
      make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart","card":{"limit":"5.000","statementDay":10,"dueDay":20}})");
  auto r = h.call("get_card", with_book(book, R"("accountId":)" + num(card) + R"(,"today":"2025-03-15")"));
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_EQ(v.find("accountId")->as_int(), card);
  EXPECT_EQ(v.find("name")->as_string(), "Kart");
  EXPECT_EQ(v.find("debt")->as_string(), "0");
  EXPECT_EQ(v.find("limit")->as_string(), "500000");
  EXPECT_EQ(v.find("available")->as_string(), "500000");
  EXPECT_EQ(v.find("statementDay")->as_int(), 10);
  EXPECT_EQ(v.find("dueDay")->as_int(), 20);
  EXPECT_EQ(json::write(*v.find("purchases")), "[]");
  EXPECT_EQ(json::write(*v.find("history")), "[]");
  EXPECT_EQ(v.find("payText")->as_string(), "");
}

TEST_F(CreditCommands, CardWithoutStatementDaysAsksForItsWholeDebt) {
  const std::int64_t card = make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart"})");
  const std::int64_t category = account_id(h, book, "Market");
  ASSERT_TRUE(h.call("add_transaction", with_book(book, R"("income":false,"input":{"amount":"250","categoryId":)" +
                                                            num(category) + R"(,"accountId":)" + num(card) +
                                                            R"(,"date":"2025-03-01"})"))
                  .ok);
  auto r = h.call("get_card", with_book(book, R"("accountId":)" + num(card) + R"(,"today":"2025-03-15")"));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"({"accountId":)" + num(card) +
                        R"(,"name":"Kart","currency":"TRY","debt":"25000","limit":null,"available":null,)"
                        R"("statementDay":null,"dueDay":null,"lastStatement":null,"nextClosing":null,)"
                        R"("nextSoFar":"0","purchases":[],"history":[],"payText":"250,00"})");
}

TEST_F(CreditCommands, CardPanelListsAnInstalmentPurchaseAndTheAmountToPay) {
  const std::int64_t card =
      make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart","card":{"limit":"5.000","statementDay":10,"dueDay":20}})");
  const std::int64_t category = account_id(h, book, "Market");
  auto bought = h.call("add_transaction",
                       with_book(book, R"("income":false,"input":{"amount":"600","categoryId":)" + num(category) +
                                           R"(,"accountId":)" + num(card) +
                                           R"(,"date":"2025-03-01","description":"Buzdolabı","installments":3})"));
  ASSERT_TRUE(bought.ok) << bought.json;
  const json::Value v = parsed(h.call("get_card", with_book(book, R"("accountId":)" + num(card) +
                                                                      R"(,"today":"2025-03-15")")));
  EXPECT_EQ(v.find("debt")->as_string(), "60000");
  EXPECT_EQ(v.find("available")->as_string(), "440000");
  const auto& purchases = v.find("purchases")->items();
  ASSERT_EQ(purchases.size(), 1u);
  EXPECT_EQ(purchases[0].find("entryId")->as_int(), parsed(bought).find("entryId")->as_int());
  EXPECT_EQ(purchases[0].find("count")->as_int(), 3);
  EXPECT_EQ(purchases[0].find("monthly")->as_string(), "20000");
  EXPECT_EQ(purchases[0].find("category")->as_string(), "Market");
  ASSERT_TRUE(v.find("lastStatement")->is_object()) << json::write(v);
  EXPECT_EQ(v.find("lastStatement")->find("closing")->as_string(), "2025-03-10");
  EXPECT_EQ(v.find("lastStatement")->find("balance")->as_string(), "20000");
  EXPECT_EQ(v.find("payText")->as_string(), "200,00");
}

TEST_F(CreditCommands, CardPanelRefusesOtherAccounts) {
  EXPECT_EQ(h.call("get_card", with_book(book, R"("accountId":)" + num(cash) + R"(,"today":"2025-03-15")")).code(),
            "invalid_account_kind");
  EXPECT_EQ(h.call("get_card", with_book(book, R"("accountId":999,"today":"2025-03-15")")).code(),
            "account_not_found");
}

// --- gold -----------------------------------------------------------------------

TEST_F(CreditCommands, GoldOfABookWithoutHoldings) {
  const json::Value v = parsed(get_gold());
  EXPECT_EQ(v.find("currency")->as_string(), "TRY");
  EXPECT_EQ(json::write(*v.find("holdings")), "[]");
  EXPECT_EQ(json::write(*v.find("moves")), "[]");
  EXPECT_EQ(v.find("totalCost")->as_string(), "0");
  EXPECT_EQ(v.find("realizedTotal")->as_string(), "0");
  const auto& types = v.find("types")->items();
  ASSERT_FALSE(types.empty());
  for (const auto& t : types) EXPECT_EQ(t.find("code")->as_string().rfind("XAU-", 0), 0u) << json::write(t);
}

TEST_F(CreditCommands, BoughtGoldWithoutAndWithAPrice) {
  auto bought = trade("buy_gold", "10", "25.000");
  ASSERT_TRUE(bought.ok) << bought.json;
  const std::int64_t entry = parsed(bought).find("entryId")->as_int();
  EXPECT_EQ(bought.json, R"({"entryId":)" + num(entry) + R"(,"duplicate":false})");
  json::Value v = parsed(get_gold());
  ASSERT_EQ(v.find("holdings")->items().size(), 1u);
  const json::Value unpriced = v.find("holdings")->items()[0];
  EXPECT_EQ(json::write(unpriced), R"({"code":"XAU-GRAM","name":)" + json::write(*unpriced.find("name")) +
                                       R"(,"symbol":)" + json::write(*unpriced.find("symbol")) +
                                       R"(,"quantityText":"10","cost":"2500000","priceText":null,"priceDate":null,)"
                                       R"("priceStale":false,"value":null,"unrealized":null})");
  EXPECT_EQ(v.find("totalCost")->as_string(), "2500000");
  EXPECT_TRUE(v.find("totalValue")->is_null());
  EXPECT_TRUE(v.find("totalUnrealized")->is_null());
  ASSERT_EQ(v.find("moves")->items().size(), 1u);
  const json::Value move = v.find("moves")->items()[0];
  EXPECT_EQ(move.find("id")->as_int(), entry);
  EXPECT_TRUE(move.find("buy")->as_bool());
  EXPECT_EQ(move.find("amount")->as_string(), "2500000");
  EXPECT_TRUE(move.find("realized")->is_null());

  ASSERT_EQ(set_price("XAU-GRAM", "2.600", "2025-03-10").json, "null");
  ASSERT_EQ(set_price("XAU-GRAM", "2.700,5", "2025-03-10").json, "null");  // replaces the day's first price
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM unit_prices"), 1);
  v = parsed(get_gold("2025-03-10"));
  const json::Value priced = v.find("holdings")->items()[0];
  EXPECT_EQ(priced.find("priceText")->as_string(), "2.700,5");
  EXPECT_EQ(priced.find("priceDate")->as_string(), "2025-03-10");
  EXPECT_EQ(priced.find("value")->as_string(), "2700500");
  EXPECT_EQ(priced.find("unrealized")->as_string(), "200500");
  EXPECT_EQ(v.find("totalValue")->as_string(), "2700500");
  EXPECT_EQ(v.find("totalUnrealized")->as_string(), "200500");
}

TEST_F(CreditCommands, APriceGoesStaleOnItsThirtyFirstDay) {
  ASSERT_TRUE(trade("buy_gold", "1", "2.500").ok);
  ASSERT_EQ(set_price("XAU-GRAM", "2.600", "2025-03-01").json, "null");
  const struct {
    const char* today;
    bool stale;
  } cases[] = {{"2025-03-31", false}, {"2025-04-01", true}};
  for (const auto& c : cases)
    EXPECT_EQ(parsed(get_gold(c.today)).find("holdings")->items()[0].find("priceStale")->as_bool(), c.stale)
        << c.today;
}

TEST_F(CreditCommands, GoldRefusals) {
  ASSERT_TRUE(trade("buy_gold", "2", "5.000").ok);
  const std::int64_t prices = query_int(h.db(), "SELECT COUNT(*) FROM unit_prices");
  const struct {
    Reply reply;
    const char* code;
  } cases[] = {
      {set_price("USD", "30", "2025-03-10"), "unknown_gold_type"},
      {set_price("XAU-GRAM", "0", "2025-03-10"), "invalid_exchange_rate"},
      {set_price("XAU-GRAM", "abc", "2025-03-10"), "invalid_exchange_rate"},
      {set_price("XAU-NONE", "10", "2025-03-10"), "unknown_currency"},
      {h.call("set_gold_price", with_book(999, R"("unit":"XAU-GRAM","price":"10","today":"2025-03-10")")), "not_found"},
      {trade("sell_gold", "3", "7.500"), "insufficient_gold"},
      {trade("buy_gold", "0", "100"), "invalid_quantity"},
      {trade("buy_gold", "1", "0"), "amount_must_be_positive"},
      {h.call("cancel_gold_move", with_book(book, R"("entryId":999)")), "entry_not_found"},
      {h.call("add_gold_type", R"({"name":"  ","byWeight":true})"), "name_required"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reply.code(), c.code) << c.reply.json;
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM unit_prices"), prices);
}

TEST_F(CreditCommands, SellingAndTakingTheSaleBack) {
  ASSERT_TRUE(trade("buy_gold", "4", "10.000").ok);
  auto sold = trade("sell_gold", "1", "3.000");
  ASSERT_TRUE(sold.ok) << sold.json;
  const std::int64_t sale = parsed(sold).find("entryId")->as_int();
  json::Value v = parsed(get_gold());
  EXPECT_EQ(v.find("realizedTotal")->as_string(), "50000");
  EXPECT_EQ(v.find("moves")->items()[0].find("realized")->as_string(), "50000");
  EXPECT_FALSE(v.find("moves")->items()[0].find("buy")->as_bool());

  auto cancelled = h.call("cancel_gold_move", with_book(book, R"("entryId":)" + num(sale)));
  EXPECT_EQ(cancelled.json, "null");
  v = parsed(get_gold());
  EXPECT_EQ(v.find("holdings")->items()[0].find("quantityText")->as_string(), "4");
  EXPECT_EQ(v.find("realizedTotal")->as_string(), "0");
}

TEST_F(CreditCommands, AddedGoldTypeIsOfferedInEveryBook) {
  auto r = h.call("add_gold_type", R"({"name":" Bilezik ","byWeight":true})");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"({"code":"OZEL-1","name":"Bilezik","symbol":"g","custom":true})");
  EXPECT_EQ(h.call("add_gold_type", R"({"name":"bilezik","byWeight":false})").code(), "already_exists");
  const std::int64_t other = make_book(h, "İş");
  const json::Value gold = parsed(h.call("get_gold", with_book(other, R"("today":"2025-03-10")")));
  EXPECT_EQ(json::write(gold.find("types")->items().back()), r.json);
}

// --- the frame ------------------------------------------------------------------

struct Call {
  const char* command;
  std::string args;
};

TEST(CreditCommandGuard, WhileLockedEveryCommandAnswersAppLocked) {
  CommandHarness h;
  const std::int64_t book = make_book(h, "Ev");
  const std::int64_t entries = query_int(h.db(), "SELECT COUNT(*) FROM entries");
  h.state().locked = true;
  CaptureLog log;
  const std::string b = R"("bookId":)" + num(book);
  const std::string loan = R"({"name":"Ev","mode":"MANUAL","termCount":2,"firstDue":"2025-04-15","installmentAmount":"10"})";
  const std::string trade = R"({"unit":"XAU-GRAM","quantity":"1","total":"10","accountId":1,"date":"2025-03-01"})";
  const Call calls[] = {
      {"list_debts", "{" + b + R"(,"today":"2025-03-01"})"},
      {"get_debt", "{" + b + R"(,"debtId":1,"today":"2025-03-01"})"},
      {"update_debt", "{" + b + R"(,"debtId":1,"input":{"amount":"5","date":"2025-03-01"}})"},
      {"settle_debt", "{" + b + R"(,"debtId":1,"input":{"amount":"5","accountId":1,"date":"2025-03-01"}})"},
      {"write_off_debt", "{" + b + R"(,"debtId":1,"input":{"date":"2025-03-01"}})"},
      {"list_loans", "{" + b + R"(,"today":"2025-03-01"})"},
      {"preview_loan", "{" + b + R"(,"input":)" + loan + "}"},
      {"add_loan", "{" + b + R"(,"input":)" + loan + R"(,"today":"2025-03-01"})"},
      {"get_loan", "{" + b + R"(,"loanId":1,"today":"2025-03-01"})"},
      {"pay_loan_installment",
       "{" + b + R"(,"loanId":1,"input":{"installmentId":1,"amount":"5","accountId":1,"date":"2025-03-01"}})"},
      {"pay_off_loan", "{" + b + R"(,"loanId":1,"input":{"amount":"5","accountId":1,"date":"2025-03-01"}})"},
      {"update_loan_installment",
       "{" + b + R"(,"loanId":1,"input":{"installmentId":1,"dueDate":"2025-03-01","amount":"5"},"today":"2025-03-01"})"},
      {"get_card", "{" + b + R"(,"accountId":1,"today":"2025-03-01"})"},
      {"get_gold", "{" + b + R"(,"today":"2025-03-01"})"},
      {"buy_gold", "{" + b + R"(,"input":)" + trade + "}"},
      {"sell_gold", "{" + b + R"(,"input":)" + trade + "}"},
      {"cancel_gold_move", "{" + b + R"(,"entryId":1})"},
      {"set_gold_price", "{" + b + R"(,"unit":"XAU-GRAM","price":"10","today":"2025-03-01"})"},
      {"add_gold_type", R"({"name":"Bilezik","byWeight":true})"},
  };
  for (const Call& c : calls) EXPECT_EQ(h.call(c.command, c.args).json, kLockedReply) << c.command;
  // The preview answers the lock like the others but without the warning.
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), std::size(calls) - 1);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries"), entries);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM currencies WHERE code LIKE 'OZEL-%'"), 0);
}

TEST(CreditCommandGuard, ArgumentsOfTheWrongFormAreRefusedAsText) {
  CommandHarness h;
  h.state().locked = true;  // a refusal as text shows the lock was never looked at
  CaptureLog log;
  const Call cases[] = {
      {"list_debts", R"({"bookId":"1","today":"2025-03-01"})"},
      {"list_debts", R"({"bookId":1,"today":"2025-02-30"})"},
      {"get_debt", R"({"bookId":1,"debtId":1.0,"today":"2025-03-01"})"},
      {"update_debt", R"({"bookId":1,"debtId":1,"input":{"amount":5,"date":"2025-03-01"}})"},
      {"update_debt", R"({"bookId":1,"debtId":1,"input":{"amount":"5"}})"},
      {"settle_debt", R"({"bookId":1,"debtId":1,"input":{"amount":"5","accountId":"1","date":"2025-03-01"}})"},
      {"write_off_debt", R"({"bookId":1,"debtId":1})"},
      {"list_loans", R"({"bookId":1})"},
      {"preview_loan", R"({"bookId":1,"input":{"name":"Ev","mode":"MANUAL","termCount":-1,"firstDue":"2025-04-15"}})"},
      {"add_loan", R"({"bookId":1,"input":{"name":"Ev","mode":"MANUAL","termCount":2,"firstDue":"2025-04-15"}})"},
      {"get_loan", R"({"bookId":1,"loanId":null,"today":"2025-03-01"})"},
      {"pay_loan_installment", R"({"bookId":1,"loanId":1,"input":{"installmentId":1,"amount":"5","date":"2025-03-01"}})"},
      {"pay_off_loan", R"({"bookId":1,"loanId":1,"input":{"amount":"5","accountId":1,"date":"01.03.2025"}})"},
      {"update_loan_installment", R"({"bookId":1,"loanId":1,"input":[1,"2025-03-01"],"today":"2025-03-01"})"},
      {"update_loan_installment", R"({"bookId":1,"loanId":1,"input":[1,"2025-03-01","5"]})"},
      {"get_card", R"({"bookId":1,"accountId":true,"today":"2025-03-01"})"},
      {"get_gold", R"({"bookId":1,"today":null})"},
      {"buy_gold", R"({"bookId":1,"input":{"unit":"XAU-GRAM","quantity":1,"total":"10","accountId":1,"date":"2025-03-01"}})"},
      {"sell_gold", R"({"bookId":1,"input":["XAU-GRAM","1","10",1]})"},
      {"cancel_gold_move", R"({"bookId":1,"entryId":"7"})"},
      {"set_gold_price", R"({"bookId":1,"unit":"XAU-GRAM","price":10,"today":"2025-03-01"})"},
      {"set_gold_price", R"({"bookId":1,"unit":"XAU-GRAM","price":"10"})"},
      {"add_gold_type", R"({"name":"Bilezik","byWeight":"true"})"},
  };
  for (const Call& c : cases) {
    auto r = h.call(c.command, c.args);
    EXPECT_TRUE(r.refused_as_text()) << c.command << " " << c.args << " -> " << r.json;
    EXPECT_NE(r.json.find(c.command), std::string::npos) << r.json;
  }
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace ov
