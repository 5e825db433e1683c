// The cash flow report: money that really came into and went out of the cash
// and bank accounts in the book's currency, by month and by entry kind.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/entry_kind.h"
#include "core/money.h"
#include "services/reports/cash_movements.h"
#include "services/reports/engine.h"
#include "storage/db.h"
#include "storage/posted_month_sums.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

// From the cash and bank accounts (CROSS JOIN keeps them the outer loop) to
// their lines before the day, each account's slice of the ledger index, not
// every line of the book.
constexpr std::string_view kOpeningCashSql =
    "SELECT COALESCE(SUM(l.amount), 0)\n"
    "        FROM accounts a CROSS JOIN entry_lines l ON l.account_id = a.id\n"
    "       WHERE a.book_id = ?1 AND a.subtype IN ('CASH', 'BANK') AND a.currency = ?2\n"
    "         AND l.book_id = ?1 AND l.posted = 1 AND l.entry_date < ?3";

constexpr std::string_view kOpeningCashAccountsSql =
    "SELECT id FROM accounts WHERE book_id = ?1 AND subtype IN ('CASH', 'BANK') AND currency = ?2";

// The opening sums every cash line since the book began; the months before
// the period's own come from the connection's memo where it can vouch for
// them, else the plain statement answers (and fails) as it always has.
std::optional<Amount> opening_cash_from_memo(const ReportContext& ctx) {
  auto statement = ctx.connection.prepare_cached(kOpeningCashAccountsSql);
  if (!statement) return std::nullopt;
  statement->bind_int64(1, ctx.book.id).bind_text(2, ctx.book.base_currency);
  std::vector<std::int64_t> accounts;
  for (;;) {
    const auto row = statement->step();
    if (!row) return std::nullopt;
    if (!*row) break;
    const auto id = statement->column_int64(0);
    if (!id) return std::nullopt;
    accounts.push_back(*id);
  }
  const auto sums = posted_line_sums_before(ctx.connection, ctx.book.id, accounts, *ctx.request.from);
  if (!sums) return std::nullopt;
  return sums->amount();
}

Result<Amount> opening_cash(const ReportContext& ctx) {
  if (!ctx.request.from) return Amount{0};
  if (const std::optional<Amount> opening = opening_cash_from_memo(ctx)) return *opening;
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kOpeningCashSql));
  statement.bind_int64(1, ctx.book.id).bind_text(2, ctx.book.base_currency).bind_text(3, date_text(*ctx.request.from));
  OV_TRY(statement.step_row());
  return statement.column_int64(0);
}

struct CashMovements {
  std::vector<MonthTotalsRow> months;  // by month
  std::vector<CashFlowKindRow> kinds;  // by the stored kind text
};

Result<CashMovements> cash_movements(const ReportContext& ctx) {
  const std::vector<CashMovementRow> rows = OV_TRY(read_cash_movements(
      ctx.connection, ctx.book.id, ctx.book.base_currency, ctx.request.from, ctx.request.to));
  CashMovements out;
  std::map<std::string, std::pair<Amount, Amount>> by_kind;
  for (const CashMovementRow& movement : rows) {
    if (out.months.empty() || out.months.back().month != movement.month) {
      out.months.push_back(MonthTotalsRow{movement.month, 0, 0});
    }
    MonthTotalsRow& row = out.months.back();
    row.first = OV_TRY(checked_add(row.first, movement.in));
    row.second = OV_TRY(checked_add(row.second, movement.out));
    auto& sums = by_kind[movement.kind];
    sums.first = OV_TRY(checked_add(sums.first, movement.in));
    sums.second = OV_TRY(checked_add(sums.second, movement.out));
  }
  for (const auto& [kind, sums] : by_kind) {
    out.kinds.push_back(CashFlowKindRow{OV_TRY(parse_entry_kind(kind)), sums.first, sums.second});
  }
  return out;
}

}  // namespace

Result<ReportView> build_cash_flow_report(const ReportContext& ctx) {
  const Amount opening = OV_TRY(opening_cash(ctx));
  const CashMovements movements = OV_TRY(cash_movements(ctx));
  const std::vector<MonthTotalsRow>& months = movements.months;
  const std::vector<CashFlowKindRow>& kinds = movements.kinds;

  Amount total_in = 0;
  Amount total_out = 0;
  for (const MonthTotalsRow& month : months) {
    total_in = OV_TRY(checked_add(total_in, month.first));
    total_out = OV_TRY(checked_add(total_out, month.second));
  }
  const Amount total_net = OV_TRY(checked_sub(total_in, total_out));
  const Amount closing = OV_TRY(checked_add(opening, total_net));

  ReportChart chart{ChartKind::Line, "Zaman içinde para bakiyesi (ay sonu)", {}, {{"Ay sonu para", Tone::Neutral, {}}}};
  ReportTable month_table;
  month_table.title = "Ay ay nakit giriş ve çıkışı";
  month_table.columns = {{"Ay", ColumnKind::Text},
                         {"Giren", ColumnKind::Money},
                         {"Çıkan", ColumnKind::Money},
                         {"Net", ColumnKind::Money},
                         {"Ay sonu para", ColumnKind::Money}};
  Amount balance = opening;
  for (const MonthTotalsRow& month : months) {
    const Amount net = OV_TRY(checked_sub(month.first, month.second));
    balance = OV_TRY(checked_add(balance, net));
    std::string label = month_label(month.month);
    chart.labels.push_back(label);
    chart.series[0].values.push_back(balance);
    month_table.rows.push_back({ReportCell::make_text(std::move(label)), ReportCell::money(month.first),
                                ReportCell::money(month.second), ReportCell::money(net), ReportCell::money(balance)});
  }
  month_table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(total_in),
                                ReportCell::money(total_out), ReportCell::money(total_net), ReportCell::money(closing)};
  month_table.row_count = months.size();

  ReportTable kind_table;
  kind_table.title = "İşlem türüne göre";
  kind_table.columns = {{"İşlem türü", ColumnKind::Text}, {"Giren", ColumnKind::Money}, {"Çıkan", ColumnKind::Money}};
  for (const CashFlowKindRow& kind : kinds) {
    kind_table.rows.push_back({ReportCell::make_text(std::string(entry_kind_label(kind.kind))),
                               ReportCell::money(kind.inflow), ReportCell::money(kind.outflow)});
  }
  kind_table.total =
      ReportRow{ReportCell::make_text("Toplam"), ReportCell::money(total_in), ReportCell::money(total_out)};
  kind_table.row_count = kinds.size();

  ReportView view = new_report_view(ctx.book, ctx.request, "Nakit akışı", report_period_text(ctx.request));
  view.stats = {money_stat("Dönem başı para", opening), money_stat("Giren para", total_in, Tone::Income),
                money_stat("Çıkan para", total_out, Tone::Expense), money_stat("Dönem sonu para", closing)};
  if (!months.empty()) view.charts.push_back(std::move(chart));
  view.tables.push_back(std::move(month_table));
  view.tables.push_back(std::move(kind_table));
  view.notes.emplace_back(
      "Bu rapor nakit esaslıdır: yalnız kasa ve banka hesaplarına (defterin para biriminde) gerçekten giren ve "
      "çıkan parayı gösterir. Vadeli satış tahsil edilene, kartla yapılan harcama kart borcu ödenene kadar burada "
      "görünmez. Kendi hesaplarınız arasındaki transfer sayılmaz.");
  view.notes.push_back("Dönem sonu para (" + report_date_text(ctx.request.to.value_or(ctx.request.today)) +
                       "), dönem başı para ile giren ve çıkan paradan hesaplanır.");
  return view;
}

}  // namespace ov
