// Holding units, prices, trades at average cost, taking trades back and the
// holdings overview, on a real database.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/credit/holdings.h"
#include "services/ledger_fixture.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::insert_test_account;
using testing::ledger_counts;
using testing::query_int;
using testing::query_text;

template <class T>
std::string code_of(const Result<T>& result) {
  return result ? std::string("ok") : result.error().code;
}

class HoldingsTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  GoldTrade trade(std::string unit, std::string quantity, std::string total, std::string_view date = "2026-03-10") {
    return GoldTrade{.unit = std::move(unit),
                     .quantity = std::move(quantity),
                     .total = std::move(total),
                     .account_id = book_.cash.id,
                     .date = date_of(date)};
  }
  std::int64_t buy(std::string unit, std::string quantity, std::string total, std::string_view date = "2026-03-10") {
    const auto posted = post_gold_purchase(db(), book_.id, trade(std::move(unit), std::move(quantity),
                                                                 std::move(total), date));
    if (!posted) throw std::runtime_error("post_gold_purchase: " + posted.error().one_line());
    return posted->entry_id;
  }
  std::int64_t sell(std::string unit, std::string quantity, std::string total, std::string_view date = "2026-03-20") {
    const auto posted = post_gold_sale(db(), book_.id, trade(std::move(unit), std::move(quantity),
                                                             std::move(total), date));
    if (!posted) throw std::runtime_error("post_gold_sale: " + posted.error().one_line());
    return posted->entry_id;
  }
  AccountRef holding(std::string_view unit) {
    const auto found = find_holding_account(db(), book_.id, unit).value();
    if (!found) throw std::runtime_error("no holding account");
    return *found;
  }
  AccountSums sums(std::int64_t account_id) { return account_balance_at(db(), book_.id, account_id).value(); }
  // "subtype amount foreign rate" per line, in line order.
  std::string lines_of(std::int64_t entry_id) {
    return query_text(db(),
                      "SELECT group_concat(a.subtype || ' ' || l.amount || COALESCE(' ' || l.foreign_amount, '') || "
                      "COALESCE(' @' || l.rate_micro, ''), ', ') FROM (SELECT * FROM entry_lines WHERE entry_id = " +
                          std::to_string(entry_id) + " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id");
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
  AccountRef gain_ = insert_test_account(db(), book_.id, AccountSubtype::RealizedGain, "Kur Farkı Geliri", "TRY", true);
  AccountRef loss_ = insert_test_account(db(), book_.id, AccountSubtype::RealizedLoss, "Kur Farkı Gideri", "TRY", true);
};

// --- units --------------------------------------------------------------------

TEST_F(HoldingsTest, ResolvesOnlyWellFormedKnownUnitsThatAreNotMoney) {
  const struct {
    std::string_view code;
    std::string_view expected;
  } cases[] = {
      {"XAG-GRAM", "ok"},
      {"XAU-CEYREK", "ok"},
      {"USD", "unknown_gold_type"},
      {"TRY", "unknown_gold_type"},
      {"xau-gram", "invalid_currency"},
      {"XAU-", "invalid_currency"},
      {"XAU-ONS", "unknown_currency"},
  };
  for (const auto& c : cases) {
    const auto resolved = resolve_gold_type(db(), c.code);
    EXPECT_EQ(code_of(resolved), c.expected) << c.code;
  }
  const Currency silver = resolve_gold_type(db(), "XAG-GRAM").value();
  EXPECT_EQ(silver.name, "Gram gümüş");
  EXPECT_EQ(silver.minor_digits, 3);
  EXPECT_EQ(resolve_gold_type(db(), "USD").error().kind, ErrorKind::Validation);
}

TEST_F(HoldingsTest, GoldTypesAreTheGoldUnitsThenUserUnitsNeverSilverOrMoney) {
  ASSERT_TRUE(create_gold_type(db(), "Bilezik", false).has_value());
  const auto types = list_gold_types(db()).value();
  std::vector<std::string> codes;
  for (const auto& t : types) codes.push_back(t.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"XAU-GRAM", "XAU-CEYREK", "XAU-YARIM", "XAU-TAM", "XAU-CUMHURIYET",
                                             "OZEL-1"}));
  EXPECT_EQ(types.front(), (CurrencyView{"XAU-GRAM", "Gram altın", "g", false}));
  EXPECT_TRUE(types.back().custom);
}

TEST_F(HoldingsTest, UserUnitsAreNumberedInTurnByWeightOrByPiece) {
  const auto first = create_gold_type(db(), "  Bilezik 22 ayar ", true);
  ASSERT_TRUE(first.has_value()) << first.error().one_line();
  EXPECT_EQ(*first, (CurrencyView{"OZEL-1", "Bilezik 22 ayar", "g", true}));
  const auto second = create_gold_type(db(), "Reşat", false);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, (CurrencyView{"OZEL-2", "Reşat", "adet", true}));

  const Currency by_weight = load_currency(db(), "OZEL-1").value();
  EXPECT_EQ(by_weight.minor_digits, 3);
  EXPECT_EQ(by_weight.kind, "CUSTOM");
  EXPECT_EQ(load_currency(db(), "OZEL-2").value().minor_digits, 0);
  EXPECT_EQ(query_int(db(), "SELECT is_system FROM currencies WHERE code = 'OZEL-2'"), 0);
}

TEST_F(HoldingsTest, UserUnitNamesAreCheckedBeforeAnythingIsWritten) {
  std::string thirty_letters;
  for (int i = 0; i < 30; ++i) thirty_letters += "ğ";  // two bytes each: characters are counted, not bytes
  const struct {
    std::string name;
    std::string_view expected;
  } cases[] = {
      {thirty_letters, "ok"},
      {thirty_letters + "a", "name_too_long"},
      {" \t\u00a0", "name_required"},
      {"", "name_required"},
      {"GRAM ALTIN", "already_exists"},  // folds like "Gram altın"
      {"çeyrek  ALTIN", "already_exists"},
      {"Gram gümüş", "ok"},  // silver is no gold type
  };
  for (const auto& c : cases) {
    const std::int64_t before = query_int(db(), "SELECT COUNT(*) FROM currencies");
    const auto created = create_gold_type(db(), c.name, true);
    EXPECT_EQ(code_of(created), c.expected) << c.name;
    EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM currencies"), before + (created ? 1 : 0)) << c.name;
  }
  EXPECT_EQ(create_gold_type(db(), "gram altın", true).error().kind, ErrorKind::BusinessRule);
  // A user unit's own name is taken as well.
  EXPECT_EQ(code_of(create_gold_type(db(), "GRAM GÜMÜŞ", false)), "already_exists");
}

// --- prices and texts ----------------------------------------------------------

TEST_F(HoldingsTest, TradeUnitPriceIsBaseCurrencyMillionthsPerWholeUnit) {
  EXPECT_EQ(trade_unit_price(db(), book_.id, "XAU-GRAM", 2'500'000, 10'000).value(), 2'500'000'000);
  EXPECT_EQ(trade_unit_price(db(), book_.id, "XAU-CEYREK", 100'000, 3).value(), 333'333'333);
  EXPECT_EQ(code_of(trade_unit_price(db(), book_.id, "XAU-ONS", 100, 1)), "unknown_currency");
  EXPECT_EQ(code_of(trade_unit_price(db(), book_.id, "XAU-GRAM", std::numeric_limits<Amount>::max(), 1)),
            "amount_overflow");
}

TEST(HoldingTexts, QuantityTextsDropTrailingZeros) {
  const struct {
    MinorDigits digits;
    std::int64_t quantity;
    std::string_view expected;
  } cases[] = {
      {3, 12'500, "12,5"}, {0, 3, "3"},        {3, 1'234'567, "1.234,567"}, {3, 0, "0"},
      {3, 15'000, "15"},   {6, 1'500'000, "1,5"}, {2, 1'000'000, "10.000"}, {3, -2'500, "-2,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(quantity_text(c.digits, c.quantity).value(), c.expected) << c.quantity;
  EXPECT_EQ(quantity_text(0, std::numeric_limits<std::int64_t>::max() / 100).error().code, "amount_overflow");
}

TEST(HoldingTexts, PriceTextsAndStaleness) {
  EXPECT_EQ(price_text(2'500'000'000), "2.500");
  EXPECT_EQ(price_text(2'500'500'000), "2.500,5");
  EXPECT_EQ(price_text(1), "0,000001");
  const Date today = date_of("2026-03-31");
  const struct {
    std::string_view price_date;
    bool stale;
  } cases[] = {{"2026-03-31", false}, {"2026-03-01", false}, {"2026-02-28", true}, {"2025-03-31", true}};
  for (const auto& c : cases) EXPECT_EQ(price_is_stale(date_of(c.price_date), today), c.stale) << c.price_date;
}

TEST_F(HoldingsTest, ValuesForeignUnitAccountsAtTheLatestPriceOnOrBeforeTheDate) {
  buy("XAU-GRAM", "12,5", "29.000,00", "2026-03-01");
  ASSERT_TRUE(set_unit_price(db(), book_.id, "XAU-GRAM", date_of("2026-03-05"), 2'500'000'000).has_value());
  ASSERT_TRUE(set_unit_price(db(), book_.id, "XAU-GRAM", date_of("2026-03-20"), 9'000'000'000).has_value());

  const auto valued = gold_holding_value(db(), book_.id, date_of("2026-03-10")).value();
  // Only the asset accounts outside the base currency: the USD cash and the gold.
  ASSERT_EQ(valued.size(), 2U);
  const auto& gold = valued[0].currency == "XAU-GRAM" ? valued[0] : valued[1];
  EXPECT_EQ(gold.quantity, 12'500);
  EXPECT_EQ(gold.cost, 2'900'000);
  EXPECT_EQ(gold.value, 3'125'000);
  EXPECT_EQ(gold.unrealized, 225'000);
  EXPECT_EQ(gold.price_date, date_of("2026-03-05"));
  const auto& usd = valued[0].currency == "USD" ? valued[0] : valued[1];
  EXPECT_EQ(usd.quantity, 0);
  EXPECT_FALSE(usd.value.has_value());
  EXPECT_FALSE(usd.price_date.has_value());

  // A price dated on the day itself is used.
  const auto gold_on = [&](std::string_view date) {
    const auto rows = gold_holding_value(db(), book_.id, date_of(date)).value();
    for (const HoldingValuation& row : rows)
      if (row.currency == "XAU-GRAM") return row;
    throw std::runtime_error("no gold row");
  };
  EXPECT_EQ(gold_on("2026-03-20").value, 11'250'000);
  // Before the purchase: no quantity, so no value, and no price yet either.
  EXPECT_EQ(gold_on("2026-02-28").quantity, 0);
  EXPECT_FALSE(gold_on("2026-02-28").price_date.has_value());
  ASSERT_TRUE(set_unit_price(db(), book_.id, "XAU-GRAM", date_of("2026-02-01"), 2'000'000'000).has_value());
  const HoldingValuation unheld = gold_on("2026-02-28");
  EXPECT_FALSE(unheld.value.has_value());
  EXPECT_FALSE(unheld.unrealized.has_value());
  EXPECT_EQ(unheld.price_date, date_of("2026-02-01"));
}

TEST_F(HoldingsTest, ForeignCashIsValuedAtItsEnteredRate) {
  testing::post_test_entry(db(), book_.id,
                           testing::draft_of(EntryKind::Opening, "2026-03-01",
                                             {testing::foreign_line(book_.foreign_cash, 350'000, 10'000, 35'000'000),
                                              testing::plain_line(book_.opening, -350'000)}));
  ASSERT_TRUE(set_unit_price(db(), book_.id, "USD", date_of("2026-03-02"), 40'000'000).has_value());
  const auto valued = gold_holding_value(db(), book_.id, date_of("2026-03-10")).value();
  ASSERT_EQ(valued.size(), 1U);
  EXPECT_EQ(valued[0].value, 400'000);
  EXPECT_EQ(valued[0].unrealized, 50'000);
}

// --- trades ----------------------------------------------------------------------

TEST_F(HoldingsTest, FirstPurchaseOpensTheHoldingAccountAndLaterOnesReuseIt) {
  const std::int64_t first = buy("XAU-GRAM", "12,5", "31.250,00");
  const AccountRef gold = holding("XAU-GRAM");
  EXPECT_EQ(gold.subtype, AccountSubtype::Holding);
  EXPECT_EQ(query_text(db(), "SELECT name || ' ' || currency FROM accounts WHERE id = " + std::to_string(gold.id)),
            "Gram altın XAU-GRAM");
  EXPECT_EQ(lines_of(first), "HOLDING 3125000 12500 @2500000000, CASH -3125000");
  EXPECT_EQ(query_text(db(), "SELECT kind FROM entries WHERE id = " + std::to_string(first)), "EXCHANGE");

  const std::int64_t accounts = query_int(db(), "SELECT COUNT(*) FROM accounts");
  // No duplicate detection: the same trade again is a second entry.
  const std::int64_t second = buy("XAU-GRAM", "12,5", "31.250,00");
  EXPECT_NE(second, first);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM accounts"), accounts);
  EXPECT_EQ(sums(gold.id), (AccountSums{.amount = 6'250'000, .foreign_amount = 25'000}));
}

TEST_F(HoldingsTest, TradeInputIsRefusedWithItsOwnCode) {
  const AccountRef system_cash = insert_test_account(db(), book_.id, AccountSubtype::Cash, "Sistem Kasası", "TRY", true);
  const struct {
    std::string_view name;
    std::string unit;
    std::string quantity;
    std::string total;
    std::int64_t account_id;
    std::string_view expected;
  } cases[] = {
      {"valid", "XAU-GRAM", "1", "100,00", book_.cash.id, "ok"},
      {"from bank", "XAU-GRAM", "1", "100,00", book_.bank.id, "ok"},
      {"money unit", "USD", "1", "100,00", book_.cash.id, "unknown_gold_type"},
      {"lower case unit", "xau-gram", "1", "100,00", book_.cash.id, "invalid_currency"},
      {"zero quantity", "XAU-GRAM", "0", "100,00", book_.cash.id, "invalid_quantity"},
      {"negative quantity", "XAU-GRAM", "-1", "100,00", book_.cash.id, "invalid_quantity"},
      {"four decimals for grams", "XAU-GRAM", "1,2345", "100,00", book_.cash.id, "invalid_quantity"},
      {"letters", "XAU-GRAM", "bir", "100,00", book_.cash.id, "invalid_quantity"},
      {"half a coin", "XAU-CEYREK", "1,5", "100,00", book_.cash.id, "invalid_quantity"},
      {"zero total", "XAU-GRAM", "1", "0", book_.cash.id, "amount_must_be_positive"},
      {"negative total", "XAU-GRAM", "1", "-5", book_.cash.id, "amount_must_be_positive"},
      {"three decimals in lira", "XAU-GRAM", "1", "1,001", book_.cash.id, "too_many_decimals"},
      {"unreadable total", "XAU-GRAM", "1", "yüz", book_.cash.id, "invalid_amount"},
      {"credit card", "XAU-GRAM", "1", "100,00", book_.card.id, "invalid_account_kind"},
      {"category", "XAU-GRAM", "1", "100,00", book_.expense.id, "invalid_account_kind"},
      {"system cash", "XAU-GRAM", "1", "100,00", system_cash.id, "invalid_account_kind"},
      {"dollar cash", "XAU-GRAM", "1", "100,00", book_.foreign_cash.id, "debt_needs_base_account"},
      {"missing account", "XAU-GRAM", "1", "100,00", 9'999, "account_not_found"},
  };
  const Book book = load_book(db(), book_.id).value();
  for (const auto& c : cases) {
    GoldTrade t = trade(c.unit, c.quantity, c.total);
    t.account_id = c.account_id;
    EXPECT_EQ(code_of(check_gold_trade(db(), book, t)), c.expected) << c.name;
    if (c.expected == "ok") continue;
    const auto before = ledger_counts(db());
    EXPECT_EQ(code_of(post_gold_purchase(db(), book_.id, t)), c.expected) << c.name;
    EXPECT_EQ(code_of(post_gold_sale(db(), book_.id, t)), c.expected) << c.name;
    EXPECT_EQ(ledger_counts(db()), before) << c.name;
  }
  const auto checked = check_gold_trade(db(), book, trade("XAU-GRAM", "12,5", "31.250,00")).value();
  EXPECT_EQ(checked.quantity, 12'500);
  EXPECT_EQ(checked.total, 3'125'000);
  EXPECT_EQ(checked.account, book_.cash);
}

struct SaleCase {
  std::string_view name;
  std::string unit;
  std::vector<std::pair<std::string, std::string>> purchases;  // quantity, total
  std::string quantity;
  std::string total;
  std::string lines;  // of the sale entry
  AccountSums left;   // on the holding afterwards
  Amount gain = 0;    // on the gain account, as a positive figure
  Amount loss = 0;    // on the loss account
};

TEST_F(HoldingsTest, SalesMoveTheAverageCostAndBookTheDifference) {
  const SaleCase cases[] = {
      {"a quarter of two purchases of grams", "XAU-GRAM", {{"10", "20.000,00"}, {"10", "28.000,00"}}, "5",
       "15.000,00", "CASH 1500000, HOLDING -1200000 -5000 @3000000000, REALIZED_GAIN -300000",
       {.amount = 3'600'000, .foreign_amount = 15'000}, 300'000, 0},
      {"one of three coins rounds the cost", "XAU-CEYREK", {{"3", "1.000,00"}}, "1", "400,00",
       "CASH 40000, HOLDING -33333 -1 @400000000, REALIZED_GAIN -6667", {.amount = 66'667, .foreign_amount = 2},
       6'667, 0},
      {"two of three grams rounds up", "XAU-GRAM", {{"3", "1.000,00"}}, "2", "600,00",
       "CASH 60000, HOLDING -66667 -2000 @300000000, REALIZED_LOSS 6667", {.amount = 33'333, .foreign_amount = 1'000},
       0, 6'667},
      {"the whole holding at a loss", "XAU-CEYREK", {{"3", "1.000,00"}}, "3", "900,00",
       "CASH 90000, HOLDING -100000 -3 @300000000, REALIZED_LOSS 10000", {.amount = 0, .foreign_amount = 0}, 0,
       10'000},
      {"exactly at cost has no third line", "XAU-GRAM", {{"10", "25.000,00"}}, "4", "10.000,00",
       "CASH 1000000, HOLDING -1000000 -4000 @2500000000", {.amount = 1'500'000, .foreign_amount = 6'000}, 0, 0},
  };
  for (const SaleCase& c : cases) {
    testing::TestDatabase database;
    Connection& connection = database.connection();
    const auto book = testing::create_fixture_book(connection);
    const AccountRef gain = insert_test_account(connection, book.id, AccountSubtype::RealizedGain, "Kazanç", "TRY", true);
    const AccountRef loss = insert_test_account(connection, book.id, AccountSubtype::RealizedLoss, "Zarar", "TRY", true);
    for (const auto& [quantity, total] : c.purchases)
      ASSERT_TRUE(post_gold_purchase(connection, book.id,
                                     GoldTrade{c.unit, quantity, total, book.cash.id, date_of("2026-03-01")})
                      .has_value())
          << c.name;
    const auto sold =
        post_gold_sale(connection, book.id, GoldTrade{c.unit, c.quantity, c.total, book.cash.id, date_of("2026-03-20")});
    ASSERT_TRUE(sold.has_value()) << c.name << ": " << sold.error().one_line();
    EXPECT_FALSE(sold->duplicate);
    const std::string sql =
        "SELECT group_concat(a.subtype || ' ' || l.amount || COALESCE(' ' || l.foreign_amount, '') || "
        "COALESCE(' @' || l.rate_micro, ''), ', ') FROM (SELECT * FROM entry_lines WHERE entry_id = " +
        std::to_string(sold->entry_id) + " ORDER BY line_no) l JOIN accounts a ON a.id = l.account_id";
    EXPECT_EQ(query_text(connection, sql), c.lines) << c.name;
    const AccountRef held = find_holding_account(connection, book.id, c.unit).value().value();
    EXPECT_EQ(account_balance_at(connection, book.id, held.id).value(), c.left) << c.name;
    EXPECT_EQ(account_balance_at(connection, book.id, gain.id).value().amount, -c.gain) << c.name;
    EXPECT_EQ(account_balance_at(connection, book.id, loss.id).value().amount, c.loss) << c.name;
  }
}

TEST_F(HoldingsTest, SellingTheRestLaterMovesWhatCostIsLeftWhole) {
  buy("XAU-CEYREK", "3", "1.000,00");
  const std::int64_t first = sell("XAU-CEYREK", "1", "333,33");
  EXPECT_EQ(lines_of(first), "CASH 33333, HOLDING -33333 -1 @333330000");
  const std::int64_t rest = sell("XAU-CEYREK", "2", "700,00");
  EXPECT_EQ(lines_of(rest), "CASH 70000, HOLDING -66667 -2 @350000000, REALIZED_GAIN -3333");
  EXPECT_EQ(sums(holding("XAU-CEYREK").id), (AccountSums{.amount = 0, .foreign_amount = 0}));
}

TEST_F(HoldingsTest, SellingWhatIsNotHeldIsInsufficientGoldAndWritesNothing) {
  const auto before = ledger_counts(db());
  const auto never_bought = post_gold_sale(db(), book_.id, trade("XAU-TAM", "1", "5.000,00"));
  EXPECT_EQ(code_of(never_bought), "insufficient_gold");
  EXPECT_EQ(never_bought.error().kind, ErrorKind::BusinessRule);
  EXPECT_EQ(ledger_counts(db()), before);

  buy("XAU-GRAM", "2", "5.000,00");
  const auto counts = ledger_counts(db());
  const auto too_much = post_gold_sale(db(), book_.id, trade("XAU-GRAM", "2,001", "5.000,00"));
  EXPECT_EQ(code_of(too_much), "insufficient_gold");
  EXPECT_EQ(too_much.error().kind, ErrorKind::BusinessRule);
  EXPECT_TRUE(too_much.error().params.empty());
  EXPECT_EQ(ledger_counts(db()), counts);
}

TEST_F(HoldingsTest, ASaleCountsPurchasesDatedAfterIt) {
  buy("XAU-GRAM", "1", "1.000,00", "2026-05-01");
  const std::int64_t sale = sell("XAU-GRAM", "1", "1.200,00", "2026-04-01");
  EXPECT_EQ(lines_of(sale), "CASH 120000, HOLDING -100000 -1000 @1200000000, REALIZED_GAIN -20000");
}

TEST_F(HoldingsTest, APartSoldThatCarriesNoCostCannotBeSold) {
  // One kuruş spread over 5 g: a milligram's share rounds to nothing.
  buy("XAU-GRAM", "5", "0,01");
  const auto before = ledger_counts(db());
  EXPECT_EQ(code_of(post_gold_sale(db(), book_.id, trade("XAU-GRAM", "0,001", "1,00"))), "holding_has_no_cost");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(HoldingsTest, EveryTradeUsesTheFirstHoldingAccountOfTheUnit) {
  const AccountRef first = insert_test_account(db(), book_.id, AccountSubtype::Holding, "A altın", "XAU-GRAM");
  const AccountRef second = insert_test_account(db(), book_.id, AccountSubtype::Holding, "B altın", "XAU-GRAM");
  buy("XAU-GRAM", "1", "1.000,00");
  EXPECT_EQ(holding("XAU-GRAM"), first);
  EXPECT_EQ(sums(first.id).foreign_amount, 1'000);
  EXPECT_EQ(sums(second.id).foreign_amount, 0);
  // What the second account holds does not count for a sale.
  testing::post_test_entry(db(), book_.id,
                           testing::draft_of(EntryKind::Exchange, "2026-03-02",
                                             {testing::foreign_line(second, 500'000, 5'000, 1'000'000'000),
                                              testing::plain_line(book_.cash, -500'000)}));
  EXPECT_EQ(code_of(post_gold_sale(db(), book_.id, trade("XAU-GRAM", "2", "3.000,00"))), "insufficient_gold");

  exec_or_throw(db(), "UPDATE accounts SET archived_at = '2026-03-05T00:00:00Z' WHERE id = " + std::to_string(first.id));
  const auto before = ledger_counts(db());
  EXPECT_EQ(code_of(post_gold_purchase(db(), book_.id, trade("XAU-GRAM", "1", "1.000,00"))), "account_archived");
  EXPECT_EQ(code_of(post_gold_sale(db(), book_.id, trade("XAU-GRAM", "1", "1.000,00"))), "account_archived");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(HoldingsTest, AFailedFirstPurchaseLeavesNoHoldingAccountBehind) {
  testing::lock_book(db(), book_.id, "2026-03-31");
  const auto before = ledger_counts(db());
  EXPECT_EQ(code_of(post_gold_purchase(db(), book_.id, trade("XAU-YARIM", "1", "2.000,00"))), "period_locked");
  EXPECT_EQ(ledger_counts(db()), before);
  EXPECT_FALSE(find_holding_account(db(), book_.id, "XAU-YARIM").value().has_value());
}

TEST_F(HoldingsTest, AnAccountInTheWayOfTheHoldingNameEndsThePurchase) {
  insert_test_account(db(), book_.id, AccountSubtype::FixedAsset, "Yarım altın");
  const auto before = ledger_counts(db());
  EXPECT_EQ(code_of(post_gold_purchase(db(), book_.id, trade("XAU-YARIM", "1", "2.000,00"))), "already_exists");
  EXPECT_EQ(ledger_counts(db()), before);
}

TEST_F(HoldingsTest, ASaleNeedsBothRealizedAccounts) {
  const auto other = testing::create_fixture_book(db(), "Gain Only");
  insert_test_account(db(), other.id, AccountSubtype::RealizedGain, "Kazanç", "TRY", true);
  GoldTrade t = trade("XAU-GRAM", "2", "5.000,00");
  t.account_id = other.cash.id;
  ASSERT_TRUE(post_gold_purchase(db(), other.id, t).has_value());
  const auto before = ledger_counts(db());
  // Read on every sale, also one at a gain.
  t.quantity = "1";
  t.total = "3.000,00";
  const auto sold = post_gold_sale(db(), other.id, t);
  EXPECT_EQ(code_of(sold), "account_not_found");
  EXPECT_EQ(sold.error().params.count("subtype"), 1U);
  EXPECT_EQ(ledger_counts(db()), before);
}

// --- taking trades back --------------------------------------------------------------

TEST_F(HoldingsTest, TakingAPurchaseBackRestoresEveryBalance) {
  const std::int64_t first = buy("XAU-GRAM", "10", "25.000,00");
  const AccountRef gold = holding("XAU-GRAM");
  const AccountSums gold_before = sums(gold.id);
  const AccountSums cash_before = sums(book_.cash.id);
  const std::int64_t second = buy("XAU-GRAM", "5", "14.000,00");
  ASSERT_TRUE(revert_gold_move(db(), book_.id, second).has_value());
  EXPECT_EQ(sums(gold.id), gold_before);
  EXPECT_EQ(sums(book_.cash.id), cash_before);
  EXPECT_EQ(testing::entry_status(db(), second), "VOID");
  EXPECT_EQ(query_text(db(), "SELECT void_reason FROM entries WHERE id = " + std::to_string(second)), "geri alındı");
  EXPECT_EQ(testing::entry_status(db(), first), "POSTED");
}

TEST_F(HoldingsTest, APurchaseWithPartSoldComesBackOnlyAfterTheSale) {
  const std::int64_t purchase = buy("XAU-GRAM", "10", "25.000,00");
  const std::int64_t sale = sell("XAU-GRAM", "4", "12.000,00");
  const auto before = ledger_counts(db());
  const auto refused = revert_gold_move(db(), book_.id, purchase);
  EXPECT_EQ(code_of(refused), "gold_history_conflict");
  EXPECT_EQ(refused.error().kind, ErrorKind::BusinessRule);
  EXPECT_EQ(ledger_counts(db()), before);

  ASSERT_TRUE(revert_gold_move(db(), book_.id, sale).has_value());
  ASSERT_TRUE(revert_gold_move(db(), book_.id, purchase).has_value());
  for (const AccountRef& account : {holding("XAU-GRAM"), book_.cash, gain_, loss_})
    EXPECT_EQ(sums(account.id), (AccountSums{})) << account.id;
}

TEST_F(HoldingsTest, AnEarlyPurchaseMayGoWhileWhatIsLeftStillCoversTheSales) {
  const std::int64_t early = buy("XAU-GRAM", "5", "10.000,00", "2026-03-01");
  sell("XAU-GRAM", "5", "11.000,00", "2026-03-05");
  buy("XAU-GRAM", "10", "30.000,00", "2026-03-10");
  // The sale took the early purchase's cost; without it the rest still holds 5 g at 20.000,00.
  ASSERT_TRUE(revert_gold_move(db(), book_.id, early).has_value());
  EXPECT_EQ(sums(holding("XAU-GRAM").id), (AccountSums{.amount = 2'000'000, .foreign_amount = 5'000}));
}

TEST_F(HoldingsTest, OnlyPostedEntriesThatMoveAHoldingCanBeTakenBack) {
  const std::int64_t income = testing::post_test_entry(
      db(), book_.id, testing::two_line_draft(EntryKind::Income, date_of("2026-03-01"), book_.cash, book_.income, 100));
  const std::int64_t purchase = buy("XAU-GRAM", "1", "2.500,00");
  const struct {
    std::string_view name;
    std::int64_t entry_id;
    std::string_view expected;
  } cases[] = {
      {"no holding line", income, "entry_not_found"},
      {"no such entry", 99'999, "entry_not_found"},
      {"a purchase", purchase, "ok"},
      {"the same again", purchase, "entry_not_editable"},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of(revert_gold_move(db(), book_.id, c.entry_id)), c.expected) << c.name;
  EXPECT_EQ(testing::entry_status(db(), income), "POSTED");

  const std::int64_t locked = buy("XAU-GRAM", "1", "2.500,00", "2026-03-01");
  testing::lock_book(db(), book_.id, "2026-03-15");
  EXPECT_EQ(code_of(revert_gold_move(db(), book_.id, locked)), "period_locked");
  EXPECT_EQ(testing::entry_status(db(), locked), "POSTED");
}

// --- overview ----------------------------------------------------------------------------

TEST_F(HoldingsTest, ABookWithoutHoldingsStillListsTheGoldTypes) {
  const GoldView view = load_gold_holdings(db(), book_.id, date_of("2026-03-31")).value();
  EXPECT_EQ(view.currency, "TRY");
  EXPECT_EQ(view.types, list_gold_types(db()).value());
  EXPECT_EQ(view.types.size(), 5U);
  EXPECT_TRUE(view.holdings.empty());
  EXPECT_TRUE(view.moves.empty());
  EXPECT_EQ(view.total_cost, 0);
  EXPECT_FALSE(view.total_value.has_value());
  EXPECT_FALSE(view.total_unrealized.has_value());
  EXPECT_EQ(view.realized_total, 0);
}

TEST_F(HoldingsTest, OverviewShowsHeldUnitsWithPricesAndTotalsOnlyWhenAllArePriced) {
  const Date today = date_of("2026-04-30");
  buy("XAU-GRAM", "20", "48.000,00", "2026-03-01");
  sell("XAU-GRAM", "5", "15.000,00", "2026-03-05");
  buy("XAU-CEYREK", "2", "18.000,00", "2026-03-06");
  ASSERT_TRUE(set_unit_price(db(), book_.id, "XAU-GRAM", date_of("2026-03-21"), 2'500'000'000).has_value());

  GoldView view = load_gold_holdings(db(), book_.id, today).value();
  ASSERT_EQ(view.holdings.size(), 2U);
  const HoldingView& gram = view.holdings[0].code == "XAU-GRAM" ? view.holdings[0] : view.holdings[1];
  const HoldingView& coin = view.holdings[0].code == "XAU-GRAM" ? view.holdings[1] : view.holdings[0];
  EXPECT_EQ(gram, (HoldingView{.code = "XAU-GRAM",
                               .name = "Gram altın",
                               .symbol = "g",
                               .quantity_text = "15",
                               .cost = 3'600'000,
                               .price_text = "2.500",
                               .price_date = date_of("2026-03-21"),
                               .price_stale = true,
                               .value = 3'750'000,
                               .unrealized = 150'000}));
  EXPECT_EQ(coin, (HoldingView{.code = "XAU-CEYREK",
                               .name = "Çeyrek altın",
                               .symbol = "adet",
                               .quantity_text = "2",
                               .cost = 1'800'000,
                               .price_text = std::nullopt,
                               .price_date = std::nullopt,
                               .price_stale = false,
                               .value = std::nullopt,
                               .unrealized = std::nullopt}));
  EXPECT_EQ(view.total_cost, 5'400'000);
  EXPECT_FALSE(view.total_value.has_value());
  EXPECT_FALSE(view.total_unrealized.has_value());
  EXPECT_EQ(view.realized_total, 300'000);

  ASSERT_TRUE(set_unit_price(db(), book_.id, "XAU-CEYREK", date_of("2026-04-30"), 9'500'000'000).has_value());
  view = load_gold_holdings(db(), book_.id, today).value();
  EXPECT_EQ(view.total_value, 3'750'000 + 1'900'000);
  EXPECT_EQ(view.total_unrealized, 3'750'000 + 1'900'000 - 5'400'000);
  for (const auto& row : view.holdings) {
    if (row.code == "XAU-CEYREK") {
      EXPECT_FALSE(row.price_stale);
    }
  }
}

TEST_F(HoldingsTest, MovesShowMoneyQuantityAndRealizedResults) {
  const std::int64_t purchase = buy("XAU-GRAM", "10", "25.000,00", "2026-03-01");
  const std::int64_t loss_sale = sell("XAU-GRAM", "2,5", "5.000,00", "2026-03-10");
  const std::int64_t gain_sale = sell("XAU-GRAM", "7,5", "20.000,00", "2026-03-10");
  const GoldView view = load_gold_holdings(db(), book_.id, date_of("2026-03-31")).value();
  // Sold out: no holding row, but every move stays.
  EXPECT_TRUE(view.holdings.empty());
  ASSERT_EQ(view.moves.size(), 3U);
  EXPECT_EQ(view.moves[0], (GoldMoveView{.id = gain_sale,
                                         .date = date_of("2026-03-10"),
                                         .name = "Gram altın",
                                         .buy = false,
                                         .quantity_text = "7,5",
                                         .symbol = "g",
                                         .amount = 2'000'000,
                                         .realized = 125'000}));
  EXPECT_EQ(view.moves[1].id, loss_sale);  // same date: the higher id first
  EXPECT_EQ(view.moves[1].realized, -125'000);
  EXPECT_EQ(view.moves[1].quantity_text, "2,5");
  EXPECT_EQ(view.moves[2], (GoldMoveView{.id = purchase,
                                         .date = date_of("2026-03-01"),
                                         .name = "Gram altın",
                                         .buy = true,
                                         .quantity_text = "10",
                                         .symbol = "g",
                                         .amount = 2'500'000,
                                         .realized = std::nullopt}));
  EXPECT_EQ(view.realized_total, 0);
  EXPECT_EQ(view.total_cost, 0);
  EXPECT_FALSE(view.total_value.has_value());
}

TEST_F(HoldingsTest, OverviewLeavesOutForeignMoneyAndVoidedTradesButShowsSilver) {
  testing::post_test_entry(db(), book_.id,
                           testing::draft_of(EntryKind::Opening, "2026-03-01",
                                             {testing::foreign_line(book_.foreign_cash, 350'000, 10'000, 35'000'000),
                                              testing::plain_line(book_.opening, -350'000)}));
  buy("XAG-GRAM", "100", "4.000,00");
  const std::int64_t voided = buy("XAU-GRAM", "1", "2.500,00");
  ASSERT_TRUE(revert_gold_move(db(), book_.id, voided).has_value());

  const GoldView view = load_gold_holdings(db(), book_.id, date_of("2026-03-31")).value();
  ASSERT_EQ(view.holdings.size(), 1U);
  EXPECT_EQ(view.holdings[0].code, "XAG-GRAM");
  EXPECT_EQ(view.holdings[0].quantity_text, "100");
  ASSERT_EQ(view.moves.size(), 1U);
  EXPECT_EQ(view.moves[0].name, "Gram gümüş");
  EXPECT_EQ(view.total_cost, 400'000);
  for (const auto& type : view.types) EXPECT_NE(type.code, "XAG-GRAM");
}

TEST_F(HoldingsTest, EntriesAfterTodayAreMovesButNotHoldings) {
  buy("XAU-GRAM", "2", "5.000,00", "2026-03-01");
  buy("XAU-GRAM", "1", "2.600,00", "2026-04-15");
  const std::int64_t future_sale = sell("XAU-GRAM", "1", "3.000,00", "2026-04-20");
  const GoldView view = load_gold_holdings(db(), book_.id, date_of("2026-03-31")).value();
  ASSERT_EQ(view.holdings.size(), 1U);
  EXPECT_EQ(view.holdings[0].quantity_text, "2");
  EXPECT_EQ(view.holdings[0].cost, 500'000);
  ASSERT_EQ(view.moves.size(), 3U);
  EXPECT_EQ(view.moves[0].id, future_sale);
  // Average cost over all three grams: 7.600,00 / 3 = 2.533,33.
  EXPECT_EQ(view.realized_total, 300'000 - 253'333);
}

TEST_F(HoldingsTest, ShowsTheFiftyNewestMovesButRealizesOverAll) {
  buy("XAU-CEYREK", "30", "30.000,00", "2026-01-01");
  // 29 sales of one coin each at a gain of 1,00, on days after one another.
  Date day = date_of("2026-01-02");
  for (int i = 0; i < 29; ++i) {
    sell("XAU-CEYREK", "1", "1.001,00", date_text(day));
    day = add_days(day, 1).value();
  }
  for (int i = 0; i < 30; ++i) buy("XAU-CEYREK", "1", "1.000,00", "2026-03-01");
  const GoldView view = load_gold_holdings(db(), book_.id, date_of("2026-03-31")).value();
  ASSERT_EQ(view.moves.size(), kGoldMovesShown);
  EXPECT_EQ(view.realized_total, 29 * 100);
  Amount shown = 0;
  for (const auto& move : view.moves) shown += move.realized.value_or(0);
  EXPECT_EQ(shown, 20 * 100);  // 30 purchases and the 20 latest sales
  for (std::size_t i = 1; i < view.moves.size(); ++i) {
    const auto& newer = view.moves[i - 1];
    const auto& older = view.moves[i];
    EXPECT_TRUE(newer.date > older.date || (newer.date == older.date && newer.id > older.id)) << i;
  }
}

}  // namespace
}  // namespace ov
