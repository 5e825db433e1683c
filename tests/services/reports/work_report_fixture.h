// Helpers of the activity and work report tests: activities made through the
// planning service, income and expense lines tagged with them on chosen
// categories, and a compact text form of report cells to compare rows with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "report_test_support.h"
#include "services/activity_ledger_fixture.h"
#include "services/planning/activities.h"
#include "storage/repo/books.h"

namespace ov::testing {

using Cells = std::vector<std::string>;

// "∅" empty, text as it is, "=123" money, "#12,5" number, "@2025-01-31"
// date, "%205" percent.
inline std::string show(const ReportCell& cell) {
  switch (cell.kind) {
    case CellKind::Empty: return "∅";
    case CellKind::Text: return cell.text;
    case CellKind::Money: return "=" + std::to_string(cell.value);
    case CellKind::Number: return "#" + cell.text;
    case CellKind::Date: return "@" + date_text(cell.date);
    case CellKind::Percent: return "%" + std::to_string(cell.value);
  }
  return "?";
}

inline Cells show(const ReportRow& row) {
  Cells out;
  for (const ReportCell& cell : row) out.push_back(show(cell));
  return out;
}

inline std::vector<Cells> show_rows(const ReportTable& table) {
  std::vector<Cells> out;
  for (const ReportRow& row : table.rows) out.push_back(show(row));
  return out;
}

inline Cells show_total(const ReportTable& table) { return table.total ? show(*table.total) : Cells{"<none>"}; }

inline Cells labels_of(const std::vector<ReportColumn>& columns) {
  Cells out;
  for (const ReportColumn& column : columns) out.push_back(column.label);
  return out;
}

inline Cells show_stats(const std::vector<ReportStat>& stats) {
  Cells out;
  for (const ReportStat& stat : stats) {
    std::string tone = stat.tone ? std::string(tone_word(*stat.tone)) : "-";
    out.push_back(stat.label + " " + show(stat.value) + " " + tone);
  }
  return out;
}

class WorkReportTest : public ReportBookTest {
 protected:
  using Setup = std::function<void(ActivityInput&)>;

  std::int64_t activity(std::string kind, std::string name, const Setup& setup = {}) {
    ActivityInput input;
    input.kind = std::move(kind);
    input.name = std::move(name);
    if (setup) setup(input);
    return value_or_throw(create_activity(db(), book_.id, input, clock_), "create_activity").id;
  }
  void archive(std::int64_t id) {
    exec_or_throw(db(), "UPDATE activities SET archived_at = '2025-01-01T00:00:00Z' WHERE id = " + std::to_string(id));
  }
  void output(std::int64_t id, std::string_view date, std::string quantity) {
    value_or_throw(record_activity_output(db(), book_.id, id, OutputInput{date_of(date), std::move(quantity)}, clock_),
                   "record_activity_output");
  }
  AccountRef category(bool income, std::string_view name, std::optional<std::int64_t> parent = std::nullopt) {
    return insert_test_account(db(), book_.id, income ? AccountSubtype::IncomeCategory : AccountSubtype::ExpenseCategory,
                               name, "TRY", false, parent);
  }
  // Income received in cash; the category line carries the activity.
  std::int64_t earn(std::optional<std::int64_t> activity_id, std::string_view date, Amount amount,
                    std::optional<AccountRef> on = std::nullopt) {
    return post_test_entry(db(), book_.id,
                           draft_of(EntryKind::Income, date,
                                    {tagged_line(book_.cash, amount, std::nullopt),
                                     tagged_line(on.value_or(book_.income), -amount, activity_id)}));
  }
  // An expense paid in cash; the category line carries the activity.
  std::int64_t spend(std::optional<std::int64_t> activity_id, std::string_view date, Amount amount,
                     std::optional<AccountRef> on = std::nullopt) {
    return post_test_entry(db(), book_.id,
                           draft_of(EntryKind::Expense, date,
                                    {tagged_line(on.value_or(book_.expense), amount, activity_id),
                                     tagged_line(book_.cash, -amount, std::nullopt)}));
  }
  // Money given back on an expense category.
  std::int64_t refund(std::optional<std::int64_t> activity_id, std::string_view date, Amount amount, AccountRef on) {
    return post_test_entry(db(), book_.id,
                           draft_of(EntryKind::Refund, date,
                                    {tagged_line(book_.cash, amount, std::nullopt),
                                     tagged_line(on, -amount, activity_id)}));
  }
  std::int64_t party(std::string_view name) { return insert_test_party(db(), book_.id, name); }

  // A context for calling the work tables directly.
  ReportContext context(const ReportRequest& request) {
    loaded_ = load_book(db(), book_.id).value();
    return ReportContext{db(), *loaded_, request, true, kReportRowLimit, 2};
  }

  FixedClock clock_{file_time_of("2025-06-30T08:00:00Z")};
  std::optional<Book> loaded_;
};

}  // namespace ov::testing
