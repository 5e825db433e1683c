// The report engine: the shared checks of a request, the choice of builder by
// report key, and the row-limit and paging helpers the builders call.
#include "services/reports/engine.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/money.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

using Builder = Result<ReportView> (*)(const ReportContext&);

Result<ReportView> build_income(const ReportContext& ctx) {
  return build_income_expense_report(ctx, IncomeExpenseDirection::Income);
}
Result<ReportView> build_expense(const ReportContext& ctx) {
  return build_income_expense_report(ctx, IncomeExpenseDirection::Expense);
}
Result<ReportView> build_accounts(const ReportContext& ctx) {
  if (ctx.request.account_id) return build_account_statement(ctx, *ctx.request.account_id, false);
  return build_accounts_overview_report(ctx);
}

struct KeyedBuilder {
  std::string_view key;
  Builder builder;
};

constexpr std::array<KeyedBuilder, 20> kBuilders = {{
    {"summary", build_summary_report},
    {"income", build_income},
    {"expense", build_expense},
    {"categories", build_categories_report},
    {"accounts", build_accounts},
    {"cashflow", build_cash_flow_report},
    {"records", build_records_report},
    {"debts", build_debts_report},
    {"party", build_party_statement},
    {"loans", build_loans_report},
    {"cards", build_cards_report},
    {"budget", build_budget_report},
    {"recurring", build_recurring_report},
    {"activities", build_activities_report},
    {"assets", build_assets_report},
    {"farm", build_farm_report},
    {"livestock", build_livestock_report},
    {"branches", build_branches_report},
    {"channels", build_channels_report},
    {"jobs", build_jobs_report},
}};

}  // namespace

namespace {

Result<ReportView> build_for(Connection& connection, std::int64_t book_id, const ReportRequest& request, bool preview,
                             bool stream_rows) {
  const Book book = OV_TRY(load_book(connection, book_id));
  if (request.from && request.to && *request.to < *request.from) {
    return fail(AppError::validation("invalid_date_range"));
  }
  const auto found = std::ranges::find(kBuilders, std::string_view(request.kind), &KeyedBuilder::key);
  if (found == kBuilders.end()) return fail(AppError::validation("unknown_report"));
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  const ReportContext ctx{connection, book, request, preview, kReportRowLimit, digits, stream_rows};
  return found->builder(ctx);
}

}  // namespace

Result<ReportView> build_report(Connection& connection, std::int64_t book_id, const ReportRequest& request,
                                bool preview) {
  return build_for(connection, book_id, request, preview, false);
}

Result<ReportView> build_report_for_file(Connection& connection, std::int64_t book_id, const ReportRequest& request) {
  return build_for(connection, book_id, request, false, true);
}

std::int64_t report_rows_wanted(const ReportContext& ctx, std::int64_t count) {
  if (count < 0) return 0;
  if (!ctx.preview) return count;
  return std::min<std::int64_t>(count, static_cast<std::int64_t>(ctx.row_limit));
}

Status read_report_pages(std::int64_t first, std::int64_t end, const ReportPageReader& page) {
  std::int64_t offset = std::max<std::int64_t>(first, 0);
  while (offset < end) {
    const std::int64_t read = OV_TRY(page(std::min(end - offset, kReportPageSize), offset));
    if (read <= 0) break;
    offset += read;
  }
  return {};
}

}  // namespace ov
