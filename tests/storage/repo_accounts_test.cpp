// Account, currency, VAT-rate and unit-price repository on a real database:
// rows, orderings, refusals and stored values that no longer read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/statement.h"
#include "support/capture_log.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::FixtureBook;
using testing::TestDatabase;
using testing::create_fixture_book;
using testing::date_of;
using testing::exec_or_throw;
using testing::file_time_of;
using testing::insert_test_account;
using testing::insert_test_book;
using testing::query_int;
using testing::query_text;

std::string id_text(std::int64_t id) { return std::to_string(id); }

std::vector<std::string> names_of(const std::vector<Account>& accounts) {
  std::vector<std::string> names;
  for (const Account& a : accounts) names.push_back(a.name);
  return names;
}

class AccountRepoTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook b = create_fixture_book(c, "Ev");
  FixtureBook other = create_fixture_book(c, "Diğer");
  const FixedClock clock{file_time_of("2026-03-01T09:00:00Z")};
};

TEST_F(AccountRepoTest, LoadAccountReadsTheRowOfItsOwnBookOnly) {
  NewAccountRow row{.book_id = b.id,
                    .parent_id = b.expense.id,
                    .subtype = AccountSubtype::ExpenseCategory,
                    .name = "Sebze",
                    .currency = "TRY",
                    .is_system = false,
                    .variant = "OTHER"};
  const std::int64_t id = insert_account(c, row, clock).value();
  ASSERT_TRUE(archive_account(c, b.id, id, true, clock).has_value());

  auto loaded = load_account(c, b.id, id);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().one_line();
  const Account expected{.id = id,
                         .book_id = b.id,
                         .parent_id = b.expense.id,
                         .subtype = AccountSubtype::ExpenseCategory,
                         .account_type = AccountType::Expense,
                         .name = "Sebze",
                         .currency = "TRY",
                         .is_system = false,
                         .archived_at = "2026-03-01T09:00:00Z",
                         .variant = "OTHER"};
  EXPECT_EQ(*loaded, expected);
  EXPECT_EQ(account_ref(*loaded), (AccountRef{.id = id, .subtype = AccountSubtype::ExpenseCategory, .currency = "TRY"}));

  auto opening = load_account(c, b.id, b.opening.id);
  ASSERT_TRUE(opening.has_value());
  EXPECT_TRUE(opening->is_system);
  EXPECT_EQ(opening->account_type, AccountType::Equity);
  EXPECT_EQ(opening->parent_id, std::nullopt);
  EXPECT_EQ(opening->archived_at, std::nullopt);
  EXPECT_EQ(opening->variant, std::nullopt);

  for (std::int64_t missing : {other.cash.id, id + 1000}) {
    auto refused = load_account(c, b.id, missing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AppError::business_rule("account_not_found"));
  }
}

TEST_F(AccountRepoTest, QueryAccountsOrdersByTypeTextSortOrderAndName) {
  const std::int64_t book = insert_test_book(c, "Sıralı");
  insert_test_account(c, book, AccountSubtype::CreditCard, "Kart");
  insert_test_account(c, book, AccountSubtype::IncomeCategory, "Satış");
  const AccountRef late_cash = insert_test_account(c, book, AccountSubtype::Cash, "Aaa");
  insert_test_account(c, book, AccountSubtype::Bank, "banka");
  insert_test_account(c, book, AccountSubtype::Bank, "Ziraat");
  insert_test_account(c, book, AccountSubtype::ExpenseCategory, "Gıda");
  insert_test_account(c, book, AccountSubtype::Opening, "Açılış", "TRY", true);
  const AccountRef archived = insert_test_account(c, book, AccountSubtype::Holding, "Çeyrek", "XAU-CEYREK");
  exec_or_throw(c, "UPDATE accounts SET sort_order = 5 WHERE id = " + id_text(late_cash.id));
  ASSERT_TRUE(archive_account(c, book, archived.id, true).has_value());

  auto accounts = query_accounts(c, book);
  ASSERT_TRUE(accounts.has_value()) << accounts.error().one_line();
  EXPECT_EQ(names_of(*accounts),
            (std::vector<std::string>{"Ziraat", "banka", "Çeyrek", "Aaa", "Açılış", "Gıda", "Satış", "Kart"}));
  EXPECT_TRUE(query_accounts(c, b.id + other.id + 100).value().empty());
}

TEST_F(AccountRepoTest, ChildAccountsAreTheDirectChildrenById) {
  NewAccountRow child{.book_id = b.id, .parent_id = b.expense.id, .subtype = AccountSubtype::ExpenseCategory,
                      .name = "Sebze", .currency = "TRY", .is_system = false, .variant = std::nullopt};
  const std::int64_t first = insert_account(c, child).value();
  child.name = "Meyve";
  const std::int64_t second = insert_account(c, child).value();
  child.name = "Elma";
  child.parent_id = second;
  insert_account(c, child).value();

  auto children = list_child_accounts(c, b.id, b.expense.id);
  ASSERT_TRUE(children.has_value());
  ASSERT_EQ(children->size(), 2u);
  EXPECT_EQ(children->at(0).id, first);
  EXPECT_EQ(children->at(1).id, second);
  EXPECT_TRUE(list_child_accounts(c, other.id, b.expense.id).value().empty());
  EXPECT_TRUE(list_child_accounts(c, b.id, b.cash.id).value().empty());
}

TEST_F(AccountRepoTest, FindSystemAccountTakesTheSmallestIdOfTheSubtype) {
  insert_test_account(c, b.id, AccountSubtype::VatInput, "İndirilecek KDV 2", "TRY", true);
  insert_test_account(c, b.id, AccountSubtype::VatOutput, "Hesaplanan KDV (elle)", "TRY", false);

  auto found = find_system_account(c, b.id, AccountSubtype::VatInput);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->id, b.vat_input.id);

  // A non-system account of the subtype does not count.
  auto none = find_system_account(c, b.id, AccountSubtype::VatOutput);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), with_param(AppError::business_rule("account_not_found"), "subtype", "VAT_OUTPUT"));

  const std::int64_t bare = insert_test_book(c, "Boş");
  EXPECT_EQ(find_system_account(c, bare, AccountSubtype::VatInput).error().params.at("subtype"), "VAT_INPUT");
}

TEST_F(AccountRepoTest, InsertAccountStoresTheRowWithTrimmedName) {
  NewAccountRow row{.book_id = b.id, .parent_id = std::nullopt, .subtype = AccountSubtype::Holding,
                    .name = "\u00A0 Gram Altın\u3000\t", .currency = "XAU-GRAM", .is_system = true,
                    .variant = std::nullopt};
  const std::int64_t id = insert_account(c, row, clock).value();
  EXPECT_EQ(query_text(c, "SELECT type || '|' || subtype || '|' || name || '|' || currency || '|' || is_system || '|' ||"
                          " created_at || '|' || sort_order || '|' || (archived_at IS NULL) || (variant IS NULL) ||"
                          " (parent_id IS NULL) FROM accounts WHERE id = " + id_text(id)),
            "ASSET|HOLDING|Gram Altın|XAU-GRAM|1|2026-03-01T09:00:00Z|0|111");
}

TEST_F(AccountRepoTest, InsertAccountRefusals) {
  auto row_named = [&](std::string name, AccountSubtype subtype) {
    return NewAccountRow{.book_id = b.id, .parent_id = std::nullopt, .subtype = subtype, .name = std::move(name),
                         .currency = "TRY", .is_system = false, .variant = std::nullopt};
  };
  // "Market" is the fixture's expense category.
  auto clash = insert_account(c, row_named("  Market ", AccountSubtype::ExpenseCategory));
  ASSERT_FALSE(clash.has_value());
  EXPECT_EQ(clash.error(), AppError::business_rule("already_exists"));
  EXPECT_TRUE(insert_account(c, row_named("Market", AccountSubtype::IncomeCategory)).has_value());

  auto blank = insert_account(c, row_named(" \t ", AccountSubtype::Cash));
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error().code, "constraint_violation");

  NewAccountRow unknown = row_named("Yen", AccountSubtype::Cash);
  unknown.currency = "JPY";
  EXPECT_EQ(insert_account(c, unknown).error().code, "foreign_key_violation");

  const std::int64_t before = query_int(c, "SELECT COUNT(*) FROM accounts");
  auto late = insert_account(c, row_named("Geç", AccountSubtype::Cash), FixedClock(testing::file_time_beyond_2999()));
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error(), AppError::invalid_date());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM accounts"), before);
}

TEST_F(AccountRepoTest, RenameAccount) {
  ASSERT_TRUE(rename_account(c, b.id, b.cash.id, "  Cüzdan\u00A0").has_value());
  EXPECT_EQ(load_account(c, b.id, b.cash.id)->name, "Cüzdan");

  EXPECT_EQ(rename_account(c, other.id, b.cash.id, "X").error(), AppError::business_rule("account_not_found"));
  EXPECT_EQ(rename_account(c, b.id, b.cash.id + 1000, "X").error(), AppError::business_rule("account_not_found"));
  EXPECT_EQ(rename_account(c, b.id, b.cash.id, "Banka").error(), AppError::business_rule("already_exists"));
  EXPECT_EQ(rename_account(c, b.id, b.cash.id, "   ").error().code, "constraint_violation");
  // The same name again still finds the row.
  EXPECT_TRUE(rename_account(c, b.id, b.cash.id, "Cüzdan").has_value());
  EXPECT_EQ(load_account(c, other.id, other.cash.id)->name, "Kasa");
}

TEST_F(AccountRepoTest, ArchiveAndRestoreAccount) {
  ASSERT_TRUE(archive_account(c, b.id, b.bank.id, true, clock).has_value());
  EXPECT_EQ(load_account(c, b.id, b.bank.id)->archived_at, "2026-03-01T09:00:00Z");
  ASSERT_TRUE(archive_account(c, b.id, b.bank.id, true, FixedClock(file_time_of("2026-04-01T00:00:00Z"))).has_value());
  EXPECT_EQ(load_account(c, b.id, b.bank.id)->archived_at, "2026-04-01T00:00:00Z");
  ASSERT_TRUE(archive_account(c, b.id, b.bank.id, false).has_value());
  EXPECT_EQ(load_account(c, b.id, b.bank.id)->archived_at, std::nullopt);

  EXPECT_EQ(archive_account(c, other.id, b.bank.id, true).error(), AppError::business_rule("account_not_found"));
  EXPECT_EQ(archive_account(c, b.id, b.bank.id, true, FixedClock(testing::file_time_beyond_2999())).error(),
            AppError::invalid_date());
  EXPECT_EQ(load_account(c, b.id, b.bank.id)->archived_at, std::nullopt);
  // Restoring needs no clock.
  EXPECT_TRUE(archive_account(c, b.id, b.bank.id, false, FixedClock(testing::file_time_beyond_2999())).has_value());
}

TEST_F(AccountRepoTest, DamagedAccountRowsFailAndTakeTheWholeListWithThem) {
  struct Case {
    const char* damage;
    const char* code;
  };
  const std::vector<Case> cases = {
      {"UPDATE accounts SET subtype = 'SAVINGS' WHERE id = {a}", "invalid_account_subtype"},
      {"UPDATE accounts SET subtype = 'cash' WHERE id = {a}", "invalid_account_subtype"},
      {"INSERT INTO currencies (code, name, symbol, minor_digits, kind) VALUES ('usd', 'x', 'x', 2, 'FIAT');"
       " UPDATE accounts SET currency = 'usd' WHERE id = {a}",
       "invalid_currency"},
  };
  exec_or_throw(c, "PRAGMA ignore_check_constraints = ON");
  for (const Case& k : cases) {
    exec_or_throw(c, "SAVEPOINT damage");
    std::string sql = k.damage;
    for (std::size_t at; (at = sql.find("{a}")) != std::string::npos;) sql.replace(at, 3, id_text(b.bank.id));
    exec_or_throw(c, sql);
    EXPECT_EQ(load_account(c, b.id, b.bank.id).error().code, k.code) << k.damage;
    EXPECT_EQ(query_accounts(c, b.id).error().code, k.code) << k.damage;
    EXPECT_TRUE(load_account(c, b.id, b.cash.id).has_value());
    exec_or_throw(c, "ROLLBACK TO damage; RELEASE damage");
  }
  EXPECT_TRUE(query_accounts(c, b.id).has_value());
}

// --- currencies -------------------------------------------------------------

TEST_F(AccountRepoTest, LoadCurrencyReadsSeededRows) {
  struct Case {
    const char* code;
    Currency expected;
  };
  const std::vector<Case> cases = {
      {"TRY", {"TRY", "Türk lirası", "₺", 2, "FIAT"}},
      {"XAU-GRAM", {"XAU-GRAM", "Gram altın", "g", 3, "METAL"}},
      {"XAU-CEYREK", {"XAU-CEYREK", "Çeyrek altın", "adet", 0, "METAL"}},
      {"XAG-GRAM", {"XAG-GRAM", "Gram gümüş", "g", 3, "METAL"}},
  };
  for (const Case& k : cases) {
    auto loaded = load_currency(c, k.code);
    ASSERT_TRUE(loaded.has_value()) << k.code;
    EXPECT_EQ(*loaded, k.expected) << k.code;
  }
}

TEST_F(AccountRepoTest, UnknownCurrencyCarriesTheCodeAsGiven) {
  for (const char* code : {"try", "ZZZ", " TRY", ""}) {
    auto loaded = load_currency(c, code);
    ASSERT_FALSE(loaded.has_value()) << code;
    EXPECT_EQ(loaded.error(), with_param(AppError::validation("unknown_currency"), "code", code));
  }
}

TEST_F(AccountRepoTest, DamagedCurrencyRows) {
  struct Case {
    const char* code;
    std::int64_t minor_digits;
    const char* expected;
    std::size_t error_lines;
  };
  const std::vector<Case> cases = {
      {"AAA", 7, "invalid_minor_digits", 0},
      {"BBB", 255, "invalid_minor_digits", 0},
      {"CCC", 256, "database_error", 1},
      {"DDD", -1, "database_error", 1},
      {"eee", 2, "invalid_currency", 0},
  };
  exec_or_throw(c, "PRAGMA ignore_check_constraints = ON");
  for (const Case& k : cases) {
    exec_or_throw(c, "INSERT INTO currencies (code, name, symbol, minor_digits, kind) VALUES ('" + std::string(k.code) +
                         "', 'x', 'x', " + std::to_string(k.minor_digits) + ", 'CUSTOM')");
    testing::CaptureLog log;
    auto loaded = load_currency(c, k.code);
    ASSERT_FALSE(loaded.has_value()) << k.code;
    EXPECT_EQ(loaded.error().code, k.expected) << k.code;
    EXPECT_EQ(log.count(LogLevel::Error, "beklenmeyen veritabanı hatası"), k.error_lines) << k.code;
  }
}

TEST_F(AccountRepoTest, InsertCurrencyAddsACustomUnit) {
  ASSERT_TRUE(insert_currency(c, "KOYUN", "Koyun", "baş", 0).has_value());
  EXPECT_EQ(load_currency(c, "KOYUN").value(), (Currency{"KOYUN", "Koyun", "baş", 0, "CUSTOM"}));
  EXPECT_EQ(query_int(c, "SELECT is_system FROM currencies WHERE code = 'KOYUN'"), 0);

  EXPECT_EQ(insert_currency(c, "KOYUN", "Koyun 2", "baş", 0).error(), AppError::business_rule("already_exists"));
  EXPECT_EQ(insert_currency(c, "TRY", "Lira", "₺", 2).error(), AppError::business_rule("already_exists"));
  EXPECT_EQ(insert_currency(c, "KECI", "Keçi", "baş", 7).error().code, "constraint_violation");
  EXPECT_EQ(insert_currency(c, "K", "Kısa", "k", 0).error().code, "constraint_violation");
  EXPECT_EQ(insert_currency(c, "UZUNBIRBIRIMKODU1", "Uzun", "u", 0).error().code, "constraint_violation");
}

TEST_F(AccountRepoTest, FiatCurrenciesListTryFirstThenByCode) {
  ASSERT_TRUE(insert_currency(c, "AAA", "Özel", "a", 0).has_value());
  exec_or_throw(c, "INSERT INTO currencies (code, name, symbol, minor_digits, kind) VALUES ('AUD', 'Avustralya doları',"
                   " '$', 2, 'FIAT')");
  auto list = list_fiat_currencies(c);
  ASSERT_TRUE(list.has_value()) << list.error().one_line();
  std::vector<std::string> codes;
  for (const Currency& cur : *list) codes.push_back(cur.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"TRY", "AUD", "EUR", "GBP", "USD"}));
  EXPECT_EQ(list->front(), load_currency(c, "TRY").value());

  exec_or_throw(c, "INSERT INTO currencies (code, name, symbol, minor_digits, kind) VALUES ('cad', 'x', '$', 2, 'FIAT')");
  EXPECT_EQ(list_fiat_currencies(c).error().code, "invalid_currency");
}

// --- tax rates and unit prices ------------------------------------------------

TEST_F(AccountRepoTest, InsertTaxRate) {
  const std::int64_t id = insert_tax_rate(c, b.id, "  KDV %20 ", 200'000).value();
  EXPECT_EQ(query_text(c, "SELECT book_id || '|' || name || '|' || rate_micro || '|' || is_default FROM tax_rates"
                          " WHERE id = " + id_text(id)),
            id_text(b.id) + "|KDV %20|200000|0");
  EXPECT_TRUE(insert_tax_rate(c, b.id, "KDV %0", 0).has_value());
  EXPECT_TRUE(insert_tax_rate(c, other.id, "KDV %20", 200'000).has_value());
  EXPECT_EQ(insert_tax_rate(c, b.id, "KDV %20", 100'000).error(), AppError::business_rule("already_exists"));
  EXPECT_EQ(insert_tax_rate(c, b.id, "Eksi", -1).error().code, "constraint_violation");
}

TEST_F(AccountRepoTest, UnitPricesByDay) {
  ASSERT_TRUE(set_unit_price(c, b.id, "USD", date_of("2026-03-01"), 35'500'000).has_value());
  ASSERT_TRUE(set_unit_price(c, b.id, "USD", date_of("2026-03-05"), 36'000'000).has_value());
  ASSERT_TRUE(set_unit_price(c, b.id, "EUR", date_of("2026-03-04"), 39'000'000).has_value());
  ASSERT_TRUE(set_unit_price(c, other.id, "USD", date_of("2026-03-04"), 1'000'000).has_value());

  struct Case {
    const char* unit;
    const char* on;
    std::optional<UnitPrice> expected;
  };
  const std::vector<Case> cases = {
      {"USD", "2026-03-05", UnitPrice{date_of("2026-03-05"), 36'000'000}},
      {"USD", "2026-03-04", UnitPrice{date_of("2026-03-01"), 35'500'000}},
      {"USD", "2026-12-31", UnitPrice{date_of("2026-03-05"), 36'000'000}},
      {"USD", "2026-02-28", std::nullopt},
      {"EUR", "2026-03-03", std::nullopt},
      {"XAU-GRAM", "2026-03-05", std::nullopt},
  };
  for (const Case& k : cases) {
    auto price = unit_price_at(c, b.id, k.unit, date_of(k.on));
    ASSERT_TRUE(price.has_value()) << k.unit << " " << k.on;
    EXPECT_EQ(*price, k.expected) << k.unit << " " << k.on;
  }
}

TEST_F(AccountRepoTest, SecondPriceOfADayReplacesTheFirstAndKeepsTheNote) {
  ASSERT_TRUE(set_unit_price(c, b.id, "XAU-GRAM", date_of("2026-03-01"), 3'000'000'000).has_value());
  exec_or_throw(c, "UPDATE unit_prices SET note = 'kuyumcu'");
  ASSERT_TRUE(set_unit_price(c, b.id, "XAU-GRAM", date_of("2026-03-01"), 3'100'000'000).has_value());
  EXPECT_EQ(query_text(c, "SELECT COUNT(*) || '|' || MAX(price_micro) || '|' || MAX(note) FROM unit_prices"),
            "1|3100000000|kuyumcu");

  EXPECT_EQ(set_unit_price(c, b.id, "XAU-GRAM", date_of("2026-03-02"), 0).error().code, "constraint_violation");
  EXPECT_EQ(set_unit_price(c, b.id, "XAU-GRAM", date_of("2026-03-02"), -5).error().code, "constraint_violation");
  EXPECT_EQ(set_unit_price(c, b.id, "NOPE", date_of("2026-03-02"), 5).error().code, "foreign_key_violation");
}

TEST_F(AccountRepoTest, DamagedPriceDateFailsTheLookup) {
  exec_or_throw(c, "INSERT INTO unit_prices (book_id, unit_code, date, price_micro) VALUES (" + id_text(b.id) +
                       ", 'USD', '2026-02-30', 1)");
  EXPECT_EQ(unit_price_at(c, b.id, "USD", date_of("2026-03-01")).error(), AppError::invalid_date());
}

}  // namespace
}  // namespace ov
