// Reply writers for postings, transaction lists and details, and backup status.
#include "shell/records/ledger_replies.h"

namespace ov::records {

void write_date(json::Writer& w, const Date& d) { w.string(date_text(d)); }

void write_optional_date(json::Writer& w, const std::optional<Date>& d) {
  if (d)
    write_date(w, *d);
  else
    w.null();
}

std::string write_posting_result(const PostingResult& r) {
  json::Writer w;
  w.begin_object().key("entryId").integer(r.entry_id).key("duplicate").boolean(r.duplicate).end_object();
  return w.take();
}

void write_transaction_row(json::Writer& w, const TransactionRow& row) {
  w.begin_object().key("id").integer(row.id).key("date");
  write_date(w, row.date);
  w.key("kind").string(as_str(row.kind))
      .key("description").optional_string(row.description)
      .key("amount").money(row.amount)
      .key("category").optional_string(row.category)
      .key("account").optional_string(row.account)
      .key("income").boolean(row.income)
      .end_object();
}

std::string write_transaction_page(const std::vector<TransactionRow>& rows, const TransactionTotals& totals) {
  json::Writer w;
  w.begin_object().key("rows").begin_array();
  for (const auto& row : rows) write_transaction_row(w, row);
  w.end_array().key("total").money(totals.total).key("count").integer(totals.count).end_object();
  return w.take();
}

std::string write_transaction_detail(const TransactionDetail& d) {
  json::Writer w;
  w.begin_object().key("id").integer(d.id).key("income").boolean(d.income).key("date");
  write_date(w, d.date);
  w.key("description").optional_string(d.description)
      .key("amountText").string(d.amount_text)
      .key("categoryId").integer(d.category_id)
      .key("accountId").integer(d.account_id)
      .key("rateText").optional_string(d.rate_text)
      .key("vat");
  if (d.vat)
    w.begin_object().key("ratePercent").string(d.vat->rate_percent).key("deductible").boolean(d.vat->deductible).end_object();
  else
    w.null();
  w.key("revision").integer(d.revision)
      .key("editable").boolean(d.editable)
      .key("partyId").optional_integer(d.party_id)
      .key("activityId").optional_integer(d.activity_id)
      .key("deferred").boolean(d.deferred)
      .key("dueDate");
  write_optional_date(w, d.due_date);
  w.key("installments").integer(d.installments)
      .key("refunded").money(d.refunded)
      .key("refundableText").string(d.refundable_text)
      .key("canRefund").boolean(d.can_refund)
      .key("refundCurrency").string(d.refund_currency)
      .key("refundAccountFixed").boolean(d.refund_account_fixed)
      .key("refundOpenText").optional_string(d.refund_open_text)
      .key("refundPaidText").optional_string(d.refund_paid_text)
      .end_object();
  return w.take();
}

void write_backup_settings(json::Writer& w, const BackupSettings& s) {
  w.begin_object()
      .key("autoEnabled").boolean(s.auto_enabled)
      .key("frequencyDays").integer(s.frequency_days)
      .key("keepDays").integer(s.keep_days)
      .key("maxTotalMb").integer(s.max_total_mb)
      .key("location").optional_string(s.location)
      .end_object();
}

std::string write_backup_status(const BackupStatus& s) {
  json::Writer w;
  w.begin_object().key("settings");
  write_backup_settings(w, s.settings);
  w.key("location").string(s.location)
      .key("lastBackupAt").optional_string(s.last_backup_at)
      .key("lastBackupDate");
  write_optional_date(w, s.last_backup_date);
  w.key("lastBackupFile").optional_string(s.last_backup_file)
      .key("backupCount").integer(static_cast<std::int64_t>(s.backup_count))
      .key("totalBytes").integer(static_cast<std::int64_t>(s.total_bytes))
      .key("sameDiskAsData").boolean(s.same_disk_as_data)
      .key("locationLooksSynced").boolean(s.location_looks_synced)
      .key("lastFailureAt").optional_string(s.last_failure_at)
      .key("lastFailureCode").optional_string(s.last_failure_code)
      .end_object();
  return w.take();
}

}  // namespace ov::records
