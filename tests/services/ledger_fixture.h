// Helpers of the ledger service tests: a migrated database with a fixture
// book, parties, follow-up entries and counts of what a call left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry_draft.h"
#include "storage/db.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

inline std::int64_t insert_test_party(Connection& connection, std::int64_t book_id, std::string_view name) {
  Statement statement =
      connection.prepare("INSERT INTO parties (book_id, name, created_at) VALUES (?1, ?2, '2026-01-01T00:00:00Z')")
          .value();
  statement.bind_int64(1, book_id).bind_text(2, name);
  EXPECT_TRUE(statement.run().has_value());
  return connection.last_insert_rowid();
}

// A line in a foreign currency: `amount` in base units, `foreign` in the account's.
inline Line foreign_line(const AccountRef& account, Amount amount, Amount foreign, Micro rate) {
  Line line;
  line.account = account;
  line.amount = amount;
  line.foreign_amount = foreign;
  line.rate_micro = rate;
  return line;
}

inline Line plain_line(const AccountRef& account, Amount amount) {
  Line line;
  line.account = account;
  line.amount = amount;
  return line;
}

inline EntryDraft draft_of(EntryKind kind, std::string_view date, std::vector<Line> lines,
                           std::optional<std::int64_t> related = std::nullopt) {
  EntryDraft draft;
  draft.kind = kind;
  draft.date = date_of(date);
  draft.lines = std::move(lines);
  draft.related_entry_id = related;
  return draft;
}

// Rows of the tables a writing call may touch, to compare before and after.
struct LedgerCounts {
  std::int64_t entries = 0;
  std::int64_t lines = 0;
  std::int64_t audit = 0;
  std::int64_t revisions = 0;
  std::int64_t debts = 0;
  std::int64_t accounts = 0;
  std::string statuses;

  bool operator==(const LedgerCounts&) const = default;
};

inline LedgerCounts ledger_counts(Connection& connection) {
  return LedgerCounts{
      .entries = query_int(connection, "SELECT COUNT(*) FROM entries"),
      .lines = query_int(connection, "SELECT COUNT(*) FROM entry_lines"),
      .audit = query_int(connection, "SELECT COUNT(*) FROM audit_log"),
      .revisions = query_int(connection, "SELECT COUNT(*) FROM entry_revisions"),
      .debts = query_int(connection, "SELECT COUNT(*) FROM debts"),
      .accounts = query_int(connection, "SELECT COUNT(*) FROM accounts"),
      .statuses = query_text(connection,
                             "SELECT COALESCE(group_concat(id || ':' || status || ':' || revision, ','), '') "
                             "FROM (SELECT id, status, revision FROM entries ORDER BY id)"),
  };
}

// The realized exchange gain and loss accounts that spending foreign money
// books its difference on, which the fixture book lacks.
inline void add_realized_accounts(Connection& connection, const FixtureBook& book) {
  if (query_int(connection, "SELECT COUNT(*) FROM accounts WHERE subtype = 'REALIZED_GAIN' AND book_id = " +
                                std::to_string(book.id)) > 0)
    return;
  insert_test_account(connection, book.id, AccountSubtype::RealizedGain, "Kur Farkı Geliri", book.base_currency, true);
  insert_test_account(connection, book.id, AccountSubtype::RealizedLoss, "Kur Farkı Gideri", book.base_currency, true);
}

// Opens `foreign` of the fixture's foreign cash at a cost of `base` (both of
// two minor digits), with the realized accounts.
inline void hold_foreign(Connection& connection, const FixtureBook& book, Amount foreign, Amount base,
                         std::string_view date = "2026-01-01") {
  add_realized_accounts(connection, book);
  post_test_entry(connection, book.id,
                  draft_of(EntryKind::Opening, date,
                           {foreign_line(book.foreign_cash, base, foreign, base * 1'000'000 / foreign),
                            plain_line(book.opening, -base)}));
}

inline std::string entry_status(Connection& connection, std::int64_t entry_id) {
  return query_text(connection, "SELECT status FROM entries WHERE id = " + std::to_string(entry_id));
}

inline void lock_book(Connection& connection, std::int64_t book_id, std::string_view date) {
  exec_or_throw(connection, "UPDATE books SET lock_date = '" + std::string(date) + "' WHERE id = " +
                                std::to_string(book_id));
}

}  // namespace ov::testing
