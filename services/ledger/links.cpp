// Statements over debts, follow-up entries, loans and account sums that the
// ledger's posting, refund, undo and restore checks read.
#include "services/ledger/links.h"

#include <string>

#include "storage/db.h"
#include "storage/statement.h"

namespace ov::ledger_links {
namespace {

constexpr std::string_view kDebtQuery =
    "SELECT p.id, d.due_date, l.amount,\n"
    "  COALESCE((SELECT SUM(pl.amount) FROM entries pe\n"
    "     JOIN entry_lines pl ON pl.entry_id = pe.id JOIN accounts pa ON pa.id = pl.account_id\n"
    "    WHERE pe.book_id = e.book_id AND pe.related_entry_id = e.id\n"
    "      AND pe.status = 'POSTED' AND pe.kind IN ('COLLECTION', 'PAYMENT')\n"
    "      AND pa.subtype IN ('RECEIVABLE', 'PAYABLE')), 0),\n"
    "  COALESCE((SELECT SUM(wl.amount) FROM entries we\n"
    "     JOIN entry_lines wl ON wl.entry_id = we.id JOIN accounts wa ON wa.id = wl.account_id\n"
    "    WHERE we.book_id = e.book_id AND we.related_entry_id = e.id\n"
    "      AND we.status = 'POSTED' AND we.kind = 'WRITE_OFF' AND wa.subtype = 'RECEIVABLE'), 0),\n"
    "  COALESCE((SELECT SUM(rl.amount) FROM entries re\n"
    "     JOIN entry_lines rl ON rl.entry_id = re.id JOIN accounts ra ON ra.id = rl.account_id\n"
    "    WHERE re.book_id = e.book_id AND re.related_entry_id = e.id\n"
    "      AND re.status = 'POSTED' AND re.kind = 'REFUND' AND ra.subtype IN ('RECEIVABLE', 'PAYABLE')), 0)\n"
    "FROM debts d JOIN entries e ON e.id = d.entry_id JOIN entry_lines l ON l.entry_id = e.id\n"
    "JOIN accounts a ON a.id = l.account_id AND a.subtype IN ('RECEIVABLE', 'PAYABLE')\n"
    "JOIN parties p ON p.id = l.party_id\n"
    "WHERE d.book_id = ?1 AND e.status = 'POSTED' AND e.id = ?2";

constexpr std::string_view kDebtExists = "SELECT EXISTS (SELECT 1 FROM debts WHERE entry_id = ?1)";

constexpr std::string_view kUpsertDebt =
    "INSERT INTO debts (entry_id, book_id, due_date) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT (entry_id) DO UPDATE SET due_date = excluded.due_date";

constexpr std::string_view kRefundedAmount =
    "SELECT COALESCE(SUM(l.amount), 0) FROM entries e\n"
    "JOIN entry_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.kind = 'REFUND'\n"
    "AND e.status = 'POSTED' AND l.amount > 0 AND a.subtype <> 'REALIZED_LOSS'";

constexpr std::string_view kRefundedForeign =
    "SELECT COALESCE(SUM(ABS(l.foreign_amount)), 0) FROM entries e JOIN entry_lines l ON l.entry_id = e.id\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.kind = 'REFUND'\n"
    "AND e.status = 'POSTED' AND l.account_id = ?3 AND l.foreign_amount IS NOT NULL";

constexpr std::string_view kRefundedDebt =
    "SELECT COALESCE(SUM(ABS(l.amount)), 0) FROM entries e\n"
    "JOIN entry_lines l ON l.entry_id = e.id JOIN accounts a ON a.id = l.account_id\n"
    "WHERE e.book_id = ?1 AND e.related_entry_id = ?2 AND e.kind = 'REFUND'\n"
    "AND e.status = 'POSTED' AND a.subtype IN ('RECEIVABLE', 'PAYABLE')";

constexpr std::string_view kRelatedKinds =
    "SELECT kind FROM entries WHERE book_id = ?1 AND related_entry_id = ?2 AND status = 'POSTED'";

constexpr std::string_view kLoanByOpenEntry = "SELECT id FROM loans WHERE open_entry_id = ?1";

constexpr std::string_view kCountLoanPayments =
    "SELECT COUNT(*) FROM loan_payments p JOIN entries e ON e.id = p.entry_id AND e.status = 'POSTED'\n"
    "WHERE p.loan_id = ?1";

constexpr std::string_view kAccountSums =
    "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(foreign_amount), 0) FROM entry_lines\n"
    "WHERE book_id = ?1 AND account_id = ?2 AND posted = 1 AND (?3 IS NULL OR entry_id <> ?3)";

constexpr std::string_view kCardInstallments = "SELECT count FROM card_installments WHERE entry_id = ?1";

// Runs a one-row, one-integer query whose parameters are already bound.
Result<std::int64_t> single_integer(Statement& statement) {
  OV_TRY(statement.step_row());
  return statement.column_int64(0);
}

}  // namespace

Result<Amount> add(Amount a, Amount b) {
  Amount sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return fail(AppError::amount_overflow());
  return sum;
}

Result<Amount> sub(Amount a, Amount b) {
  Amount difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return fail(AppError::amount_overflow());
  return difference;
}

Result<Amount> abs(Amount a) { return a < 0 ? sub(0, a) : Result<Amount>(a); }

Result<bool> debt_exists(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kDebtExists));
  statement.bind_int64(1, entry_id);
  return OV_TRY(single_integer(statement)) != 0;
}

Result<DebtFigures> load_debt(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kDebtQuery));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  if (!OV_TRY(statement.step())) return fail(AppError::business_rule("debt_not_found"));
  DebtFigures debt;
  debt.party_id = OV_TRY(statement.column_int64(0));
  const std::optional<std::string> due = OV_TRY(statement.column_optional_text(1));
  debt.amount = OV_TRY(abs(OV_TRY(statement.column_int64(2))));
  debt.paid = OV_TRY(abs(OV_TRY(statement.column_int64(3))));
  debt.written_off = OV_TRY(abs(OV_TRY(statement.column_int64(4))));
  debt.refunded = OV_TRY(abs(OV_TRY(statement.column_int64(5))));
  if (due) debt.due_date = OV_TRY(parse_date(*due));
  return debt;
}

Result<Amount> debt_remaining(const DebtFigures& debt) {
  Amount remaining = OV_TRY(sub(debt.amount, debt.paid));
  remaining = OV_TRY(sub(remaining, debt.written_off));
  return sub(remaining, debt.refunded);
}

Status upsert_debt_due_date(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                            std::optional<Date> due_date) {
  Statement statement = OV_TRY(connection.prepare(kUpsertDebt));
  statement.bind_int64(1, entry_id).bind_int64(2, book_id);
  if (due_date) {
    statement.bind_text(3, date_text(*due_date));
  } else {
    statement.bind_null(3);
  }
  return statement.run();
}

Result<Amount> refunded_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kRefundedAmount));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  return single_integer(statement);
}

Result<Amount> refunded_foreign_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                       std::int64_t account_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kRefundedForeign));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id).bind_int64(3, account_id);
  return single_integer(statement);
}

Result<Amount> refunded_debt_amount(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kRefundedDebt));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  return single_integer(statement);
}

Result<std::int64_t> related_entry_kinds(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                         std::initializer_list<EntryKind> kinds) {
  Statement statement = OV_TRY(connection.prepare_cached(kRelatedKinds));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  std::int64_t count = 0;
  while (OV_TRY(statement.step())) {
    const EntryKind kind = OV_TRY(parse_entry_kind(OV_TRY(statement.column_text(0))));
    for (EntryKind wanted : kinds) {
      if (kind == wanted) ++count;
    }
  }
  return count;
}

Result<std::optional<std::int64_t>> loan_id_by_open_entry(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kLoanByOpenEntry));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(OV_TRY(statement.column_int64(0)));
}

Result<std::int64_t> count_loan_payments(Connection& connection, std::int64_t loan_id) {
  Statement statement = OV_TRY(connection.prepare(kCountLoanPayments));
  statement.bind_int64(1, loan_id);
  return single_integer(statement);
}

Result<AccountSums> account_balance_excluding(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                              std::optional<std::int64_t> excluded_entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(kAccountSums));
  statement.bind_int64(1, book_id).bind_int64(2, account_id).bind_optional_int64(3, excluded_entry_id);
  OV_TRY(statement.step_row());
  return AccountSums{.amount = OV_TRY(statement.column_int64(0)), .foreign_amount = OV_TRY(statement.column_int64(1))};
}

Result<std::int64_t> card_installment_count(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kCardInstallments));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return std::int64_t{1};
  return statement.column_int64(0);
}

}  // namespace ov::ledger_links

namespace ov::ledger_links {

const Line* money_line(const EntryDraft& draft) {
  for (const Line& line : draft.lines) {
    switch (line.account.subtype) {
      case AccountSubtype::Cash:
      case AccountSubtype::Bank:
      case AccountSubtype::Receivable:
      case AccountSubtype::CreditCard:
      case AccountSubtype::Payable:
        return &line;
      default:
        break;
    }
  }
  return nullptr;
}

}  // namespace ov::ledger_links
