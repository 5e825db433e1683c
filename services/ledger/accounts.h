// Money accounts of a book (cash, bank, other, foreign-currency and credit
// cards): registering any account, creating and listing money accounts with
// their balances, their opening balance, and the update and archive rules.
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
#include "storage/repo/accounts.h"

namespace ov {

class Connection;
struct Book;

// What an account may carry beyond its subtype and name.
struct AccountOptions {
  std::optional<std::string> currency;  // none: the book's base currency
  std::optional<std::int64_t> parent_id;
  std::optional<std::string> variant;
  bool is_system = false;
};

struct RegisteredAccount {
  std::int64_t id = 0;
  AccountRef ref;
};

// Checks the name (name_required, name_too_long), loads the book, refuses a
// HOLDING in the base currency (holding_needs_foreign_unit) and a currency
// the subtype may not have (account_currency_not_allowed), reads the currency
// (unknown_currency) and inserts the account; a name its siblings of the same
// type already use is already_exists.
Result<RegisteredAccount> register_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                                           std::string_view name, const AccountOptions& options = {},
                                           const Clock& clock = system_clock());

struct CardInput {
  std::optional<std::string> limit;  // as typed
  std::optional<std::int64_t> statement_day;
  std::optional<std::int64_t> due_day;
};

struct NewAccount {
  std::string kind;  // CASH, BANK, OTHER, FOREIGN or CREDIT_CARD
  std::string name;
  std::optional<std::string> currency;
  std::optional<std::string> opening_amount;
  std::optional<std::string> opening_rate;
  std::optional<CardInput> card;
};

struct AccountUpdate {
  std::string name;
  // Absent leaves the opening balance alone; blank removes it.
  std::optional<std::string> opening_amount;
  std::optional<std::string> opening_rate;
  std::optional<CardInput> card;
};

struct AccountView {
  std::int64_t id = 0;
  std::string name;
  AccountSubtype kind = AccountSubtype::Cash;
  std::optional<std::string> variant;
  std::string currency;
  Amount balance = 0;     // in the account's own currency; a card's debt reads positive
  Amount base_value = 0;  // in the book's base currency, with the same sign rule
  bool archived = false;
  std::optional<Amount> credit_limit;
  std::optional<Amount> available;

  bool operator==(const AccountView&) const = default;
};

struct CardSettingsView {
  std::string limit_text;  // empty without a limit
  std::optional<std::int64_t> statement_day;
  std::optional<std::int64_t> due_day;

  bool operator==(const CardSettingsView&) const = default;
};

struct AccountDetail {
  AccountView account;
  std::string opening_text;
  std::string opening_rate_text;
  std::optional<CardSettingsView> card;  // credit cards only
};

// A checked opening balance: the base amount and, for a foreign-currency
// account with a non-zero amount, the amount in its currency and the rate.
struct OpeningBalance {
  Amount base_amount = 0;
  std::optional<Amount> foreign_amount;
  std::optional<Micro> rate_micro;

  bool operator==(const OpeningBalance&) const = default;
};

// One line of an account inside a posted OPENING entry.
struct OpeningLine {
  bool has_foreign = false;
  Amount foreign_amount = 0;  // absolute
  Micro rate_micro = 0;
  std::int64_t entry_id = 0;
  Date date;
  Amount amount = 0;  // absolute, base currency

  bool operator==(const OpeningLine&) const = default;
};

// Non-system cash, bank and card accounts by id, with their posted sums.
Result<std::vector<AccountView>> load_accounts(Connection& connection, std::int64_t book_id, bool include_archived);
Result<AccountView> account_view(Connection& connection, const Account& account, Amount base_sum,
                                 Amount foreign_sum, std::string_view base_currency);
Result<AccountView> create_account(Connection& connection, std::int64_t book_id, const NewAccount& input, Date today,
                                   const Clock& clock = system_clock());
// invalid_account_kind unless the account is a non-system cash, bank or card account.
Result<Account> load_money_account(Connection& connection, std::int64_t book_id, std::int64_t account_id);
Result<OpeningBalance> validate_opening_balance(Connection& connection, std::string_view base_currency,
                                                std::string_view account_currency,
                                                const std::optional<std::string>& amount_text,
                                                const std::optional<std::string>& rate_text);
// Posts nothing for a base amount below 1.
Status post_opening_entry(Connection& connection, std::int64_t book_id, const AccountRef& account,
                          const OpeningBalance& opening, Date date);
Result<std::vector<OpeningLine>> load_account_movements(Connection& connection, std::int64_t book_id,
                                                        std::int64_t account_id);
Result<AccountDetail> load_account_detail(Connection& connection, std::int64_t book_id, std::int64_t account_id);
std::int64_t count_other_cash_bank_accounts(const std::vector<AccountView>& accounts, std::int64_t account_id);

// Renames, corrects the opening balance (voiding the old opening entries and
// posting the new one) and changes card settings, all in one unit of work.
Result<AccountView> update_account(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                   const AccountUpdate& input, Date today);
// Archiving refuses an account with a balance (account_has_balance) and the
// last cash or bank account (last_account).
Result<AccountView> set_account_archived(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                         bool archived, const Clock& clock = system_clock());

}  // namespace ov
