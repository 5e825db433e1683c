// Import templates: kinds, sample rows, and the workbook read back as an import would read it.
#include <gtest/gtest.h>

#include <zip.h>

#include <cmath>
#include <string>
#include <tuple>

#include "services/import/cells.h"
#include "services/import/columns.h"
#include "services/import/read.h"
#include "services/import/templates.h"
#include "support_storage/fixture_book.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov {
namespace {

using testing::date_of;

// One part of the written archive as text.
std::string part_of(const std::string& bytes, const char* name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return {};
  }
  std::string out;
  zip_stat_t st;
  if (zip_stat(archive, name, 0, &st) == 0) {
    if (zip_file_t* f = zip_fopen(archive, name, 0)) {
      out.resize(st.size);
      zip_fread(f, out.data(), st.size);
      zip_fclose(f);
    }
  }
  zip_discard(archive);
  return out;
}

class ImportTemplates : public ::testing::Test {
 protected:
  std::filesystem::path build(std::string_view kind, bool samples, std::string_view today = "2026-01-05") {
    auto bytes = build_import_template_workbook(kind, samples, date_of(today));
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().code);
    last_ = bytes ? *bytes : std::string();
    return testing::write_bytes(dir_ / (std::string(kind) + ".xlsx"), last_);
  }
  ImportSheet sheet(const std::filesystem::path& path, const char* name) {
    auto s = read_import_sheet(path, std::string(name));
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().code);
    return s ? *s : ImportSheet{};
  }

  testing::TempDir dir_;
  std::string last_;
};

TEST_F(ImportTemplates, KindsLabelsAndSampleRows) {
  const std::tuple<const char*, const char*, std::size_t> kinds[] = {
      {"general", "Genel gelir-gider", 3},         {"personal", "Bireysel ve aile", 5},
      {"farmer", "\u00C7ift\u00E7i", 5},           {"business", "\u0130\u015Fletme ve esnaf", 5},
      {"ecommerce", "E-ticaret", 5},                {"freelancer", "Serbest \u00E7al\u0131\u015Fan", 4},
  };
  for (const auto& [kind, label, rows] : kinds) {
    EXPECT_EQ(find_import_template(kind).value(), label);
    EXPECT_EQ(template_sample_rows(kind).size(), rows) << kind;
  }
  EXPECT_EQ(find_import_template("Farmer").error(), AppError::validation("unknown_template"));
  EXPECT_EQ(find_import_template("").error().code, "unknown_template");
  EXPECT_EQ(template_sample_rows("other").data(), template_sample_rows("general").data());
  for (const auto& [kind, label, rows] : kinds)
    for (const auto& row : template_sample_rows(kind)) {
      EXPECT_TRUE(row.subcategory.empty());
      EXPECT_NE(parse_kind_word(row.kind_word), ImportRowKind::Unknown);
      EXPECT_EQ(std::round(row.amount * 100) / 100, row.amount);
    }
  EXPECT_EQ(build_import_template_workbook("Farmer", true, date_of("2026-01-05")).error().code, "unknown_template");
}

TEST_F(ImportTemplates, GeneralSamplesReadBackAsAnImportReadsThem) {
  const auto path = build("general", true);
  auto info = inspect_import_file(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->sheets, (std::vector<ImportSheetInfo>{{"Kay\u0131tlar", 4}, {"Nas\u0131l doldurulur", 9}}));

  const ImportSheet data = sheet(path, "Kay\u0131tlar");
  ASSERT_EQ(data.rows.size(), 4u);
  const ImportCell E = ImportCell::empty();
  auto T = [](const char* t) { return ImportCell::of_text(t); };
  EXPECT_EQ(data.rows[0], (ImportRowCells{T("Tarih"), T("\u0130\u015Flem t\u00FCr\u00FC"), T("Tutar"), T("Kategori"),
                                          T("Alt kategori"), T("Hesap"), T("Ki\u015Fi"), T("Faaliyet"),
                                          T("A\u00E7\u0131klama")}));
  EXPECT_EQ(data.rows[1], (ImportRowCells{ImportCell::of_date(date_of("2025-12-24")), T("Gelir"),
                                          ImportCell::of_number(25000), T("Gelirler"), E, T("Banka hesab\u0131"), E, E,
                                          T("\u00D6rnek gelir")}));
  EXPECT_EQ(data.rows[2][0], ImportCell::of_date(date_of("2025-12-28")));
  EXPECT_EQ(data.rows[2][2], ImportCell::of_number(3250.5));
  EXPECT_EQ(data.rows[3][0], ImportCell::of_date(date_of("2026-01-03")));

  const std::string sheet_xml = part_of(last_, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet_xml.find("ySplit=\"1\""), std::string::npos);
  EXPECT_NE(sheet_xml.find("width=\"34"), std::string::npos);
  const std::string styles = part_of(last_, "xl/styles.xml");
  EXPECT_NE(styles.find("formatCode=\"dd.mm.yyyy\""), std::string::npos);
  EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos);
}

TEST_F(ImportTemplates, WithoutSamplesOnlyTheHeaderAndTheFullHelpSheet) {
  const auto path = build("business", false);
  EXPECT_EQ(sheet(path, "Kay\u0131tlar").rows.size(), 1u);
  const ImportSheet help = sheet(path, "Nas\u0131l doldurulur");
  ASSERT_EQ(help.rows.size(), 9u);
  EXPECT_EQ(help.rows[0],
            ImportRowCells{ImportCell::of_text(
                "Bu \u015Fablonu doldurup Orvanta'da \"Excel'den aktar\" ile i\u00E7eri alabilirsiniz.")});
  EXPECT_EQ(help.rows[8][0].text(),
            "Aktarmadan \u00F6nce sat\u0131rlar\u0131 \u00F6n izlemede g\u00F6r\u00FCr, hatal\u0131 ve m\u00FCkerrer "
            "sat\u0131rlar\u0131 denetlersiniz.");
  EXPECT_NE(part_of(last_, "xl/worksheets/sheet2.xml").find("width=\"110"), std::string::npos);
}

TEST_F(ImportTemplates, PersonalThirdSampleAndOptionalCells) {
  const ImportSheet data = sheet(build("personal", true), "Kay\u0131tlar");
  ASSERT_EQ(data.rows.size(), 6u);
  EXPECT_EQ(data.rows[3][2], ImportCell::of_number(1850.75));
  EXPECT_EQ(data.rows[3][5], ImportCell::of_text("Nakit"));
  EXPECT_EQ(cell_text(data.rows[3][2]), "1850,75");

  const ImportSheet farm = sheet(build("farmer", true), "Kay\u0131tlar");
  EXPECT_EQ(farm.rows[4][6], ImportCell::of_text("Hal komisyoncusu"));
  EXPECT_EQ(farm.rows[3][7], ImportCell::empty());  // no activity on the diesel row
  EXPECT_EQ(farm.rows[1][7], ImportCell::of_text("Domates"));
}

TEST_F(ImportTemplates, SampleDateBeyondTheCalendarFails) {
  EXPECT_EQ(build_import_template_workbook("general", true, date_of("1900-01-05")).error(),
            AppError::invalid_date());
  EXPECT_TRUE(build_import_template_workbook("general", false, date_of("1900-01-05")).has_value());
}

class ImportTemplateColumns : public ImportTemplates {
 protected:
  testing::TestDatabase database_;
  testing::FixtureBook book_ = testing::create_fixture_book(database_.connection());
};

TEST_F(ImportTemplateColumns, EveryColumnIsFoundWithoutAMemory) {
  const auto path = build("freelancer", true);
  auto columns = read_import_columns(database_.connection(), book_.id, path, std::nullopt, std::nullopt);
  ASSERT_TRUE(columns.has_value()) << columns.error().code;
  EXPECT_EQ(columns->header_row, 0u);
  EXPECT_FALSE(columns->remembered);
  EXPECT_EQ(columns->data_rows, 4u);
  std::vector<std::optional<std::string>> got;
  for (const auto& c : columns->columns) got.push_back(c.suggestion);
  EXPECT_EQ(got, (std::vector<std::optional<std::string>>{"date", "kind", "amount", "category", "subcategory",
                                                           "account", "party", "activity", "description"}));
  EXPECT_EQ(columns->columns[2].samples, (std::vector<std::string>{"5000", "6000", "3000"}));
}

}  // namespace
}  // namespace ov
