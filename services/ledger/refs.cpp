// Account references of a book, with system accounts created when missing.
#include "services/ledger/refs.h"

#include <string>

#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

constexpr std::string_view kTopLevelNameTaken =
    "SELECT EXISTS (SELECT 1 FROM accounts WHERE book_id = ?1 AND type = ?2 AND parent_id IS NULL AND name = ?3)";

Result<bool> top_level_name_taken(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                                  std::string_view name) {
  Statement statement = OV_TRY(connection.prepare(kTopLevelNameTaken));
  statement.bind_int64(1, book_id).bind_text(2, as_str(account_type(subtype))).bind_text(3, name);
  OV_TRY(statement.step_row());
  return OV_TRY(statement.column_int64(0)) != 0;
}

}  // namespace

Result<AccountRef> load_account_ref(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  return account_ref(OV_TRY(load_account(connection, book_id, account_id)));
}

Result<AccountRef> load_system_account_ref(Connection& connection, std::int64_t book_id, AccountSubtype subtype) {
  return account_ref(OV_TRY(find_system_account(connection, book_id, subtype)));
}

Result<AccountRef> ensure_system_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                                         std::string_view name) {
  auto found = find_system_account(connection, book_id, subtype);
  if (found) return account_ref(*found);
  if (found.error().code != "account_not_found") return fail(std::move(found).error());

  const Book book = OV_TRY(load_book(connection, book_id));
  std::string stored_name(name);
  // A user's own account may already carry the name; the unique index on
  // names would refuse a second one.
  if (OV_TRY(top_level_name_taken(connection, book_id, subtype, stored_name))) stored_name += " ·";
  NewAccountRow row;
  row.book_id = book_id;
  row.subtype = subtype;
  row.name = stored_name;
  row.currency = book.base_currency;
  row.is_system = true;
  const std::int64_t id = OV_TRY(insert_account(connection, row));
  return AccountRef{.id = id, .subtype = subtype, .currency = book.base_currency};
}

}  // namespace ov
