// Demo books: a sample book with a cash and a bank account opened a day
// before the oldest demo entry, then every demo income and expense posted.
#include "services/ledger/demo.h"

#include <algorithm>

#include "core/entry_builders.h"
#include "services/ledger/accounts.h"
#include "services/ledger/books.h"
#include "services/ledger/posting.h"
#include "services/ledger/profiles.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/settings.h"

namespace ov {
namespace {

constexpr std::string_view kDemoCurrency = "TRY";
constexpr std::string_view kCashName = "Nakit";
constexpr std::string_view kBankName = "Banka Hesabı";

Result<AccountRef> find_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                                std::string_view name) {
  for (const Account& account : OV_TRY(query_accounts(connection, book_id)))
    if (!account.is_system && account.subtype == subtype && !account.parent_id && account.name == name)
      return account_ref(account);
  return fail(AppError::unexpected("demo_account_missing"));
}

}  // namespace

Result<Workspace> create_demo_book(Connection& connection, std::string_view profile_id, Date today,
                                   const Clock& clock) {
  const std::vector<Book> books = OV_TRY(list_books(connection));
  if (std::any_of(books.begin(), books.end(), [](const Book& b) { return b.is_sample; }))
    return fail(AppError::business_rule("demo_exists"));
  const ProfileCatalog* catalog = OV_TRY(profile_catalog());
  const Profile* profile = catalog->find(profile_id);
  if (profile == nullptr) return fail(with_param(AppError::validation("unknown_profile"), "id", profile_id));

  return unit_of_work(connection, [&]() -> Result<Workspace> {
    const std::string name = "Örnek " + profile->book_name;
    const std::int64_t book_id =
        OV_TRY(insert_book_with_accounts(connection, name, kDemoCurrency, {profile->id}, true, clock));
    OV_TRY(register_account(connection, book_id, AccountSubtype::Cash, kCashName, {}, clock));
    OV_TRY(register_account(connection, book_id, AccountSubtype::Bank, kBankName, {}, clock));
    const AccountRef cash = OV_TRY(find_account(connection, book_id, AccountSubtype::Cash, kCashName));
    const AccountRef bank = OV_TRY(find_account(connection, book_id, AccountSubtype::Bank, kBankName));

    int oldest = -1;
    for (const DemoEntry& entry : profile->demo_entries) oldest = std::max(oldest, entry.days_ago);
    const Date opened = OV_TRY(add_days(today, -(oldest + 1)));
    OV_TRY(post_opening_entry(connection, book_id, cash, OpeningBalance{profile->demo_cash_opening, {}, {}}, opened));
    OV_TRY(post_opening_entry(connection, book_id, bank, OpeningBalance{profile->demo_bank_opening, {}, {}}, opened));

    for (const DemoEntry& entry : profile->demo_entries) {
      const AccountRef& money = entry.account == DemoAccount::Cash ? cash : bank;
      const AccountSubtype side = entry.income ? AccountSubtype::IncomeCategory : AccountSubtype::ExpenseCategory;
      const AccountRef category = OV_TRY(find_account(connection, book_id, side, entry.category));
      const Date date = OV_TRY(add_days(today, -entry.days_ago));
      const EntryDraft draft =
          entry.income ? OV_TRY(two_line_draft(EntryKind::Income, date, money, category, entry.amount, std::nullopt,
                                               entry.description))
                       : OV_TRY(two_line_draft(EntryKind::Expense, date, category, money, entry.amount, std::nullopt,
                                               entry.description));
      OV_TRY(post_entry(connection, book_id, draft, std::nullopt));
    }
    OV_TRY(set_setting(connection, kActiveBookSetting, std::to_string(book_id)));
    return load_workspace(connection);
  });
}

}  // namespace ov
