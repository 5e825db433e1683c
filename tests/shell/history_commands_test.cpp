// History, cancelled entries, the data check, the period lock, the currency
// rate and the promotion link, through the real dispatcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "command_harness.h"
#include "storage/json/writer.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CommandHarness;
using testing::query_int;

class HistoryCommands : public ::testing::Test {
 protected:
  HistoryCommands() { book = testing::create_fixture_book(h.db()); }
  std::string b(const std::string& more = "") { return R"({"bookId":)" + std::to_string(book.id) + more + "}"; }
  CommandHarness h;
  testing::FixtureBook book;
};

TEST_F(HistoryCommands, CancelledEntriesPageWithLockMarks) {
  auto kept = testing::post_test_expense(h.db(), book, "2025-03-01", 1500);
  auto later = testing::post_test_expense(h.db(), book, "2025-03-02", 700);
  for (auto id : {kept, later})
    ASSERT_TRUE(h.call("undo_transaction", b(R"(,"entryId":)" + std::to_string(id))).ok);
  auto locked = h.call("set_period_lock", b(R"(,"lockDate":"2025-03-01","today":"2025-06-01")"));
  EXPECT_EQ(locked.json, R"({"lockDate":"2025-03-01","lockedEntries":1})");
  auto page = h.call("list_cancelled", b(R"(,"offset":-5)"));
  ASSERT_TRUE(page.ok) << page.json;
  auto v = json::parse(page.json).value();
  EXPECT_EQ(v.find("count")->as_int(), 2);
  ASSERT_EQ(v.find("rows")->items().size(), 2u);
  for (const auto& row : v.find("rows")->items())
    EXPECT_EQ(row.find("locked")->as_bool(), row.find("date")->as_string() == "2025-03-01");
  EXPECT_EQ(h.call("set_period_lock", b(R"(,"lockDate":"2025-06-02","today":"2025-06-01")")).code(),
            "lock_date_in_future");
  EXPECT_EQ(h.call("set_period_lock", b(R"(,"today":"2025-06-01")")).json, R"({"lockDate":null,"lockedEntries":0})");
}

TEST_F(HistoryCommands, HistoryGroupsAndEntryTimeline) {
  auto id = testing::post_test_expense(h.db(), book, "2025-03-01", 1500);
  auto all = h.call("get_history", b(R"(,"group":"all","offset":0)"));
  ASSERT_TRUE(all.ok) << all.json;
  EXPECT_GE(json::parse(all.json)->find("count")->as_int(), 1);
  EXPECT_EQ(h.call("get_history", b(R"(,"group":"Locks","offset":0)")).code(), "invalid_history_filter");
  auto timeline = h.call("get_entry_history", b(R"(,"entryId":)" + std::to_string(id)));
  ASSERT_TRUE(timeline.ok) << timeline.json;
  EXPECT_TRUE(json::parse(timeline.json)->is_array());
  EXPECT_EQ(h.call("get_entry_history", b(R"(,"entryId":999999)")).code(), "entry_not_found");
}

TEST_F(HistoryCommands, AnUnreadableSnapshotIsOneCodeWithoutTheReadersText) {
  constexpr std::string_view kCorrupt =
      R"({"code":"revision_snapshot_corrupt","kind":"INTEGRITY","messageKey":"errors.revision_snapshot_corrupt",)"
      R"("params":{}})";
  const char* snapshots[] = {
      "'not json'",
      R"('{"kind":"EXPENSE","date":"2025-03-01"}')",             // no lines
      R"('{"kind":"expense","date":"2025-03-01","lines":[]}')",  // an unknown kind
      R"('{"kind":"EXPENSE","date":"2025-02-30","lines":[]}')",  // no such day
      "CAST(x'7b22ff22' AS TEXT)",                               // not UTF-8
  };
  for (const char* snapshot : snapshots) {
    CommandHarness fresh;  // revisions are append-only
    const testing::FixtureBook other = testing::create_fixture_book(fresh.db());
    const std::string args = R"({"bookId":)" + std::to_string(other.id);
    const auto id = testing::post_test_expense(fresh.db(), other, "2025-03-01", 1500);
    testing::exec_or_throw(fresh.db(),
                           "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, created_at) VALUES (" +
                               std::to_string(id) + ", 1, " + snapshot + ", '2025-03-02T00:00:00Z')");
    EXPECT_EQ(fresh.call("get_entry_history", args + R"(,"entryId":)" + std::to_string(id) + "}").json, kCorrupt)
        << snapshot;
    EXPECT_EQ(fresh.call("get_history", args + R"(,"group":"all","offset":0})").json, kCorrupt) << snapshot;
  }
}

TEST_F(HistoryCommands, DataCheckAndCurrencyRate) {
  EXPECT_EQ(h.call("check_data", "{}").json, R"({"ok":true,"problems":[],"entries":0})");
  EXPECT_EQ(h.call("set_currency_rate", b(R"(,"currency":"USD","rate":"32,5","today":"2025-06-01")")).json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT price_micro FROM unit_prices WHERE unit_code = 'USD'"), 32'500'000);
  struct Case { const char* currency; const char* rate; const char* code; };
  const Case cases[] = {
      {"usd", "32,5", "invalid_currency"}, {"TRY", "32,5", "currency_required"},
      {"XAU-GRAM", "3000", "currency_required"}, {"ZZZ", "1", "unknown_currency"}, {"USD", "0", "invalid_exchange_rate"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h.call("set_currency_rate", b(std::string(R"(,"currency":")") + c.currency + R"(","rate":")" + c.rate +
                                            R"(","today":"2025-06-01")"))
                  .code(),
              c.code)
        << c.currency;
  h.state().locked = true;
  EXPECT_EQ(h.call("list_cancelled", R"({"bookId":424242,"offset":0})").code(), "app_locked");
}

TEST_F(HistoryCommands, PromotionAddressGoesToTheTestFolder) {
  testing::TempDir out;
  ::setenv("ORVANTA_DENEME_KAYIT", out.path().c_str(), 1);
  EXPECT_EQ(h.call("open_promotion", R"({"id":"orvanta-cep"})").json, "null");
  std::ifstream in(out / "acilan-adres.txt");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_TRUE(s.str().starts_with("https://"));
  EXPECT_EQ(h.call("open_promotion", R"({"id":"Orvanta-cep"})").code(), "promotion_unknown");
  ::unsetenv("ORVANTA_DENEME_KAYIT");
}

}  // namespace
}  // namespace ov
