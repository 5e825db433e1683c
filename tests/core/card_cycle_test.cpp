// Tests of card statement and due dates over short months and changed
// cycles, and of instalment plans spread over successive statements.
#include "core/card_cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ov {
namespace {

Date D(const char* text) { return parse_date(text).value(); }

template <class T>
std::string Show(const Result<T>& r) {
  if (!r.has_value()) return r.error().one_line();
  if constexpr (std::is_same_v<T, Date>) {
    return date_text(*r);
  } else if constexpr (std::is_same_v<T, std::optional<Date>>) {
    return r->has_value() ? date_text(**r) : "none";
  } else {
    return std::to_string(*r);
  }
}

const char* const kInvalidDate = "Validation: invalid_date";
const char* const kInvalidDay = "Validation: invalid_statement_day";
const char* const kInvalidCount = "Validation: invalid_installment_count";

CardCycle Current(std::uint8_t statement, std::optional<std::uint8_t> due = std::nullopt) {
  return CardCycle{std::nullopt, statement, due};
}
CardCycle Until(const char* until, std::uint8_t statement, std::optional<std::uint8_t> due = std::nullopt) {
  return CardCycle{D(until), statement, due};
}

const std::vector<CardCycle> kDay31 = {Current(31, 10)};
const std::vector<CardCycle> kDay5 = {Current(5, 5)};
const std::vector<CardCycle> kDay20 = {Current(20, 31)};
// Statement day moved from the 15th to the 5th after the statement of 15 March.
const std::vector<CardCycle> kChanged = {Until("2025-03-20", 15, 25), Current(5, 15)};

enum class Op { OnOrBefore, Before, From, After, Due };

Result<std::optional<Date>> Ask(Op op, std::span<const CardCycle> cycles, Date d) {
  auto wrap = [](Result<Date> r) -> Result<std::optional<Date>> {
    if (!r) return fail(r.error());
    return std::optional<Date>{*r};
  };
  switch (op) {
    case Op::OnOrBefore: return wrap(statement_date_on_or_before(cycles, d));
    case Op::Before: return wrap(statement_date_before(cycles, d));
    case Op::From: return wrap(next_statement_date_from(cycles, d));
    case Op::After: return wrap(next_statement_date_after(cycles, d));
    case Op::Due: return due_date_after(cycles, d);
  }
  return fail(AppError::unexpected("no_op"));
}

struct DateCase {
  const std::vector<CardCycle>* cycles;
  Op op;
  const char* date;
  const char* want;
};

void CheckAll(const std::vector<DateCase>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(Show(Ask(c.op, *c.cycles, D(c.date))), c.want) << "op " << static_cast<int>(c.op) << " " << c.date;
}

TEST(CardCycle, WorkedExamples) {
  CheckAll({
      {&kDay31, Op::OnOrBefore, "2025-02-15", "2025-01-31"},
      {&kDay31, Op::OnOrBefore, "2025-02-28", "2025-02-28"},
      {&kDay31, Op::OnOrBefore, "2025-03-30", "2025-02-28"},
      {&kDay31, Op::Before, "2025-02-28", "2025-01-31"},
      {&kDay31, Op::From, "2025-02-01", "2025-02-28"},
      {&kDay31, Op::After, "2025-02-28", "2025-03-31"},
      {&kDay31, Op::Due, "2025-01-31", "2025-02-10"},
      {&kDay5, Op::Due, "2025-01-05", "2025-02-05"},
      {&kDay20, Op::Due, "2025-02-20", "2025-02-28"},
      {&kChanged, Op::OnOrBefore, "2025-03-10", "2025-02-15"},
      {&kChanged, Op::OnOrBefore, "2025-03-25", "2025-03-15"},
      {&kChanged, Op::OnOrBefore, "2025-04-04", "2025-03-15"},
      {&kChanged, Op::OnOrBefore, "2025-04-05", "2025-04-05"},
      {&kChanged, Op::From, "2025-03-16", "2025-04-05"},
      {&kChanged, Op::Due, "2025-03-15", "2025-03-25"},
      {&kChanged, Op::Due, "2025-04-05", "2025-04-15"},
  });
}

TEST(CardCycle, LateStatementDaysClampToShortMonths) {
  const std::vector<CardCycle> d29 = {Current(29)}, d30 = {Current(30)};
  CheckAll({
      {&kDay31, Op::From, "2024-02-01", "2024-02-29"},
      {&d30, Op::From, "2024-02-01", "2024-02-29"},
      {&d29, Op::From, "2024-02-01", "2024-02-29"},
      {&d29, Op::From, "2025-02-01", "2025-02-28"},
      {&d30, Op::After, "2025-02-28", "2025-03-30"},
      {&kDay31, Op::After, "2025-03-31", "2025-04-30"},
      {&kDay31, Op::After, "2025-04-30", "2025-05-31"},
      {&d30, Op::After, "2025-04-30", "2025-05-30"},
      {&d29, Op::OnOrBefore, "2025-03-28", "2025-02-28"},
      {&d29, Op::OnOrBefore, "2025-03-29", "2025-03-29"},
      {&kDay31, Op::OnOrBefore, "2024-03-30", "2024-02-29"},
      {&kDay31, Op::Before, "2025-01-01", "2024-12-31"},
      {&kDay31, Op::After, "2024-12-31", "2025-01-31"},
      {&kDay31, Op::OnOrBefore, "2100-03-01", "2100-02-28"},
  });
}

TEST(CardCycle, AStatementDateIsItsOwnOnOrBeforeAndFromOnly) {
  struct Case { const std::vector<CardCycle>* cycles; const char* statement; const char* previous; const char* next; };
  const Case cases[] = {
      {&kDay31, "2025-02-28", "2025-01-31", "2025-03-31"},
      {&kDay5, "2025-01-05", "2024-12-05", "2025-02-05"},
      {&kChanged, "2025-03-15", "2025-02-15", "2025-04-05"},
      {&kChanged, "2025-04-05", "2025-03-15", "2025-05-05"},
  };
  for (const auto& c : cases) {
    CheckAll({
        {c.cycles, Op::OnOrBefore, c.statement, c.statement},
        {c.cycles, Op::From, c.statement, c.statement},
        {c.cycles, Op::Before, c.statement, c.previous},
        {c.cycles, Op::After, c.statement, c.next},
    });
  }
}

// Every statement date of a history in order; each day of the span must then
// find its neighbours in this list through all four statement operations.
struct History {
  const char* name;
  std::vector<CardCycle> cycles;
  std::vector<const char*> statements;
};

TEST(CardCycle, ChangedDaysKeepEarlierStatements) {
  const History histories[] = {
      {"moved earlier",
       kChanged,
       {"2025-01-15", "2025-02-15", "2025-03-15", "2025-04-05", "2025-05-05", "2025-06-05"}},
      // The old days end on a date that is itself a new-day date: the new day
      // first closes a month later.
      {"ends on a new-day date",
       {Until("2025-03-05", 15), Current(5)},
       {"2025-01-15", "2025-02-15", "2025-04-05", "2025-05-05"}},
      {"moved later within the month",
       {Until("2025-03-15", 15), Current(25)},
       {"2025-01-15", "2025-02-15", "2025-03-15", "2025-03-25", "2025-04-25"}},
      {"two changes, month end first",
       {Until("2025-01-31", 31), Until("2025-06-10", 10), Current(28)},
       {"2024-11-30", "2024-12-31", "2025-01-31", "2025-02-10", "2025-03-10", "2025-04-10", "2025-05-10",
        "2025-06-10", "2025-06-28", "2025-07-28", "2025-08-28"}},
      {"a short-lived middle cycle",
       {Until("2025-02-20", 10), Until("2025-03-01", 25), Current(1)},
       {"2025-01-10", "2025-02-10", "2025-02-25", "2025-04-01", "2025-05-01"}},
      {"a middle cycle that closed no statement",
       {Until("2025-02-20", 10), Until("2025-02-24", 25), Current(1)},
       {"2025-01-10", "2025-02-10", "2025-03-01", "2025-04-01"}},
  };
  for (const auto& h : histories) {
    std::vector<Date> s;
    for (const char* t : h.statements) s.push_back(D(t));
    // Days strictly inside the span of known statements.
    for (Date d = add_days(s.front(), 1).value(); d < s.back(); d = add_days(d, 1).value()) {
      std::size_t i = 0;
      while (s[i + 1] <= d) ++i;  // s[i] <= d < s[i + 1]
      const bool on = s[i] == d;
      const Date on_or_before = s[i];
      const Date before = on ? s[i - 1] : s[i];
      const Date from = on ? s[i] : s[i + 1];
      const Date after = s[i + 1];
      ASSERT_EQ(statement_date_on_or_before(h.cycles, d).value(), on_or_before) << h.name << " " << d;
      ASSERT_EQ(statement_date_before(h.cycles, d).value(), before) << h.name << " " << d;
      ASSERT_EQ(next_statement_date_from(h.cycles, d).value(), from) << h.name << " " << d;
      ASSERT_EQ(next_statement_date_after(h.cycles, d).value(), after) << h.name << " " << d;
    }
  }
}

TEST(CardCycle, DueDates) {
  const std::vector<CardCycle> no_due = {Current(15)};
  const std::vector<CardCycle> old_without_due = {Until("2025-03-20", 15), Current(5, 15)};
  CheckAll({
      {&kDay5, Op::Due, "2025-12-05", "2026-01-05"},
      {&kDay20, Op::Due, "2024-02-20", "2024-02-29"},
      {&kDay20, Op::Due, "2025-04-20", "2025-04-30"},
      {&kDay31, Op::Due, "2025-02-28", "2025-03-10"},
      {&no_due, Op::Due, "2025-01-15", "none"},
      {&old_without_due, Op::Due, "2025-03-15", "none"},
      {&old_without_due, Op::Due, "2025-04-05", "2025-04-15"},
      {&kDay5, Op::Due, "2999-12-05", kInvalidDate},
  });
  // Every remembered cycle ended before the statement and none is current.
  const std::vector<CardCycle> only_old = {Until("2025-03-20", 15, 25)};
  CheckAll({{&only_old, Op::Due, "2025-04-15", kInvalidDate}});
}

TEST(CardCycle, BadListsAndDays) {
  const std::vector<CardCycle> empty;
  const std::vector<CardCycle> day0 = {Current(0, 5)}, day32 = {Current(32, 5)};
  const std::vector<CardCycle> due0 = {Current(5, 0)}, due32 = {Current(5, 32)};
  const std::vector<CardCycle> only_old = {Until("2025-03-20", 15)};
  for (Op op : {Op::OnOrBefore, Op::Before, Op::From, Op::After, Op::Due})
    EXPECT_EQ(Show(Ask(op, empty, D("2025-03-01"))), kInvalidDate) << static_cast<int>(op);
  for (Op op : {Op::OnOrBefore, Op::Before, Op::From, Op::After}) {
    EXPECT_EQ(Show(Ask(op, day0, D("2025-03-10"))), kInvalidDay) << static_cast<int>(op);
    EXPECT_EQ(Show(Ask(op, day32, D("2025-03-10"))), kInvalidDay) << static_cast<int>(op);
  }
  CheckAll({
      {&due0, Op::Due, "2025-03-05", kInvalidDay},
      {&due32, Op::Due, "2025-03-05", kInvalidDay},
      // Only the cycle in force is looked at: a bad old day is never reached.
      {&kDay5, Op::OnOrBefore, "1900-01-04", kInvalidDate},
      {&kDay5, Op::Before, "1900-01-01", kInvalidDate},
      {&kDay5, Op::From, "2999-12-06", kInvalidDate},
      {&kDay5, Op::After, "2999-12-31", kInvalidDate},
      {&only_old, Op::From, "2025-03-16", kInvalidDate},
      {&only_old, Op::From, "2025-03-10", "2025-03-15"},
  });
  const std::vector<CardCycle> bad_old = {Until("2025-01-20", 0), Current(5)};
  EXPECT_EQ(Show(statement_date_on_or_before(bad_old, D("2025-03-10"))), "2025-03-05");
}

TEST(CardCycle, NextDayOfMonth) {
  struct Case { const char* date; int day; const char* want; };
  const Case cases[] = {
      {"2025-01-10", 10, "2025-01-10"}, {"2025-01-10", 9, "2025-02-09"},  {"2025-01-10", 31, "2025-01-31"},
      {"2025-02-01", 31, "2025-02-28"}, {"2025-03-31", 30, "2025-04-30"}, {"2025-12-20", 5, "2026-01-05"},
      {"2024-02-29", 29, "2024-02-29"}, {"2025-01-10", 0, kInvalidDay},   {"2025-01-10", 32, kInvalidDay},
      {"2999-12-20", 5, kInvalidDate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(next_day_of_month_from(D(c.date), static_cast<std::uint8_t>(c.day))), c.want) << c.date;
}

std::string Plan(const Result<std::vector<InstallmentRow>>& r) {
  if (!r.has_value()) return r.error().one_line();
  std::string s;
  for (const auto& row : *r) s += (s.empty() ? "" : "; ") + date_text(row.statement_date) + ": " + std::to_string(row.amount);
  return s;
}

TEST(Installments, SchedulesSpreadOverStatements) {
  struct Case { const std::vector<CardCycle>* cycles; Amount amount; std::uint32_t count; const char* bought; std::string want; };
  const Case cases[] = {
      {&kDay31, 10000, 3, "2025-01-31", "2025-01-31: 3334; 2025-02-28: 3333; 2025-03-31: 3333"},
      {&kDay31, 10000, 3, "2025-02-01", "2025-02-28: 3334; 2025-03-31: 3333; 2025-04-30: 3333"},
      {&kChanged, 100001, 4, "2025-02-16", "2025-03-15: 25001; 2025-04-05: 25000; 2025-05-05: 25000; 2025-06-05: 25000"},
      {&kDay31, 5000, 0, "2025-01-15", "2025-01-31: 5000"},
      {&kDay31, 5000, 1, "2025-01-15", "2025-01-31: 5000"},
      // Leftover units go one each to the earliest instalments.
      {&kDay5, 11, 4, "2025-01-06", "2025-02-05: 3; 2025-03-05: 3; 2025-04-05: 3; 2025-05-05: 2"},
      {&kDay5, 2, 3, "2025-01-05", "2025-01-05: 1; 2025-02-05: 1; 2025-03-05: 0"},
      {&kChanged, 300, 3, "2025-03-15", "2025-03-15: 100; 2025-04-05: 100; 2025-05-05: 100"},
      {&kDay31, 10000, 121, "2025-01-15", kInvalidCount},
      {&kDay31, 0, 3, "2025-01-15", kInvalidCount},
      {&kDay31, -100, 3, "2025-01-15", kInvalidCount},
      {&kDay31, 10000, 3, "2999-11-15", kInvalidDate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Plan(installment_schedule(*c.cycles, InstallmentPurchase{D(c.bought), c.amount, c.count})), c.want)
        << c.amount << " in " << c.count;
  const std::vector<CardCycle> empty;
  EXPECT_EQ(Plan(installment_schedule(empty, InstallmentPurchase{D("2025-01-15"), 100, 2})), kInvalidDate);
}

TEST(Installments, HundredAndTwentyMonthly) {
  auto rows = installment_schedule(kDay31, InstallmentPurchase{D("2025-01-15"), 1000001, 120}).value();
  ASSERT_EQ(rows.size(), 120u);
  Amount total = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    total += rows[i].amount;
    EXPECT_EQ(rows[i].amount, i < 41 ? 8334 : 8333) << i;
    EXPECT_EQ(rows[i].statement_date, add_months(D("2025-01-31"), static_cast<std::int32_t>(i), 31).value()) << i;
  }
  EXPECT_EQ(total, 1000001);
}

TEST(Installments, LeftAfterAndDueBy) {
  const InstallmentPurchase p{D("2025-02-16"), 100001, 4};  // 25001 on 03-15, then 25000 on 04-05, 05-05, 06-05
  struct Case { const char* date; std::uint32_t left; Amount left_amount; Amount due; };
  const Case cases[] = {
      {"2025-03-14", 4, 100001, 0},     {"2025-03-15", 3, 75000, 25001}, {"2025-04-04", 3, 75000, 25001},
      {"2025-04-05", 2, 50000, 50001},  {"2025-06-05", 0, 0, 100001},    {"2030-01-01", 0, 0, 100001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installments_after(kChanged, p, D(c.date)).value(), (InstallmentsLeft{c.left, c.left_amount})) << c.date;
    EXPECT_EQ(installments_due_by(kChanged, p, D(c.date)).value(), c.due) << c.date;
  }
  const InstallmentPurchase bad{D("2025-02-16"), 100, 121};
  EXPECT_EQ(Show(installments_due_by(kChanged, bad, D("2025-03-15"))), kInvalidCount);
  EXPECT_EQ(installments_after(kChanged, bad, D("2025-03-15")).error().code, "invalid_installment_count");
}

}  // namespace
}  // namespace ov
