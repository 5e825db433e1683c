// The party statement: every party's receivable and payable balance, or one
// party's movements on the receivables and payables over the period with the
// running net balance.
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "services/ledger/parties.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "services/reports/work_tables.h"
#include "storage/db.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kPartyOpeningSql =
    "SELECT COALESCE(SUM(CASE WHEN a.subtype = 'RECEIVABLE' THEN l.amount END), 0),\n"
    "             COALESCE(SUM(CASE WHEN a.subtype = 'PAYABLE' THEN -l.amount END), 0)\n"
    "        FROM entries e\n"
    "        JOIN entry_lines l ON l.entry_id = e.id\n"
    "        JOIN accounts a ON a.id = l.account_id\n"
    "       WHERE e.book_id = ?1 AND e.party_id = ?2 AND e.status = 'POSTED'\n"
    "         AND a.subtype IN ('RECEIVABLE', 'PAYABLE') AND e.date < ?3";

// Grouped by date as well as id so that the party's entry index, which
// holds them in that order, serves the read, the grouping and the order.
constexpr std::string_view kPartyMovementsSql =
    "SELECT e.id, e.date, e.kind, e.description,\n"
    "                 COALESCE(SUM(CASE WHEN a.subtype = 'RECEIVABLE' THEN l.amount END), 0),\n"
    "                 COALESCE(SUM(CASE WHEN a.subtype = 'PAYABLE' THEN -l.amount END), 0)\n"
    "            FROM entries e\n"
    "            JOIN entry_lines l ON l.entry_id = e.id\n"
    "            JOIN accounts a ON a.id = l.account_id\n"
    "           WHERE e.book_id = ?1 AND e.party_id = ?2 AND e.status = 'POSTED'\n"
    "             AND a.subtype IN ('RECEIVABLE', 'PAYABLE')\n"
    "             AND e.date BETWEEN ?3 AND ?4\n"
    "           GROUP BY e.date, e.id ORDER BY e.date, e.id";

struct PartySides {
  Amount receivable = 0;
  Amount payable = 0;
};

Result<PartySides> party_opening(const ReportContext& ctx, std::int64_t party_id) {
  if (!ctx.request.from) return PartySides{};
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kPartyOpeningSql));
  statement.bind_int64(1, ctx.book.id).bind_int64(2, party_id).bind_text(3, date_text(*ctx.request.from));
  OV_TRY(statement.step_row());
  PartySides sides;
  sides.receivable = OV_TRY(statement.column_int64(0));
  sides.payable = OV_TRY(statement.column_int64(1));
  return sides;
}

Result<std::vector<PartyStatementRow>> party_movements(const ReportContext& ctx, std::int64_t party_id) {
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kPartyMovementsSql));
  statement.bind_int64(1, ctx.book.id)
      .bind_int64(2, party_id)
      .bind_text(3, from_bound_text(ctx.request.from))
      .bind_text(4, to_bound_text(ctx.request.to));
  std::vector<PartyStatementRow> rows;
  while (auto row = OV_TRY(read_party_statement_row(statement))) rows.push_back(std::move(*row));
  return rows;
}

ReportCell change_cell(Amount change) { return change == 0 ? ReportCell::empty() : ReportCell::money(change); }

Result<ReportView> party_overview(const ReportContext& ctx) {
  PartyBalanceTable parties =
      OV_TRY(open_party_balance_table(ctx, "Kişilerle alacak ve borç durumu", {"Kişi", "Alacağımız", "Borcumuz"}));
  parties.table.note = "Bir kişinin hareket dökümü için yukarıdan kişiyi seçin.";

  ReportView view =
      new_report_view(ctx.book, ctx.request, "Kişi hesap dökümü", report_as_of_text(ctx.request.today));
  view.stats = {money_stat("Toplam alacağımız", parties.receivable, Tone::Income),
                money_stat("Toplam borcumuz", parties.payable, Tone::Expense)};
  view.tables.push_back(std::move(parties.table));
  return view;
}

Result<ReportView> party_statement(const ReportContext& ctx, std::int64_t party_id) {
  const PartyDetail detail = OV_TRY(load_party_detail(ctx.connection, ctx.book.id, party_id, ctx.request.today));
  const PartySides opening = OV_TRY(party_opening(ctx, party_id));
  const std::vector<PartyStatementRow> movements = OV_TRY(party_movements(ctx, party_id));
  const Amount opening_net = OV_TRY(checked_sub(opening.receivable, opening.payable));

  ReportTable table;
  table.title = detail.party.name;
  table.columns = {{"Tarih", ColumnKind::Date},
                   {"İşlem", ColumnKind::Text},
                   {"Açıklama", ColumnKind::Text},
                   {"Alacağımızdaki değişim", ColumnKind::Money},
                   {"Borcumuzdaki değişim", ColumnKind::Money},
                   {"Net bakiye", ColumnKind::Money}};
  // The balances run over every movement, also over rows the screen leaves out.
  const std::int64_t shown = report_rows_wanted(ctx, static_cast<std::int64_t>(movements.size()));
  PartySides running = opening;
  for (const PartyStatementRow& row : movements) {
    running.receivable = OV_TRY(checked_add(running.receivable, row.receivable));
    running.payable = OV_TRY(checked_add(running.payable, row.payable));
    const Amount net = OV_TRY(checked_sub(running.receivable, running.payable));
    if (static_cast<std::int64_t>(table.rows.size()) >= shown) continue;
    table.rows.push_back({ReportCell::make_date(row.date), ReportCell::make_text(std::string(entry_kind_label(row.kind))),
                          text_cell_or_empty(row.description), change_cell(row.receivable),
                          change_cell(row.payable), ReportCell::money(net)});
  }
  const Amount closing_net = OV_TRY(checked_sub(running.receivable, running.payable));
  table.total = ReportRow{ReportCell::make_text("Dönem sonu"),     ReportCell::empty(),
                          ReportCell::empty(),                     ReportCell::money(running.receivable),
                          ReportCell::money(running.payable),      ReportCell::money(closing_net)};
  table.row_count = movements.size();
  table.note =
      "Net bakiye artıysa kişi bize borçludur; eksiyse biz ona borçluyuz. Tahsilat alacağımızı, ödeme borcumuzu "
      "azaltır.";

  ReportView view = new_report_view(ctx.book, ctx.request, "Kişi hesap dökümü", report_period_text(ctx.request));
  view.subject = detail.party.name;
  view.stats = {money_stat("Dönem başı net", opening_net),
                money_stat("Dönem sonu alacağımız", running.receivable, Tone::Income),
                money_stat("Dönem sonu borcumuz", running.payable, Tone::Expense),
                money_stat("Dönem sonu net", closing_net)};
  view.tables.push_back(std::move(table));
  return view;
}

}  // namespace

Result<ReportView> build_party_statement(const ReportContext& ctx) {
  if (ctx.request.party_id) return party_statement(ctx, *ctx.request.party_id);
  return party_overview(ctx);
}

}  // namespace ov
