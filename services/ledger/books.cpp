// Book life: the row with its system accounts and purpose categories, the
// single-statement changes, the last-book rule and deletion behind a backup.
#include "services/ledger/books.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "core/money.h"
#include "core/unicode_text.h"
#include "services/ledger/names.h"
#include "storage/backup/backup_file.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/settings.h"
#include "storage/statement.h"

namespace ov {
namespace {

struct SystemAccount {
  AccountSubtype subtype;
  std::string_view name;
};

// Accounts the posting rules look up rather than create on first use.
constexpr std::array<SystemAccount, 9> kSystemAccounts = {{
    {AccountSubtype::Opening, "Açılış Bakiyeleri"},
    {AccountSubtype::Interbook, "Defterler Arası Aktarım"},
    {AccountSubtype::Adjustment, "Düzeltmeler"},
    {AccountSubtype::VatInput, "İndirilecek KDV"},
    {AccountSubtype::VatOutput, "Hesaplanan KDV"},
    {AccountSubtype::TransferFee, "Transfer Masrafları"},
    {AccountSubtype::RealizedGain, "Kur Farkı Geliri"},
    {AccountSubtype::RealizedLoss, "Kur Farkı Gideri"},
    {AccountSubtype::Cogs, "Satılan Malın Maliyeti"},
}};

NewAccountRow account_row(std::int64_t book_id, AccountSubtype subtype, std::string_view name,
                          std::string_view currency, bool is_system) {
  NewAccountRow row;
  row.book_id = book_id;
  row.subtype = subtype;
  row.name = std::string(name);
  row.currency = std::string(currency);
  row.is_system = is_system;
  return row;
}

Result<std::string> checked_fiat_currency(Connection& connection, std::optional<std::string_view> given) {
  const std::string_view text = given && !given->empty() ? *given : std::string_view("TRY");
  std::string code = OV_TRY(parse_currency_code(text));
  Currency currency = OV_TRY(load_currency(connection, code));
  if (currency.kind != "FIAT") return fail(with_param(AppError::validation("unknown_currency"), "code", code));
  return code;
}

Status touch_book(Connection& connection, std::string_view sql, std::int64_t book_id,
                  const std::optional<std::string>& value, const Clock& clock) {
  const std::string now = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(sql));
  statement.bind_int64(1, book_id).bind_optional_text(2, value).bind_text(3, now);
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(AppError::business_rule("not_found"));
  return {};
}

Status store_active_book(Connection& connection, std::int64_t book_id) {
  return set_setting(connection, kActiveBookSetting, std::to_string(book_id));
}

// Whether a book other than `book_id` is neither archived nor a sample.
Result<bool> other_real_book_exists(Connection& connection, std::int64_t book_id) {
  const std::vector<Book> books = OV_TRY(list_books(connection));
  return std::any_of(books.begin(), books.end(),
                     [&](const Book& b) { return b.id != book_id && !b.archived && !b.is_sample; });
}

}  // namespace

Status add_profile_categories(Connection& connection, std::int64_t book_id, std::string_view currency,
                              const std::vector<std::string>& profiles, const Clock& clock) {
  const ProfileCatalog* catalog = OV_TRY(profile_catalog());
  std::set<std::pair<AccountSubtype, std::string>> present;
  for (const Account& account : OV_TRY(query_accounts(connection, book_id)))
    if (!account.parent_id) present.emplace(account.subtype, account.name);

  auto add = [&](AccountSubtype subtype, const std::string& name) -> Status {
    if (!present.emplace(subtype, name).second) return {};
    OV_TRY(insert_account(connection, account_row(book_id, subtype, name, currency, false), clock));
    return {};
  };
  for (const std::string& id : profiles) {
    const Profile* profile = catalog->find(id);
    if (profile == nullptr) return fail(with_param(AppError::validation("unknown_profile"), "id", id));
    for (const std::string& name : profile->income_categories) OV_TRY(add(AccountSubtype::IncomeCategory, name));
    for (const std::string& name : profile->expense_categories) OV_TRY(add(AccountSubtype::ExpenseCategory, name));
  }
  return {};
}

Result<std::int64_t> insert_book_with_accounts(Connection& connection, std::string_view name,
                                               std::string_view currency, const std::vector<std::string>& profiles,
                                               bool is_sample, const Clock& clock) {
  const std::string now = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(
      "INSERT INTO books (name, base_currency, is_sample, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)"));
  statement.bind_text(1, name).bind_text(2, currency).bind_int64(3, is_sample ? 1 : 0).bind_text(4, now);
  OV_TRY(statement.run());
  const std::int64_t book_id = connection.last_insert_rowid();
  OV_TRY(set_book_profiles(connection, book_id, profiles, clock));
  for (const SystemAccount& system : kSystemAccounts) {
    OV_TRY(insert_account(connection, account_row(book_id, system.subtype, system.name, currency, true), clock));
  }
  OV_TRY(add_profile_categories(connection, book_id, currency, profiles, clock));
  return book_id;
}

Result<Workspace> create_and_activate_book(Connection& connection, const std::vector<std::string>& profiles,
                                           std::string_view name, std::optional<std::string_view> currency,
                                           const Clock& clock) {
  const std::string book_name = OV_TRY(checked_name(name));
  const std::vector<std::string> ids = OV_TRY(checked_profile_ids(profiles));
  const std::string code = OV_TRY(checked_fiat_currency(connection, currency));
  return unit_of_work(connection, [&]() -> Result<Workspace> {
    const std::int64_t book_id = OV_TRY(insert_book_with_accounts(connection, book_name, code, ids, false, clock));
    OV_TRY(store_active_book(connection, book_id));
    return load_workspace(connection);
  });
}

Result<Workspace> set_book_name(Connection& connection, std::int64_t book_id, std::string_view name,
                                const Clock& clock) {
  const std::string book_name = OV_TRY(checked_name(name));
  OV_TRY(touch_book(connection, "UPDATE books SET name = ?2, updated_at = ?3 WHERE id = ?1", book_id, book_name,
                    clock));
  return load_workspace(connection);
}

Result<Workspace> activate_book(Connection& connection, std::int64_t book_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  if (book.archived) return fail(AppError::business_rule("book_archived"));
  OV_TRY(store_active_book(connection, book_id));
  return load_workspace(connection);
}

Result<Workspace> archive_book(Connection& connection, std::int64_t book_id, bool archived, const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));
  if (archived && !book.archived && !OV_TRY(other_real_book_exists(connection, book_id)))
    return fail(AppError::business_rule("last_book"));
  return unit_of_work(connection, [&]() -> Result<Workspace> {
    std::optional<std::string> archived_at;
    if (archived) archived_at = OV_TRY(now_timestamp(clock));
    OV_TRY(touch_book(connection, "UPDATE books SET archived_at = ?2, updated_at = ?3 WHERE id = ?1", book_id,
                      archived_at, clock));
    return load_workspace(connection);
  });
}

Result<Workspace> change_book_profiles(Connection& connection, std::int64_t book_id,
                                       const std::vector<std::string>& profiles, const Clock& clock) {
  const std::vector<std::string> ids = OV_TRY(checked_profile_ids(profiles));
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Result<Workspace> {
    OV_TRY(set_book_profiles(connection, book_id, ids, clock));
    OV_TRY(add_profile_categories(connection, book_id, book.base_currency, ids, clock));
    return load_workspace(connection);
  });
}

Result<Workspace> set_book_vat(Connection& connection, std::int64_t book_id, bool enabled, const Clock& clock) {
  const std::string now = OV_TRY(now_timestamp(clock));
  Statement statement =
      OV_TRY(connection.prepare("UPDATE books SET vat_enabled = ?2, updated_at = ?3 WHERE id = ?1"));
  statement.bind_int64(1, book_id).bind_int64(2, enabled ? 1 : 0).bind_text(3, now);
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(AppError::business_rule("not_found"));
  return load_workspace(connection);
}

Result<Workspace> remove_book(Connection& connection, const std::filesystem::path& data_folder,
                              std::string_view app_version, std::int64_t book_id, std::string_view typed_name,
                              const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));
  if (trim_white_space(typed_name) != book.name) return fail(AppError::validation("confirmation_mismatch"));
  if (!book.is_sample && !OV_TRY(other_real_book_exists(connection, book_id)))
    return fail(AppError::business_rule("last_book"));
  OV_TRY(create_backup(connection, data_folder / "backups" / "pre-restore", "pre-delete", app_version, clock));
  return unit_of_work(connection, [&]() -> Result<Workspace> {
    OV_TRY(delete_book_data(connection, book_id, clock));
    return load_workspace(connection);
  });
}

}  // namespace ov
