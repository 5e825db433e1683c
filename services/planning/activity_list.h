// The activity screens' lists: one family's activities with their figures
// for a period, the family's totals and the sums per production season, and
// the activities as choices with a readable label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/error.h"
#include "services/planning/activity_views.h"
#include "storage/repo/filters.h"

namespace ov {

class Connection;

struct SeasonTotal {
  std::string season;
  Amount income = 0;
  Amount expense = 0;
  Amount net = 0;

  bool operator==(const SeasonTotal&) const = default;
};

struct ActivityList {
  std::string currency;
  std::vector<ActivityView> activities;  // active ones first, each group by id
  std::vector<SeasonTotal> seasons;      // by season text, descending
  // Each listed activity's own figures counted once, so that a season shown
  // beside its field is not added twice.
  Amount income = 0;
  Amount expense = 0;
  Amount net = 0;

  bool operator==(const ActivityList&) const = default;
};

struct ActivityOption {
  std::int64_t id = 0;
  std::string kind;
  std::string label;  // "Buğday 2026 · Tarla A"

  bool operator==(const ActivityOption&) const = default;
};

// "FARM", "LIVESTOCK" or "GENERAL", matched exactly; any other text lists
// every activity.
bool in_activity_family(std::string_view family, std::string_view kind);

Result<ActivityList> load_activity_list(Connection& connection, std::int64_t book_id, std::string_view family,
                                        const ActivityPeriod& period);

// Archived activities are left out unless `keep` names one.
Result<std::vector<ActivityOption>> load_activity_options(Connection& connection, std::int64_t book_id,
                                                          std::optional<std::int64_t> keep);

}  // namespace ov
