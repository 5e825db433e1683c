// Money accounts on a real database: creation by kind with its opening
// entry and card settings, the list and its views, the opening-balance
// correction, archiving rules, and rollback of a failed unit of work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ledger/accounts.h"
#include "services/ledger/books.h"
#include "storage/db.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::TestDatabase;
using testing::date_of;
using testing::exec_or_throw;
using testing::query_int;
using testing::query_text;

NewAccount kind_named(std::string kind, std::string name) {
  NewAccount input;
  input.kind = std::move(kind);
  input.name = std::move(name);
  return input;
}

class AccountsTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  std::int64_t book = create_and_activate_book(c, {"personal"}, "Ev", std::nullopt).value().active_book->id;
  Date today = date_of("2026-03-10");

  AccountView add(NewAccount input) {
    auto view = create_account(c, book, input, today);
    EXPECT_TRUE(view.has_value()) << (view ? "" : view.error().one_line());
    return view.value_or(AccountView{});
  }
  AccountView add_cash(std::string name, std::optional<std::string> opening = std::nullopt) {
    NewAccount input = kind_named("CASH", std::move(name));
    input.opening_amount = std::move(opening);
    return add(input);
  }
  std::int64_t opening_entries(std::int64_t account, std::string_view status = "POSTED") {
    return query_int(c, "SELECT COUNT(DISTINCT e.id) FROM entries e JOIN entry_lines l ON l.entry_id = e.id "
                        "WHERE e.kind = 'OPENING' AND e.status = '" + std::string(status) +
                            "' AND l.account_id = " + std::to_string(account));
  }
};

TEST_F(AccountsTest, KindsMapToSubtypeVariantAndCurrency) {
  const AccountView cash = add_cash("Cüzdan", "1.500,25");
  EXPECT_EQ(cash.kind, AccountSubtype::Cash);
  EXPECT_EQ(cash.balance, 150025);
  EXPECT_EQ(opening_entries(cash.id), 1);
  EXPECT_EQ(query_text(c, "SELECT date FROM entries WHERE kind = 'OPENING'"), "2026-03-10");

  const AccountView other = add(kind_named("OTHER", "Yemek Kartı"));
  EXPECT_EQ(other.kind, AccountSubtype::Bank);
  EXPECT_EQ(other.variant, "OTHER");

  NewAccount foreign = kind_named("FOREIGN", "Dolar Hesabı");
  foreign.currency = " USD ";
  foreign.opening_amount = "1.000,00";
  foreign.opening_rate = "34,5";
  const AccountView usd = add(foreign);
  EXPECT_EQ(usd.currency, "USD");
  EXPECT_EQ(usd.balance, 100000);
  EXPECT_EQ(usd.base_value, 3450000);

  auto detail = load_account_detail(c, book, usd.id);
  ASSERT_TRUE(detail.has_value());
  EXPECT_EQ(detail->opening_text, "1.000,00");
  EXPECT_EQ(detail->opening_rate_text, "34,5");
  EXPECT_FALSE(detail->card.has_value());
  auto plain = load_account_detail(c, book, other.id).value();
  EXPECT_EQ(plain.opening_text, "");
  EXPECT_EQ(plain.opening_rate_text, "");
  EXPECT_EQ(load_account_detail(c, book, cash.id).value().opening_text, "1.500,25");
}

TEST_F(AccountsTest, CreateRefusesInOrderAndLeavesNothing) {
  struct Case {
    std::string kind;
    std::optional<std::string> currency;
    std::string name;
    std::optional<std::string> amount;
    std::optional<std::string> rate;
    std::string code;
  };
  const Case cases[] = {
      {"LOAN", std::nullopt, "X", std::nullopt, std::nullopt, "invalid_account_kind"},
      {"cash", std::nullopt, "X", std::nullopt, std::nullopt, "invalid_account_kind"},
      {"FOREIGN", std::nullopt, "X", std::nullopt, std::nullopt, "currency_required"},
      {"FOREIGN", std::string("  "), "X", std::nullopt, std::nullopt, "currency_required"},
      {"FOREIGN", std::string("TRY"), "X", std::nullopt, std::nullopt, "currency_required"},
      {"FOREIGN", std::string("XAU-GRAM"), "X", std::nullopt, std::nullopt, "currency_required"},
      {"FOREIGN", std::string("usd"), "X", std::nullopt, std::nullopt, "invalid_currency"},
      {"FOREIGN", std::string("JPY"), "X", std::nullopt, std::nullopt, "unknown_currency"},
      {"CASH", std::nullopt, "  ", std::nullopt, std::nullopt, "name_required"},
      {"CASH", std::nullopt, std::string(61, 'k'), std::nullopt, std::nullopt, "name_too_long"},
      {"CASH", std::nullopt, "X", std::string("-5"), std::nullopt, "amount_must_be_positive"},
      {"CASH", std::nullopt, "X", std::string("1,234"), std::nullopt, "too_many_decimals"},
      {"CASH", std::nullopt, "X", std::string("abc"), std::nullopt, "invalid_amount"},
      {"FOREIGN", std::string("EUR"), "X", std::string("10"), std::nullopt, "exchange_rate_required"},
      {"FOREIGN", std::string("EUR"), "X", std::string("10"), std::string("0"), "invalid_exchange_rate"},
      {"FOREIGN", std::string("EUR"), "X", std::string("0,01"), std::string("0,0001"), "amount_must_be_positive"},
  };
  const std::int64_t accounts = query_int(c, "SELECT COUNT(*) FROM accounts");
  for (const Case& k : cases) {
    NewAccount input = kind_named(k.kind, k.name);
    input.currency = k.currency;
    input.opening_amount = k.amount;
    input.opening_rate = k.rate;
    auto created = create_account(c, book, input, today);
    ASSERT_FALSE(created.has_value()) << k.code;
    EXPECT_EQ(created.error().code, k.code);
  }
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM accounts"), accounts);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(create_account(c, 999, kind_named("CASH", "X"), today).error().code, "not_found");
  add_cash("Kasa");
  EXPECT_EQ(create_account(c, book, kind_named("BANK", " Kasa "), today).error().code, "already_exists");
}

TEST_F(AccountsTest, ZeroOrBlankOpeningPostsNothingAndBaseAccountsIgnoreTheRate) {
  int n = 0;
  for (const char* text : {"0", "", "  "}) {
    const AccountView v = add_cash("Kasa " + std::to_string(++n), std::string(text));
    EXPECT_EQ(opening_entries(v.id), 0) << text;
  }
  NewAccount bank = kind_named("BANK", "Banka");
  bank.opening_amount = "50";
  bank.opening_rate = "kur değil";
  EXPECT_EQ(add(bank).balance, 5000);
}

TEST_F(AccountsTest, OpeningInTheLockedPeriodRollsTheAccountBack) {
  exec_or_throw(c, "UPDATE books SET lock_date = '2026-03-31'");
  NewAccount input = kind_named("CASH", "Kilitli");
  input.opening_amount = "10";
  auto created = create_account(c, book, input, today);
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().code, "period_locked");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM accounts WHERE name = 'Kilitli'"), 0);
}

TEST_F(AccountsTest, CardsCarryLimitsOthersIgnoreTheCard) {
  NewAccount card = kind_named("CREDIT_CARD", "Kart");
  card.card = CardInput{.limit = std::string("10.000,00"), .statement_day = 5, .due_day = 15};
  const AccountView view = add(card);
  EXPECT_EQ(view.credit_limit, 1000000);
  EXPECT_EQ(view.available, 1000000);
  // A card debt of 1.500,00 reads positive and lowers what is available.
  const std::int64_t market =
      query_int(c, "SELECT id FROM accounts WHERE name = 'Market' AND book_id = " + std::to_string(book));
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, created_at, updated_at) VALUES (" +
                       std::to_string(book) + ", '2026-03-01', 'EXPENSE', 'DRAFT', 'x', 'x')");
  const std::string e = std::to_string(c.last_insert_rowid());
  exec_or_throw(c, "INSERT INTO entry_lines (entry_id, book_id, line_no, entry_date, account_id, amount, currency) "
                   "VALUES (" + e + ", " + std::to_string(book) + ", 1, '2026-03-01', " + std::to_string(market) +
                       ", 150000, 'TRY'), (" + e + ", " + std::to_string(book) + ", 2, '2026-03-01', " +
                       std::to_string(view.id) + ", -150000, 'TRY'); UPDATE entries SET status = 'POSTED' WHERE id = " + e);
  auto listed = load_accounts(c, book, false).value();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].balance, 150000);
  EXPECT_EQ(listed[0].base_value, 150000);
  EXPECT_EQ(listed[0].available, 850000);
  auto detail = load_account_detail(c, book, view.id).value();
  ASSERT_TRUE(detail.card.has_value());
  EXPECT_EQ(detail.card->limit_text, "10.000,00");
  EXPECT_EQ(detail.card->statement_day, 5);

  NewAccount bad_day = kind_named("CREDIT_CARD", "Kart 2");
  bad_day.card = CardInput{.limit = std::nullopt, .statement_day = 32, .due_day = std::nullopt};
  EXPECT_EQ(create_account(c, book, bad_day, today).error().code, "invalid_statement_day");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM accounts WHERE name = 'Kart 2'"), 0);

  NewAccount cash = kind_named("CASH", "Kasa");
  cash.card = CardInput{.limit = std::string("100"), .statement_day = 1, .due_day = 2};
  const AccountView plain = add(cash);
  EXPECT_FALSE(plain.credit_limit.has_value());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM card_settings"), 1);
  NewAccount no_limit = kind_named("CREDIT_CARD", "Limitsiz");
  EXPECT_FALSE(add(no_limit).available.has_value());
}

TEST_F(AccountsTest, ListKeepsOnlyMoneyAccountsByIdAndArchivedOnRequest) {
  const AccountView z = add_cash("Z Kasa");
  const AccountView a = add_cash("A Kasa");
  exec_or_throw(c, "UPDATE accounts SET archived_at = 'x' WHERE id = " + std::to_string(z.id));
  auto active = load_accounts(c, book, false).value();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].id, a.id);
  auto all = load_accounts(c, book, true).value();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].id, z.id);
  EXPECT_TRUE(all[0].archived);
  EXPECT_EQ(load_accounts(c, 999, true).error().code, "not_found");
  const std::int64_t market =
      query_int(c, "SELECT id FROM accounts WHERE name = 'Market' AND book_id = " + std::to_string(book));
  EXPECT_EQ(load_money_account(c, book, market).error().code, "invalid_account_kind");
  EXPECT_EQ(load_money_account(c, book, 9999).error().code, "account_not_found");
  EXPECT_EQ(count_other_cash_bank_accounts(all, a.id), 1);
}

TEST_F(AccountsTest, UpdateCorrectsTheOpeningBalance) {
  const AccountView cash = add_cash("Kasa", "100");
  AccountUpdate same{.name = "Kasa", .opening_amount = std::string("100,00"), .opening_rate = std::nullopt,
                     .card = std::nullopt};
  ASSERT_TRUE(update_account(c, book, cash.id, same, date_of("2026-04-01")).has_value());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), 1);

  AccountUpdate untouched{.name = "Kasa", .opening_amount = std::nullopt, .opening_rate = std::string("x"),
                          .card = std::nullopt};
  ASSERT_TRUE(update_account(c, book, cash.id, untouched, date_of("2026-04-01")).has_value());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), 1);

  AccountUpdate changed{.name = " Ana Kasa ", .opening_amount = std::string("250"), .opening_rate = std::nullopt,
                        .card = std::nullopt};
  auto view = update_account(c, book, cash.id, changed, date_of("2026-04-01"));
  ASSERT_TRUE(view.has_value()) << view.error().one_line();
  EXPECT_EQ(view->name, "Ana Kasa");
  EXPECT_EQ(view->balance, 25000);
  EXPECT_EQ(opening_entries(cash.id, "VOID"), 1);
  EXPECT_EQ(query_text(c, "SELECT void_reason FROM entries WHERE status = 'VOID'"), "başlangıç parası düzeltildi");
  // The replacement keeps the replaced entry's date.
  EXPECT_EQ(query_text(c, "SELECT date FROM entries WHERE status = 'POSTED' AND kind = 'OPENING'"), "2026-03-10");

  AccountUpdate removed{.name = "Ana Kasa", .opening_amount = std::string(""), .opening_rate = std::nullopt,
                        .card = std::nullopt};
  EXPECT_EQ(update_account(c, book, cash.id, removed, today).value().balance, 0);
  EXPECT_EQ(opening_entries(cash.id), 0);

  const AccountView fresh = add_cash("Yeni");
  AccountUpdate first{.name = "Yeni", .opening_amount = std::string("5"), .opening_rate = std::nullopt,
                      .card = std::nullopt};
  ASSERT_TRUE(update_account(c, book, fresh.id, first, date_of("2026-04-02")).has_value());
  EXPECT_EQ(query_text(c, "SELECT e.date FROM entries e JOIN entry_lines l ON l.entry_id = e.id WHERE "
                          "e.status = 'POSTED' AND l.account_id = " + std::to_string(fresh.id)),
            "2026-04-02");
}

TEST_F(AccountsTest, UpdateRefusalsAndAFailedCorrectionKeepTheOldName) {
  const AccountView cash = add_cash("Kasa", "100");
  const std::int64_t market =
      query_int(c, "SELECT id FROM accounts WHERE name = 'Market' AND book_id = " + std::to_string(book));
  AccountUpdate update{.name = std::string(61, 'x'), .opening_amount = std::nullopt, .opening_rate = std::nullopt,
                       .card = std::nullopt};
  EXPECT_EQ(update_account(c, book, cash.id, update, today).error().code, "name_too_long");
  update.name = "Yeni";
  EXPECT_EQ(update_account(c, book, market, update, today).error().code, "invalid_account_kind");

  exec_or_throw(c, "UPDATE books SET lock_date = '2026-03-31'");
  update.opening_amount = "300";
  auto failed = update_account(c, book, cash.id, update, today);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().code, "period_locked");
  EXPECT_EQ(query_text(c, "SELECT name FROM accounts WHERE id = " + std::to_string(cash.id)), "Kasa");
  EXPECT_EQ(opening_entries(cash.id), 1);
  EXPECT_EQ(opening_entries(cash.id, "VOID"), 0);
}

TEST_F(AccountsTest, ArchiveRefusesBalancesAndTheLastCashOrBankAccount) {
  const AccountView full = add_cash("Dolu", "10");
  const AccountView empty = add_cash("Boş");
  NewAccount card_input = kind_named("CREDIT_CARD", "Kart");
  const AccountView card = add(card_input);
  EXPECT_EQ(set_account_archived(c, book, full.id, true).error().code, "account_has_balance");
  ASSERT_TRUE(set_account_archived(c, book, empty.id, true).has_value());
  AccountUpdate clear{.name = "Dolu", .opening_amount = std::string(""), .opening_rate = std::nullopt,
                      .card = std::nullopt};
  ASSERT_TRUE(update_account(c, book, full.id, clear, today).has_value());
  EXPECT_EQ(set_account_archived(c, book, full.id, true).error().code, "last_account");
  EXPECT_TRUE(set_account_archived(c, book, card.id, true).value().archived);
  EXPECT_FALSE(set_account_archived(c, book, empty.id, false).value().archived);
  EXPECT_TRUE(set_account_archived(c, book, full.id, true).value().archived);
}

}  // namespace
}  // namespace ov
