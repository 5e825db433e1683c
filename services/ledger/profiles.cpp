// The purpose catalogue as plain tables compiled into the program, with the
// one-time check that guards every use of it.
#include "services/ledger/profiles.h"

#include <algorithm>
#include <set>
#include <utility>

namespace ov {
namespace {

using enum DemoAccount;

DemoEntry income(std::string category, DemoAccount account, Amount amount, int days_ago, std::string description) {
  return DemoEntry{true, std::move(category), account, amount, days_ago, std::move(description)};
}

DemoEntry expense(std::string category, DemoAccount account, Amount amount, int days_ago, std::string description) {
  return DemoEntry{false, std::move(category), account, amount, days_ago, std::move(description)};
}

ProfileCatalog build_catalog() {
  ProfileCatalog catalog;
  catalog.profiles = {
      Profile{
          .id = "personal",
          .label = "Kişisel",
          .description = "Kendi gelirlerinizi, harcamalarınızı ve birikimlerinizi takip edin.",
          .book_name = "Kişisel Defterim",
          .income_categories = {"Maaş", "Ek Gelir", "Faiz ve Getiri", "Diğer Gelirler"},
          .expense_categories = {"Market", "Kira", "Faturalar", "Ulaşım", "Sağlık", "Giyim", "Eğlence",
                                 "Diğer Giderler"},
          .demo_cash_opening = 250000,
          .demo_bank_opening = 1500000,
          .demo_entries = {income("Maaş", Bank, 4500000, 25, "Aylık maaş"),
                           expense("Kira", Bank, 1800000, 24, "Ev kirası"),
                           expense("Faturalar", Bank, 125000, 20, "Elektrik faturası"),
                           expense("Market", Cash, 85050, 12, "Haftalık market alışverişi"),
                           expense("Ulaşım", Cash, 50000, 7, "Toplu taşıma kartı yükleme"),
                           income("Ek Gelir", Cash, 300000, 3, "Serbest çeviri işi")},
      },
      Profile{
          .id = "family",
          .label = "Aile",
          .description = "Hanenin ortak bütçesini, okul ve ev giderlerini birlikte yönetin.",
          .book_name = "Aile Bütçesi",
          .income_categories = {"Maaş", "Çocuk Yardımı", "Kira Geliri", "Diğer Gelirler"},
          .expense_categories = {"Market", "Kira", "Faturalar", "Eğitim", "Sağlık", "Ulaşım", "Çocuk",
                                 "Tatil", "Diğer Giderler"},
          .demo_cash_opening = 400000,
          .demo_bank_opening = 2500000,
          .demo_entries = {income("Maaş", Bank, 6500000, 28, "Eşlerin maaşları"),
                           expense("Kira", Bank, 2200000, 27, "Ev kirası"),
                           expense("Eğitim", Bank, 750000, 21, "Okul servis ücreti"),
                           expense("Market", Cash, 240000, 14, "Aylık market alışverişi"),
                           expense("Faturalar", Bank, 98000, 10, "Doğalgaz faturası"),
                           expense("Çocuk", Cash, 65000, 4, "Kırtasiye alışverişi")},
      },
      Profile{
          .id = "farmer",
          .label = "Çiftçi",
          .description = "Tarla, sezon ve hasat gelirlerinizi; tohum, gübre ve mazot giderlerinizi izleyin.",
          .book_name = "Çiftlik Defteri",
          .income_categories = {"Ürün Satışı", "Destekleme Ödemesi", "Kira Geliri", "Diğer Gelirler"},
          .expense_categories = {"Tohum ve Fide", "Gübre", "İlaç", "Mazot", "İşçilik", "Sulama",
                                 "Makine Bakımı", "Diğer Giderler"},
          .demo_cash_opening = 500000,
          .demo_bank_opening = 4000000,
          .demo_entries = {expense("Tohum ve Fide", Bank, 1250000, 60, "Buğday tohumu"),
                           expense("Gübre", Bank, 980000, 45, "Taban gübresi"),
                           expense("Mazot", Cash, 420000, 30, "Traktör mazotu"),
                           expense("İşçilik", Cash, 600000, 15, "Çapa işçiliği"),
                           income("Destekleme Ödemesi", Bank, 850000, 10, "Mazot ve gübre desteği"),
                           income("Ürün Satışı", Bank, 5200000, 2, "Buğday satışı")},
      },
      Profile{
          .id = "livestock",
          .label = "Hayvancılık",
          .description = "Sürünüzün süt ve hayvan satışlarını, yem ve veteriner giderlerini tutun.",
          .book_name = "Hayvancılık Defteri",
          .income_categories = {"Süt Satışı", "Hayvan Satışı", "Destekleme Ödemesi", "Diğer Gelirler"},
          .expense_categories = {"Yem", "Veteriner ve İlaç", "Hayvan Alımı", "Ahır Giderleri", "İşçilik",
                                 "Diğer Giderler"},
          .demo_cash_opening = 300000,
          .demo_bank_opening = 3500000,
          .demo_entries = {expense("Yem", Bank, 1450000, 40, "Süt yemi"),
                           expense("Veteriner ve İlaç", Cash, 180000, 33, "Aşı ve muayene"),
                           income("Süt Satışı", Bank, 2100000, 30, "Mandıra ödemesi"),
                           expense("Ahır Giderleri", Cash, 95000, 18, "Ahır onarımı"),
                           income("Hayvan Satışı", Bank, 4500000, 8, "Dana satışı"),
                           income("Süt Satışı", Bank, 2250000, 1, "Mandıra ödemesi")},
      },
      Profile{
          .id = "tradesman",
          .label = "Esnaf",
          .description = "Dükkânınızın günlük satışlarını, kira ve malzeme giderlerini takip edin.",
          .book_name = "Dükkân Defteri",
          .income_categories = {"Satış", "Hizmet Geliri", "Diğer Gelirler"},
          .expense_categories = {"Mal Alımı", "Dükkân Kirası", "Faturalar", "Personel", "Vergi ve Harçlar",
                                 "Diğer Giderler"},
          .demo_cash_opening = 600000,
          .demo_bank_opening = 2000000,
          .demo_entries = {expense("Mal Alımı", Bank, 1600000, 20, "Toptancı alışverişi"),
                           expense("Dükkân Kirası", Bank, 1200000, 19, "Dükkân kirası"),
                           income("Satış", Cash, 350000, 14, "Günlük satış"),
                           income("Satış", Cash, 420000, 7, "Günlük satış"),
                           expense("Faturalar", Bank, 140000, 5, "Elektrik faturası"),
                           income("Hizmet Geliri", Bank, 250000, 2, "Tamir işi")},
      },
      Profile{
          .id = "business",
          .label = "İşletme",
          .description = "Küçük işletmenizin satışlarını, giderlerini, müşteri ve tedarikçilerini yönetin.",
          .book_name = "İşletme Defteri",
          .income_categories = {"Satış Gelirleri", "Hizmet Gelirleri", "Faiz Gelirleri", "Diğer Gelirler"},
          .expense_categories = {"Mal ve Hizmet Alımı", "Kira", "Personel", "Faturalar", "Vergi ve SGK",
                                 "Pazarlama", "Ofis Giderleri", "Diğer Giderler"},
          .demo_cash_opening = 500000,
          .demo_bank_opening = 10000000,
          .demo_entries = {income("Satış Gelirleri", Bank, 8500000, 26, "Toptan satış"),
                           expense("Personel", Bank, 4200000, 25, "Maaş ödemeleri"),
                           expense("Kira", Bank, 2500000, 24, "Ofis kirası"),
                           expense("Vergi ve SGK", Bank, 1350000, 16, "SGK primi"),
                           income("Hizmet Gelirleri", Bank, 1800000, 9, "Danışmanlık hizmeti"),
                           expense("Ofis Giderleri", Cash, 75000, 3, "Kırtasiye ve çay")},
      },
      Profile{
          .id = "ecommerce",
          .label = "E-ticaret",
          .description = "Pazar yeri ve kendi mağazanızdaki satışları, kargo ve komisyon giderlerini izleyin.",
          .book_name = "E-ticaret Defteri",
          .income_categories = {"Pazar Yeri Satışları", "Web Sitesi Satışları", "Diğer Gelirler"},
          .expense_categories = {"Ürün Alımı", "Kargo", "Komisyon", "Reklam", "Paketleme", "Yazılım ve Abonelik",
                                 "Diğer Giderler"},
          .demo_cash_opening = 100000,
          .demo_bank_opening = 3000000,
          .demo_entries = {expense("Ürün Alımı", Bank, 1900000, 30, "Toptan ürün alımı"),
                           income("Pazar Yeri Satışları", Bank, 2750000, 21, "Haftalık hakediş"),
                           expense("Komisyon", Bank, 330000, 21, "Pazar yeri komisyonu"),
                           expense("Kargo", Bank, 185000, 14, "Kargo faturası"),
                           expense("Reklam", Bank, 150000, 9, "Sosyal medya reklamı"),
                           income("Web Sitesi Satışları", Bank, 980000, 4, "Sanal pos tahsilatı")},
      },
      Profile{
          .id = "freelancer",
          .label = "Serbest Çalışan",
          .description = "Projelerinizin ödemelerini, vergi ve çalışma giderlerinizi bir arada görün.",
          .book_name = "Serbest Çalışma Defteri",
          .income_categories = {"Proje Ödemeleri", "Danışmanlık", "Telif Gelirleri", "Diğer Gelirler"},
          .expense_categories = {"Ekipman", "Yazılım ve Abonelik", "İnternet ve Telefon", "Vergi ve Bağ-Kur",
                                 "Muhasebe", "Ulaşım", "Diğer Giderler"},
          .demo_cash_opening = 150000,
          .demo_bank_opening = 2500000,
          .demo_entries = {income("Proje Ödemeleri", Bank, 3500000, 27, "Web sitesi projesi"),
                           expense("Yazılım ve Abonelik", Bank, 95000, 22, "Tasarım yazılımı aboneliği"),
                           expense("Vergi ve Bağ-Kur", Bank, 780000, 17, "Bağ-Kur primi"),
                           expense("Muhasebe", Bank, 250000, 12, "Mali müşavir ücreti"),
                           income("Danışmanlık", Bank, 1200000, 6, "Saatlik danışmanlık"),
                           expense("Ulaşım", Cash, 40000, 2, "Müşteri ziyareti")},
      },
      Profile{
          .id = "custom",
          .label = "Özel",
          .description = "Boş bir defterle başlayın; kategorileri kendiniz oluşturun.",
          .book_name = "Defterim",
          .income_categories = {"Gelirler"},
          .expense_categories = {"Giderler"},
          .demo_cash_opening = 100000,
          .demo_bank_opening = 500000,
          .demo_entries = {income("Gelirler", Bank, 250000, 10, "Örnek gelir"),
                           expense("Giderler", Cash, 45000, 5, "Örnek gider")},
      },
  };
  return catalog;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool unique(const std::vector<std::string>& names) {
  return std::set<std::string>(names.begin(), names.end()).size() == names.size();
}

}  // namespace

const Profile* ProfileCatalog::find(std::string_view id) const {
  for (const Profile& profile : profiles)
    if (profile.id == id) return &profile;
  return nullptr;
}

Status check_profile_catalog(const ProfileCatalog& catalog) {
  const AppError invalid = AppError::unexpected("profile_catalog_invalid");
  if (catalog.profiles.empty()) return fail(invalid);
  std::set<std::string> ids;
  for (const Profile& p : catalog.profiles) {
    if (p.id.empty() || p.label.empty() || p.book_name.empty() || !ids.insert(p.id).second) return fail(invalid);
    if (!unique(p.income_categories) || !unique(p.expense_categories)) return fail(invalid);
    if (p.demo_cash_opening < 0 || p.demo_bank_opening < 0) return fail(invalid);
    for (const DemoEntry& e : p.demo_entries) {
      const auto& side = e.income ? p.income_categories : p.expense_categories;
      if (e.amount < 1 || e.days_ago < 0 || !has(side, e.category)) return fail(invalid);
    }
  }
  return {};
}

Result<const ProfileCatalog*> profile_catalog() {
  static const Result<ProfileCatalog> checked = []() -> Result<ProfileCatalog> {
    ProfileCatalog catalog = build_catalog();
    OV_TRY(check_profile_catalog(catalog));
    return catalog;
  }();
  if (!checked) return fail(checked.error());
  return &*checked;
}

Result<std::vector<std::string>> checked_profile_ids(const std::vector<std::string>& ids) {
  if (ids.empty()) return fail(AppError::validation("profile_required"));
  const ProfileCatalog* catalog = OV_TRY(profile_catalog());
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    if (has(out, id)) continue;
    if (catalog->find(id) == nullptr) return fail(with_param(AppError::validation("unknown_profile"), "id", id));
    out.push_back(id);
  }
  return out;
}

}  // namespace ov
