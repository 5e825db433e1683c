// One family's activities with their period figures, the family and season
// totals, and the labelled choices other screens and the import pick from.
#include "services/planning/activity_list.h"

#include <algorithm>
#include <utility>

#include "core/amount_text.h"
#include "services/planning/activities.h"
#include "services/planning/checked_sums.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using planning::minus;
using planning::plus;

Status add_season(std::vector<SeasonTotal>& seasons, const std::string& season, const ActivityFigures& figures) {
  for (SeasonTotal& row : seasons) {
    if (row.season != season) continue;
    row.income = OV_TRY(plus(row.income, figures.income));
    row.expense = OV_TRY(plus(row.expense, figures.expense));
    row.net = OV_TRY(minus(row.income, row.expense));
    return {};
  }
  seasons.push_back(SeasonTotal{.season = season,
                                .income = figures.income,
                                .expense = figures.expense,
                                .net = OV_TRY(minus(figures.income, figures.expense))});
  return {};
}

}  // namespace

bool in_activity_family(std::string_view family, std::string_view kind) {
  const bool farm = kind == "FIELD" || kind == "SEASON";
  if (family == "FARM") return farm;
  if (family == "LIVESTOCK") return kind == "HERD";
  if (family == "GENERAL") return !farm && kind != "HERD";
  return true;
}

Result<ActivityList> load_activity_list(Connection& connection, std::int64_t book_id, std::string_view family,
                                        const ActivityPeriod& period) {
  const Book book = OV_TRY(load_book(connection, book_id));
  OV_TRY(check_activity_period(period));
  const ActivityTotals totals = OV_TRY(load_activity_totals(connection, book.id, period));

  ActivityList list;
  list.currency = book.base_currency;
  std::vector<const Activity*> selected;
  for (const Activity& activity : totals.activities) {
    if (in_activity_family(family, activity.kind)) selected.push_back(&activity);
  }
  for (const Activity* activity : selected) {
    list.activities.push_back(OV_TRY(build_activity_view(totals, connection, book, *activity)));
  }
  std::stable_sort(list.activities.begin(), list.activities.end(),
                   [](const ActivityView& a, const ActivityView& b) { return !a.archived && b.archived; });

  for (const Activity* activity : selected) {
    const ActivityFigures figures = own_figures(totals, activity->id);
    list.income = OV_TRY(plus(list.income, figures.income));
    list.expense = OV_TRY(plus(list.expense, figures.expense));
  }
  list.net = OV_TRY(minus(list.income, list.expense));

  for (const Activity* activity : selected) {
    if (activity->kind != "SEASON") continue;
    const std::optional<std::string> season = non_empty_trimmed(activity->season);
    if (season) OV_TRY(add_season(list.seasons, *season, own_figures(totals, activity->id)));
  }
  std::sort(list.seasons.begin(), list.seasons.end(),
            [](const SeasonTotal& a, const SeasonTotal& b) { return a.season > b.season; });
  return list;
}

Result<std::vector<ActivityOption>> load_activity_options(Connection& connection, std::int64_t book_id,
                                                          std::optional<std::int64_t> keep) {
  const std::vector<Activity> activities = OV_TRY(query_activities(connection, book_id, ActivityPeriod{}));
  std::vector<ActivityOption> options;
  for (const Activity& activity : activities) {
    if (activity.archived && activity.id != keep) continue;
    std::string label = activity.name;
    if (const std::optional<std::string> season = non_empty_trimmed(activity.season)) label += " " + *season;
    if (activity.parent_id) {
      const auto parent = std::find_if(activities.begin(), activities.end(),
                                       [&](const Activity& other) { return other.id == *activity.parent_id; });
      if (parent != activities.end()) label += " · " + parent->name;
    }
    options.push_back(ActivityOption{.id = activity.id, .kind = activity.kind, .label = std::move(label)});
  }
  return options;
}

}  // namespace ov
