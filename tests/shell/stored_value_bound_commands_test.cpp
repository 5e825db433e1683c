// No accepted write may make a later read fail, for the stored values that are
// no posted lines: a recurring amount, a one-off amount, a loan instalment's
// parts, a card limit, an agreed amount, a price or rate, a coin count, a
// goal's target, a budget's limit, an activity's measure and its outputs.
// Through the commands, each write is taken at the bound its reads allow and
// refused one unit past it with amount_overflow and nothing written; at the
// bound every list, the calendar, the forecast, the dashboard, the all-books
// page and every report of the book still answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bound_book_fixture.h"
#include "storage/repo/ledger_volume.h"

namespace ov {
namespace {

using namespace testing;

// Half the bound, rounded down: a percent over a divisor of 0,50 (50 minor
// units) may take 100 × this, and a figure per unit over a measure or an
// output of 0,5 (500,000 millionths) may take a million times this.
constexpr std::int64_t kHalf = kMax / 2;

std::string recurring_input(const BoundBook& b, bool income, std::string_view amount, std::string_view unit,
                            std::string_view start) {
  return R"({"income":)" + std::string(income ? "true" : "false") + R"(,"name":"Kira","amount":")" +
         std::string(amount) + R"(","categoryId":)" + num(income ? b.income_category : b.expense_category) +
         R"(,"accountId":)" + num(income ? b.bank : b.cash) + R"(,"unit":")" + std::string(unit) +
         R"(","every":1,"startDate":")" + std::string(start) + R"(","endDate":null,"autoPost":false})";
}
Reply add_recurring(BoundBook& b, bool income, std::string_view amount, std::string_view unit, std::string_view start) {
  return b.h.call("add_recurring", with_book(b.book, R"("input":)" + recurring_input(b, income, amount, unit, start) +
                                                         R"(,"today":"2025-03-20")"));
}
std::int64_t last_id(BoundBook& b, std::string_view table) {
  return query_int(b.h.db(), "SELECT MAX(id) FROM " + std::string(table));
}
Reply buy(BoundBook& b, std::string_view unit, std::string_view quantity, std::string_view total) {
  return b.h.call("buy_gold", with_book(b.book, R"("input":{"unit":")" + std::string(unit) + R"(","quantity":")" +
                                                    std::string(quantity) + R"(","total":")" + std::string(total) +
                                                    R"(","accountId":)" + num(b.cash) + R"(,"date":"2025-03-05"})"));
}
Reply gold_price(BoundBook& b, std::string_view price) {
  return b.h.call("set_gold_price", with_book(b.book, R"("unit":"XAU-GRAM","price":")" + std::string(price) +
                                                          R"(","today":"2025-03-10")"));
}
std::int64_t activity(BoundBook& b, std::string_view kind, std::string_view more = "") {
  const Reply r = b.h.call("add_activity", with_book(b.book, R"("input":{"kind":")" + std::string(kind) +
                                                                 R"(","name":"Faaliyet")" + std::string(more) + "}"));
  EXPECT_TRUE(r.ok) << r.json;
  return r.ok ? parsed(r).find("id")->as_int() : 0;
}
Reply output(BoundBook& b, std::int64_t activity_id, std::string_view quantity) {
  return b.h.call("add_activity_output", with_book(b.book, R"("activityId":)" + num(activity_id) +
                                                               R"(,"input":{"date":"2025-03-01","quantity":")" +
                                                               std::string(quantity) + R"("})"));
}
Reply goal(BoundBook& b, std::string_view target) {
  return b.h.call("add_goal", with_book(b.book, R"("input":{"name":"Tatil","target":")" + std::string(target) +
                                                    R"(","targetDate":null,"accountId":)" + num(b.bank) +
                                                    R"(},"today":"2025-03-20")"));
}
std::string with_activity(std::int64_t activity_id) { return R"("activityId":)" + num(activity_id); }
// The last loan's first instalment corrected to `fields` (amount, interest).
Reply correct_first_installment(BoundBook& b, std::string_view fields) {
  const std::int64_t loan = last_id(b, "loans");
  const std::int64_t first = query_int(b.h.db(), "SELECT MIN(id) FROM loan_installments WHERE loan_id = " + num(loan));
  return b.h.call(
      "update_loan_installment",
      with_book(b.book, R"("loanId":)" + num(loan) + R"(,"input":{"installmentId":)" + num(first) +
                            R"(,"dueDate":"2025-04-15",)" + std::string(fields) + R"(},"today":"2025-03-20")"));
}

struct StoredValue {
  const char* what;
  // Arranged at the write's bound, or one unit short of it.
  std::function<void(BoundBook&, bool beyond)> arrange;
  std::function<Reply(BoundBook&, bool beyond)> write;
  // Taken at its bound, the write brings the volume to exactly the bound.
  bool fills = true;
};

TEST(AmountBound, EveryStoredValueIsTakenAtItsBoundAndRefusedBeyondIt) {
  const std::vector<StoredValue> values = {
      // 2,000 dates of 1.000,00; the daily income has 1,000 of them up to today.
      {"a recurring amount, on every pending date a calendar holds",
       [](BoundBook& b, bool beyond) { b.fill_leaving(2'000 * 100'000 - beyond); },
       [](BoundBook& b, bool) { return add_recurring(b, true, "1.000", "DAY", "2022-06-25"); }},
      {"a recurring amount raised from 10,00 to 1.000,00",
       [](BoundBook& b, bool beyond) {
         ASSERT_TRUE(add_recurring(b, false, "10", "DAY", "2022-06-25").ok);
         b.fill_leaving(2'000 * 99'000 - beyond);
       },
       [](BoundBook& b, bool) {
         return b.h.call("update_recurring",
                         with_book(b.book, R"("recurringId":)" + num(last_id(b, "recurring_items")) + R"(,"input":)" +
                                               recurring_input(b, false, "1.000", "DAY", "2022-06-25") +
                                               R"(,"today":"2025-03-20")"));
       }},
      {"a one-off amount of one occurrence",
       [](BoundBook& b, bool beyond) {
         ASSERT_TRUE(add_recurring(b, false, "10", "MONTH", "2025-04-10").ok);
         b.fill_leaving(500'000 - beyond);
       },
       [](BoundBook& b, bool) {
         return b.h.call("set_occurrence_amount",
                         with_book(b.book, R"("recurringId":)" + num(last_id(b, "recurring_items")) +
                                               R"(,"dueDate":"2025-04-10","amount":"5.000")"));
       }},
      {"interest of 500,00 written into a loan's instalment",
       [](BoundBook& b, bool beyond) {
         b.loan("12");
         b.fill_leaving(50'000 - beyond);
       },
       [](BoundBook& b, bool) { return correct_first_installment(b, R"("amount":"501","interest":"500")"); }},
      // The plan and the opening entry it revises grow by 10,00 each.
      {"a manual loan's instalment raised from 1,00 to 11,00",
       [](BoundBook& b, bool beyond) {
         ASSERT_TRUE(b.h.call("add_loan", with_book(b.book, R"("input":{"name":"Ev","mode":"MANUAL",)"
                                                            R"("installmentAmount":"1","termCount":12,)"
                                                            R"("firstDue":"2025-04-15"},"today":"2025-03-15")"))
                         .ok);
         b.fill_leaving(2'000 - beyond);
       },
       [](BoundBook& b, bool) { return correct_first_installment(b, R"("amount":"11")"); }},
      {"a card's limit", [](BoundBook& b, bool beyond) { b.fill_leaving(500'000 - beyond); },
       [](BoundBook& b, bool) {
         return b.h.call("update_account", with_book(b.book, R"("accountId":)" + num(b.card) +
                                                                 R"(,"input":{"name":"Kart","card":{"limit":"5.000"}},)"
                                                                 R"("today":"2025-03-20")"));
       }},
      {"a job's agreed amount", [](BoundBook& b, bool beyond) { b.fill_leaving(500'000 - beyond); },
       [](BoundBook& b, bool) {
         return b.h.call("add_activity", with_book(b.book, R"("input":{"kind":"JOB","name":"İş","agreed":"5.000"})"));
       }},
      // 10 g (10,000 mg) at 2.500,00 a gram are worth 25.000,00.
      {"a gold price that values what the book holds",
       [](BoundBook& b, bool beyond) {
         ASSERT_TRUE(buy(b, "XAU-GRAM", "10", "25.000").ok);
         b.fill_leaving(2'500'000 - beyond);
       },
       [](BoundBook& b, bool) { return gold_price(b, "2.500"); }},
      // 1.000,00 dollars at 40 are worth 40.000,00.
      {"a dollar rate that values the dollars held",
       [](BoundBook& b, bool beyond) { b.fill_leaving(4'000'000 - beyond); },
       [](BoundBook& b, bool) {
         return b.h.call("set_currency_rate",
                         with_book(b.book, R"("currency":"USD","rate":"40","today":"2025-03-10")"));
       }},
      // Its cost is posted, and the price values it as much again.
      {"gold bought where the book has a price for it",
       [](BoundBook& b, bool beyond) {
         ASSERT_TRUE(gold_price(b, "2.500").ok);
         b.fill_leaving(5'000'000 - beyond);
       },
       [](BoundBook& b, bool) { return buy(b, "XAU-GRAM", "10", "25.000"); }},
      // A coin count is written in millionths by its quantity text; beside
      // the 100.000 cents of the dollar account it takes what is left.
      {"coins up to what their quantity text can write", [](BoundBook&, bool) {},
       [](BoundBook& b, bool beyond) {
         const char* coins = beyond ? "9.223.372.036.855" : "9.223.372.036.854";
         return buy(b, "XAU-CEYREK", coins, coins);
       },
       false},
      {"a goal's target under what its account can hold",
       [](BoundBook& b, bool) { b.fill_debit_to(kHalf, true, b.bank); },
       [](BoundBook& b, bool beyond) { return goal(b, beyond ? "0,49" : "0,50"); }, false},
      {"a posting that the goal's percent can still hold",
       [](BoundBook& b, bool beyond) {
         ASSERT_TRUE(goal(b, "0,50").ok);
         b.fill_debit_to(kHalf - 1 + beyond, true, b.bank);
       },
       [](BoundBook& b, bool) { return b.add_transaction(true, b.transaction_input(true, b.cash, "0,01")); }, false},
      {"a budget's limit under what the month spent", [](BoundBook& b, bool) { b.fill_debit_to(kHalf, false, b.card); },
       [](BoundBook& b, bool beyond) {
         return b.h.call("set_budget",
                         with_book(b.book, R"("input":{"categoryId":)" + num(b.expense_category) + R"(,"amount":")" +
                                               (beyond ? "0,49" : "0,50") + R"("},"month":"2025-03-01")"));
       },
       false},
      {"a field's measure under what its expenses cost per unit",
       [](BoundBook& b, bool) { b.fill_debit_to(kHalf, false, b.card, with_activity(activity(b, "FIELD"))); },
       [](BoundBook& b, bool beyond) {
         return b.h.call("update_activity",
                         with_book(b.book, R"("activityId":)" + num(last_id(b, "activities")) +
                                               R"(,"input":{"kind":"FIELD","name":"Faaliyet","measure":")" +
                                               (beyond ? "0,499999" : "0,5") + R"("})"));
       },
       false},
      {"a herd's output under what its expenses cost per unit",
       [](BoundBook& b, bool) { b.fill_debit_to(kHalf, false, b.card, with_activity(activity(b, "HERD"))); },
       [](BoundBook& b, bool beyond) { return output(b, last_id(b, "activities"), beyond ? "0,499999" : "0,5"); },
       false},
      {"outputs up to what their sum can hold",
       [](BoundBook& b, bool) {
         ASSERT_TRUE(output(b, activity(b, "HERD", R"(,"measure":"1")"), "9.223.372.036.854,775806").ok);
       },
       [](BoundBook& b, bool beyond) { return output(b, last_id(b, "activities"), beyond ? "0,000002" : "0,000001"); },
       false},
      {"outputs up to what the herd's measure divides",
       [](BoundBook& b, bool) {
         ASSERT_TRUE(output(b, activity(b, "HERD", R"(,"measure":"0,5")"), "4.611.686.018.427,387902").ok);
       },
       [](BoundBook& b, bool beyond) { return output(b, last_id(b, "activities"), beyond ? "0,000002" : "0,000001"); },
       false},
  };
  for (const StoredValue& value : values) {
    SCOPED_TRACE(value.what);
    {
      BoundBook at;
      value.arrange(at, false);
      const Reply taken = value.write(at, false);
      EXPECT_TRUE(taken.ok) << taken.json;
      if (value.fills) {
        EXPECT_EQ(at.volume(), kMax);
      }
      EXPECT_EQ(at.failing_reads(), std::vector<std::string>{});
    }
    {
      BoundBook beyond;
      value.arrange(beyond, true);
      const std::string before = beyond.ledger();
      const Reply refused = value.write(beyond, true);
      EXPECT_EQ(refused.code(), "amount_overflow") << refused.json;
      EXPECT_EQ(beyond.ledger(), before) << "a refused write leaves nothing";
    }
  }
}

// The volume each write keeps is the one its tables give when summed afresh:
// every plan, price and output written, changed and taken back again, and a
// whole book deleted with all it held.
TEST(AmountBound, TheKeptVolumeIsTheOneTheTablesGive) {
  BoundBook b;
  const auto call = [&](std::string_view command, const std::string& args) {
    const Reply r = b.h.call(std::string(command), args);
    EXPECT_TRUE(r.ok) << command << " " << r.json;
  };
  const auto item = [&] { return R"("recurringId":)" + num(last_id(b, "recurring_items")); };
  const auto card = [&](std::string_view limit) {
    return with_book(b.book, R"("accountId":)" + num(b.card) + R"(,"input":{"name":"Kart","card":{"limit":")" +
                                 std::string(limit) + R"("}},"today":"2025-03-20")");
  };
  const auto job = [&](std::string_view agreed) {
    return with_book(b.book, R"("activityId":)" + num(last_id(b, "activities")) +
                                 R"(,"input":{"kind":"JOB","name":"Faaliyet","agreed":")" + std::string(agreed) +
                                 R"("})");
  };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"a recurring item", [&] { EXPECT_TRUE(add_recurring(b, false, "10", "MONTH", "2025-04-10").ok); }},
      {"its amount raised",
       [&] {
         call("update_recurring",
              with_book(b.book, item() + R"(,"input":)" + recurring_input(b, false, "25", "MONTH", "2025-04-10") +
                                    R"(,"today":"2025-03-20")"));
       }},
      {"a one-off amount",
       [&] { call("set_occurrence_amount", with_book(b.book, item() + R"(,"dueDate":"2025-04-10","amount":"70")")); }},
      {"the one-off changed",
       [&] { call("set_occurrence_amount", with_book(b.book, item() + R"(,"dueDate":"2025-04-10","amount":"90")")); }},
      {"the one-off cleared",
       [&] { call("set_occurrence_amount", with_book(b.book, item() + R"(,"dueDate":"2025-04-10","amount":"")")); }},
      {"another one-off",
       [&] { call("set_occurrence_amount", with_book(b.book, item() + R"(,"dueDate":"2025-05-10","amount":"40")")); }},
      {"its date reopened",
       [&] { call("reopen_occurrence", with_book(b.book, item() + R"(,"dueDate":"2025-05-10")")); }},
      {"a loan", [&] { b.loan("12"); }},
      {"interest written into its instalment",
       [&] { EXPECT_TRUE(correct_first_installment(b, R"("amount":"9","interest":"8")").ok); }},
      {"the interest lowered", [&] { EXPECT_TRUE(correct_first_installment(b, R"("amount":"4","interest":"3")").ok); }},
      {"a card limit", [&] { call("update_account", card("5.000")); }},
      {"the limit cleared", [&] { call("update_account", card("")); }},
      {"an agreed amount", [&] { activity(b, "JOB", R"(,"agreed":"700")"); }},
      {"the agreed amount changed", [&] { call("update_activity", job("300")); }},
      {"an output", [&] { EXPECT_TRUE(output(b, activity(b, "HERD"), "12,5").ok); }},
      {"the output removed",
       [&] {
         call("remove_activity_output", with_book(b.book, R"("activityId":)" + num(last_id(b, "activities")) +
                                                              R"(,"outputId":)" + num(last_id(b, "activity_outputs"))));
       }},
      {"gold bought", [&] { EXPECT_TRUE(buy(b, "XAU-GRAM", "10", "25.000").ok); }},
      {"a gold price", [&] { EXPECT_TRUE(gold_price(b, "2.500").ok); }},
      {"the day's price lowered", [&] { EXPECT_TRUE(gold_price(b, "2.100").ok); }},
      {"a dollar rate",
       [&] { call("set_currency_rate", with_book(b.book, R"("currency":"USD","rate":"40","today":"2025-03-10")")); }},
      {"the gold purchase taken back",
       [&] {
         call("cancel_gold_move",
              with_book(b.book, R"("entryId":)" +
                                    num(query_int(b.h.db(), "SELECT MAX(id) FROM entries WHERE kind = 'EXCHANGE'"))));
       }},
      {"the other book, with its own plans, deleted",
       [&] {
         ASSERT_TRUE(
             b.h.call("add_recurring",
                      with_book(
                          b.other_book,
                          R"("input":{"income":false,"name":"Kira","amount":"10","categoryId":)" +
                              num(query_int(b.h.db(), "SELECT id FROM accounts WHERE book_id = " + num(b.other_book) +
                                                          " AND subtype = 'EXPENSE_CATEGORY' AND "
                                                          "is_system = 0 ORDER BY id LIMIT 1")) +
                              R"(,"accountId":)" + num(b.other_cash) +
                              R"(,"unit":"MONTH","every":1,"startDate":"2025-04-01","endDate":null,)"
                              R"("autoPost":false},"today":"2025-03-20")"))
                 .ok);
         call("delete_book", with_book(b.other_book, R"("typedName":"İş")"));
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    const std::string kept = query_text(b.h.db(), "SELECT value FROM settings WHERE key = 'ledger.volume'");
    const LedgerVolume volume = ledger_volume(b.h.db()).value();
    exec_or_throw(b.h.db(), "DELETE FROM settings WHERE key = 'ledger.volume'");
    EXPECT_EQ(ledger_volume(b.h.db()).value(), volume) << kept;
    exec_or_throw(b.h.db(), "INSERT INTO settings (key, value) VALUES ('ledger.volume', '" + kept + "')");
    EXPECT_EQ(static_cast<std::int64_t>(volume.debit), b.debit());
    EXPECT_EQ(static_cast<std::int64_t>(volume.planned), b.planned());
    EXPECT_EQ(static_cast<std::int64_t>((volume.valued + 999'999) / 1'000'000), b.valued());
  }
}

}  // namespace
}  // namespace ov
