// The records report: every income and expense record of the period in one
// flat table whose headings the import recognises, so that an exported file
// can be read back into another book.
#include <string>
#include <string_view>
#include <vector>

#include "core/amount_text.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "storage/db.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

// Counted over the same record body as the list, so totals and rows agree.
const std::string kRecordTotalsSql =
    "SELECT COUNT(*),\n"
    "             COALESCE(SUM(CASE WHEN t.type = 'INCOME' THEN -t.effect END), 0),\n"
    "             COALESCE(SUM(CASE WHEN t.type = 'EXPENSE' THEN t.effect END), 0)\n" +
    std::string(kEntryEffectFrom);

struct RecordTotals {
  std::int64_t count = 0;
  Amount income = 0;
  Amount expense = 0;
};

Result<RecordTotals> record_totals(const ReportContext& ctx) {
  Statement statement = OV_TRY(ctx.connection.prepare_cached(kRecordTotalsSql));
  statement.bind_int64(1, ctx.book.id)
      .bind_text(2, from_bound_text(ctx.request.from))
      .bind_text(3, to_bound_text(ctx.request.to));
  OV_TRY(statement.step_row());
  RecordTotals totals;
  totals.count = OV_TRY(statement.column_int64(0));
  totals.income = OV_TRY(statement.column_int64(1));
  totals.expense = OV_TRY(statement.column_int64(2));
  return totals;
}

// The rate of a money line in another currency than the book's: "32,5 (USD)".
ReportCell rate_cell(const std::string& book_currency, const IncomeExpenseEntry& record) {
  if (!record.money_account || !record.money_currency || !record.money_rate_micro ||
      *record.money_currency == book_currency) {
    return ReportCell::empty();
  }
  return ReportCell::number(trim_decimal_zeros(format_amount(*record.money_rate_micro, 6)) + " (" +
                            *record.money_currency + ")");
}

ReportRow record_row(const std::string& book_currency, const IncomeExpenseEntry& record) {
  const bool has_parent = record.category_parent.has_value();
  return {ReportCell::make_date(record.date),
          ReportCell::make_text(record.income ? "Gelir" : "Gider"),
          ReportCell::money(record.amount),
          text_cell_or_empty(has_parent ? record.category_parent : record.category),
          has_parent ? text_cell_or_empty(record.category) : ReportCell::empty(),
          text_cell_or_empty(record.money_account),
          text_cell_or_empty(record.party),
          text_cell_or_empty(record.activity),
          text_cell_or_empty(record.description),
          ReportCell::make_text(book_currency),
          rate_cell(book_currency, record)};
}

// What reading the rows needs, by value: a file export reads them after the
// builder has returned.
struct RecordRows {
  Connection* connection = nullptr;
  std::int64_t book_id = 0;
  std::string currency;
  std::optional<Date> from, to;
  std::int64_t wanted = 0;

  // The first `wanted` records in record order, each one's row handed to
  // `take` (as ReportRow&&) as soon as it is read.
  template <class Take>
  Status read(Take&& take) const {
    return read_report_pages(0, wanted, [&](std::int64_t limit, std::int64_t offset) -> Result<std::int64_t> {
      std::int64_t read = 0;
      OV_TRY(for_each_income_expense_entry(*connection, book_id, from, to, limit, offset,
                                           [&](IncomeExpenseEntry&& record) -> Status {
                                             ++read;
                                             return take(record_row(currency, record));
                                           }));
      return read;
    });
  }
};

}  // namespace

Result<ReportView> build_records_report(const ReportContext& ctx) {
  const RecordTotals totals = OV_TRY(record_totals(ctx));

  ReportTable table;
  table.title = "Gelir ve gider kayıtları";
  table.columns = {{"Tarih", ColumnKind::Date},        {"İşlem türü", ColumnKind::Text}, {"Tutar", ColumnKind::Money},
                   {"Kategori", ColumnKind::Text},     {"Alt kategori", ColumnKind::Text}, {"Hesap", ColumnKind::Text},
                   {"Kişi", ColumnKind::Text},         {"Faaliyet", ColumnKind::Text},   {"Açıklama", ColumnKind::Text},
                   {"Para birimi", ColumnKind::Text},  {"Dövizli hesap kuru", ColumnKind::Text}};
  const RecordRows rows{&ctx.connection, ctx.book.id, ctx.book.base_currency, ctx.request.from, ctx.request.to,
                        report_rows_wanted(ctx, totals.count)};
  if (ctx.stream_rows) {
    table.streamed = StreamedRows(static_cast<std::uint64_t>(rows.wanted), [rows](const ReportRowSink& sink) {
      return rows.read([&](ReportRow&& row) { return sink(row); });
    });
  } else {
    OV_TRY(rows.read([&](ReportRow&& row) -> Status {
      table.rows.push_back(std::move(row));
      return {};
    }));
  }
  table.row_count = static_cast<std::uint64_t>(totals.count);
  table.note =
      "Tutarlar defterin para birimindedir. Bu dosya Excel ya da CSV olarak dışa aktarılıp \"Excel'den aktar\" ile "
      "başka bir deftere yeniden alınabilir.";

  ReportView view = new_report_view(ctx.book, ctx.request, "İşlem dökümü", report_period_text(ctx.request));
  view.stats = {ReportStat{"Kayıt sayısı", count_cell(totals.count), std::nullopt, std::nullopt},
                money_stat("Toplam gelir", totals.income, Tone::Income),
                money_stat("Toplam gider", totals.expense, Tone::Expense)};
  view.tables.push_back(std::move(table));
  view.notes.emplace_back(kAccrualNote);
  return view;
}

}  // namespace ov
