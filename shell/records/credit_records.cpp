// Input records and reply writers of the debt, loan, card and gold commands.
#include "shell/records/credit_records.h"

#include "shell/records/ledger_replies.h"
#include "shell/records/record_support.h"

namespace ov::records {

// --- readers ------------------------------------------------------------------

Read<DebtUpdate> read_debt_update(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"amount", "date", "dueDate", "description", "accountId"}, path);
  if (!f) return std::unexpected(f.error());
  DebtUpdate out;
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.due_date, f->opt_date("dueDate"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.account_id, f->opt_i64("accountId"));
  return out;
}

Read<NewSettlement> read_new_settlement(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"amount", "accountId", "date", "description", "idempotencyKey"}, path);
  if (!f) return std::unexpected(f.error());
  NewSettlement out;
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<WriteOffInput> read_write_off_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"date", "description", "idempotencyKey"}, path);
  if (!f) return std::unexpected(f.error());
  WriteOffInput out;
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<GoldTrade> read_gold_trade(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"unit", "quantity", "total", "accountId", "date"}, path);
  if (!f) return std::unexpected(f.error());
  GoldTrade out;
  OV_RECORD_FIELD(out.unit, f->text("unit"));
  OV_RECORD_FIELD(out.quantity, f->text("quantity"));
  OV_RECORD_FIELD(out.total, f->text("total"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  return out;
}

Read<InstallmentUpdate> read_installment_update(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"installmentId", "dueDate", "amount", "interest", "tax"}, path);
  if (!f) return std::unexpected(f.error());
  InstallmentUpdate out;
  OV_RECORD_FIELD(out.installment_id, f->i64("installmentId"));
  OV_RECORD_FIELD(out.due_date, f->date("dueDate"));
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.interest, f->opt_text("interest"));
  OV_RECORD_FIELD(out.tax, f->opt_text("tax"));
  return out;
}

Read<LoanPaymentInput> read_loan_payment_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"installmentId", "amount", "accountId", "date", "extraFee", "idempotencyKey"}, path);
  if (!f) return std::unexpected(f.error());
  LoanPaymentInput out;
  OV_RECORD_FIELD(out.installment_id, f->i64("installmentId"));
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.extra_fee, f->opt_text("extraFee"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<LoanPayoffInput> read_loan_payoff_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"amount", "fee", "accountId", "date", "idempotencyKey"}, path);
  if (!f) return std::unexpected(f.error());
  LoanPayoffInput out;
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.fee, f->opt_text("fee"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<NewLoanInput> read_new_loan(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v,
                      {"name", "mode", "amount", "termCount", "firstDue", "ratePercent", "tax1Percent", "tax2Percent",
                       "fee", "installmentAmount", "accountId", "idempotencyKey"},
                      path);
  if (!f) return std::unexpected(f.error());
  NewLoanInput out;
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.mode, f->text("mode"));
  OV_RECORD_FIELD(out.amount, f->opt_text("amount"));
  // A negative count has no meaning; the service bounds the rest (1..600).
  OV_RECORD_FIELD(out.term_count, f->u32("termCount"));
  OV_RECORD_FIELD(out.first_due, f->date("firstDue"));
  OV_RECORD_FIELD(out.rate_percent, f->opt_text("ratePercent"));
  OV_RECORD_FIELD(out.tax1_percent, f->opt_text("tax1Percent"));
  OV_RECORD_FIELD(out.tax2_percent, f->opt_text("tax2Percent"));
  OV_RECORD_FIELD(out.fee, f->opt_text("fee"));
  OV_RECORD_FIELD(out.installment_amount, f->opt_text("installmentAmount"));
  OV_RECORD_FIELD(out.account_id, f->opt_i64("accountId"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

// --- writers ------------------------------------------------------------------

void write_card_purchase(json::Writer& w, const CardPurchase& p) {
  w.begin_object().key("entryId").integer(p.entry_id).key("date");
  write_date(w, p.date);
  w.key("description").optional_string(p.description)
      .key("category").optional_string(p.category)
      .key("total").money(p.total)
      .key("count").integer(p.count)
      .key("monthly").money(p.monthly)
      .key("remainingCount");
  // Without statement days the parts still to bill are unknown: both go as null.
  if (p.remaining_count)
    w.integer(*p.remaining_count);
  else
    w.null();
  w.key("remainingAmount").optional_money(p.remaining_amount)
      .end_object();
}

void write_card_statement(json::Writer& w, const CardStatement& s) {
  w.begin_object().key("closing");
  write_date(w, s.closing);
  w.key("due");
  write_optional_date(w, s.due);
  w.key("balance").money(s.balance)
      .key("paid").money(s.paid)
      .key("remaining").money(s.remaining)
      .key("overdue").boolean(s.overdue)
      .end_object();
}

void write_currency_view(json::Writer& w, const CurrencyView& c) {
  w.begin_object()
      .key("code").string(c.code)
      .key("name").string(c.name)
      .key("symbol").string(c.symbol)
      .key("custom").boolean(c.custom)
      .end_object();
}

std::string write_currency_view(const CurrencyView& c) {
  json::Writer w;
  write_currency_view(w, c);
  return w.take();
}

void write_loan_summary(json::Writer& w, const LoanSummary& s) {
  w.begin_object()
      .key("id").integer(s.id)
      .key("name").string(s.name)
      .key("calculated").boolean(s.calculated)
      .key("amount").money(s.amount)
      .key("remaining").money(s.remaining)
      .key("balance").money(s.balance)
      .key("paidCount").integer(s.paid_count)
      .key("termCount").integer(s.term_count)
      .key("nextInstallmentId").optional_integer(s.next_installment_id)
      .key("nextDue");
  write_optional_date(w, s.next_due);
  w.key("nextAmount").money(s.next_amount)
      .key("overdue").boolean(s.overdue)
      .key("closed").boolean(s.closed)
      .key("openEntryId").integer(s.open_entry_id)
      .end_object();
}

std::string write_loan_summary(const LoanSummary& s) {
  json::Writer w;
  write_loan_summary(w, s);
  return w.take();
}

std::string write_loan_summaries(const std::vector<LoanSummary>& loans) {
  return write_array(loans, [](json::Writer& w, const LoanSummary& s) { write_loan_summary(w, s); });
}

}  // namespace ov::records
