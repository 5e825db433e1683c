// Duplicates of posted entries and rows repeated within the file, and the
// categories and parties that excluded duplicates no longer need.
#include <gtest/gtest.h>

#include "import_fixture.h"

namespace ov::testing {
namespace {

using ImportDuplicatesTest = ImportFixture;

const ImportMappingList kMapping = mapping_of({"date", "amount", "account", "category", "party", "description"});
const ImportRowCells kHeader = texts({"Tarih", "Tutar", "Hesap", "Kategori", "Kişi", "Açıklama"});

TEST_F(ImportDuplicatesTest, RepeatedRowsWithinTheFileAreMarkedButImported) {
  auto p = plan(spec_of(kMapping, "signed"), {kHeader, texts({"13.05.2024", "-5", "Kasa", "Market", "", "çay"}),
                                              texts({"13.05.2024", "-5", "Kasa", "Market", "", "çay"}),
                                              texts({"13.05.2024", "-5", "Banka", "Market", "", "çay"})});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->rows.size(), 3u);
  EXPECT_FALSE(p->preview_rows[0].repeated);
  EXPECT_TRUE(p->preview_rows[1].repeated);
  EXPECT_FALSE(p->preview_rows[2].repeated);  // another account
  for (const auto& row : p->preview_rows) EXPECT_EQ(row.status, ImportRowStatus::Ready);
}

TEST_F(ImportDuplicatesTest, PostedEntriesMatchByDateKindAmountAndFoldedDescription) {
  post(false, "2024-05-13", "5", "Çay");
  post(false, "2024-05-14", "7", std::nullopt);
  const std::int64_t voided = post(false, "2024-05-15", "9", "iptal");
  exec_or_throw(db(), "UPDATE entries SET status = 'VOID', voided_at = '2026-01-01T00:00:00Z' WHERE id = " +
                          std::to_string(voided));
  struct Case {
    std::string_view name;
    ImportRowCells cells;
    bool duplicate;
  };
  const std::vector<Case> cases = {
      {"same, other account, other letters", texts({"13.05.2024", "-5", "Banka", "Market", "", "  cay "}), true},
      {"income of the same amount", texts({"13.05.2024", "5", "Kasa", "Maaş", "", "çay"}), false},
      {"other amount", texts({"13.05.2024", "-6", "Kasa", "Market", "", "çay"}), false},
      {"no description on both", texts({"14.05.2024", "-7", "Kasa", "Market"}), true},
      {"voided entry", texts({"15.05.2024", "-9", "Kasa", "Market", "", "iptal"}), false},
      {"error rows take no part", texts({"13.05.2024", "-5", "Yok", "Market", "", "çay"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = plan(spec_of(kMapping, "signed"), {kHeader, c.cells});
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->preview_rows[0].status == ImportRowStatus::Duplicate, c.duplicate);
    EXPECT_FALSE(p->preview_rows[0].included);
    EXPECT_EQ(p->rows.size(), p->preview_rows[0].status == ImportRowStatus::Ready ? 1u : 0u);
  }
}

// The book is read beside the file's rows: a posted line that cannot be read
// must end the plan, not pass as a book with nothing posted in the period.
TEST_F(ImportDuplicatesTest, APostedLineThatCannotBeReadEndsThePlan) {
  post(false, "2024-05-13", "5", "çay");
  exec_or_throw(db(), "DROP TRIGGER lines_mirror_on_update");
  exec_or_throw(db(), "UPDATE entry_lines SET entry_date = '2024-05-13x' WHERE entry_date = '2024-05-13'");
  auto p = plan(spec_of(kMapping, "signed"), {kHeader, texts({"12.05.2024", "-5", "Kasa", "Market", "", "çay"}),
                                              texts({"14.05.2024", "-5", "Kasa", "Market", "", "çay"})});
  ASSERT_FALSE(p.has_value());
  EXPECT_EQ(p.error().code, "database_error");
}

TEST_F(ImportDuplicatesTest, IncludedDuplicatesAreImported) {
  post(false, "2024-05-13", "5", "çay");
  post(false, "2024-05-14", "6", "çay");
  const std::vector<ImportRowCells> rows = {kHeader, texts({"13.05.2024", "-5", "Kasa", "Market", "", "çay"}),
                                            texts({"14.05.2024", "-6", "Kasa", "Market", "", "çay"})};
  ImportSpec some = spec_of(kMapping, "signed");
  some.include_duplicates = {3};
  auto p = plan(some, rows);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->rows.size(), 1u);
  EXPECT_EQ(p->rows[0].row, 3u);
  EXPECT_FALSE(p->preview_rows[0].included);
  EXPECT_TRUE(p->preview_rows[1].included);
  EXPECT_EQ(p->preview_rows[1].status, ImportRowStatus::Duplicate);

  ImportSpec all = spec_of(kMapping, "signed");
  all.include_all_duplicates = true;
  auto q = plan(all, rows);
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->rows.size(), 2u);
}

TEST_F(ImportDuplicatesTest, ExcludedDuplicatesCreateNothing) {
  post(false, "2024-05-13", "5", "çay");
  ImportSpec spec = spec_of(kMapping, "signed");
  spec.create_missing = true;
  auto p = plan(spec, {kHeader, texts({"13.05.2024", "-5", "Kasa", "Yeni Kategori", "Ayşe", "çay"}),
                       texts({"14.05.2024", "-6", "Kasa", "Diğer", "Fatma", ""})});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->new_categories, (std::vector<NewCategory>{{"Diğer", false, std::nullopt}}));
  EXPECT_EQ(p->new_parties, std::vector<std::string>{"Fatma"});
}

}  // namespace
}  // namespace ov::testing
