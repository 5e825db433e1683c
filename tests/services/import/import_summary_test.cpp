// The preview summary: counts, totals, category labels, the rows shown per
// status and whether a run may start.
#include <gtest/gtest.h>

#include "import_fixture.h"
#include "services/import/summary.h"

namespace ov::testing {
namespace {

class ImportSummaryTest : public ImportFixture {
 protected:
  // A file of `ready` clean rows, `errors` rows with an unknown account and
  // `duplicates` rows matching posted entries, interleaved from the top.
  std::string file_of(int ready, int errors, int duplicates) {
    std::vector<std::string> lines = {"Tarih;Tutar;Hesap;Kategori;Açıklama"};
    for (int i = 0; i < duplicates; ++i) {
      post(false, "2024-01-01", std::to_string(i + 1), "d");
      lines.push_back("01.01.2024;-" + std::to_string(i + 1) + ";Kasa;Market;d");
    }
    for (int i = 0; i < std::max(ready, errors); ++i) {
      if (i < errors) lines.push_back("02.01.2024;-1;Yok;Market;e" + std::to_string(i));
      if (i < ready) lines.push_back("03.01.2024;-" + std::to_string(i + 1) + ";Kasa;Market;r" + std::to_string(i));
    }
    return write_csv("kasa.csv", lines);
  }

  ImportSpec spec_for(const std::string& path) {
    ImportSpec spec = spec_of(mapping_of({"date", "amount", "account", "category", "description"}), "signed");
    spec.path = path;
    return spec;
  }
};

TEST_F(ImportSummaryTest, RowsShownAreBoundedPerStatus) {
  auto preview = build_import_preview(db(), fixture_.id, spec_for(file_of(300, 250, 10)));
  ASSERT_TRUE(preview.has_value()) << preview.error().code;
  EXPECT_EQ(preview->total_rows, 560u);
  EXPECT_EQ(preview->error_rows, 250u);
  EXPECT_EQ(preview->duplicate_rows, 10u);
  EXPECT_EQ(preview->ready_rows, 300u);
  EXPECT_EQ(preview->import_rows, 300u);
  ASSERT_EQ(preview->rows.size(), 410u);
  EXPECT_EQ(preview->rows[0].status, ImportRowStatus::Error);
  EXPECT_EQ(preview->rows[0].row, 12u);  // header, ten duplicates, then the first error row
  EXPECT_EQ(preview->rows[199].status, ImportRowStatus::Error);
  EXPECT_EQ(preview->rows[200].status, ImportRowStatus::Duplicate);
  EXPECT_EQ(preview->rows[210].status, ImportRowStatus::Ready);
  EXPECT_EQ(preview->rows[210].row, 13u);
  EXPECT_TRUE(preview->can_import);
}

TEST_F(ImportSummaryTest, AThousandReadyRowsShowTwoHundred) {
  auto preview = build_import_preview(db(), fixture_.id, spec_for(file_of(1000, 0, 0)));
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->rows.size(), 200u);
  EXPECT_EQ(preview->total_rows, 1000u);
  EXPECT_EQ(preview->import_rows, 1000u);
  EXPECT_EQ(preview->expense_total, 1000 * 1001 / 2 * 100);
  EXPECT_EQ(preview->income_total, 0);
}

TEST_F(ImportSummaryTest, CountsTotalsLabelsAndChoices) {
  post(false, "2024-01-01", "4", "d");
  ImportSpec spec = spec_of(mapping_of({"date", "amount", "account", "category", "subcategory", "description"}), "signed");
  spec.create_missing = true;
  spec.include_duplicates = {3};
  spec.path = write_csv("kasa.csv", {"Tarih;Tutar;Hesap;Kategori;Alt;Açıklama", "01.01.2024;10,5;Kasa;Prim;Yıllık;a",
                                     "01.01.2024;-4;Kasa;Market;;d", "01.01.2024;2;Kasa;Prim;Aylık;b", ";;;;;",
                                     "01.01.2024;-1;Yok;Market;;c"});
  auto preview = build_import_preview(db(), fixture_.id, spec);
  ASSERT_TRUE(preview.has_value()) << preview.error().code;
  EXPECT_EQ(preview->currency, "TRY");
  EXPECT_EQ(preview->total_rows, 4u);
  EXPECT_EQ(preview->empty_rows, 1u);
  EXPECT_EQ(preview->duplicate_rows, 1u);
  EXPECT_EQ(preview->import_rows, 3u);
  EXPECT_EQ(preview->income_total, 1250);
  EXPECT_EQ(preview->expense_total, 400);
  EXPECT_EQ(preview->new_categories,
            (std::vector<std::string>{"Gelir \u203A Prim \u203A Yıllık", "Gelir \u203A Prim \u203A Aylık"}));
  EXPECT_EQ(preview->unknown_accounts, std::vector<std::string>{"Yok"});
  EXPECT_EQ(preview->decimal, ",");
  EXPECT_EQ(preview->date_order, std::nullopt);
  EXPECT_TRUE(preview->can_import);
}

TEST_F(ImportSummaryTest, OpenChoicesAndNothingToImportAreShownNotRefused) {
  ImportSpec open = spec_for(write_csv("a.csv", {"Tarih;Tutar;Hesap;Kategori", "13/05/2024;-1;Kasa;Market",
                                                  "05/13/2024;-1;Kasa;Market", "05/06/2024;-1;Kasa;Market"}));
  auto preview = build_import_preview(db(), fixture_.id, open);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->needs, (ImportNeeds{true, false, false}));
  EXPECT_FALSE(preview->date_order);
  EXPECT_FALSE(preview->can_import);
  EXPECT_EQ(preview->import_rows, 2u);  // the row with two readings is an error row

  auto nothing = build_import_preview(db(), fixture_.id, spec_for(file_of(0, 3, 0)));
  ASSERT_TRUE(nothing.has_value());
  EXPECT_EQ(nothing->import_rows, 0u);
  EXPECT_EQ(nothing->expense_total, 0);
  EXPECT_FALSE(nothing->can_import);

  auto no_book = build_import_preview(db(), fixture_.id + 100, open);
  ASSERT_FALSE(no_book.has_value());
  EXPECT_EQ(no_book.error().code, "not_found");
}

TEST_F(ImportSummaryTest, TotalsBeyondSixtyFourBitsFail) {
  std::vector<ImportRow> rows(2);
  rows[0].base_amount = rows[1].base_amount = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  auto totals = import_totals(rows);
  ASSERT_FALSE(totals.has_value());
  EXPECT_EQ(totals.error().code, "amount_overflow");
}

}  // namespace
}  // namespace ov::testing
