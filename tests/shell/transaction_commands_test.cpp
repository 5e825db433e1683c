// The transaction, preview and backup-settings commands through the real
// dispatcher: exact replies, refusals and what the database holds after.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "storage/json/writer.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CommandHarness;
using testing::query_int;

class TransactionCommands : public ::testing::Test {
 protected:
  TransactionCommands() { book = testing::create_fixture_book(h.db()); }

  std::string expense(const std::string& amount, const std::string& key, const std::string& date = "2025-03-07") {
    return R"({"bookId":)" + std::to_string(book.id) + R"(,"income":false,"input":{"amount":")" + amount +
           R"(","categoryId":)" + std::to_string(book.expense.id) + R"(,"accountId":)" + std::to_string(book.cash.id) +
           R"(,"date":")" + date + R"(","description":"Market alışverişi","idempotencyKey":")" + key + R"("}})";
  }
  std::string book_args(const std::string& more = "") {
    return R"({"bookId":)" + std::to_string(book.id) + more + "}";
  }

  CommandHarness h;
  testing::FixtureBook book;
};

TEST_F(TransactionCommands, AddTwiceWithOneKeyPostsOnceAndAnswersDuplicate) {
  auto first = h.call("add_transaction", expense("1.250,50", "k-1"));
  ASSERT_TRUE(first.ok) << first.json;
  auto id = json::parse(first.json)->find("entryId")->as_int();
  EXPECT_EQ(first.json, R"({"entryId":)" + std::to_string(id) + R"(,"duplicate":false})");
  auto again = h.call("add_transaction", expense("999", "k-1"));
  EXPECT_EQ(again.json, R"({"entryId":)" + std::to_string(id) + R"(,"duplicate":true})");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE status = 'POSTED'"), 1);
}

TEST_F(TransactionCommands, ListPagesNewestFirstWithTotalsOverEveryMatch) {
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(h.call("add_transaction", expense(std::to_string(i * 10), "k" + std::to_string(i),
                                                  "2025-03-0" + std::to_string(i)))
                    .ok);
  auto page = h.call("list_transactions", book_args(R"(,"income":false,"filter":{"text":"   "},"offset":-5)"));
  ASSERT_TRUE(page.ok) << page.json;
  auto v = json::parse(page.json).value();
  ASSERT_EQ(v.find("rows")->items().size(), 3u);
  EXPECT_EQ(v.find("rows")->items()[0].find("date")->as_string(), "2025-03-03");
  EXPECT_EQ(v.find("total")->as_string(), "6000");
  EXPECT_EQ(v.find("count")->as_int(), 3);
  const auto& row = v.find("rows")->items()[2];
  EXPECT_EQ(json::write(row), R"({"id":)" + std::to_string(row.find("id")->as_int()) +
                                  R"(,"date":"2025-03-01","kind":"EXPENSE","description":"Market alışverişi",)"
                                  R"("amount":"1000","category":"Market","account":"Kasa","income":false})");
  auto filtered = h.call("list_transactions", book_args(R"(,"income":false,"filter":["2025-03-02",null],"offset":1)"));
  auto f = json::parse(filtered.json).value();
  EXPECT_EQ(f.find("rows")->items().size(), 1u);  // rows 2.. of the two matches
  EXPECT_EQ(f.find("count")->as_int(), 2);
  EXPECT_EQ(f.find("total")->as_string(), "5000");
}

TEST_F(TransactionCommands, UpdateUndoAndRestoreAnswerNull) {
  auto added = h.call("add_transaction", expense("100", "k-u"));
  auto id = json::parse(added.json)->find("entryId")->as_int();
  std::string ids = book_args(R"(,"entryId":)" + std::to_string(id));
  auto detail = h.call("get_transaction", ids);
  ASSERT_TRUE(detail.ok) << detail.json;
  EXPECT_EQ(json::parse(detail.json)->find("amountText")->as_string(), "100,00");
  std::string update = expense("150", "ignored");
  update.insert(update.find(",\"income\""), ",\"entryId\":" + std::to_string(id));
  auto updated = h.call("update_transaction", update);
  EXPECT_EQ(updated.json, "null") << updated.json;
  EXPECT_EQ(json::parse(h.call("get_transaction", ids).json)->find("revision")->as_int(), 2);
  EXPECT_EQ(h.call("undo_transaction", ids).json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE status = 'VOID'"), 1);
  EXPECT_EQ(h.call("restore_transaction", ids).json, "null");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE status = 'POSTED'"), 1);
}

TEST_F(TransactionCommands, RefusalsAndErrorReplies) {
  struct Case { const char* command; std::string args; const char* code; };
  const Case cases[] = {
      {"get_transaction", book_args(R"(,"entryId":999999)"), "entry_not_found"},
      {"add_transaction", expense("abc", "k-bad"), "invalid_amount"},
      {"preview_amount", book_args(R"(,"text":"1,234","currency":"XAUx")"), "invalid_currency"},
      {"preview_exchange", book_args(R"(,"currency":"USD","amount":"0","rate":null)"), "amount_must_be_positive"},
      {"preview_exchange", book_args(R"(,"currency":"USD","amount":"100","rate":" ","baseAmount":"")"),
       "exchange_rate_required"},
      {"save_backup_settings", R"({"settings":{"autoEnabled":true,"frequencyDays":14,"keepDays":0,"maxTotalMb":0}})",
       "invalid_backup_settings"},
      {"save_backup_settings",
       R"({"settings":{"autoEnabled":true,"frequencyDays":7,"keepDays":0,"maxTotalMb":0,"location":"yedekler"}})",
       "backup_location_not_writable"},
  };
  for (const auto& c : cases) {
    auto r = h.call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.code(), c.code) << c.command << " " << r.json;
  }
  const std::pair<const char*, std::string> unreadable[] = {
      {"add_transaction", book_args(R"(,"income":false)")},
      {"list_transactions", book_args(R"(,"income":"false")")},
      {"save_backup_settings", R"({"settings":{"autoEnabled":true,"frequencyDays":-1,"keepDays":0,"maxTotalMb":0}})"},
      {"get_transaction", book_args(R"(,"entryId":5.0)")},
  };
  for (const auto& [command, args] : unreadable) EXPECT_TRUE(h.call(command, args).refused_as_text()) << command;
}

TEST_F(TransactionCommands, PreviewsParseAndConvertLikeTheWritingCommands) {
  EXPECT_EQ(h.call("preview_amount", book_args(R"(,"text":"1.250,50","currency":"  ")")).json,
            R"({"minor":"125050","ambiguous":false})");
  EXPECT_EQ(h.call("preview_exchange", book_args(R"(,"currency":"USD","amount":"100","baseAmount":"3.250,00")")).json,
            R"({"baseMinor":"325000","baseCurrency":"TRY","rateText":"32,5"})");
  // With a rate, a malformed base amount is not even read.
  EXPECT_EQ(h.call("preview_exchange", book_args(R"(,"currency":"USD","amount":"10","rate":"32,5","baseAmount":"x")")).json,
            R"({"baseMinor":"32500","baseCurrency":"TRY","rateText":"32,5"})");
}

TEST_F(TransactionCommands, LockedApplicationRefusesEveryCommandButReadsArgumentsFirst) {
  h.state().locked = true;
  EXPECT_EQ(h.call("list_transactions", book_args(R"(,"income":true)")).json,
            R"({"code":"app_locked","kind":"BUSINESS_RULE","messageKey":"errors.app_locked","params":{}})");
  EXPECT_TRUE(h.call("list_transactions", "{}").refused_as_text());
  EXPECT_EQ(h.call("get_backup_status", "{}").code(), "app_locked");
}

TEST_F(TransactionCommands, BackupSettingsRoundTrip) {
  auto saved = h.call("save_backup_settings",
                      R"({"settings":{"autoEnabled":false,"frequencyDays":7,"keepDays":0,"maxTotalMb":0,"location":"  "}})");
  ASSERT_TRUE(saved.ok) << saved.json;
  auto v = json::parse(saved.json).value();
  EXPECT_EQ(json::write(*v.find("settings")),
            R"({"autoEnabled":false,"frequencyDays":7,"keepDays":0,"maxTotalMb":0,"location":null})");
  EXPECT_EQ(v.find("backupCount")->as_int(), 0);
  EXPECT_TRUE(v.find("lastBackupFile")->is_null());
  EXPECT_TRUE(v.find("location")->as_string().ends_with("auto"));
}

}  // namespace
}  // namespace ov
