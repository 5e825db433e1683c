// The report catalogue of a book: the base reports, the activities report
// only with activities, and the work reports their purposes or activity
// kinds add just before the assets report.
#include <gtest/gtest.h>

#include <array>

#include "services/reports/catalogue.h"
#include "storage/repo/books.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::exec_or_throw;

class ReportCatalogue : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  void set_purposes(std::vector<std::string> purposes) {
    ASSERT_TRUE(set_book_profiles(db(), book_, purposes).has_value());
  }
  void add_activity(std::string_view kind, bool archived = false) {
    exec_or_throw(db(), "INSERT INTO activities (book_id, kind, name, archived_at, created_at) VALUES (" +
                            std::to_string(book_) + ", '" + std::string(kind) + "', 'Faaliyet', " +
                            (archived ? "'2025-01-01T00:00:00Z'" : "NULL") + ", '2025-01-01T00:00:00Z')");
  }
  std::vector<std::string> kinds() {
    std::vector<std::string> out;
    const std::vector<ReportCatalogEntry> list = load_report_list(db(), book_).value();
    for (const ReportCatalogEntry& entry : list) out.push_back(entry.kind);
    return out;
  }

  testing::TestDatabase database_;
  std::int64_t book_ = testing::insert_test_book(database_.connection(), "Ev");
};

const std::vector<std::string> kHousehold = {"summary", "income", "expense",   "categories", "accounts",
                                             "cashflow", "records", "debts",   "party",      "loans",
                                             "cards",   "budget",  "recurring", "assets"};

TEST_F(ReportCatalogue, AHouseholdBookListsTheBaseReportsWithoutActivities) {
  set_purposes({"personal"});
  EXPECT_EQ(kinds(), kHousehold);
}

TEST_F(ReportCatalogue, EntriesCarryTheirFixedTextsGroupsPeriodsAndPickers) {
  const std::vector<ReportCatalogEntry> list = load_report_list(db(), book_).value();
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list[0], (ReportCatalogEntry{"summary", "Gelir-gider özeti",
                                         "Dönemin geliri, gideri ve farkı; ay ay karşılaştırma.", "general", true,
                                         std::nullopt}));
  EXPECT_EQ(list[4].picker, "account");
  EXPECT_EQ(list[8].picker, "party");
  EXPECT_EQ(list[10].picker, "card");
  EXPECT_EQ(list[7], (ReportCatalogEntry{"debts", "Borç ve alacaklar",
                                         "Açık alacaklar ve borçlar, kişi ve vadeleriyle.", "credit", false,
                                         std::nullopt}));
  EXPECT_EQ(list[13], (ReportCatalogEntry{"assets", "Varlıklar ve birikimler",
                                          "Nakit, döviz, altın, alacak ve borçlar; birikim hedefleri.", "assets",
                                          false, std::nullopt}));
  for (const ReportCatalogEntry& entry : list) EXPECT_EQ(report_title(entry.kind), entry.title);
}

TEST_F(ReportCatalogue, AFarmerWithoutActivitiesGetsTheFarmReportBeforeAssets) {
  set_purposes({"farmer"});
  std::vector<std::string> expected = kHousehold;
  expected.insert(expected.end() - 1, "farm");
  EXPECT_EQ(kinds(), expected);
  const auto list = load_report_list(db(), book_).value();
  EXPECT_EQ(list[13], (ReportCatalogEntry{"farm", "Tarla ve üretim raporu",
                                          "Tarla ve ürün bazlı maliyet, hasat, verim; sezon karşılaştırması.", "work",
                                          true, std::nullopt}));
}

TEST_F(ReportCatalogue, AnArchivedHerdStillAddsActivitiesAndLivestock) {
  add_activity("HERD", true);
  std::vector<std::string> expected = kHousehold;
  expected.insert(expected.end() - 1, {"activities", "livestock"});
  EXPECT_EQ(kinds(), expected);
}

TEST_F(ReportCatalogue, TwoPurposesOfOneWorkReportAddItOnce) {
  set_purposes({"business", "tradesman"});
  add_activity("PROJECT");
  add_activity("OTHER");
  std::vector<std::string> expected = kHousehold;
  expected.insert(expected.end() - 1, {"activities", "branches"});
  EXPECT_EQ(kinds(), expected);
}

TEST_F(ReportCatalogue, ActivityKindsAndPurposesAreComparedExactly) {
  set_purposes({"Farmer", "ecommerce "});
  EXPECT_EQ(kinds(), kHousehold);
}

TEST_F(ReportCatalogue, EveryPurposeAndKindListsAllTwentyInOrder) {
  set_purposes({"personal", "farmer", "livestock", "business", "tradesman", "ecommerce", "freelancer"});
  for (std::string_view kind : {"PROJECT", "FIELD", "SEASON", "HERD", "JOB", "CHANNEL", "OTHER"}) add_activity(kind);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"summary", "income", "expense", "categories", "accounts", "cashflow",
                                               "records", "debts", "party", "loans", "cards", "budget", "recurring",
                                               "activities", "farm", "livestock", "branches", "channels", "jobs",
                                               "assets"}));
}

TEST_F(ReportCatalogue, EachWorkReportFollowsItsOwnActivityKinds) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"SEASON", "farm"}, {"FIELD", "farm"},      {"HERD", "livestock"}, {"OTHER", "branches"},
      {"PROJECT", "branches"}, {"CHANNEL", "channels"}, {"JOB", "jobs"}};
  for (const auto& [activity, report] : cases) {
    testing::TestDatabase fresh;
    const std::int64_t book = testing::insert_test_book(fresh.connection(), "Ev");
    exec_or_throw(fresh.connection(), "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" +
                                          std::to_string(book) + ", '" + std::string(activity) +
                                          "', 'A', '2025-01-01T00:00:00Z')");
    std::vector<std::string> got;
    const std::vector<ReportCatalogEntry> list = load_report_list(fresh.connection(), book).value();
    for (const ReportCatalogEntry& entry : list) got.push_back(entry.kind);
    std::vector<std::string> expected = kHousehold;
    expected.insert(expected.end() - 1, {"activities", std::string(report)});
    EXPECT_EQ(got, expected) << activity;
  }
}

TEST_F(ReportCatalogue, AMissingBookFailsAsNotFound) {
  const auto result = load_report_list(db(), book_ + 1);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, "not_found");
}

}  // namespace
}  // namespace ov
