// Debt, loan, card and gold records: what each reader accepts and refuses,
// and the exact reply text of each writer.
#include "shell/records/credit_records.h"

#include <gtest/gtest.h>

#include <functional>

#include "record_probe.h"

namespace ov::records {
namespace {

using namespace testing;

TEST(CreditRecords, RequiredOptionalAndTypedFields) {
  const auto debt = probe(read_debt_update);
  const auto settle = probe(read_new_settlement);
  const auto write_off = probe(read_write_off_input);
  const auto gold = probe(read_gold_trade);
  const auto inst = probe(read_installment_update);
  const auto pay = probe(read_loan_payment_input);
  const auto payoff = probe(read_loan_payoff_input);
  const auto loan = probe(read_new_loan);
  const char* const missing = "missing required key";
  const char* const not_text = "expected a string";
  const char* const not_i64 = "expected a 64-bit integer";
  const char* const not_count = "expected an integer from 0 to 4294967295";
  const RefusalCase cases[] = {
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-01-02"})", "", ""},
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-01-02","dueDate":null,"description":null,"accountId":null})", "", ""},
      {"DebtUpdate", debt, R"({"date":"2025-01-02"})", "input.amount", missing},
      {"DebtUpdate", debt, R"({"amount":10,"date":"2025-01-02"})", "input.amount", not_text},
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-02-30"})", "input.date", "invalid date"},
      {"DebtUpdate", debt, R"({"amount":"10","date":null})", "input.date", missing},
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-01-02","dueDate":20250102})", "input.dueDate", "invalid date"},
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-01-02","accountId":"3"})", "input.accountId", not_i64},
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-01-02","accountId":9223372036854775808})", "input.accountId", not_i64},
      {"DebtUpdate", debt, R"({"amount":"10","date":"2025-01-02","accountId":3.0})", "input.accountId", not_i64},
      {"DebtUpdate", debt, R"("10")", "input", "expected an object"},
      {"NewSettlement", settle, R"({"amount":"5","accountId":1,"date":"2025-01-01"})", "", ""},
      {"NewSettlement", settle, R"({"amount":"5","date":"2025-01-01"})", "input.accountId", missing},
      {"NewSettlement", settle, R"({"amount":"5","accountId":null,"date":"2025-01-01"})", "input.accountId", missing},
      {"NewSettlement", settle, R"({"amount":"5","accountId":1,"date":"2025-01-01","idempotencyKey":7})", "input.idempotencyKey", not_text},
      {"WriteOffInput", write_off, R"({"date":"2025-01-01"})", "", ""},
      {"WriteOffInput", write_off, R"({})", "input.date", missing},
      {"WriteOffInput", write_off, R"({"date":"2025-01-01","description":false})", "input.description", not_text},
      {"GoldTrade", gold, R"({"unit":"XAU-GR","quantity":"1,5","total":"100","accountId":2,"date":"2025-01-01"})", "", ""},
      {"GoldTrade", gold, R"({"unit":"XAU-GR","quantity":1.5,"total":"100","accountId":2,"date":"2025-01-01"})", "input.quantity", not_text},
      {"GoldTrade", gold, R"({"quantity":"1","total":"100","accountId":2,"date":"2025-01-01"})", "input.unit", missing},
      {"GoldTrade", gold, R"({"unit":"XAU-GR","quantity":"1","total":"100","date":"2025-01-01"})", "input.accountId", missing},
      {"InstallmentUpdate", inst, R"([7,"2025-03-01","100"])", "", ""},
      {"InstallmentUpdate", inst, R"([7,"2025-03-01","100",null,"2"])", "", ""},
      {"InstallmentUpdate", inst, R"([7,"2025-03-01"])", "input.amount", missing},
      {"InstallmentUpdate", inst, R"([7,"2025-03-01","100",null,null,1])", "input", "expected at most 5 values"},
      {"InstallmentUpdate", inst, R"({"installmentId":7,"dueDate":"2025-03-01","amount":"100","interest":3})", "input.interest", not_text},
      {"InstallmentUpdate", inst, R"({"installmentId":"7","dueDate":"2025-03-01","amount":"100"})", "input.installmentId", not_i64},
      {"LoanPaymentInput", pay, R"({"installmentId":1,"amount":"5","accountId":2,"date":"2025-01-01"})", "", ""},
      {"LoanPaymentInput", pay, R"({"amount":"5","accountId":2,"date":"2025-01-01"})", "input.installmentId", missing},
      {"LoanPaymentInput", pay, R"({"installmentId":1,"amount":"5","accountId":null,"date":"2025-01-01"})", "input.accountId", missing},
      {"LoanPaymentInput", pay, R"({"installmentId":1,"amount":"5","accountId":2,"date":"2025-01-01","extraFee":1})", "input.extraFee", not_text},
      {"LoanPayoffInput", payoff, R"({"amount":"5","fee":null,"accountId":2,"date":"2025-01-01"})", "", ""},
      {"LoanPayoffInput", payoff, R"({"amount":"5","accountId":"2","date":"2025-01-01"})", "input.accountId", not_i64},
      {"LoanPayoffInput", payoff, R"({"amount":"5","accountId":2})", "input.date", missing},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":12,"firstDue":"2025-02-01","amount":null})", "", ""},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":4294967295,"firstDue":"2025-02-01"})", "", ""},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":-1,"firstDue":"2025-02-01"})", "input.termCount", not_count},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":4294967296,"firstDue":"2025-02-01"})", "input.termCount", not_count},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":"12","firstDue":"2025-02-01"})", "input.termCount", not_count},
      {"NewLoan", loan, R"({"name":"Ev","termCount":12,"firstDue":"2025-02-01"})", "input.mode", missing},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":12})", "input.firstDue", missing},
      {"NewLoan", loan, R"({"name":"Ev","mode":"MANUAL","termCount":12,"firstDue":"2025-02-01","ratePercent":1.25})", "input.ratePercent", not_text},
  };
  for (const auto& c : cases) {
    auto error = c.read(J(c.json));
    if (*c.key == '\0') {
      EXPECT_FALSE(error.has_value()) << c.record << " " << c.json << ": " << (error ? error->reason : "");
      continue;
    }
    ASSERT_TRUE(error.has_value()) << c.record << " " << c.json;
    EXPECT_EQ(error->key, c.key) << c.record << " " << c.json;
    EXPECT_EQ(error->reason, c.reason) << c.record << " " << c.json;
  }
}

TEST(CreditRecords, ObjectAndArrayGiveTheSameValues) {
  auto obj = read_installment_update(
      J(R"({"tax":"2","amount":"100","installmentId":7,"dueDate":"2025-03-01","interest":"3","extra":[1]})"), "input");
  auto arr = read_installment_update(J(R"([7,"2025-03-01","100","3","2"])"), "input");
  ASSERT_TRUE(obj && arr);
  EXPECT_EQ(*obj, *arr);
  EXPECT_EQ(*obj, (InstallmentUpdate{7, D("2025-03-01"), "100", "3", "2"}));
  auto short_form = read_installment_update(J(R"([7,"2025-03-01","100"])"), "input").value();
  EXPECT_EQ(short_form.interest, std::nullopt);
  EXPECT_EQ(short_form.tax, std::nullopt);

  auto loan = read_new_loan(
      J(R"(["Ev","CALCULATED","100000",12,"2025-02-01","1,25","15","5","100",null,4,"k-1"])"), "input").value();
  EXPECT_EQ(loan.name, "Ev");
  EXPECT_EQ(loan.mode, "CALCULATED");
  EXPECT_EQ(loan.amount, "100000");
  EXPECT_EQ(loan.term_count, 12u);
  EXPECT_EQ(loan.first_due, D("2025-02-01"));
  EXPECT_EQ(loan.rate_percent, "1,25");
  EXPECT_EQ(loan.tax1_percent, "15");
  EXPECT_EQ(loan.tax2_percent, "5");
  EXPECT_EQ(loan.fee, "100");
  EXPECT_EQ(loan.installment_amount, std::nullopt);
  EXPECT_EQ(loan.account_id, 4);
  EXPECT_EQ(loan.idempotency_key, "k-1");

  auto pay = read_loan_payment_input(J(R"([3,"250,50",9,"2025-04-01","5","key"])"), "input").value();
  EXPECT_EQ(pay.installment_id, 3);
  EXPECT_EQ(pay.amount, "250,50");
  EXPECT_EQ(pay.account_id, 9);
  EXPECT_EQ(pay.date, D("2025-04-01"));
  EXPECT_EQ(pay.extra_fee, "5");
  EXPECT_EQ(pay.idempotency_key, "key");

  auto payoff = read_loan_payoff_input(J(R"(["900",null,9,"2025-04-01"])"), "input").value();
  EXPECT_EQ(payoff.amount, "900");
  EXPECT_EQ(payoff.fee, std::nullopt);
  EXPECT_EQ(payoff.account_id, 9);
  EXPECT_EQ(payoff.idempotency_key, std::nullopt);

  auto debt = read_debt_update(J(R"(["12,5","2025-01-02","2025-02-02","not",3])"), "input").value();
  EXPECT_EQ(debt.amount, "12,5");
  EXPECT_EQ(debt.date, D("2025-01-02"));
  EXPECT_EQ(debt.due_date, D("2025-02-02"));
  EXPECT_EQ(debt.description, "not");
  EXPECT_EQ(debt.account_id, 3);

  auto settle = read_new_settlement(J(R"(["5",1,"2025-01-01",null,"k"])"), "input").value();
  EXPECT_EQ(settle.amount, "5");
  EXPECT_EQ(settle.account_id, 1);
  EXPECT_EQ(settle.description, std::nullopt);
  EXPECT_EQ(settle.idempotency_key, "k");

  auto off = read_write_off_input(J(R"(["2025-01-01","batık"])"), "input").value();
  EXPECT_EQ(off.date, D("2025-01-01"));
  EXPECT_EQ(off.description, "batık");

  auto trade = read_gold_trade(J(R"(["XAU-GR","2,5","5000",2,"2025-01-01"])"), "input").value();
  EXPECT_EQ(trade.unit, "XAU-GR");
  EXPECT_EQ(trade.quantity, "2,5");
  EXPECT_EQ(trade.total, "5000");
  EXPECT_EQ(trade.account_id, 2);
  EXPECT_EQ(trade.date, D("2025-01-01"));
}

TEST(CreditRecords, KeyGivenTwiceNeverReachesAReader) {
  EXPECT_FALSE(json::parse(R"({"amount":"10","amount":"20","date":"2025-01-02"})").has_value());
  EXPECT_FALSE(json::parse(R"([{"installmentId":1,"installmentId":2}])").has_value());
}

TEST(CreditRecords, CardPurchaseWithAndWithoutStatementDays) {
  json::Writer w;
  write_card_purchase(w, CardPurchase{5, D("2025-03-01"), "Telefon", std::nullopt, 120000, 3, 40000, 2u, 80000});
  EXPECT_EQ(w.take(),
            R"({"entryId":5,"date":"2025-03-01","description":"Telefon","category":null,"total":"120000","count":3,)"
            R"("monthly":"40000","remainingCount":2,"remainingAmount":"80000"})");
  json::Writer bare;
  write_card_purchase(bare, CardPurchase{6, D("2025-03-02"), std::nullopt, "Market", 900, 1, 900, std::nullopt,
                                         std::nullopt});
  EXPECT_EQ(bare.take(),
            R"({"entryId":6,"date":"2025-03-02","description":null,"category":"Market","total":"900","count":1,)"
            R"("monthly":"900","remainingCount":null,"remainingAmount":null})");
}

TEST(CreditRecords, CardStatementAndCurrencyView) {
  json::Writer w;
  write_card_statement(w, CardStatement{D("2025-03-15"), 40000, 10000, 30000, std::nullopt, true});
  EXPECT_EQ(w.take(), R"({"closing":"2025-03-15","due":null,"balance":"40000","paid":"10000","remaining":"30000","overdue":true})");
  json::Writer due;
  write_card_statement(due, CardStatement{D("2025-03-15"), -5, 0, 0, D("2025-03-25"), false});
  EXPECT_EQ(due.take(), R"({"closing":"2025-03-15","due":"2025-03-25","balance":"-5","paid":"0","remaining":"0","overdue":false})");
  EXPECT_EQ(write_currency_view(CurrencyView{"OZEL-1", "Çeyrek \"eski\"", "adet", true}),
            R"({"code":"OZEL-1","name":"Çeyrek \"eski\"","symbol":"adet","custom":true})");
}

TEST(CreditRecords, LoanSummaryOpenAndClosed) {
  LoanSummary open{3, "Ev", true, 1000000, 750000, -760000, 3, 12, 44, D("2025-05-01"), 90000, true, false, 17};
  EXPECT_EQ(write_loan_summary(open),
            R"({"id":3,"name":"Ev","calculated":true,"amount":"1000000","remaining":"750000","balance":"-760000",)"
            R"("paidCount":3,"termCount":12,"nextInstallmentId":44,"nextDue":"2025-05-01","nextAmount":"90000",)"
            R"("overdue":true,"closed":false,"openEntryId":17})");
  LoanSummary closed{4, "Araba", false, 500, 0, 0, 5, 5, std::nullopt, std::nullopt, 0, false, true, 18};
  EXPECT_EQ(write_loan_summaries({closed}),
            R"([{"id":4,"name":"Araba","calculated":false,"amount":"500","remaining":"0","balance":"0",)"
            R"("paidCount":5,"termCount":5,"nextInstallmentId":null,"nextDue":null,"nextAmount":"0",)"
            R"("overdue":false,"closed":true,"openEntryId":18}])");
  EXPECT_EQ(write_loan_summaries({}), "[]");
}

}  // namespace
}  // namespace ov::records
