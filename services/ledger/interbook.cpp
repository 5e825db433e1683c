// Transfers between books: the checks on both books and accounts, the two
// postings and the link row that makes them one transfer.
#include "services/ledger/interbook.h"

#include "core/entry_builders.h"
#include "services/ledger/refs.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/statement.h"

namespace ov {
namespace {

Result<Account> interbook_account(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  Account account = OV_TRY(load_account(connection, book_id, account_id));
  if (account.is_system || (account.subtype != AccountSubtype::Cash && account.subtype != AccountSubtype::Bank))
    return fail(AppError::validation("invalid_account_kind"));
  return account;
}

}  // namespace

Result<PostingResult> create_interbook_transfer(Connection& connection, std::int64_t book_id,
                                                const NewInterbook& input, const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Book other = OV_TRY(load_book(connection, input.to_book_id));
  if (other.archived) return fail(AppError::business_rule("book_archived"));
  const Account from = OV_TRY(interbook_account(connection, book_id, input.from_account_id));
  const Account to = OV_TRY(interbook_account(connection, other.id, input.to_account_id));
  const Amount amount = OV_TRY(parse_positive_amount(connection, book.base_currency, input.amount));
  if (other.id == book.id) return fail(AppError::validation("interbook_same_book"));
  if (other.base_currency != book.base_currency || from.currency != book.base_currency ||
      to.currency != book.base_currency)
    return fail(AppError::validation("transfer_currency_mismatch"));

  OptionalText description;
  if (input.description) description = *input.description;
  std::optional<std::string_view> key;
  if (input.idempotency_key) key = *input.idempotency_key;
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    const AccountRef here = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::Interbook));
    const AccountRef there = OV_TRY(load_system_account_ref(connection, other.id, AccountSubtype::Interbook));
    const EntryDraft out_draft = OV_TRY(
        two_line_draft(EntryKind::Interbook, input.date, here, account_ref(from), amount, std::nullopt, description));
    const PostingResult out = OV_TRY(post_entry(connection, book.id, out_draft, key));
    if (out.duplicate) return out;
    const EntryDraft in_draft = OV_TRY(
        two_line_draft(EntryKind::Interbook, input.date, account_ref(to), there, amount, std::nullopt, description));
    const PostingResult in = OV_TRY(post_entry(connection, other.id, in_draft, std::nullopt));
    const std::string now = OV_TRY(now_timestamp(clock));
    Statement link = OV_TRY(connection.prepare(
        "INSERT INTO interbook_transfers (out_entry_id, in_entry_id, created_at) VALUES (?1, ?2, ?3)"));
    link.bind_int64(1, out.entry_id).bind_int64(2, in.entry_id).bind_text(3, now);
    OV_TRY(link.run());
    return out;
  });
}

Result<std::vector<InterbookTransferRow>> load_interbook_transfers(Connection& connection, std::int64_t book_id) {
  constexpr std::string_view kFirstMoneyLine =
      "(SELECT a.name FROM entry_lines l JOIN accounts a ON a.id = l.account_id WHERE l.entry_id = {} "
      "AND a.subtype IN ('CASH', 'BANK') ORDER BY l.line_no LIMIT 1)";
  auto first_line_name = [&](std::string_view entry) {
    std::string sql(kFirstMoneyLine);
    sql.replace(sql.find("{}"), 2, entry);
    return sql;
  };
  const std::string sql =
      "SELECT e.id, e.date, e.description, t.out_entry_id = e.id, " + first_line_name("e.id") +
      ", (SELECT ABS(l.amount) FROM entry_lines l JOIN accounts a ON a.id = l.account_id WHERE l.entry_id = e.id "
      "AND a.subtype IN ('CASH', 'BANK') ORDER BY l.line_no LIMIT 1), ob.name, " + first_line_name("oe.id") +
      " FROM entries e JOIN interbook_transfers t ON e.id IN (t.out_entry_id, t.in_entry_id) "
      "JOIN entries oe ON oe.id = CASE WHEN t.out_entry_id = e.id THEN t.in_entry_id ELSE t.out_entry_id END "
      "JOIN books ob ON ob.id = oe.book_id WHERE e.book_id = ?1 AND e.status = 'POSTED' "
      "ORDER BY e.date DESC, e.id DESC LIMIT ?2";
  Statement statement = OV_TRY(connection.prepare(sql));
  statement.bind_int64(1, book_id).bind_int64(2, 50);
  std::vector<InterbookTransferRow> rows;
  while (OV_TRY(statement.step())) rows.push_back(OV_TRY(read_interbook_row(statement)));
  return rows;
}

}  // namespace ov
