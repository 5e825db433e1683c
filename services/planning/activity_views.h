// What an activity earned, spent and still has open, computed from the posted
// lines and open debts that carry it, and the record an activity is shown as.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/filters.h"

namespace ov {

class Connection;
struct Book;

// One activity's own figures in a period, its children's left out.
struct ActivityFigures {
  Amount income = 0;
  Amount expense = 0;
  std::int64_t entry_count = 0;  // distinct entries

  bool operator==(const ActivityFigures&) const = default;
};

// Open today, whatever the period.
struct ActivityOpenDebts {
  Amount receivable = 0;
  Amount payable = 0;

  bool operator==(const ActivityOpenDebts&) const = default;
};

// Everything the views of one book's activities are built from, for one call.
struct ActivityTotals {
  std::vector<Activity> activities;                 // by id, archived ones too
  std::map<std::int64_t, ActivityFigures> figures;  // no row: all zeros
  std::map<std::int64_t, ActivityOpenDebts> open_debts;
};

struct ActivityView {
  std::int64_t id = 0;
  std::string kind;
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::optional<std::string> parent_name;
  std::optional<Date> start_date;
  std::optional<Date> end_date;
  std::optional<std::string> note;
  std::optional<std::int64_t> party_id;
  std::optional<std::string> party_name;
  std::optional<std::string> ownership;
  std::optional<std::string> season;
  std::optional<std::string> measure_text;
  std::optional<std::string> output_text;  // the period's outputs
  std::optional<std::string> output_unit;
  std::optional<std::string> agreed_text;
  bool archived = false;
  // The six figures below add the direct children's to the activity's own.
  Amount income = 0;
  Amount expense = 0;
  Amount net = 0;
  Amount receivable = 0;
  Amount payable = 0;
  std::int64_t entry_count = 0;
  std::optional<Amount> cost_per_measure;
  std::optional<std::string> output_per_measure_text;
  std::optional<Amount> cost_per_output;
  std::optional<Amount> agreed;
  std::optional<Amount> unbilled;  // never negative

  bool operator==(const ActivityView&) const = default;
};

// Income, expense and outputs follow the period; open debts never do.
Result<ActivityTotals> load_activity_totals(Connection& connection, std::int64_t book_id, const ActivityPeriod& period);

// `activity` must have been read with the same period as `totals`.
Result<ActivityView> build_activity_view(const ActivityTotals& totals, Connection& connection, const Book& book,
                                         const Activity& activity);

// The views of the activity's direct children, by id.
Result<std::vector<ActivityView>> build_child_views(const ActivityTotals& totals, Connection& connection,
                                                    const Book& book, std::int64_t activity_id);

// The activity's own figures; zeros when it has no posted lines.
ActivityFigures own_figures(const ActivityTotals& totals, std::int64_t activity_id);

}  // namespace ov
