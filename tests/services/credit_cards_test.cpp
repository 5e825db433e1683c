// Card settings with their remembered statement days, and the statements and
// overview computed from a card's posted lines, on a real database.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/credit/cards.h"
#include "services/ledger_fixture.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/budgets_recurring.h"
#include "storage/repo/cards_parties.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::insert_test_account;
using testing::query_int;
using testing::query_text;

template <class T>
std::string code_of(const Result<T>& result) {
  return result ? std::string("ok") : result.error().code;
}

CardInput days(std::optional<std::int64_t> statement_day, std::optional<std::int64_t> due_day,
               std::optional<std::string> limit = std::nullopt) {
  return CardInput{.limit = std::move(limit), .statement_day = statement_day, .due_day = due_day};
}

class CardsTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Book book() { return load_book(db(), book_.id).value(); }

  Status save(const CardInput& input, bool editing = false, std::string_view today = "2025-01-01") {
    return save_card_settings(db(), book(), card_.id, input, editing, date_of(today));
  }
  void set_days(const CardInput& input, bool editing = false, std::string_view today = "2025-01-01") {
    const auto saved = save(input, editing, today);
    if (!saved) throw std::runtime_error("save_card_settings: " + saved.error().one_line());
  }
  std::int64_t charge(std::string_view date, Amount amount, std::uint32_t count = 1,
                      std::optional<std::string> description = std::nullopt) {
    EntryDraft draft = testing::two_line_draft(EntryKind::Expense, date_of(date), book_.expense, card_, amount);
    draft.description = std::move(description);
    const std::int64_t id = testing::post_test_entry(db(), book_.id, draft);
    if (!set_card_installments(db(), book_.id, id, count)) throw std::runtime_error("set_card_installments");
    return id;
  }
  void pay(std::string_view date, Amount amount) {
    testing::post_test_entry(db(), book_.id,
                             testing::two_line_draft(EntryKind::CardPayment, date_of(date), card_, book_.bank,
                                                     amount));
  }
  CardOverview overview(std::string_view today) {
    const auto view = compute_card_overview(db(), book_.id, card_.id, date_of(today));
    if (!view) throw std::runtime_error("compute_card_overview: " + view.error().one_line());
    return *view;
  }
  std::vector<CardCycle> cycles() {
    const CardSettings settings = card_settings_of(db(), card_.id).value();
    return load_card_cycles(db(), card_.id, settings).value().value();
  }
  std::string stored_cycles() {
    return query_text(db(),
                      "SELECT COALESCE(group_concat(valid_until || ' ' || statement_day || ' ' || "
                      "COALESCE(due_day, '-'), ', '), '') FROM (SELECT * FROM card_cycles WHERE account_id = " +
                          std::to_string(card_.id) + " ORDER BY valid_until)");
  }
  std::string stored_settings() {
    return query_text(db(), "SELECT COALESCE(credit_limit, '-') || ' ' || COALESCE(statement_day, '-') || ' ' || "
                            "COALESCE(due_day, '-') FROM card_settings WHERE account_id = " +
                                std::to_string(card_.id));
  }

  // A fresh card for each case of a table, so that cases share no lines.
  void next_card() {
    card_ = insert_test_account(db(), book_.id, AccountSubtype::CreditCard, "Kart " + std::to_string(++cards_));
  }

  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
  AccountRef card_ = book_.card;
  int cards_ = 0;
};

CardStatement statement(std::string_view closing, Amount balance, Amount paid, Amount remaining,
                        std::optional<std::string_view> due, bool overdue) {
  return CardStatement{.closing = date_of(closing),
                       .balance = balance,
                       .paid = paid,
                       .remaining = remaining,
                       .due = due ? std::optional<Date>(date_of(*due)) : std::nullopt,
                       .overdue = overdue};
}

// --- settings and cycles ---------------------------------------------------------

TEST_F(CardsTest, ChangingTheStatementDayKeepsClosedStatementsWhereTheyWere) {
  set_days(days(15, 5));
  charge("2025-02-01", 90'000, 3);
  set_days(days(20, 5), true, "2025-03-10");
  EXPECT_EQ(stored_cycles(), "2025-03-10 15 5");
  EXPECT_EQ(stored_settings(), "- 20 5");

  const std::vector<CardCycle> list = cycles();
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0], (CardCycle{.valid_until = date_of("2025-03-10"), .statement_day = 15, .due_day = 5}));
  EXPECT_EQ(list[1], (CardCycle{.valid_until = std::nullopt, .statement_day = 20, .due_day = 5}));
  EXPECT_EQ(statement_date_on_or_before(list, date_of("2025-02-28")).value(), date_of("2025-02-15"));
  EXPECT_EQ(next_statement_date_after(list, date_of("2025-02-15")).value(), date_of("2025-03-20"));

  // The instalments follow: 02-15 under the old day, then the 20th.
  const CardOverview view = overview("2025-04-25");
  ASSERT_TRUE(view.last_statement.has_value());
  EXPECT_EQ(*view.last_statement, statement("2025-04-20", 90'000, 0, 90'000, "2025-05-05", false));
  EXPECT_EQ(view.history, (std::vector<CardStatement>{statement("2025-03-20", 60'000, 0, 0, std::nullopt, false),
                                                      statement("2025-02-15", 30'000, 0, 0, std::nullopt, false)}));
  EXPECT_EQ(view.next_closing, date_of("2025-05-20"));
  EXPECT_EQ(view.next_so_far, 0);
  EXPECT_TRUE(view.purchases.empty());  // every part billed
}

TEST_F(CardsTest, OnlyAChangeOfDaysAfterALineHasPostedIsRemembered) {
  const struct {
    std::string_view name;
    CardInput before;
    CardInput after;
    bool editing;
    std::string_view line_date;  // of the card's one purchase
    std::string_view cycles;
  } cases[] = {
      {"statement day changed", days(15, 5), days(20, 5), true, "2025-02-01", "2025-03-10 15 5"},
      {"purchase on the day of the change", days(15, 5), days(20, 5), true, "2025-03-10", "2025-03-10 15 5"},
      {"only purchase after today", days(15, 5), days(20, 5), true, "2025-03-11", ""},
      {"only the due day changed", days(15, 5), days(15, 10), true, "2025-02-01", "2025-03-10 15 5"},
      {"due day removed", days(15, 5), days(15, std::nullopt), true, "2025-02-01", "2025-03-10 15 5"},
      {"due day added", days(15, std::nullopt), days(15, 10), true, "2025-02-01", ""},
      {"both days changed, none due before", days(15, std::nullopt), days(20, 10), true, "2025-02-01",
       "2025-03-10 15 -"},
      {"only the limit changed", days(15, 5), days(15, 5, "5.000"), true, "2025-02-01", ""},
      {"statement day cleared", days(15, 5), days(std::nullopt, 5), true, "2025-02-01", ""},
      {"statement day set where none was", days(std::nullopt, 5), days(20, 5), true, "2025-02-01", ""},
      {"a new card is not edited", days(15, 5), days(20, 5), false, "2025-02-01", ""},
  };
  for (const auto& c : cases) {
    next_card();
    set_days(c.before);
    charge(c.line_date, 10'000);
    const auto saved = save(c.after, c.editing, "2025-03-10");
    ASSERT_TRUE(saved.has_value()) << c.name << ": " << saved.error().one_line();
    EXPECT_EQ(stored_cycles(), c.cycles) << c.name;
  }
}

TEST_F(CardsTest, SeveralChangesOnOneDayKeepTheDaysFromBeforeTheFirst) {
  set_days(days(15, 5));
  charge("2025-02-01", 10'000);
  set_days(days(20, 8), true, "2025-03-10");
  set_days(days(25, 9), true, "2025-03-10");
  EXPECT_EQ(stored_cycles(), "2025-03-10 15 5");
  EXPECT_EQ(stored_settings(), "- 25 9");
  set_days(days(28, 9), true, "2025-04-10");
  EXPECT_EQ(stored_cycles(), "2025-03-10 15 5, 2025-04-10 25 9");
}

TEST_F(CardsTest, EverySaveReplacesAllThreeSettings) {
  const struct {
    std::string_view name;
    CardInput input;
    std::string_view expected;  // code, or the stored "limit statement due"
  } cases[] = {
      {"a limit in lira", days(15, 25, "1.500,00"), "150000 15 25"},
      {"a limit of 0 clears it", days(15, 25, "0"), "- 15 25"},
      {"a blank limit clears it", days(15, 25, " \t "), "- 15 25"},
      {"no limit at all", days(15, 25), "- 15 25"},
      {"days cleared", days(std::nullopt, std::nullopt, "100"), "10000 - -"},
      {"the last possible days", days(31, 31), "- 31 31"},
      {"a negative limit", days(15, 25, "-100"), "amount_must_be_positive"},
      {"an unreadable limit", days(15, 25, "bin"), "invalid_amount"},
      {"a limit in tenths of kuruş", days(15, 25, "1,001"), "too_many_decimals"},
      {"statement day 0", days(0, 25), "invalid_statement_day"},
      {"statement day 32", days(32, 25), "invalid_statement_day"},
      {"a negative statement day", days(-1, 25), "invalid_statement_day"},
      {"due day 32", days(15, 32), "invalid_statement_day"},
      {"due day 0", days(15, 0), "invalid_statement_day"},
  };
  for (const auto& c : cases) {
    set_days(days(10, 20, "999"));
    const auto saved = save(c.input, true);
    const std::string outcome = saved ? stored_settings() : saved.error().code;
    EXPECT_EQ(outcome, c.expected) << c.name;
    if (!saved) {
      EXPECT_EQ(stored_settings(), "99900 10 20") << c.name;
    }
  }
}

TEST_F(CardsTest, SettingsAreOnlyForTheBooksOwnCards) {
  const AccountRef system_card = insert_test_account(db(), book_.id, AccountSubtype::CreditCard, "Sistem", "TRY", true);
  const auto other = testing::create_fixture_book(db(), "Başka Defter");
  const struct {
    std::string_view name;
    std::int64_t account_id;
    std::string_view expected;
  } cases[] = {
      {"cash", book_.cash.id, "invalid_account_kind"},
      {"a system card", system_card.id, "invalid_account_kind"},
      {"another book's card", other.card.id, "account_not_found"},
      {"no such account", 9'999, "account_not_found"},
      {"the card", book_.card.id, "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_of(save_card_settings(db(), book(), c.account_id, days(15, 25), false, date_of("2025-01-01"))),
              c.expected)
        << c.name;
    EXPECT_EQ(code_of(compute_card_overview(db(), book_.id, c.account_id, date_of("2025-01-01"))), c.expected)
        << c.name;
  }
  EXPECT_EQ(load_card_account(db(), book_.id, book_.cash.id).error().kind, ErrorKind::Validation);
}

TEST_F(CardsTest, AFailureAfterTheCycleWasStoredTakesTheCycleAlongInTheRollback) {
  set_days(days(15, 5, "1.000"));
  charge("2025-02-01", 10'000);
  const Status saved = unit_of_work(db(), [&]() -> Status { return save(days(20, 5, "-1"), true, "2025-03-10"); });
  EXPECT_EQ(code_of(saved), "amount_must_be_positive");
  EXPECT_EQ(stored_cycles(), "");
  EXPECT_EQ(stored_settings(), "100000 15 5");
}

TEST_F(CardsTest, CyclesNeedAStatementDay) {
  // A card that never had settings reads as having none.
  EXPECT_EQ(card_settings_of(db(), book_.card.id).value(), CardSettings{});
  EXPECT_FALSE(load_card_cycles(db(), book_.card.id, CardSettings{}).value().has_value());

  set_days(days(15, 5));
  EXPECT_EQ(cycles(), (std::vector<CardCycle>{{.valid_until = std::nullopt, .statement_day = 15, .due_day = 5}}));
  charge("2025-02-01", 10'000);
  set_days(days(std::nullopt, 5), true, "2025-03-10");
  ASSERT_TRUE(insert_card_cycle(db(), book_.id, book_.card.id, date_of("2025-01-31"), 12, std::nullopt).has_value());
  // Stored cycles are kept but unused while there is no statement day ...
  const CardSettings cleared = card_settings_of(db(), book_.card.id).value();
  EXPECT_FALSE(load_card_cycles(db(), book_.card.id, cleared).value().has_value());
  // ... and come back into use, earliest first, with one.
  ASSERT_TRUE(insert_card_cycle(db(), book_.id, book_.card.id, date_of("2024-12-31"), 10, 1).has_value());
  set_days(days(20, std::nullopt), true, "2025-03-10");
  EXPECT_EQ(cycles(), (std::vector<CardCycle>{{date_of("2024-12-31"), 10, 1},
                                              {date_of("2025-01-31"), 12, std::nullopt},
                                              {std::nullopt, 20, std::nullopt}}));
}

// --- statements and overview ---------------------------------------------------------

struct StatementCase {
  std::string_view name;
  std::string_view today;
  std::vector<std::pair<std::string_view, Amount>> payments;
  CardStatement expected;
  std::string_view pay_text;
};

TEST_F(CardsTest, TheLastStatementCountsLaterPaymentsAgainstItsBalance) {
  const StatementCase cases[] = {
      {"unpaid before the due date", "2025-03-20", {}, statement("2025-03-15", 1'000, 0, 1'000, "2025-03-25", false),
       "10,00"},
      {"unpaid on the due date", "2025-03-25", {}, statement("2025-03-15", 1'000, 0, 1'000, "2025-03-25", false),
       "10,00"},
      {"unpaid after the due date", "2025-03-26", {}, statement("2025-03-15", 1'000, 0, 1'000, "2025-03-25", true),
       "10,00"},
      {"paid in part", "2025-03-26", {{"2025-03-18", 400}},
       statement("2025-03-15", 1'000, 400, 600, "2025-03-25", true), "6,00"},
      {"paid more than billed", "2025-03-26", {{"2025-03-18", 1'500}},
       statement("2025-03-15", 1'000, 1'000, 0, "2025-03-25", false), ""},
      {"paid before the closing", "2025-03-20", {{"2025-03-10", 300}},
       statement("2025-03-15", 700, 0, 700, "2025-03-25", false), "7,00"},
  };
  for (const StatementCase& c : cases) {
    next_card();
    set_days(days(15, 25));
    charge("2025-03-01", 1'000);
    for (const auto& [date, amount] : c.payments) pay(date, amount);
    const CardOverview view = overview(c.today);
    ASSERT_TRUE(view.last_statement.has_value()) << c.name;
    EXPECT_EQ(*view.last_statement, c.expected) << c.name;
    EXPECT_EQ(view.pay_text, c.pay_text) << c.name;
  }
}

TEST_F(CardsTest, APaymentAfterTheNextClosingStillSettlesAnEarlierStatement) {
  set_days(days(15, 25));
  charge("2025-03-01", 1'000);
  pay("2025-04-18", 1'000);
  const std::vector<CardCycle> list = cycles();
  const CardMovements movements =
      split_card_movements(list_card_statement_lines(db(), book_.id, card_.id).value()).value();
  EXPECT_EQ(card_statement_for(movements, list, date_of("2025-03-15"), date_of("2025-04-20")).value(),
            statement("2025-03-15", 1'000, 1'000, 0, "2025-03-25", false));
  const CardOverview view = overview("2025-04-20");
  EXPECT_EQ(*view.last_statement, statement("2025-04-15", 1'000, 1'000, 0, "2025-04-25", false));
  EXPECT_EQ(view.pay_text, "");
  EXPECT_EQ(view.debt, 0);
  // Earlier statements show what stood at their closing, nothing of later payments.
  EXPECT_EQ(view.history, (std::vector<CardStatement>{statement("2025-03-15", 1'000, 0, 0, std::nullopt, false)}));
}

TEST_F(CardsTest, InstalmentsAreBilledOnePartPerStatement) {
  set_days(days(15, 25, "50"));
  const std::int64_t id = charge("2025-03-01", 1'200, 3, "Buzdolabı");
  CardOverview view = overview("2025-03-20");
  EXPECT_EQ(view.debt, 1'200);  // posted in full on its date
  EXPECT_EQ(view.last_statement->balance, 400);
  EXPECT_EQ(view.next_closing, date_of("2025-04-15"));
  EXPECT_EQ(view.next_so_far, 400);
  EXPECT_EQ(view.limit, 5'000);
  EXPECT_EQ(view.available, 3'800);
  ASSERT_EQ(view.purchases.size(), 1U);
  EXPECT_EQ(view.purchases[0], (CardPurchase{.entry_id = id,
                                             .date = date_of("2025-03-01"),
                                             .description = "Buzdolabı",
                                             .category = "Market",
                                             .total = 1'200,
                                             .count = 3,
                                             .monthly = 400,
                                             .remaining_count = 2,
                                             .remaining_amount = 800}));

  view = overview("2025-05-14");
  EXPECT_EQ(view.last_statement->balance, 800);
  EXPECT_EQ(view.history, (std::vector<CardStatement>{statement("2025-03-15", 400, 0, 0, std::nullopt, false)}));
  EXPECT_EQ(view.purchases[0].remaining_count, 1U);
  EXPECT_EQ(view.purchases[0].remaining_amount, 400);
  // Once the last part is billed the purchase is no longer listed.
  EXPECT_TRUE(overview("2025-05-15").purchases.empty());
}

TEST_F(CardsTest, UnevenInstalmentsGiveTheLeftoverToTheFirstParts) {
  set_days(days(15, 25));
  charge("2025-03-01", 1'000, 3);
  const CardOverview view = overview("2025-03-20");
  EXPECT_EQ(view.purchases[0].monthly, 334);
  EXPECT_EQ(view.purchases[0].remaining_amount, 666);
  EXPECT_EQ(view.next_so_far, 333);
  std::vector<CardCycle> list = cycles();
  const CardMovements movements =
      split_card_movements(list_card_statement_lines(db(), book_.id, card_.id).value()).value();
  const struct {
    std::string_view date;
    Amount billed;
  } cases[] = {{"2025-03-14", 0}, {"2025-03-15", 334}, {"2025-04-15", 667}, {"2025-05-15", 1'000}, {"2026-01-01", 1'000}};
  for (const auto& c : cases)
    EXPECT_EQ(card_billed_installments(movements.charges, list, date_of(c.date)).value(), c.billed) << c.date;
}

TEST_F(CardsTest, NextStatementCountsWhatIsBilledSoFarIncludingPurchasesAfterToday) {
  set_days(days(15, 25));
  charge("2025-03-01", 1'000);
  charge("2025-03-18", 250);
  charge("2025-04-02", 500);  // after today, before the next closing
  charge("2025-04-16", 700);  // after the next closing
  const CardOverview view = overview("2025-03-20");
  EXPECT_EQ(view.next_so_far, 750);
  EXPECT_EQ(view.debt, 2'450);
  EXPECT_EQ(view.last_statement->balance, 1'000);
  EXPECT_TRUE(view.purchases.empty());  // purchases in one payment are not listed
}

TEST_F(CardsTest, ACardWhoseFirstMovementIsAfterTheLastClosingHasNoStatementYet) {
  set_days(days(15, 25));
  charge("2025-03-17", 1'234);
  const CardOverview view = overview("2025-03-20");
  EXPECT_FALSE(view.last_statement.has_value());
  EXPECT_TRUE(view.history.empty());
  EXPECT_EQ(view.next_closing, date_of("2025-04-15"));
  EXPECT_EQ(view.next_so_far, 1'234);
  EXPECT_EQ(view.pay_text, "12,34");  // the whole debt
}

TEST_F(CardsTest, ACardWithoutStatementDayListsInstalmentsWithoutWhatRemains) {
  set_days(days(std::nullopt, 25));
  const std::int64_t id = charge("2025-03-01", 1'200, 4);
  const CardOverview view = overview("2025-08-20");
  EXPECT_FALSE(view.last_statement.has_value());
  EXPECT_FALSE(view.next_closing.has_value());
  EXPECT_EQ(view.next_so_far, 0);
  EXPECT_TRUE(view.history.empty());
  EXPECT_FALSE(view.statement_day.has_value());
  EXPECT_EQ(view.due_day, 25);
  ASSERT_EQ(view.purchases.size(), 1U);
  EXPECT_EQ(view.purchases[0].entry_id, id);
  EXPECT_EQ(view.purchases[0].monthly, 300);
  EXPECT_FALSE(view.purchases[0].remaining_count.has_value());
  EXPECT_FALSE(view.purchases[0].remaining_amount.has_value());
  EXPECT_EQ(view.pay_text, "12,00");
  EXPECT_FALSE(view.limit.has_value());
  EXPECT_FALSE(view.available.has_value());
}

TEST_F(CardsTest, TheOverviewNamesTheCardAndListsNewestPurchasesFirst) {
  set_days(days(15, 25));
  const std::int64_t older = charge("2025-01-05", 600, 6);
  const std::int64_t newer = charge("2025-02-05", 900, 3);
  const CardOverview view = overview("2025-03-01");
  EXPECT_EQ(view.account_id, book_.card.id);
  EXPECT_EQ(view.name, "Kredi Kartı");
  EXPECT_EQ(view.currency, "TRY");
  EXPECT_EQ(view.statement_day, 15);
  ASSERT_EQ(view.purchases.size(), 2U);
  EXPECT_EQ(view.purchases[0].entry_id, newer);
  EXPECT_EQ(view.purchases[1].entry_id, older);
  EXPECT_EQ(view.purchases[1].remaining_count, 4U);  // billed on 01-15 and 02-15
}

TEST_F(CardsTest, HistoryShowsAtMostFiveEarlierClosings) {
  set_days(days(15, 25));
  charge("2024-06-01", 100);
  pay("2024-06-20", 100);
  charge("2024-11-01", 200);
  const CardOverview view = overview("2025-03-20");
  EXPECT_EQ(*view.last_statement, statement("2025-03-15", 200, 0, 200, "2025-03-25", false));
  EXPECT_EQ(view.history, (std::vector<CardStatement>{statement("2025-02-15", 200, 0, 0, std::nullopt, false),
                                                      statement("2025-01-15", 200, 0, 0, std::nullopt, false),
                                                      statement("2024-12-15", 200, 0, 0, std::nullopt, false),
                                                      statement("2024-11-15", 200, 0, 0, std::nullopt, false),
                                                      statement("2024-10-15", 0, 0, 0, std::nullopt, false)}));
}

TEST_F(CardsTest, ACardWithoutLinesOwesNothing) {
  set_days(days(15, 25, "1.000"));
  const CardOverview view = overview("2025-03-20");
  EXPECT_EQ(view.debt, 0);
  EXPECT_FALSE(view.last_statement.has_value());
  EXPECT_EQ(view.next_closing, date_of("2025-04-15"));
  EXPECT_EQ(view.pay_text, "");
  EXPECT_EQ(view.available, 100'000);
}

TEST(CardMovementsSplit, NegativeLinesAreChargesAndTheRestPayments) {
  std::vector<CardStatementLine> lines = {
      {.entry_id = 1, .date = date_of("2025-03-01"), .description = "a", .amount = -500, .installment_count = 2,
       .category_name = "Market"},
      {.entry_id = 2, .date = date_of("2025-03-02"), .description = std::nullopt, .amount = 0, .installment_count = 1,
       .category_name = std::nullopt},
      {.entry_id = 3, .date = date_of("2025-03-03"), .description = std::nullopt, .amount = 200,
       .installment_count = 1, .category_name = std::nullopt},
  };
  const CardMovements movements = split_card_movements(lines).value();
  ASSERT_EQ(movements.charges.size(), 1U);
  const InstallmentPurchase& purchase = movements.charges[0].purchase;
  EXPECT_EQ(purchase.date, date_of("2025-03-01"));
  EXPECT_EQ(purchase.amount, 500);
  EXPECT_EQ(purchase.count, 2U);
  EXPECT_EQ(movements.charges[0].amount, -500);
  EXPECT_EQ(movements.charges[0].category_name, "Market");
  EXPECT_EQ(movements.payments, (std::vector<CardPayment>{{date_of("2025-03-02"), 0}, {date_of("2025-03-03"), 200}}));
  EXPECT_EQ(earliest_card_movement(movements), date_of("2025-03-01"));
  EXPECT_FALSE(earliest_card_movement(CardMovements{}).has_value());

  lines.push_back({.entry_id = 4, .date = date_of("2025-03-04"), .description = std::nullopt,
                   .amount = std::numeric_limits<Amount>::min(), .installment_count = 1,
                   .category_name = std::nullopt});
  EXPECT_EQ(split_card_movements(lines).error().code, "amount_overflow");
}

TEST(CardStatementSums, SumsThatLeaveSixtyFourBitsAreRefused) {
  const std::vector<CardCycle> list = {{.valid_until = std::nullopt, .statement_day = 15, .due_day = 25}};
  CardMovements movements;
  movements.payments = {{date_of("2025-03-01"), std::numeric_limits<Amount>::max()}, {date_of("2025-03-02"), 1}};
  EXPECT_EQ(card_statement_balance(movements, list, date_of("2025-03-15")).error().code, "amount_overflow");
  EXPECT_EQ(card_statement_for(movements, list, date_of("2025-02-15"), date_of("2025-03-20")).error().code,
            "amount_overflow");
}

}  // namespace
}  // namespace ov
