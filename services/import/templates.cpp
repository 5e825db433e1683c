// Import template workbooks written with the XLSX writer into memory.
#include "services/import/templates.h"

#include <xlsxwriter.h>

#include <array>
#include <memory>

#include "services/files/memory_file.h"

namespace ov {
namespace {

AppError export_failed() { return AppError::business_rule("export_failed"); }

Status check(lxw_error error) {
  if (error != LXW_NO_ERROR) return fail(export_failed());
  return {};
}

struct TemplateKind {
  std::string_view kind;
  std::string_view label;
};

constexpr std::array<TemplateKind, 6> kKinds{{
    {"general", "Genel gelir-gider"},
    {"personal", "Bireysel ve aile"},
    {"farmer", "\u00C7ift\u00E7i"},
    {"business", "\u0130\u015Fletme ve esnaf"},
    {"ecommerce", "E-ticaret"},
    {"freelancer", "Serbest \u00E7al\u0131\u015Fan"},
}};

constexpr std::string_view kBank = "Banka hesab\u0131";

constexpr std::array<TemplateSampleRow, 3> kGeneral{{
    {"Gelir", "Gelirler", "", kBank, "", "", -12, 25000, "\u00D6rnek gelir"},
    {"Gider", "Giderler", "", kBank, "", "", -8, 3250.5, "\u00D6rnek gider"},
    {"Gider", "Giderler", "", kBank, "", "", -2, 780, "\u00D6rnek gider"},
}};

constexpr std::array<TemplateSampleRow, 5> kPersonal{{
    {"Gelir", "Maa\u015F", "", kBank, "", "", -20, 45000, "Kas\u0131m maa\u015F\u0131"},
    {"Gider", "Kira", "", kBank, "", "", -18, 12000, "Ev kiras\u0131"},
    {"Gider", "Market", "", "Nakit", "", "", -15, 1850.75, "Haftal\u0131k al\u0131\u015Fveri\u015F"},
    {"Gider", "Faturalar", "", kBank, "", "", -9, 640, "Elektrik faturas\u0131"},
    {"Gider", "Ula\u015F\u0131m", "", "Nakit", "", "", -3, 420.5, "Akbil"},
}};

constexpr std::array<TemplateSampleRow, 5> kFarmer{{
    {"Gider", "Tohum ve fide", "", kBank, "", "Domates", -60, 30000, "Domates fidesi"},
    {"Gider", "G\u00FCbre", "", kBank, "", "Domates", -45, 35000, "Taban g\u00FCbresi"},
    {"Gider", "Mazot", "", kBank, "", "", -30, 4500, "Trakt\u00F6r mazotu"},
    {"Gelir", "\u00DCr\u00FCn sat\u0131\u015F\u0131", "", kBank, "Hal komisyoncusu", "Domates", -10, 120000,
     "Domates sat\u0131\u015F\u0131"},
    {"Gelir", "Tar\u0131msal destekler", "", kBank, "", "", -5, 18000, "Mazot ve g\u00FCbre deste\u011Fi"},
}};

constexpr std::string_view kShop = "Merkez d\u00FCkk\u00E2n";

constexpr std::array<TemplateSampleRow, 5> kBusiness{{
    {"Gider", "Mal al\u0131\u015Flar\u0131", "", kBank, "Toptanc\u0131 A", kShop, -25, 42000, "Ayl\u0131k mal al\u0131m\u0131"},
    {"Gider", "\u0130\u015Fyeri kiras\u0131", "", kBank, "", kShop, -20, 12000, "D\u00FCkk\u00E2n kiras\u0131"},
    {"Gider", "Personel maa\u015Flar\u0131", "", kBank, "", kShop, -12, 18000, "Tezg\u00E2htar maa\u015F\u0131"},
    {"Gelir", "Sat\u0131\u015F gelirleri", "", kBank, "", kShop, -6, 85000, "Haftal\u0131k sat\u0131\u015Flar"},
    {"Gider", "Elektrik, su ve do\u011Falgaz", "", kBank, "", "", -2, 3500, "Faturalar"},
}};

constexpr std::string_view kStore = "Trendyol ma\u011Fazas\u0131";

constexpr std::array<TemplateSampleRow, 5> kEcommerce{{
    {"Gelir", "\u00DCr\u00FCn sat\u0131\u015Flar\u0131", "", kBank, "", kStore, -14, 140000, "Hakedi\u015F"},
    {"Gider", "Pazaryeri komisyonu", "", kBank, "", kStore, -14, 28000, "Komisyon kesintisi"},
    {"Gider", "Kargo", "", kBank, "", kStore, -13, 11000, "Kargo faturas\u0131"},
    {"Gider", "Reklam", "", kBank, "", "Kendi sitem", -10, 6000, "Reklam harcamas\u0131"},
    {"Gider", "\u00DCr\u00FCn al\u0131\u015F maliyeti", "", kBank, "Tedarik\u00E7i B", "", -7, 70000,
     "\u00DCr\u00FCn al\u0131m\u0131"},
}};

constexpr std::string_view kJob = "Banyo tadilat\u0131";

constexpr std::array<TemplateSampleRow, 4> kFreelancer{{
    {"Gelir", "Avans", "", kBank, "Ay\u015Fe Han\u0131m", kJob, -20, 5000, "Avans"},
    {"Gider", "Malzeme", "", kBank, "", kJob, -18, 6000, "Fayans ve yap\u0131\u015Ft\u0131r\u0131c\u0131"},
    {"Gider", "\u0130\u015F\u00E7ilik", "", kBank, "", kJob, -10, 3000, "Yard\u0131mc\u0131 usta"},
    {"Gelir", "\u0130\u015F ve hizmet geliri", "", kBank, "Ay\u015Fe Han\u0131m", kJob, -3, 15000, "Kalan tutar"},
}};

struct Column {
  std::string_view header;
  double width;
};

constexpr std::array<Column, 9> kColumns{{
    {"Tarih", 18},
    {"\u0130\u015Flem t\u00FCr\u00FC", 18},
    {"Tutar", 18},
    {"Kategori", 18},
    {"Alt kategori", 18},
    {"Hesap", 18},
    {"Ki\u015Fi", 18},
    {"Faaliyet", 18},
    {"A\u00E7\u0131klama", 34},
}};
constexpr lxw_col_t kAmountColumn = 2;

constexpr std::array<std::string_view, 9> kHelpLines{{
    "Bu \u015Fablonu doldurup Orvanta'da \"Excel'den aktar\" ile i\u00E7eri alabilirsiniz.",
    "Tarih: g\u00FCn.ay.y\u0131l (\u00F6r. 26.11.2026).",
    "\u0130\u015Flem t\u00FCr\u00FC: Gelir ya da Gider.",
    "Tutar: yaln\u0131z say\u0131 (\u00F6r. 1250,50). Para birimi simgesi yazmay\u0131n.",
    "Kategori: defterinizdeki kategori ad\u0131. Yoksa aktar\u0131m s\u0131ras\u0131nda onay\u0131n\u0131zla "
    "olu\u015Fturulur.",
    "Hesap: defterinizdeki hesap ad\u0131 (\u00F6r. Nakit, Banka hesab\u0131). Bo\u015F b\u0131rak\u0131rsan\u0131z "
    "aktar\u0131mda tek bir hesap se\u00E7ersiniz.",
    "Ki\u015Fi ve Faaliyet iste\u011Fe ba\u011Fl\u0131d\u0131r. Faaliyet, defterinizde daha \u00F6nce "
    "eklenmi\u015F olmal\u0131d\u0131r.",
    "Kullanmad\u0131\u011F\u0131n\u0131z s\u00FCtunlar\u0131 bo\u015F b\u0131rakabilir ya da silebilirsiniz.",
    "Aktarmadan \u00F6nce sat\u0131rlar\u0131 \u00F6n izlemede g\u00F6r\u00FCr, hatal\u0131 ve m\u00FCkerrer "
    "sat\u0131rlar\u0131 denetlersiniz.",
}};

struct WorkbookDeleter {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookDeleter>;

struct Styles {
  lxw_format* header = nullptr;
  lxw_format* amount_header = nullptr;
  lxw_format* date = nullptr;
  lxw_format* amount = nullptr;
};

Result<Styles> make_styles(lxw_workbook* workbook) {
  Styles s;
  for (lxw_format** slot : {&s.header, &s.amount_header, &s.date, &s.amount}) {
    *slot = workbook_add_format(workbook);
    if (*slot == nullptr) return fail(export_failed());
  }
  format_set_bold(s.header);
  format_set_text_wrap(s.header);
  format_set_bold(s.amount_header);
  format_set_align(s.amount_header, LXW_ALIGN_RIGHT);
  format_set_num_format(s.date, "dd.mm.yyyy");
  format_set_num_format(s.amount, "#,##0.00");
  return s;
}

Status write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view text,
                  lxw_format* format = nullptr) {
  return check(worksheet_write_string(sheet, row, col, std::string(text).c_str(), format));
}

Status write_sample(lxw_worksheet* sheet, lxw_row_t row, const TemplateSampleRow& sample, Date today,
                    const Styles& styles) {
  const Date date = OV_TRY(add_days(today, sample.day_offset));
  lxw_datetime when{date.year, date.month, date.day, 0, 0, 0};
  OV_TRY(check(worksheet_write_datetime(sheet, row, 0, &when, styles.date)));
  OV_TRY(write_text(sheet, row, 1, sample.kind_word));
  OV_TRY(check(worksheet_write_number(sheet, row, kAmountColumn, sample.amount, styles.amount)));
  const std::array<std::string_view, 6> texts{sample.category, sample.subcategory, sample.account,
                                              sample.party,    sample.activity,    sample.description};
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (!texts[i].empty()) OV_TRY(write_text(sheet, row, static_cast<lxw_col_t>(3 + i), texts[i]));
  return {};
}

}  // namespace

Result<std::string_view> find_import_template(std::string_view kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.label;
  return fail(AppError::validation("unknown_template"));
}

std::span<const TemplateSampleRow> template_sample_rows(std::string_view kind) {
  if (kind == "personal") return kPersonal;
  if (kind == "farmer") return kFarmer;
  if (kind == "business") return kBusiness;
  if (kind == "ecommerce") return kEcommerce;
  if (kind == "freelancer") return kFreelancer;
  return kGeneral;
}

Result<std::string> build_import_template_workbook(std::string_view kind, bool with_samples, Date today) {
  OV_TRY(find_import_template(kind));
  auto file = MemoryFile::create();
  if (!file) return fail(export_failed());
  const std::string path = file->path();
  lxw_workbook_options options{};
  WorkbookPtr workbook(workbook_new_opt(path.c_str(), &options));
  if (!workbook) return fail(export_failed());
  const Styles styles = OV_TRY(make_styles(workbook.get()));

  lxw_worksheet* data = workbook_add_worksheet(workbook.get(), "Kay\u0131tlar");
  if (data == nullptr) return fail(export_failed());
  for (lxw_col_t c = 0; c < kColumns.size(); ++c) {
    OV_TRY(write_text(data, 0, c, kColumns[c].header, c == kAmountColumn ? styles.amount_header : styles.header));
    OV_TRY(check(worksheet_set_column(data, c, c, kColumns[c].width, nullptr)));
  }
  worksheet_freeze_panes(data, 1, 0);
  if (with_samples) {
    lxw_row_t row = 1;
    for (const TemplateSampleRow& sample : template_sample_rows(kind))
      OV_TRY(write_sample(data, row++, sample, today, styles));
  }

  lxw_worksheet* help = workbook_add_worksheet(workbook.get(), "Nas\u0131l doldurulur");
  if (help == nullptr) return fail(export_failed());
  OV_TRY(check(worksheet_set_column(help, 0, 0, 110, nullptr)));
  for (lxw_row_t r = 0; r < kHelpLines.size(); ++r) OV_TRY(write_text(help, r, 0, kHelpLines[r]));

  // Closing saves and frees the workbook whatever the outcome.
  OV_TRY(check(workbook_close(workbook.release())));
  auto bytes = file->read_all();
  if (!bytes || bytes->empty()) return fail(export_failed());
  return std::move(*bytes);
}

}  // namespace ov
