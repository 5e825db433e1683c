// The recurring plan report: each recurring item with its frequency, next date
// and state, expenses and income apart; a plan, not realised figures.
#include <string>
#include <string_view>
#include <vector>

#include "services/planning/recurring_views.h"
#include "services/reports/engine.h"

namespace ov {
namespace {

std::string frequency_text(std::string_view unit, std::uint32_t every) {
  struct Words {
    std::string_view every_form;
    std::string_view once_per;
  };
  Words words{"Her ay", "ayda bir"};  // an unknown unit reads as monthly
  if (unit == "DAY") words = {"Her gün", "günde bir"};
  if (unit == "WEEK") words = {"Her hafta", "haftada bir"};
  if (unit == "YEAR") words = {"Her yıl", "yılda bir"};
  if (every <= 1) return std::string(words.every_form);
  return std::to_string(every) + " " + std::string(words.once_per);
}

std::string_view status_text(const RecurringView& item) {
  if (item.status == "ACTIVE") return item.due_count > 0 ? "Tarihi geldi" : "Sürüyor";
  if (item.status == "PAUSED") return "Durduruldu";
  if (item.status == "ENDED") return "Sonlandırıldı";
  return "Bitti";
}

ReportTable plan_table(std::string title, const std::vector<RecurringView>& items, bool income) {
  ReportTable table;
  table.title = std::move(title);
  table.columns = {{"Ad", ColumnKind::Text},     {"Kategori", ColumnKind::Text},      {"Hesap", ColumnKind::Text},
                   {"Tutar", ColumnKind::Money}, {"Sıklık", ColumnKind::Text},        {"Sıradaki tarih", ColumnKind::Date},
                   {"Durum", ColumnKind::Text}};
  for (const RecurringView& item : items) {
    if (item.income != income) continue;
    table.rows.push_back({ReportCell::make_text(item.name), ReportCell::make_text(item.category),
                          ReportCell::make_text(item.account), ReportCell::money(item.amount),
                          ReportCell::make_text(frequency_text(item.unit, item.every)),
                          item.next_date ? ReportCell::make_date(*item.next_date) : ReportCell::empty(),
                          ReportCell::make_text(std::string(status_text(item)))});
  }
  table.row_count = table.rows.size();
  return table;
}

}  // namespace

Result<ReportView> build_recurring_report(const ReportContext& ctx) {
  const std::vector<RecurringView> items = OV_TRY(load_recurring_list(ctx.connection, ctx.book.id, ctx.request.today));
  ReportView view =
      new_report_view(ctx.book, ctx.request, "Düzenli gelir ve giderler", report_as_of_text(ctx.request.today));
  view.tables.push_back(plan_table("Düzenli giderler", items, false));
  view.tables.push_back(plan_table("Düzenli gelirler", items, true));
  view.notes.emplace_back(
      "Bu liste PLANDIR: tanımlı düzenli kalemleri ve sıradaki tarihlerini gösterir. Kaydedilmiş olanlar gelir ve "
      "gider raporlarında, henüz kaydedilmemiş olanlar yalnız burada ve takvimde görünür; gerçekleşmiş toplamlara "
      "katılmaz.");
  return view;
}

}  // namespace ov
