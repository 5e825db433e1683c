// Input records of the ledger commands, each read by key (or, where the
// record allows it, as an array in declaration order).
#include "shell/records/ledger_inputs.h"

namespace ov::records {

// Reads one field into `target` or returns the failure from the enclosing reader.
#define OV_FIELD(target, expr)                                  \
  do {                                                          \
    auto ov_field_ = (expr);                                    \
    if (!ov_field_) return std::unexpected(std::move(ov_field_).error()); \
    target = std::move(*ov_field_);                             \
  } while (0)

Read<VatInput> read_vat_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"ratePercent", "included", "deductible"}, path);
  if (!f) return std::unexpected(f.error());
  VatInput out;
  OV_FIELD(out.rate_percent, f->text("ratePercent"));
  OV_FIELD(out.included, f->boolean("included"));
  OV_FIELD(out.deductible, f->boolean("deductible"));
  return out;
}

namespace {

Read<DeferredInput> read_deferred(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"dueDate"}, path);
  if (!f) return std::unexpected(f.error());
  DeferredInput out;
  OV_FIELD(out.due_date, f->opt_date("dueDate"));
  return out;
}

Read<RepeatInput> read_repeat(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"unit", "every", "endDate", "autoPost"}, path);
  if (!f) return std::unexpected(f.error());
  RepeatInput out;
  OV_FIELD(out.unit, f->text("unit"));
  OV_FIELD(out.every, f->i64("every"));
  OV_FIELD(out.end_date, f->opt_date("endDate"));
  std::optional<bool> auto_post;
  OV_FIELD(auto_post, f->opt_bool("autoPost"));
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
  OV_FIELD(out.amount, f->text("amount"));
  OV_FIELD(out.category_id, f->i64("categoryId"));
  OV_FIELD(out.account_id, f->i64("accountId"));
  OV_FIELD(out.date, f->date("date"));
  OV_FIELD(out.description, f->opt_text("description"));
  OV_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  OV_FIELD(out.rate, f->opt_text("rate"));
  OV_FIELD(out.vat, f->opt_record("vat", read_vat_input));
  OV_FIELD(out.party_id, f->opt_i64("partyId"));
  OV_FIELD(out.deferred, f->opt_record("deferred", read_deferred));
  OV_FIELD(out.installments, f->opt_i64("installments"));
  OV_FIELD(out.activity_id, f->opt_i64("activityId"));
  OV_FIELD(out.repeat, f->opt_record("repeat", read_repeat));
  return out;
}

Read<NewRefund> read_new_refund(const json::Value& v, std::string_view path) {
  auto f = Fields::object(v, path);
  if (!f) return std::unexpected(f.error());
  NewRefund out;
  OV_FIELD(out.amount, f->text("amount"));
  OV_FIELD(out.account_id, f->i64("accountId"));
  OV_FIELD(out.date, f->date("date"));
  OV_FIELD(out.description, f->opt_text("description"));
  OV_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  std::optional<bool> from_open;
  OV_FIELD(from_open, f->opt_bool("fromOpenBalance"));
  out.from_open_balance = from_open.value_or(false);
  return out;
}

Read<NewDebt> read_new_debt(const json::Value& v, std::string_view path) {
  auto f = Fields::object(v, path);
  if (!f) return std::unexpected(f.error());
  NewDebt out;
  OV_FIELD(out.origin, f->text("origin"));
  OV_FIELD(out.party_id, f->i64("partyId"));
  OV_FIELD(out.amount, f->text("amount"));
  OV_FIELD(out.date, f->date("date"));
  OV_FIELD(out.due_date, f->opt_date("dueDate"));
  OV_FIELD(out.description, f->opt_text("description"));
  OV_FIELD(out.account_id, f->opt_i64("accountId"));
  OV_FIELD(out.category_id, f->opt_i64("categoryId"));
  OV_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<TransactionFilter> read_transaction_filter(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"from", "to", "categoryId", "accountId", "text"}, path);
  if (!f) return std::unexpected(f.error());
  TransactionFilter out;
  OV_FIELD(out.from, f->opt_date("from"));
  OV_FIELD(out.to, f->opt_date("to"));
  OV_FIELD(out.category_id, f->opt_i64("categoryId"));
  OV_FIELD(out.account_id, f->opt_i64("accountId"));
  OV_FIELD(out.text, f->opt_text("text"));
  return out;
}

Read<BackupSettings> read_backup_settings_input(const json::Value& v, std::string_view path) {
  auto f = Fields::object(v, path);
  if (!f) return std::unexpected(f.error());
  BackupSettings out;
  OV_FIELD(out.auto_enabled, f->boolean("autoEnabled"));
  OV_FIELD(out.frequency_days, f->u32("frequencyDays"));
  OV_FIELD(out.keep_days, f->u32("keepDays"));
  OV_FIELD(out.max_total_mb, f->u32("maxTotalMb"));
  OV_FIELD(out.location, f->opt_text("location"));
  return out;
}

#undef OV_FIELD

}  // namespace ov::records
