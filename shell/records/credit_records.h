// Readers and writers of the debt, loan, card and gold commands' records:
// input records read by key or by position, replies written into compact
// JSON with their keys in fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "services/credit/cards.h"
#include "services/credit/debts.h"
#include "services/credit/holdings.h"
#include "services/credit/loans.h"
#include "shell/records/fields.h"
#include "storage/json/writer.h"

namespace ov::records {

// The correction of one instalment row of a loan's plan.
struct InstallmentUpdate {
  std::int64_t installment_id = 0;
  Date due_date;
  std::string amount;  // as typed: principal + interest + tax
  std::optional<std::string> interest;  // none keeps the row's interest
  std::optional<std::string> tax;       // none keeps the row's tax

  bool operator==(const InstallmentUpdate&) const = default;
};

// --- readers ------------------------------------------------------------------

// amount, date, dueDate, description, accountId.
Read<DebtUpdate> read_debt_update(const json::Value& v, std::string_view path);
// amount, accountId, date, description, idempotencyKey.
Read<NewSettlement> read_new_settlement(const json::Value& v, std::string_view path);
// date, description, idempotencyKey.
Read<WriteOffInput> read_write_off_input(const json::Value& v, std::string_view path);
// unit, quantity, total, accountId, date.
Read<GoldTrade> read_gold_trade(const json::Value& v, std::string_view path);
// installmentId, dueDate, amount, interest, tax; an array may leave out the last two.
Read<InstallmentUpdate> read_installment_update(const json::Value& v, std::string_view path);
// installmentId, amount, accountId, date, extraFee, idempotencyKey.
Read<LoanPaymentInput> read_loan_payment_input(const json::Value& v, std::string_view path);
// amount, fee, accountId, date, idempotencyKey.
Read<LoanPayoffInput> read_loan_payoff_input(const json::Value& v, std::string_view path);
// name, mode, amount, termCount, firstDue, ratePercent, tax1Percent,
// tax2Percent, fee, installmentAmount, accountId, idempotencyKey.
Read<NewLoanInput> read_new_loan(const json::Value& v, std::string_view path);

// --- writers ------------------------------------------------------------------

void write_card_purchase(json::Writer& w, const CardPurchase& p);
void write_card_statement(json::Writer& w, const CardStatement& s);
void write_currency_view(json::Writer& w, const CurrencyView& c);
std::string write_currency_view(const CurrencyView& c);
void write_loan_summary(json::Writer& w, const LoanSummary& s);
std::string write_loan_summary(const LoanSummary& s);
std::string write_loan_summaries(const std::vector<LoanSummary>& loans);

}  // namespace ov::records
