// The building blocks the work reports share: headline figures, activity
// selections, the per-activity and per-category tables, and today's party
// balances that the branches report and the party overview both show.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "services/planning/activity_list.h"
#include "services/reports/engine.h"
#include "storage/repo/reports.h"

namespace ov {

// The closing note of the activity and work reports that set income against
// expense without stock.
inline constexpr std::string_view kNoStockNote =
    "Stok ve gerçek ürün maliyeti izlenmediği için gelir-gider farkı kesin ticari net kâr değildir.";

// Items of one ActivityList; must not outlive it.
using ActivitySelection = std::vector<std::reference_wrapper<const ActivityView>>;

enum class CategorySide : std::uint8_t { Income, Expense };

// The name, or the name, a blank and the trimmed season when the season is
// not blank. Sub-activities get no mark here.
std::string work_activity_label(const ActivityView& activity);

// A number cell of a worded quantity; empty when there is none.
ReportCell work_number_cell(const std::optional<std::string>& text);
// The worded quantity, then a blank and the unit when one was entered.
ReportCell work_quantity_cell(const std::optional<std::string>& text, const std::optional<std::string>& unit);

// "Toplam gelir", "Toplam gider", "Gelir-gider farkı" of the whole list.
std::vector<ReportStat> activity_total_stats(const ActivityList& list);

// The items whose kind text equals one of `kinds` exactly, in list order.
ActivitySelection select_activities_by_kind(const ActivityList& list, std::initializer_list<std::string_view> kinds);

// The same three figures summed over the selection; every sum and the
// difference are checked (amount_overflow).
Result<std::vector<ReportStat>> selection_total_stats(const ActivitySelection& selection);

// Income, expense and difference per selected activity, with a totals row.
Result<ReportTable> activity_result_table(std::string title, std::string first_column,
                                          const ActivitySelection& selection);

// The income or the expense of each selected activity spread over the
// categories of the period that carry the activity itself.
Result<ReportTable> activity_category_table(const ReportContext& ctx, std::string title, std::string first_column,
                                            const ActivitySelection& selection, CategorySide side);

ReportTable set_table_note(ReportTable table, std::string note);

// Name, receivable, payable and receivable minus payable per party; a
// difference beyond 64 bits is amount_overflow rather than a wrapped figure.
Result<std::vector<ReportRow>> party_balance_rows(const std::vector<PartyBalance>& parties);

// The column labels of a party balance table, before its "Net" column.
struct PartyBalanceColumns {
  std::string party;
  std::string receivable;
  std::string payable;
};

// Today's open balances with parties, whatever the period: a row per party
// whose receivable or payable is not zero, in name order, and a totals row.
// The two sums come along for the report's figures; every sum and the net
// are checked (amount_overflow).
struct PartyBalanceTable {
  ReportTable table;
  Amount receivable = 0;
  Amount payable = 0;
};
Result<PartyBalanceTable> open_party_balance_table(const ReportContext& ctx, std::string title,
                                                   PartyBalanceColumns columns);

}  // namespace ov
