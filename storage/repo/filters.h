// The optional filter arguments that the list commands hand, as read, to the
// repositories: the income and expense list's filter and an activity period.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date.h"

namespace ov {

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
