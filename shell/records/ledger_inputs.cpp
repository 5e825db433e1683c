// Input records of the ledger commands, each read by key (or, where the
// record allows it, as an array in declaration order).
#include "shell/records/ledger_inputs.h"

#include "shell/records/record_support.h"

namespace ov::records {

Read<VatInput> read_vat_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"ratePercent", "included", "deductible"}, path);
  if (!f) return std::unexpected(f.error());
  VatInput out;
  OV_RECORD_FIELD(out.rate_percent, f->text("ratePercent"));
  OV_RECORD_FIELD(out.included, f->boolean("included"));
  OV_RECORD_FIELD(out.deductible, f->boolean("deductible"));
  return out;
}

namespace {

Read<DeferredInput> read_deferred(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"dueDate"}, path);
  if (!f) return std::unexpected(f.error());
  DeferredInput out;
  OV_RECORD_FIELD(out.due_date, f->opt_date("dueDate"));
  return out;
}

Read<RepeatInput> read_repeat(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"unit", "every", "endDate", "autoPost"}, path);
  if (!f) return std::unexpected(f.error());
  RepeatInput out;
  OV_RECORD_FIELD(out.unit, f->text("unit"));
  OV_RECORD_FIELD(out.every, f->i64("every"));
  OV_RECORD_FIELD(out.end_date, f->opt_date("endDate"));
  std::optional<bool> auto_post;
  OV_RECORD_FIELD(auto_post, f->opt_bool("autoPost"));
  out.auto_post = auto_post.value_or(false);
  return out;
}

}  // namespace

Read<NewTransaction> read_new_transaction(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v,
                      {"amount", "categoryId", "accountId", "date", "description", "idempotencyKey", "rate", "vat",
                       "partyId", "deferred", "installments", "activityId", "repeat"},
                      path);
  if (!f) return std::unexpected(f.error());
  NewTransaction out;
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.category_id, f->i64("categoryId"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  OV_RECORD_FIELD(out.rate, f->opt_text("rate"));
  OV_RECORD_FIELD(out.vat, f->opt_record("vat", read_vat_input));
  OV_RECORD_FIELD(out.party_id, f->opt_i64("partyId"));
  OV_RECORD_FIELD(out.deferred, f->opt_record("deferred", read_deferred));
  OV_RECORD_FIELD(out.installments, f->opt_i64("installments"));
  OV_RECORD_FIELD(out.activity_id, f->opt_i64("activityId"));
  OV_RECORD_FIELD(out.repeat, f->opt_record("repeat", read_repeat));
  return out;
}

Read<NewRefund> read_new_refund(const json::Value& v, std::string_view path) {
  auto f = Fields::object(v, path);
  if (!f) return std::unexpected(f.error());
  NewRefund out;
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.account_id, f->i64("accountId"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  std::optional<bool> from_open;
  OV_RECORD_FIELD(from_open, f->opt_bool("fromOpenBalance"));
  out.from_open_balance = from_open.value_or(false);
  return out;
}

Read<NewDebt> read_new_debt(const json::Value& v, std::string_view path) {
  auto f = Fields::object(v, path);
  if (!f) return std::unexpected(f.error());
  NewDebt out;
  OV_RECORD_FIELD(out.origin, f->text("origin"));
  OV_RECORD_FIELD(out.party_id, f->i64("partyId"));
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.due_date, f->opt_date("dueDate"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.account_id, f->opt_i64("accountId"));
  OV_RECORD_FIELD(out.category_id, f->opt_i64("categoryId"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<TransactionFilter> read_transaction_filter(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"from", "to", "categoryId", "accountId", "text"}, path);
  if (!f) return std::unexpected(f.error());
  TransactionFilter out;
  OV_RECORD_FIELD(out.from, f->opt_date("from"));
  OV_RECORD_FIELD(out.to, f->opt_date("to"));
  OV_RECORD_FIELD(out.category_id, f->opt_i64("categoryId"));
  OV_RECORD_FIELD(out.account_id, f->opt_i64("accountId"));
  OV_RECORD_FIELD(out.text, f->opt_text("text"));
  return out;
}

Read<BackupSettings> read_backup_settings_input(const json::Value& v, std::string_view path) {
  auto f = Fields::object(v, path);
  if (!f) return std::unexpected(f.error());
  BackupSettings out;
  OV_RECORD_FIELD(out.auto_enabled, f->boolean("autoEnabled"));
  OV_RECORD_FIELD(out.frequency_days, f->u32("frequencyDays"));
  OV_RECORD_FIELD(out.keep_days, f->u32("keepDays"));
  OV_RECORD_FIELD(out.max_total_mb, f->u32("maxTotalMb"));
  OV_RECORD_FIELD(out.location, f->opt_text("location"));
  return out;
}

}  // namespace ov::records
