// What every book, account, category, transfer, people, VAT and demo command
// shares: the application lock answered before the database, and arguments of
// the wrong form refused as plain text before the lock is looked at.
#include <gtest/gtest.h>

#include "book_command_fixture.h"
#include "support/capture_log.h"

namespace ov {
namespace {

using namespace testing;

struct Call {
  const char* command;
  std::string args;
};

// Readable arguments for each guarded command (the values need not name rows).
std::vector<Call> guarded_calls() {
  const std::string b = R"("bookId":1)";
  const std::string transfer = R"("input":{"fromId":1,"toId":2,"amount":"10","date":"2025-03-01"})";
  return {
      {"get_workspace", "{}"},
      {"complete_setup", R"({"profiles":["personal"],"name":"Ev"})"},
      {"create_book", R"({"profiles":["personal"],"name":"Ev","currency":null})"},
      {"rename_book", "{" + b + R"(,"name":"Ev"})"},
      {"set_active_book", "{" + b + "}"},
      {"set_book_archived", "{" + b + R"(,"archived":true})"},
      {"change_profiles", "{" + b + R"(,"profiles":["personal"]})"},
      {"set_module_visible", "{" + b + R"(,"module":"farm","visible":false})"},
      {"set_vat_enabled", "{" + b + R"(,"enabled":true})"},
      {"create_demo", R"({"profile":"personal","today":"2025-03-01"})"},
      {"remove_demo", "{}"},
      {"delete_book", "{" + b + R"(,"typedName":"Ev"})"},
      {"list_accounts", "{" + b + "}"},
      {"add_account", "{" + b + R"(,"input":{"kind":"CASH","name":"Kasa"},"today":"2025-03-01"})"},
      {"list_currencies", "{}"},
      {"get_account", "{" + b + R"(,"accountId":1})"},
      {"update_account", "{" + b + R"(,"accountId":1,"input":{"name":"Kasa"},"today":"2025-03-01"})"},
      {"set_account_archived", "{" + b + R"(,"accountId":1,"archived":true})"},
      {"list_categories", "{" + b + R"(,"income":true})"},
      {"add_category", "{" + b + R"(,"income":true,"name":"Kira"})"},
      {"rename_category", "{" + b + R"(,"categoryId":1,"name":"Kira"})"},
      {"set_category_archived", "{" + b + R"(,"categoryId":1,"archived":true})"},
      {"merge_category", "{" + b + R"(,"fromId":1,"intoId":2})"},
      {"list_transfers", "{" + b + "}"},
      {"get_transfer", "{" + b + R"(,"entryId":1})"},
      {"add_transfer", "{" + b + "," + transfer + "}"},
      {"update_transfer", "{" + b + R"(,"entryId":1,)" + transfer + "}"},
      {"add_interbook_transfer",
       "{" + b + R"(,"input":{"fromAccountId":1,"toBookId":2,"toAccountId":3,"amount":"5","date":"2025-03-01"}})"},
      {"list_interbook_transfers", "{" + b + "}"},
      {"list_parties", "{" + b + "}"},
      {"add_party", "{" + b + R"(,"input":{"name":"Ali"}})"},
      {"update_party", "{" + b + R"(,"partyId":1,"input":{"name":"Ali"}})"},
      {"set_party_archived", "{" + b + R"(,"partyId":1,"archived":true})"},
      {"get_party", "{" + b + R"(,"partyId":1,"today":"2025-03-01"})"},
      {"list_vat_rates", "{" + b + "}"},
      {"add_vat_rate", "{" + b + R"(,"percent":"18"})"},
      {"remove_vat_rate", "{" + b + R"(,"percent":"18"})"},
  };
}

TEST(BookCommandGuard, WhileLockedEveryGuardedCommandAnswersAppLockedAndTouchesNothing) {
  CommandHarness h;
  const std::int64_t ev = make_book(h, "Ev");
  ASSERT_EQ(ev, 1);
  const std::int64_t rows = query_int(h.db(), "SELECT (SELECT COUNT(*) FROM books) + (SELECT COUNT(*) FROM accounts)");
  h.state().locked = true;
  CaptureLog log;
  const auto calls = guarded_calls();
  for (const Call& c : calls) {
    auto r = h.call(c.command, c.args);
    EXPECT_EQ(r.json, kLockedReply) << c.command;
  }
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), calls.size());
  EXPECT_EQ(query_int(h.db(), "SELECT (SELECT COUNT(*) FROM books) + (SELECT COUNT(*) FROM accounts)"), rows);
  const auto pre_delete = h.state().data_dir / "backups" / "pre-restore";
  EXPECT_TRUE(!std::filesystem::exists(pre_delete) || std::filesystem::is_empty(pre_delete));

  // The about page and the setup screen still work behind the lock screen.
  EXPECT_EQ(parsed(h.call("get_app_info", "{}")).find("name")->as_string(), "Orvanta");
  EXPECT_TRUE(h.call("list_profiles", "{}").ok);
}

TEST(BookCommandGuard, UnreadableArgumentsAreRefusedAsTextBeforeTheLockCheck) {
  CommandHarness h;
  h.state().locked = true;  // a refusal as text shows the lock was never looked at
  CaptureLog log;
  const std::string transfer7 = R"(["1",2,"10",null,null,"2025-03-01",null,null])";
  const Call cases[] = {
      {"rename_book", R"({"bookId":"1","name":"Ev"})"},
      {"set_book_archived", R"({"bookId":1,"archived":1})"},
      {"complete_setup", R"({"profiles":["personal",7],"name":"Ev"})"},
      {"complete_setup", R"({"profiles":"personal","name":"Ev"})"},
      {"create_book", R"({"profiles":["personal"],"name":"Ev","currency":3})"},
      {"set_module_visible", R"({"bookId":1,"module":"farm"})"},
      {"create_demo", R"({"profile":"personal","today":"2025-02-30"})"},
      {"delete_book", R"({"bookId":1})"},
      {"delete_book", R"({"bookId":1.0,"typedName":"Ev"})"},
      {"list_accounts", R"({"bookId":1,"includeArchived":"yes"})"},
      {"add_account", R"({"bookId":1,"input":{"kind":"CREDIT_CARD","name":"Kart","card":{"statementDay":256}},)"
                      R"("today":"2025-03-01"})"},
      {"add_account", R"({"bookId":1,"input":["CASH","Kasa",null,null,null,null,null],"today":"2025-03-01"})"},
      {"add_account", R"({"bookId":1,"input":{"kind":"CASH","name":"Kasa"}})"},
      {"update_account", R"({"bookId":1,"accountId":1,"input":{"name":"Kasa","card":{"dueDay":-1}},)"
                         R"("today":"2025-03-01"})"},
      {"add_category", R"({"bookId":1,"income":true,"name":"Kira","parentId":"5"})"},
      {"merge_category", R"({"bookId":1,"fromId":1})"},
      {"add_transfer", R"({"bookId":1,"input":)" + transfer7 + "}"},
      {"add_transfer", R"({"bookId":1,"input":[1,2,"10",null,null]})"},  // no date
      {"add_interbook_transfer", R"({"bookId":1,"input":[1,2,3,"5"]})"},
      {"add_interbook_transfer", R"({"bookId":1,"input":[1,2,3,"5","2025-03-01",null,null,null]})"},
      {"add_party", R"({"bookId":1,"input":[]})"},
      {"add_party", R"({"bookId":1,"input":["Ali",null,null,null,null,null]})"},
      {"update_party", R"({"bookId":1,"partyId":1,"input":{"name":5}})"},
      {"set_party_archived", R"({"bookId":1,"partyId":1})"},
      {"get_party", R"({"bookId":1,"partyId":1,"today":20250301})"},
      {"add_vat_rate", R"({"bookId":1,"percent":18})"},
  };
  for (const Call& c : cases) {
    auto r = h.call(c.command, c.args);
    EXPECT_TRUE(r.refused_as_text()) << c.command << " " << c.args << " -> " << r.json;
    EXPECT_NE(r.json.find(c.command), std::string::npos) << r.json;
  }
  EXPECT_TRUE(log.records().empty());
}

}  // namespace
}  // namespace ov
