// The shared statements on credit-card accounts (posted lines, settings,
// instalment counts) and on people and companies, the row readers of two
// ledger statements, and a book's active VAT rates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;
class Statement;

// One posted line on a card account.
struct CardMovement {
  std::int64_t entry_id = 0;
  Date date;
  std::optional<std::string> description;
  std::int64_t amount = 0;  // a charge is negative, a payment or refund positive
  std::uint32_t installment_count = 1;  // 1 when the entry keeps no instalment row
  std::optional<std::string> category_name;  // the entry's first expense category

  bool operator==(const CardMovement&) const = default;
};

struct CardSettings {
  std::optional<std::int64_t> credit_limit;
  std::optional<std::uint8_t> statement_day;  // 1 to 31
  std::optional<std::uint8_t> due_day;        // 1 to 31

  bool operator==(const CardSettings&) const = default;
};

struct Party {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> company;
  std::optional<std::string> note;
  std::optional<std::string> role;  // as stored: "CUSTOMER", "SUPPLIER" or "OTHER"
  bool archived = false;

  bool operator==(const Party&) const = default;
};

// One of a party's recent entries.
struct PartyEntry {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Adjustment;
  std::optional<std::string> description;
  std::int64_t total = 0;  // the sum of the entry's positive line amounts

  bool operator==(const PartyEntry&) const = default;
};

// One side of a transfer between books, seen from this book.
struct InterbookTransferRow {
  std::int64_t id = 0;
  Date date;
  std::optional<std::string> description;
  bool outgoing = false;
  std::string account_name;
  std::int64_t amount = 0;  // absolute
  std::string other_book_name;
  std::string other_account_name;

  bool operator==(const InterbookTransferRow&) const = default;
};

// --- cards ------------------------------------------------------------------

// Oldest first: entry date, entry id, line number.
Result<std::vector<CardMovement>> list_card_statement_lines(Connection& connection, std::int64_t book_id,
                                                            std::int64_t card_account_id);
// Nothing when the card has no settings row.
Result<std::optional<CardSettings>> load_card_settings(Connection& connection, std::int64_t card_account_id);
// 1 when none is stored.
Result<std::uint32_t> card_installment_count(Connection& connection, std::int64_t entry_id);
// 2 or more keeps the count (created or replaced); 0 or 1 removes the row.
Status set_card_installments(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                             std::uint32_t count);

// --- parties ----------------------------------------------------------------

// The folded name, then company and phone, each after one blank when given.
std::string party_search_text(std::string_view name, std::optional<std::string_view> company,
                              std::optional<std::string_view> phone);
// party_not_found also for a party of another book.
Result<Party> load_party(Connection& connection, std::int64_t book_id, std::int64_t party_id);
// Archived parties too; by search text, then id.
Result<std::vector<Party>> query_parties(Connection& connection, std::int64_t book_id);

// --- rows of the ledger services' own statements ------------------------------

// The current row of the party-entries statement: id, date, kind,
// description, total.
Result<PartyEntry> read_party_entry_row(const Statement& row);
// The current row of the transfers-between-books statement: id, date,
// description, outgoing flag, account name, amount, other book, other account.
Result<InterbookTransferRow> read_interbook_row(const Statement& row);

// --- VAT rates --------------------------------------------------------------

// The book's rates that are not archived, in millionths, ascending.
Result<std::vector<std::int64_t>> list_tax_rates(Connection& connection, std::int64_t book_id);

}  // namespace ov
