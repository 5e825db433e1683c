// History item and period lock replies: their exact JSON text.
#include "shell/records/history_records.h"

#include <gtest/gtest.h>

namespace ov::records {
namespace {

Date D(const char* text) { return parse_date(text).value(); }

TEST(HistoryRecords, EditedEntryWithItsChanges) {
  HistoryItem item{12, "2025-03-01T10:00:00Z", "edited", 40, EntryKind::Expense, D("2025-02-28"), "Market", -2500,
                   "Kasa", "Gıda",
                   {HistoryChange{"amount", "2000", "2500"}, HistoryChange{"description", std::nullopt, "Market"}},
                   std::nullopt, std::nullopt};
  EXPECT_EQ(write_history_item(item),
            R"({"id":12,"at":"2025-03-01T10:00:00Z","action":"edited","entryId":40,"kind":"EXPENSE","date":"2025-02-28",)"
            R"("description":"Market","amount":"-2500","account":"Kasa","category":"Gıda","changes":[)"
            R"({"field":"amount","before":"2000","after":"2500"},{"field":"description","before":null,"after":"Market"}],)"
            R"("fileName":null,"rows":null})");
}

TEST(HistoryRecords, ImportAndLockItemsCarryNoEntry) {
  HistoryItem import{13, "2025-03-02T08:00:00Z", "imported", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, {}, "ekstre.csv", 25};
  HistoryItem lock{14, "2025-03-03T08:00:00Z", "locked", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, std::nullopt, {HistoryChange{"lockDate", std::nullopt, "2025-02-28"}},
                   std::nullopt, std::nullopt};
  EXPECT_EQ(write_history_items({import, lock}),
            R"([{"id":13,"at":"2025-03-02T08:00:00Z","action":"imported","entryId":null,"kind":null,"date":null,)"
            R"("description":null,"amount":null,"account":null,"category":null,"changes":[],"fileName":"ekstre.csv","rows":25},)"
            R"({"id":14,"at":"2025-03-03T08:00:00Z","action":"locked","entryId":null,"kind":null,"date":null,)"
            R"("description":null,"amount":null,"account":null,"category":null,)"
            R"("changes":[{"field":"lockDate","before":null,"after":"2025-02-28"}],"fileName":null,"rows":null}])");
  EXPECT_EQ(write_history_items({}), "[]");
}

TEST(HistoryRecords, PeriodLockSetAndCleared) {
  EXPECT_EQ(write_period_lock(PeriodLock{D("2024-12-31"), 57}), R"({"lockDate":"2024-12-31","lockedEntries":57})");
  EXPECT_EQ(write_period_lock(PeriodLock{std::nullopt, 0}), R"({"lockDate":null,"lockedEntries":0})");
}

}  // namespace
}  // namespace ov::records
