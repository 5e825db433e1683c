// Shared fixtures for tests on a real database: a fresh database migrated to
// the latest schema in a private folder, and a small book with its accounts.
// Failures throw std::runtime_error, so the helpers work in constructors and
// SetUp as well as in test bodies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/amount.h"
#include "core/clock.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/entry_kind.h"
#include "storage/db.h"
#include "support/temp_dir.h"

namespace ov::testing {

// orvanta.db in a fresh temporary folder, opened with the connection
// settings and migrated to the latest schema version.
class TestDatabase {
 public:
  TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Connection& connection() { return *connection_; }
  const std::filesystem::path& path() const { return path_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::filesystem::path path_;
  std::optional<Connection> connection_;
};

// Runs a statement batch; throws with SQLite's message when it fails.
void exec_or_throw(Connection& connection, std::string_view sql);
// The integer in the first column of the first row (a COUNT(*), an id).
std::int64_t query_int(Connection& connection, std::string_view sql);
// The first column of the first row as text; "<NULL>" for NULL.
std::string query_text(Connection& connection, std::string_view sql);

// A date from its text; throws on a malformed one.
Date date_of(std::string_view text);

// The clock reading of a UTC timestamp text such as "2026-05-01T10:00:00Z".
FileTime file_time_of(std::string_view timestamp);
// A clock reading in the year 3001, where every timestamp fails.
FileTime file_time_beyond_2999();

// Adds a book row straight into the table (no profiles, no settings).
std::int64_t insert_test_book(Connection& connection, std::string_view name, std::string_view base_currency = "TRY",
                              bool is_sample = false);

// Adds an account row with its type derived from the subtype.
AccountRef insert_test_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                               std::string_view name, std::string_view currency = "TRY", bool is_system = false,
                               std::optional<std::int64_t> parent_id = std::nullopt);

// A book with one account of each common role. `foreign_cash` is held in
// USD (EUR when the book itself is in USD).
struct FixtureBook {
  std::int64_t id = 0;
  std::string base_currency;
  AccountRef cash;          // CASH "Kasa"
  AccountRef bank;          // BANK "Banka"
  AccountRef foreign_cash;  // CASH "Döviz Kasası"
  AccountRef card;          // CREDIT_CARD "Kredi Kartı"
  AccountRef income;        // INCOME_CATEGORY "Maaş"
  AccountRef expense;       // EXPENSE_CATEGORY "Market"
  AccountRef opening;       // OPENING "Açılış Bakiyeleri", a system account
  AccountRef vat_input;     // VAT_INPUT "İndirilecek KDV", a system account
};

FixtureBook create_fixture_book(Connection& connection, std::string_view name = "Ev Defteri",
                                std::string_view base_currency = "TRY", bool is_sample = false);

// A two-line draft: `amount` debited to `debit`, credited to `credit`, both
// in the book's base currency.
EntryDraft two_line_draft(EntryKind kind, Date date, const AccountRef& debit, const AccountRef& credit, Amount amount);

// Writes and posts the draft through the entry repository; returns its id.
std::int64_t post_test_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                             std::optional<std::string_view> idempotency_key = std::nullopt);

// Makes the ledger forget the volume its postings add up to, so that the next
// posting may carry totals beyond 64 bits, as a database that an earlier
// version wrote may hold them; the reads' own overflow answers are tested so.
void forget_ledger_volume(Connection& connection);

// A posted expense of `amount` paid from the book's cash account.
std::int64_t post_test_expense(Connection& connection, const FixtureBook& book, std::string_view date, Amount amount);

}  // namespace ov::testing
