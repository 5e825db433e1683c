// The cash forecast: today's ready money in the base currency carried month
// by month through the income, collections, expenses and payments that the
// calendar expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "services/planning/calendar.h"

namespace ov {

class Connection;

struct ForecastPeriod {
  Date start;
  Date end;
  Amount income = 0;
  Amount expense = 0;
  Amount collections = 0;
  Amount payments = 0;
  Amount closing = 0;  // may fall below 0

  bool operator==(const ForecastPeriod&) const = default;
};

struct Forecast {
  std::string currency;
  Amount cash_now = 0;
  std::vector<ForecastPeriod> periods;  // the rest of this month, then one per month
  Amount undated_receivable = 0;
  Amount undated_payable = 0;
  std::vector<CalendarItem> items;

  bool operator==(const Forecast&) const = default;
};

inline constexpr std::int32_t kMaxForecastMonths = 24;

// The amounts of the items of those kinds dated up to `end` and, except in
// the first period (index 0), from `start` on: the first period also takes
// every overdue item.
Result<Amount> sum_items_in_period(std::span<const CalendarItem> items, Date start, std::size_t period_index, Date end,
                                   std::span<const std::string_view> kinds);

// opening + income + collections + negated expense + negated payments, each
// step checked.
Result<Amount> forecast_period_closing(Amount opening, Amount income, Amount collections, Amount negated_expense,
                                       Amount negated_payments);

// One period more than `months` (1 to 24, else invalid_date_range). Reads only.
Result<Forecast> build_forecast(Connection& connection, std::int64_t book_id, Date today, std::int32_t months);

}  // namespace ov
