// The optional filter arguments that the list commands hand, as read, to the
// repositories: the income and expense list's filter and an activity period.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"

namespace ov {

// An open end of a date range, bound as the lowest or highest text a stored
// date can hold: every date column is checked to be digits in the shape
// dddd-dd-dd, so these two include every row, while a bound value (unlike
// an "?N IS NULL OR" test) lets SQLite range over a date index.
inline constexpr std::string_view kLowestDateText = "0000-00-00";
inline constexpr std::string_view kHighestDateText = "9999-99-99";

inline std::string from_bound_text(const std::optional<Date>& from) {
  return from ? date_text(*from) : std::string(kLowestDateText);
}
inline std::string to_bound_text(const std::optional<Date>& to) {
  return to ? date_text(*to) : std::string(kHighestDateText);
}

// Every field is optional; an absent one does not narrow the list.
struct TransactionFilter {
  std::optional<Date> from = std::nullopt;
  std::optional<Date> to = std::nullopt;
  std::optional<std::int64_t> category_id = std::nullopt;  // that category or its direct children
  std::optional<std::int64_t> account_id = std::nullopt;   // entries with any line on that account
  std::optional<std::string> text = std::nullopt;          // the user's search words, unfolded

  bool operator==(const TransactionFilter&) const = default;
};

// Both ends included; an absent end leaves that side open.
struct ActivityPeriod {
  std::optional<Date> from = std::nullopt;
  std::optional<Date> to = std::nullopt;

  bool operator==(const ActivityPeriod&) const = default;
};

}  // namespace ov
