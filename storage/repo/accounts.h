// The shared statements on accounts (categories included), currencies, a
// book's VAT rates and the unit prices entered by date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/clock.h"
#include "core/date.h"
#include "core/entry_draft.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "core/money.h"

namespace ov {

class Connection;

struct Account {
  std::int64_t id = 0;
  std::int64_t book_id = 0;
  std::optional<std::int64_t> parent_id;  // the parent category of a sub-category
  AccountSubtype subtype = AccountSubtype::Cash;
  AccountType account_type = AccountType::Asset;  // always derived from the subtype
  std::string name;
  std::string currency;
  bool is_system = false;
  std::optional<std::string> archived_at;  // present means archived
  std::optional<std::string> variant;       // "OTHER": opened as other, behaves as a bank account

  bool operator==(const Account&) const = default;
};

struct NewAccountRow {
  std::int64_t book_id = 0;
  std::optional<std::int64_t> parent_id;
  AccountSubtype subtype = AccountSubtype::Cash;
  std::string name;
  std::string currency;
  bool is_system = false;
  std::optional<std::string> variant;
};

struct Currency {
  std::string code;
  std::string name;
  std::string symbol;
  MinorDigits minor_digits = 0;  // 0 to 6
  std::string kind;              // "FIAT", "METAL" or "CUSTOM"

  bool operator==(const Currency&) const = default;
};

struct UnitPrice {
  Date date;
  Micro price_micro = 0;  // millionths of the book currency per unit

  bool operator==(const UnitPrice&) const = default;
};

// --- accounts ---------------------------------------------------------------

// account_not_found also for an account of another book.
Result<Account> load_account(Connection& connection, std::int64_t book_id, std::int64_t account_id);
// Every account of the book, archived ones too, by type text, sort order and name.
Result<std::vector<Account>> query_accounts(Connection& connection, std::int64_t book_id);
// The direct children of one account, by id.
Result<std::vector<Account>> list_child_accounts(Connection& connection, std::int64_t book_id,
                                                 std::int64_t parent_id);
// The system account of the subtype with the smallest id; account_not_found
// carrying `subtype` when the book has none yet.
Result<Account> find_system_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype);
// The caller has validated the name and currency; the name is stored trimmed.
Result<std::int64_t> insert_account(Connection& connection, const NewAccountRow& row,
                                    const Clock& clock = system_clock());
Status rename_account(Connection& connection, std::int64_t book_id, std::int64_t account_id, std::string_view name);
// Stamps the time when archiving, clears it when restoring.
Status archive_account(Connection& connection, std::int64_t book_id, std::int64_t account_id, bool archived,
                       const Clock& clock = system_clock());
AccountRef account_ref(const Account& account);

// --- currencies -------------------------------------------------------------

// The code is looked up exactly as given: no trimming, no case folding.
Result<Currency> load_currency(Connection& connection, std::string_view code);
// A user-defined unit (kind CUSTOM).
Status insert_currency(Connection& connection, std::string_view code, std::string_view name, std::string_view symbol,
                       MinorDigits minor_digits);
// The fiat currencies, TRY first and then by code.
Result<std::vector<Currency>> list_fiat_currencies(Connection& connection);

// --- tax rates --------------------------------------------------------------

Result<std::int64_t> insert_tax_rate(Connection& connection, std::int64_t book_id, std::string_view name,
                                     Micro rate_micro);

// --- unit prices ------------------------------------------------------------

// One price per book, unit and day: a second one for the day replaces the first.
// A price that would value the unit's lines beyond the ledger volume's bound
// is refused with amount_overflow; runs inside the caller's unit of work.
Status set_unit_price(Connection& connection, std::int64_t book_id, std::string_view unit_code, Date date,
                      Micro price_micro);
// The latest price on or before the date, or nothing.
Result<std::optional<UnitPrice>> unit_price_at(Connection& connection, std::int64_t book_id,
                                               std::string_view unit_code, Date date);

}  // namespace ov
