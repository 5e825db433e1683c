// The month-by-month cash forecast built on the calendar items and today's
// cash and bank balances in the base currency.
#include "services/planning/forecast.h"

#include <algorithm>
#include <array>

#include "services/planning/checked_sums.h"
#include "storage/repo/books.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

using planning::minus;
using planning::plus;

constexpr std::array<std::string_view, 1> kIncomeKinds{"RECURRING_INCOME"};
constexpr std::array<std::string_view, 1> kExpenseKinds{"RECURRING_EXPENSE"};
constexpr std::array<std::string_view, 1> kCollectionKinds{"RECEIVABLE"};
constexpr std::array<std::string_view, 3> kPaymentKinds{"PAYABLE", "LOAN", "CARD"};

constexpr std::uint8_t kLastDay = 31;  // clamped to the month's length

Result<Amount> base_cash(Connection& connection, const Book& book) {
  Amount cash = 0;
  for (const AccountBalance& balance : OV_TRY(account_balances(connection, book.id, std::nullopt))) {
    const bool money = balance.subtype == AccountSubtype::Cash || balance.subtype == AccountSubtype::Bank;
    if (money && balance.currency == book.base_currency) cash = OV_TRY(plus(cash, balance.amount));
  }
  return cash;
}

}  // namespace

Result<Amount> sum_items_in_period(std::span<const CalendarItem> items, Date start, std::size_t period_index, Date end,
                                   std::span<const std::string_view> kinds) {
  Amount sum = 0;
  for (const CalendarItem& item : items) {
    if (std::find(kinds.begin(), kinds.end(), item.kind) == kinds.end()) continue;
    if (item.date > end || (period_index != 0 && item.date < start)) continue;
    sum = OV_TRY(plus(sum, item.amount));
  }
  return sum;
}

Result<Amount> forecast_period_closing(Amount opening, Amount income, Amount collections, Amount negated_expense,
                                       Amount negated_payments) {
  Amount closing = OV_TRY(plus(opening, income));
  closing = OV_TRY(plus(closing, collections));
  closing = OV_TRY(plus(closing, negated_expense));
  return plus(closing, negated_payments);
}

Result<Forecast> build_forecast(Connection& connection, std::int64_t book_id, Date today, std::int32_t months) {
  if (months < 1 || months > kMaxForecastMonths) return fail(AppError::validation("invalid_date_range"));
  const Book book = OV_TRY(load_book(connection, book_id));
  const Date until = OV_TRY(add_months(today, months, kLastDay));
  CalendarItemSet calendar = OV_TRY(build_calendar_items(connection, book, today, until));

  Forecast forecast;
  forecast.currency = book.base_currency;
  forecast.cash_now = OV_TRY(base_cash(connection, book));

  Amount opening = forecast.cash_now;
  for (std::int32_t index = 0; index <= months; ++index) {
    ForecastPeriod period;
    period.start = index == 0 ? today : OV_TRY(add_months(today, index, 1));
    period.end = OV_TRY(add_months(today, index, kLastDay));
    const auto sum = [&](std::span<const std::string_view> kinds) {
      return sum_items_in_period(calendar.items, period.start, static_cast<std::size_t>(index), period.end, kinds);
    };
    period.income = OV_TRY(sum(kIncomeKinds));
    period.expense = OV_TRY(sum(kExpenseKinds));
    period.collections = OV_TRY(sum(kCollectionKinds));
    period.payments = OV_TRY(sum(kPaymentKinds));
    period.closing =
        OV_TRY(forecast_period_closing(opening, period.income, period.collections, OV_TRY(minus(0, period.expense)),
                                       OV_TRY(minus(0, period.payments))));
    opening = period.closing;
    forecast.periods.push_back(period);
  }
  forecast.undated_receivable = calendar.undated_receivable;
  forecast.undated_payable = calendar.undated_payable;
  forecast.items = std::move(calendar.items);
  return forecast;
}

}  // namespace ov
