// The catalogue of reports: the fixed base table, and the work reports that a
// book's activity kinds or purposes add just before the assets report.
#include "services/reports/catalogue.h"

#include <algorithm>
#include <array>

#include "storage/repo/activities_goals.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

struct CatalogueRow {
  std::string_view kind;
  std::string_view title;
  std::string_view description;
  std::string_view group;
  bool period;
  std::string_view picker;  // empty for none
};

constexpr std::array<CatalogueRow, 15> kBaseReports = {{
    {"summary", "Gelir-gider özeti", "Dönemin geliri, gideri ve farkı; ay ay karşılaştırma.", "general", true, ""},
    {"income", "Gelir raporu", "Gelirlerin kategorilere dağılımı ve gelir kayıtları.", "general", true, ""},
    {"expense", "Gider raporu", "Giderlerin kategorilere dağılımı ve gider kayıtları.", "general", true, ""},
    {"categories", "Kategori bazlı harcamalar", "Harcamalar kategori ve alt kategori ayrıntısıyla.", "general", true,
     ""},
    {"accounts", "Hesap hareketleri", "Hesaplara giren ve çıkan para; seçilen hesabın dökümü.", "general", true,
     "account"},
    {"cashflow", "Nakit akışı", "Kasaya ve bankaya gerçekten giren ve çıkan para.", "general", true, ""},
    {"records", "İşlem dökümü", "Bütün gelir ve gider kayıtları; yeniden içe aktarılabilir.", "general", true, ""},
    {"debts", "Borç ve alacaklar", "Açık alacaklar ve borçlar, kişi ve vadeleriyle.", "credit", false, ""},
    {"party", "Kişi hesap dökümü", "Kişilerle alacak-borç durumu; seçilen kişinin hareketleri.", "credit", true,
     "party"},
    {"loans", "Kredi ve taksitler", "Krediler, kalan borç ve ödenmemiş taksitler.", "credit", false, ""},
    {"cards", "Kredi kartı hareketleri", "Kartla yapılan harcamalar ve ödemeler.", "credit", true, "card"},
    {"budget", "Bütçe gerçekleşmeleri", "Aylık sınır, harcanan tutar ve kullanım oranı.", "plan", true, ""},
    {"recurring", "Düzenli gelir ve giderler", "Tanımlı düzenli kalemler ve sıradaki tarihleri (plan).", "plan", false,
     ""},
    {"activities", "Faaliyet bazlı gelir-gider", "Her faaliyetin geliri, gideri ve farkı.", "work", true, ""},
    {"assets", "Varlıklar ve birikimler", "Nakit, döviz, altın, alacak ve borçlar; birikim hedefleri.", "assets",
     false, ""},
}};

struct WorkReport {
  CatalogueRow row;
  std::array<std::string_view, 2> activity_kinds;  // unused places empty
  std::array<std::string_view, 2> purposes;
};

constexpr std::array<WorkReport, 5> kWorkReports = {{
    {{"farm", "Tarla ve üretim raporu", "Tarla ve ürün bazlı maliyet, hasat, verim; sezon karşılaştırması.", "work",
      true, ""},
     {"SEASON", "FIELD"},
     {"farmer"}},
    {{"livestock", "Hayvancılık raporu", "Hayvan grubu bazlı gelir, gider, üretim ve birim maliyet.", "work", true,
      ""},
     {"HERD"},
     {"livestock"}},
    {{"branches", "Şube ve faaliyet raporu", "Şube ve faaliyet bazlı gelir-gider; müşteri ve tedarikçi hesapları.",
      "work", true, ""},
     {"OTHER", "PROJECT"},
     {"business", "tradesman"}},
    {{"channels", "Satış kanalı raporu", "Kanal bazlı satış; komisyon, kargo ve reklam giderleri.", "work", true, ""},
     {"CHANNEL"},
     {"ecommerce"}},
    {{"jobs", "İş ve müşteri raporu", "İş bazlı gelir-gider, alınan avanslar ve kalan tahsilatlar.", "work", true,
      ""},
     {"JOB"},
     {"freelancer"}},
}};

ReportCatalogEntry to_entry(const CatalogueRow& row) {
  ReportCatalogEntry entry;
  entry.kind = std::string(row.kind);
  entry.title = std::string(row.title);
  entry.description = std::string(row.description);
  entry.group = std::string(row.group);
  entry.period = row.period;
  if (!row.picker.empty()) entry.picker = std::string(row.picker);
  return entry;
}

bool holds_any(const std::vector<std::string>& values, const std::array<std::string_view, 2>& wanted) {
  return std::ranges::any_of(values, [&](const std::string& value) {
    return std::ranges::any_of(wanted, [&](std::string_view w) { return !w.empty() && w == value; });
  });
}

}  // namespace

Result<std::vector<ReportCatalogEntry>> load_report_list(Connection& connection, std::int64_t book_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::vector<Activity> activities = OV_TRY(query_activities(connection, book_id, ActivityPeriod{}));
  std::vector<std::string> kinds;
  kinds.reserve(activities.size());
  for (const Activity& activity : activities) kinds.push_back(activity.kind);

  std::vector<ReportCatalogEntry> list;
  for (const CatalogueRow& row : kBaseReports) {
    if (row.kind == "activities" && kinds.empty()) continue;
    if (row.kind == "assets") {
      for (const WorkReport& work : kWorkReports) {
        if (holds_any(kinds, work.activity_kinds) || holds_any(book.profiles, work.purposes)) {
          list.push_back(to_entry(work.row));
        }
      }
    }
    list.push_back(to_entry(row));
  }
  return list;
}

std::string_view report_title(std::string_view kind) {
  for (const CatalogueRow& row : kBaseReports) {
    if (row.kind == kind) return row.title;
  }
  for (const WorkReport& work : kWorkReports) {
    if (work.row.kind == kind) return work.row.title;
  }
  return {};
}

}  // namespace ov
