// The message table and the lookup that turns an error record into a sentence.
import { describe, expect, it } from "vitest";
import { i18next } from "./index";
import { errorMessages } from "./errors";
import { errorText, storedCodeText } from "./errorText";
import { errorReply } from "../test/stubBridge";

const t = i18next.t.bind(i18next);

const CATALOGUE_ORDER =
  "backend_unavailable, data_dir_not_writable, invalid_response, unexpected, database_open_failed, database_newer_than_app, migration_failed, database_integrity_failed, backup_failed, backup_corrupt, backup_from_newer_version, backup_not_readable, restore_failed, disk_full, database_error, period_locked, amount_overflow, invalid_amount, too_many_decimals, amount_must_be_positive, invalid_date, insufficient_quantity, refund_exceeds_original, already_exists, name_required, entry_not_editable, sample_book_isolated, transfer_same_account, name_too_long, profile_required, unknown_profile, unknown_module, not_found, account_not_found, entry_not_found, category_mismatch, invalid_account_kind, book_archived, last_book, confirmation_mismatch, demo_exists, book_is_being_deleted, invalid_backup_settings, backup_location_not_writable, account_archived, account_has_balance, last_account, currency_required, unknown_currency, invalid_currency, exchange_rate_required, exchange_rate_not_expected, invalid_exchange_rate, invalid_tax_rate, vat_not_supported_for_foreign, holding_has_no_cost, foreign_history_conflict, received_amount_required, transfer_currency_mismatch, transfer_between_currencies_unsupported, transfer_fee_not_supported, card_payment_needs_base_account, entry_kind_is_fixed, category_too_deep, category_has_children, category_merge_same, duplicate_request, party_not_found, party_required, party_has_balance, invalid_party_role, text_too_long, debt_not_found, invalid_debt_origin, account_required, category_required, debt_needs_base_account, payment_exceeds_remaining, debt_below_paid, debt_has_payments, debt_edit_in_transaction_form, deferred_is_fixed, debt_party_is_fixed, entry_has_refunds, refund_original_invalid, restore_needs_original, loan_not_found, loan_has_payments, loan_already_closed, installment_not_found, invalid_loan_terms, loan_not_amortizing, amount_required, interest_rate_required, invalid_interest_rate, loan_fee_needs_account, invalid_installment_count, installments_need_card, invalid_statement_day, builtin_tax_rate, interbook_same_book, invalid_recurrence, invalid_date_range, recurring_not_found, recurring_ended, recurring_status_invalid, occurrence_not_pending, occurrence_already_done, recurring_needs_base_account, repeat_not_supported, write_off_needs_receivable, debt_already_closed, installment_has_payment, installment_breakdown_invalid, installment_principal_fixed, installment_exceeds_balance, activity_not_found, invalid_activity_kind, invalid_quantity, goal_not_found, goal_needs_base_account, gold_history_conflict, unknown_gold_type, insufficient_gold, unknown_report, unknown_export_format, export_failed, export_too_large, export_write_failed, output_not_found, import_unsupported_file, import_too_large, import_unreadable, import_sheet_not_found, import_mapping_invalid, import_field_mapped_twice, import_date_column_required, import_amount_column_required, import_amount_columns_conflict, import_needs_choice, import_nothing, import_not_found, import_already_undone, category_not_found, unknown_template, import_row_missing_date, import_row_invalid_date, import_row_ambiguous_date, import_row_period_locked, import_row_missing_account, import_row_unknown_account, import_row_invalid_amount, import_row_ambiguous_amount, import_row_missing_amount, import_row_zero_amount, import_row_negative_amount, import_row_both_amounts, import_row_unknown_kind, import_row_currency_mismatch, import_row_missing_rate, import_row_missing_category, import_row_unknown_category, import_row_unknown_party, import_row_unknown_activity, app_locked, lock_not_enabled, lock_already_enabled, lock_wrong_password, lock_wrong_recovery_code, lock_wait, lock_password_too_short, lock_password_too_long, lock_record_corrupt, lock_hash_failed, random_source_unavailable, operation_in_progress, file_not_selected, import_password_protected, invalid_history_filter, lock_date_in_future, refund_exceeds_open_balance, refund_exceeds_paid, refund_account_is_fixed, debt_has_refunds, promotion_unknown, browser_open_failed".split(
    ", ",
  );

// Codes the back end answers beyond that catalogue, kept after it.
const ADDED_CODES = [
  "import_row_income_on_card",
  "import_row_zero_base_amount",
  "import_row_name_too_long",
  "import_row_category_name_taken",
  "import_row_insufficient_quantity",
  "import_row_holding_has_no_cost",
  "import_row_amount_overflow",
  "backup_format_unsupported",
  "revision_snapshot_corrupt",
  "import_changed_since_preview",
  "restored_database_not_opened",
];

const UNEXPECTED = "Beklenmeyen bir sorun oluştu. Verilerinize dokunulmadı. Programı kapatıp yeniden açın.";

describe("message table", () => {
  it("holds exactly the 186 codes in catalogue order, then the added ones", () => {
    expect(CATALOGUE_ORDER).toHaveLength(186);
    expect(Object.keys(errorMessages)).toEqual([...CATALOGUE_ORDER, ...ADDED_CODES]);
  });

  it.each([...CATALOGUE_ORDER, ...ADDED_CODES])("%s has its own sentence, reached through its message key", (code) => {
    const text = errorText(t, errorReply(code, { path: "C:\\Veri", remaining: "2", seconds: "30", min: "6", principal: "1.000,00 ₺" }));
    expect(text).toBe(t(`errors.${code}`, { path: "C:\\Veri", remaining: "2", seconds: "30", min: "6", principal: "1.000,00 ₺" }));
    expect(text).not.toContain("{{");
    if (code !== "unexpected") expect(text).not.toBe(UNEXPECTED);
  });

  it("keeps the three-part sentences of the client-made codes", () => {
    expect(errorText(t, errorReply("backend_unavailable"))).toBe(
      "Program arka ucuna ulaşılamıyor. Verilerinize dokunulmadı. Programı kapatıp yeniden açın.",
    );
    expect(errorText(t, errorReply("invalid_response"))).toBe(
      "Programdan beklenmeyen bir yanıt geldi. Verilerinize dokunulmadı. Programı yeniden açın; sorun sürerse güncel sürümü kurun.",
    );
  });
});

describe("errorText", () => {
  it.each([
    [errorReply("period_locked"), "Bu tarih kilitli bir döneme ait. Kaydınız değişmedi. Değişiklik için önce dönem kilidinin kaldırılması gerekir."],
    [errorReply("lock_wrong_password", { remaining: "3" }), "Parola yanlış. 3 deneme hakkınız kaldı; sonra beklemeniz gerekecek."],
    [errorReply("lock_password_too_short", { min: "6" }), "Parola en az 6 karakter olmalı."],
    [
      errorReply("data_dir_not_writable", { path: "C:\\Users\\Ayşe <Veri> & Co" }),
      "Veri klasörü hazırlanamadı: C:\\Users\\Ayşe <Veri> & Co. Verilerinize dokunulmadı. Klasöre yazma izniniz olduğunu ve diskte boş yer bulunduğunu denetleyin.",
    ],
  ])("fills the parameters of %j unchanged", (record, sentence) => {
    expect(errorText(t, record)).toBe(sentence);
  });

  it.each([
    ["a code the back end answers without a text", errorReply("database_closed", {}, "UNEXPECTED")],
    ["an entry-draft invariant", errorReply("entry_unbalanced", {}, "VALIDATION")],
    ["a message key outside the errors section", { ...errorReply("period_locked"), messageKey: "app.name" }],
    ["the errors section itself", { ...errorReply("period_locked"), messageKey: "errors" }],
    ["a plain text rejection", "argument bookId: expected integer"],
    ["a params value that is a number", { ...errorReply("lock_wrong_password"), params: { remaining: 3 } }],
    ["an unknown kind with a known code", { ...errorReply("period_locked"), kind: "WARNING" }],
    ["null", null],
  ])("shows the unexpected sentence for %s", (_label, rejection) => {
    expect(errorText(t, rejection)).toBe(UNEXPECTED);
  });

  it("goes by the message key, not by the code", () => {
    const record = { ...errorReply("some_new_code"), messageKey: "errors.disk_full" };
    expect(errorText(t, record)).toBe("Diskte yer kalmadı. Kaydınız yapılmadı. Yer açıp yeniden deneyin.");
  });

  it("leaves a placeholder visible when its parameter is missing", () => {
    expect(errorText(t, errorReply("lock_wrong_password"))).toContain("{{remaining}}");
  });
});

describe("storedCodeText", () => {
  it.each([
    ["disk_full", "Diskte yer kalmadı. Kaydınız yapılmadı. Yer açıp yeniden deneyin."],
    ["no_such_code", errorMessages.backup_failed],
    [null, errorMessages.backup_failed],
    ["", errorMessages.backup_failed],
  ])("shows the stored code %j with its text or that of backup_failed", (code, text) => {
    expect(storedCodeText(t, code, "backup_failed")).toBe(text);
  });
});
