// Debt and loan statements. Nothing here stores a balance: paid, written-off
// and refunded figures are summed from posted follow-up entries on every read,
// so voiding or restoring one of them needs no correction anywhere.
#include "storage/repo/debts_loans.h"

#include <algorithm>
#include <utility>

#include "core/unicode_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/plan_volume.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

using repo_detail::checked_abs;
using repo_detail::column_date;
using repo_detail::read_all_rows;

// One correlated sum over the posted follow-ups of the debt's opening entry.
#define OV_FOLLOW_UP_SUM(E, L, A, KIND_TEST, SUBTYPE_TEST)                 \
  "COALESCE((SELECT SUM(" L ".amount)\n"                                   \
  "FROM entries " E "\n"                                                   \
  "JOIN entry_lines " L " ON " L ".entry_id = " E ".id\n"                  \
  "JOIN accounts " A " ON " A ".id = " L ".account_id\n"                   \
  "WHERE " E ".book_id = e.book_id AND " E ".related_entry_id = e.id\n"    \
  "AND " E ".status = 'POSTED' AND " E ".kind " KIND_TEST "\n"             \
  "AND " A ".subtype " SUBTYPE_TEST "), 0)"

#define OV_DEBT_QUERY                                                                                    \
  "SELECT e.id, e.date, e.kind, e.description, p.id, p.name, d.due_date, a.subtype, l.amount,\n"         \
  OV_FOLLOW_UP_SUM("pe", "pl", "pa", "IN ('COLLECTION', 'PAYMENT')", "IN ('RECEIVABLE', 'PAYABLE')") ",\n" \
  OV_FOLLOW_UP_SUM("we", "wl", "wa", "= 'WRITE_OFF'", "= 'RECEIVABLE'") ",\n"                             \
  OV_FOLLOW_UP_SUM("re", "rl", "ra", "= 'REFUND'", "IN ('RECEIVABLE', 'PAYABLE')") "\n"                   \
  "FROM debts d\n"                                                                                       \
  "JOIN entries e ON e.id = d.entry_id\n"                                                                \
  "JOIN entry_lines l ON l.entry_id = e.id\n"                                                            \
  "JOIN accounts a ON a.id = l.account_id AND a.subtype IN ('RECEIVABLE', 'PAYABLE')\n"                  \
  "JOIN parties p ON p.id = l.party_id\n"                                                                \
  "WHERE d.book_id = ?1 AND e.status = 'POSTED'"

constexpr std::string_view kLoadDebt = OV_DEBT_QUERY " AND e.id = ?2";
constexpr std::string_view kQueryDebts =
    OV_DEBT_QUERY " AND (?2 IS NULL OR p.id = ?2) ORDER BY e.date DESC, e.id DESC";

#undef OV_DEBT_QUERY
#undef OV_FOLLOW_UP_SUM

constexpr std::string_view kDebtExists = "SELECT EXISTS (SELECT 1 FROM debts WHERE entry_id = ?1)";
constexpr std::string_view kUpsertDebt =
    "INSERT INTO debts (entry_id, book_id, due_date) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT (entry_id) DO UPDATE SET due_date = excluded.due_date";

constexpr std::string_view kDebtSettlements =
    "SELECT e.id, e.date, ABS(l.amount), a.name\n"
    "FROM entries e\n"
    "JOIN entry_lines l ON l.entry_id = e.id\n"
    "JOIN accounts a ON a.id = l.account_id AND a.subtype IN ('CASH', 'BANK')\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.status = 'POSTED'\n"
    "AND e.kind IN ('COLLECTION', 'PAYMENT')\n"
    "ORDER BY e.date DESC, e.id DESC";
constexpr std::string_view kDebtWriteOffs =
    "SELECT e.id, e.date, ABS(l.amount)\n"
    "FROM entries e\n"
    "JOIN entry_lines l ON l.entry_id = e.id\n"
    "JOIN accounts a ON a.id = l.account_id AND a.subtype = 'RECEIVABLE'\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.status = 'POSTED'\n"
    "AND e.kind = 'WRITE_OFF'\n"
    "ORDER BY e.date DESC, e.id DESC";

constexpr std::string_view kRefundedAmount =
    "SELECT COALESCE(SUM(l.amount), 0)\n"
    "FROM entries e\n"
    "JOIN entry_lines l ON l.entry_id = e.id\n"
    "JOIN accounts a ON a.id = l.account_id\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.kind = 'REFUND'\n"
    "AND e.status = 'POSTED' AND l.amount > 0 AND a.subtype <> 'REALIZED_LOSS'";
constexpr std::string_view kRefundedForeignAmount =
    "SELECT COALESCE(SUM(ABS(l.foreign_amount)), 0)\n"
    "FROM entries e JOIN entry_lines l ON l.entry_id = e.id\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.kind = 'REFUND'\n"
    "AND e.status = 'POSTED' AND l.account_id = ?3 AND l.foreign_amount IS NOT NULL";
constexpr std::string_view kRefundedDebtAmount =
    "SELECT COALESCE(SUM(ABS(l.amount)), 0)\n"
    "FROM entries e\n"
    "JOIN entry_lines l ON l.entry_id = e.id\n"
    "JOIN accounts a ON a.id = l.account_id\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.kind = 'REFUND'\n"
    "AND e.status = 'POSTED' AND a.subtype IN ('RECEIVABLE', 'PAYABLE')";
constexpr std::string_view kRelatedEntryKinds =
    "SELECT kind FROM entries\n"
    "WHERE book_id = ?1 AND related_entry_id = ?2 AND status = 'POSTED'";

#define OV_LOAN_QUERY                                                                   \
  "SELECT n.id, n.account_id, n.open_entry_id, n.name, n.mode, n.amount, n.rate_micro,\n" \
  "n.tax1_micro, n.tax2_micro, n.term_count, n.first_due\n"                            \
  "FROM loans n JOIN entries o ON o.id = n.open_entry_id AND o.status = 'POSTED'\n"    \
  "WHERE n.book_id = ?1"

constexpr std::string_view kLoadLoan = OV_LOAN_QUERY " AND n.id = ?2";
constexpr std::string_view kQueryLoans = OV_LOAN_QUERY " ORDER BY n.id";

#undef OV_LOAN_QUERY

constexpr std::string_view kInsertLoan =
    "INSERT INTO loans (book_id, account_id, open_entry_id, name, mode, amount, rate_micro,\n"
    "tax1_micro, tax2_micro, term_count, first_due, created_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr std::string_view kSetLoanAmount = "UPDATE loans SET amount = ?2 WHERE id = ?1";
constexpr std::string_view kLoanByOpenEntry = "SELECT id FROM loans WHERE open_entry_id = ?1";
constexpr std::string_view kListInstallments =
    "SELECT id, seq, due_date, principal, interest, tax FROM loan_installments\n"
    "WHERE loan_id = ?1 ORDER BY seq";
constexpr std::string_view kInsertInstallment =
    "INSERT INTO loan_installments (book_id, loan_id, seq, due_date, principal, interest, tax)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr std::string_view kUpdateInstallment =
    "UPDATE loan_installments SET due_date = ?3, principal = ?4, interest = ?5, tax = ?6\n"
    "WHERE loan_id = ?1 AND id = ?2";
constexpr std::string_view kInsertPayment =
    "INSERT INTO loan_payments (entry_id, book_id, loan_id, installment_id, principal, interest, tax, fee)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr std::string_view kListPayments =
    "SELECT p.entry_id, e.date, p.installment_id, p.principal, p.interest, p.tax, p.fee\n"
    "FROM loan_payments p JOIN entries e ON e.id = p.entry_id AND e.status = 'POSTED'\n"
    "WHERE p.loan_id = ?1 ORDER BY e.date, e.id";

// An instalment's payment and every sum of remaining parts take all three.
LedgerVolume installment_volume(const LoanInstallment& installment) {
  LedgerVolume volume = planned_volume(installment.principal);
  volume += planned_volume(installment.interest);
  volume += planned_volume(installment.tax);
  return volume;
}

Result<Debt> read_debt_row(const Statement& row) {
  Debt debt;
  debt.id = OV_TRY(row.column_int64(0));
  const std::string date = OV_TRY(row.column_text(1));
  const std::string kind = OV_TRY(row.column_text(2));
  debt.description = OV_TRY(row.column_optional_text(3));
  debt.party_id = OV_TRY(row.column_int64(4));
  debt.party_name = OV_TRY(row.column_text(5));
  const std::optional<std::string> due_date = OV_TRY(row.column_optional_text(6));
  const std::string subtype_text = OV_TRY(row.column_text(7));
  const std::int64_t amount = OV_TRY(row.column_int64(8));
  const std::int64_t paid = OV_TRY(row.column_int64(9));
  const std::int64_t written_off = OV_TRY(row.column_int64(10));
  const std::int64_t refunded = OV_TRY(row.column_int64(11));

  debt.date = OV_TRY(parse_date(date));
  debt.kind = OV_TRY(parse_entry_kind(kind));
  if (due_date) debt.due_date = OV_TRY(parse_date(*due_date));
  const AccountSubtype subtype = OV_TRY(parse_account_subtype(subtype_text));
  debt.receivable = subtype == AccountSubtype::Receivable;
  debt.amount = OV_TRY(checked_abs(amount));
  debt.paid = OV_TRY(checked_abs(paid));
  debt.written_off = OV_TRY(checked_abs(written_off));
  debt.refunded = OV_TRY(checked_abs(refunded));
  return debt;
}

Result<Loan> read_loan_row(const Statement& row) {
  Loan loan;
  loan.id = OV_TRY(row.column_int64(0));
  loan.account_id = OV_TRY(row.column_int64(1));
  loan.open_entry_id = OV_TRY(row.column_int64(2));
  loan.name = OV_TRY(row.column_text(3));
  const std::string mode = OV_TRY(row.column_text(4));
  loan.amount = OV_TRY(row.column_int64(5));
  loan.rate_micro = OV_TRY(row.column_optional_int64(6));
  loan.tax1_micro = OV_TRY(row.column_int64(7));
  loan.tax2_micro = OV_TRY(row.column_int64(8));
  loan.term_count = OV_TRY(row.column_int64(9));
  const std::string first_due = OV_TRY(row.column_text(10));
  loan.first_due = OV_TRY(parse_date(first_due));
  loan.calculated = mode == "CALCULATED";
  return loan;
}

Result<LoanInstallment> read_installment_row(const Statement& row) {
  LoanInstallment installment;
  installment.id = OV_TRY(row.column_int64(0));
  installment.seq = OV_TRY(row.column_int64(1));
  installment.due_date = OV_TRY(column_date(row, 2));
  installment.principal = OV_TRY(row.column_int64(3));
  installment.interest = OV_TRY(row.column_int64(4));
  installment.tax = OV_TRY(row.column_int64(5));
  return installment;
}

Result<LoanPayment> read_payment_row(const Statement& row) {
  LoanPayment payment;
  payment.entry_id = OV_TRY(row.column_int64(0));
  payment.date = OV_TRY(column_date(row, 1));
  payment.installment_id = OV_TRY(row.column_optional_int64(2));
  payment.principal = OV_TRY(row.column_int64(3));
  payment.interest = OV_TRY(row.column_int64(4));
  payment.tax = OV_TRY(row.column_int64(5));
  payment.fee = OV_TRY(row.column_int64(6));
  return payment;
}

// One aggregate row of one integer over the follow-ups of an entry.
Result<std::int64_t> follow_up_sum(Statement statement) {
  OV_TRY(statement.step_row());
  return statement.column_int64(0);
}

}  // namespace

Result<Debt> load_debt(Connection& connection, std::int64_t book_id, std::int64_t debt_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kLoadDebt));
  statement.bind_int64(1, book_id).bind_int64(2, debt_id);
  if (!OV_TRY(statement.step())) return fail(AppError::business_rule("debt_not_found"));
  return read_debt_row(statement);
}

Result<std::vector<Debt>> query_debts(Connection& connection, std::int64_t book_id,
                                      std::optional<std::int64_t> party_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kQueryDebts));
  statement.bind_int64(1, book_id).bind_optional_int64(2, party_id);
  return read_all_rows(statement, read_debt_row);
}

Result<bool> debt_exists(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kDebtExists));
  statement.bind_int64(1, entry_id);
  OV_TRY(statement.step_row());
  return OV_TRY(statement.column_int64(0)) != 0;
}

Status upsert_debt_due_date(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                            std::optional<Date> due_date) {
  Statement statement = OV_TRY(connection.prepare(kUpsertDebt));
  statement.bind_int64(1, entry_id).bind_int64(2, book_id).bind_optional_text(3, repo_detail::optional_date_text(due_date));
  return statement.run();
}

Result<std::vector<DebtSettlement>> list_debt_settlements(Connection& connection, std::int64_t book_id,
                                                          std::int64_t debt_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kDebtSettlements));
  statement.bind_int64(1, book_id).bind_int64(2, debt_id);
  return read_all_rows(statement, [](const Statement& row) -> Result<DebtSettlement> {
    DebtSettlement settlement;
    settlement.id = OV_TRY(row.column_int64(0));
    settlement.date = OV_TRY(column_date(row, 1));
    settlement.amount = OV_TRY(row.column_int64(2));
    settlement.account_name = OV_TRY(row.column_text(3));
    return settlement;
  });
}

Result<std::vector<DebtWriteOff>> list_debt_write_offs(Connection& connection, std::int64_t book_id,
                                                       std::int64_t debt_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kDebtWriteOffs));
  statement.bind_int64(1, book_id).bind_int64(2, debt_id);
  return read_all_rows(statement, [](const Statement& row) -> Result<DebtWriteOff> {
    DebtWriteOff write_off;
    write_off.id = OV_TRY(row.column_int64(0));
    write_off.date = OV_TRY(column_date(row, 1));
    write_off.amount = OV_TRY(row.column_int64(2));
    return write_off;
  });
}

Result<std::int64_t> refunded_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kRefundedAmount));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  return follow_up_sum(std::move(statement));
}

Result<std::int64_t> refunded_foreign_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                             std::int64_t account_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kRefundedForeignAmount));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id).bind_int64(3, account_id);
  return follow_up_sum(std::move(statement));
}

Result<std::int64_t> refunded_debt_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kRefundedDebtAmount));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  return follow_up_sum(std::move(statement));
}

Result<std::int64_t> related_entry_kinds(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                         std::span<const EntryKind> kinds) {
  Statement statement = OV_TRY(connection.prepare_cached(kRelatedEntryKinds));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  std::int64_t count = 0;
  // Every kind is parsed, also those not asked for: a damaged one fails the count.
  while (OV_TRY(statement.step())) {
    const std::string text = OV_TRY(statement.column_text(0));
    const EntryKind kind = OV_TRY(parse_entry_kind(text));
    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) ++count;
  }
  return count;
}

Result<Loan> load_loan(Connection& connection, std::int64_t book_id, std::int64_t loan_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kLoadLoan));
  statement.bind_int64(1, book_id).bind_int64(2, loan_id);
  if (!OV_TRY(statement.step())) return fail(AppError::business_rule("loan_not_found"));
  return read_loan_row(statement);
}

Result<std::vector<Loan>> query_loans(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kQueryLoans));
  statement.bind_int64(1, book_id);
  return read_all_rows(statement, read_loan_row);
}

Result<std::int64_t> insert_loan(Connection& connection, std::int64_t book_id, const NewLoan& loan,
                                 const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kInsertLoan));
  statement.bind_int64(1, book_id)
      .bind_int64(2, loan.account_id)
      .bind_int64(3, loan.open_entry_id)
      .bind_text(4, trim_white_space(loan.name))
      .bind_text(5, loan.calculated ? "CALCULATED" : "MANUAL")
      .bind_int64(6, loan.amount)
      .bind_optional_int64(7, loan.rate_micro)
      .bind_int64(8, loan.tax1_micro)
      .bind_int64(9, loan.tax2_micro)
      .bind_int64(10, loan.term_count)
      .bind_text(11, date_text(loan.first_due))
      .bind_text(12, created_at);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Status set_loan_amount(Connection& connection, std::int64_t loan_id, std::int64_t amount) {
  Statement statement = OV_TRY(connection.prepare(kSetLoanAmount));
  statement.bind_int64(1, loan_id).bind_int64(2, amount);
  return statement.run();
}

Result<std::optional<std::int64_t>> loan_id_by_open_entry(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kLoanByOpenEntry));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(OV_TRY(statement.column_int64(0)));
}

Result<std::vector<LoanInstallment>> list_loan_installments(Connection& connection, std::int64_t loan_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kListInstallments));
  statement.bind_int64(1, loan_id);
  return read_all_rows(statement, read_installment_row);
}

Result<std::int64_t> insert_loan_installment(Connection& connection, std::int64_t book_id, std::int64_t loan_id,
                                             const LoanInstallment& installment) {
  OV_TRY(change_ledger_volume(connection, installment_volume(installment), {}));
  Statement statement = OV_TRY(connection.prepare_cached(kInsertInstallment));
  statement.bind_int64(1, book_id)
      .bind_int64(2, loan_id)
      .bind_int64(3, installment.seq)
      .bind_text(4, date_text(installment.due_date))
      .bind_int64(5, installment.principal)
      .bind_int64(6, installment.interest)
      .bind_int64(7, installment.tax);
  OV_TRY(statement.run());
  return connection.last_insert_rowid();
}

Status update_installment(Connection& connection, std::int64_t loan_id, const LoanInstallment& installment) {
  const LedgerVolume before = OV_TRY(stored_installment_volume(connection, installment.id));
  Statement statement = OV_TRY(connection.prepare(kUpdateInstallment));
  statement.bind_int64(1, loan_id)
      .bind_int64(2, installment.id)
      .bind_text(3, date_text(installment.due_date))
      .bind_int64(4, installment.principal)
      .bind_int64(5, installment.interest)
      .bind_int64(6, installment.tax);
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(AppError::business_rule("installment_not_found"));
  return change_ledger_volume(connection, installment_volume(installment), before, TablesHold::After);
}

Status insert_loan_payment(Connection& connection, std::int64_t book_id, std::int64_t loan_id,
                           const LoanPayment& payment) {
  Statement statement = OV_TRY(connection.prepare(kInsertPayment));
  statement.bind_int64(1, payment.entry_id)
      .bind_int64(2, book_id)
      .bind_int64(3, loan_id)
      .bind_optional_int64(4, payment.installment_id)
      .bind_int64(5, payment.principal)
      .bind_int64(6, payment.interest)
      .bind_int64(7, payment.tax)
      .bind_int64(8, payment.fee);
  return statement.run();
}

Result<std::vector<LoanPayment>> list_loan_payments(Connection& connection, std::int64_t loan_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kListPayments));
  statement.bind_int64(1, loan_id);
  return read_all_rows(statement, read_payment_row);
}

}  // namespace ov
