// A person or an activity named by an id that is not one of the book's is
// answered with the not-found code of its own kind, wherever the id is
// taken, and nothing is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "money_book_fixture.h"

namespace ov {
namespace {

using namespace testing;

class MissingReferenceCommands : public MoneyBookTest {
 protected:
  MissingReferenceCommands() {
    const std::int64_t other = make_book(h, "İş");
    exec_or_throw(h.db(), "INSERT INTO parties (book_id, name, search_text, created_at) VALUES (" + num(other) +
                              ", 'Ali', 'ali', '2025-01-01T00:00:00Z')");
    foreign_party = h.db().last_insert_rowid();
    exec_or_throw(h.db(), "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" + num(other) +
                              ", 'PROJECT', 'Bahçe', '2025-01-01T00:00:00Z')");
    foreign_activity = h.db().last_insert_rowid();
    edited = entry_of(add_transaction(false, transaction_input(false, cash, "40")));
  }

  std::int64_t foreign_party = 0, foreign_activity = 0, edited = 0;
};

TEST_F(MissingReferenceCommands, EachKindOfIdHasItsOwnNotFoundCode) {
  struct Case {
    std::string what;
    std::string command;
    std::string args;
    std::string code;
  };
  const auto add_transaction_args = [&](const std::string& key) {
    return with_book(book, R"("income":true,"input":)" + transaction_input(true, bank, "40", "", "2025-03-07", key));
  };
  const auto update_transaction_args = [&](const std::string& key) {
    return with_book(book, R"("entryId":)" + num(edited) + R"(,"input":)" +
                               transaction_input(false, cash, "40", "", "2025-03-07", key));
  };
  const auto add_recurring_args = [&](const std::string& key) {
    return with_book(book, R"("input":{"income":false,"name":"Kira","amount":"500","categoryId":)" +
                               num(expense_category) + R"(,"accountId":)" + num(cash) +
                               R"(,"unit":"MONTH","every":1,"startDate":"2025-03-01","autoPost":false,)" + key +
                               R"(},"today":"2025-03-01")");
  };
  std::vector<Case> cases;
  const auto add_cases = [&](const std::string& what, const std::string& key, const std::string& code) {
    cases.push_back({"add_transaction: " + what, "add_transaction", add_transaction_args(key), code});
    cases.push_back({"update_transaction: " + what, "update_transaction", update_transaction_args(key), code});
    cases.push_back({"add_recurring: " + what, "add_recurring", add_recurring_args(key), code});
  };
  for (const auto& [what, party] : {std::pair<std::string, std::int64_t>{"no such person", 999'999},
                                    {"a person of another book", foreign_party}}) {
    const std::string key = R"("partyId":)" + num(party);
    add_cases(what, key, "party_not_found");
    cases.push_back({"add_debt: " + what, "add_debt",
                     with_book(book, R"("input":{"origin":"LENT",)" + key + R"(,"amount":"50",)"
                                     R"("date":"2025-03-07","accountId":)" + num(cash) + "}"),
                     "party_not_found"});
    cases.push_back({"add_activity: " + what, "add_activity",
                     with_book(book, R"("input":{"kind":"PROJECT","name":"Tadilat",)" + key + "}"),
                     "party_not_found"});
  }
  for (const auto& [what, activity] : {std::pair<std::string, std::int64_t>{"no such activity", 999'999},
                                       {"an activity of another book", foreign_activity}}) {
    add_cases(what, R"("activityId":)" + num(activity), "activity_not_found");
  }
  const std::string lines_before = lines_of(edited);
  const std::int64_t entries_before = posted_entries();
  for (const Case& c : cases) {
    const Reply r = h.call(c.command, c.args);
    EXPECT_EQ(r.code(), c.code) << c.what << " " << r.json;
    EXPECT_EQ(posted_entries(), entries_before) << c.what;
  }
  EXPECT_EQ(lines_of(edited), lines_before);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM recurring_items"), 0);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM activities WHERE book_id = " + num(book)), 0);
}

}  // namespace
}  // namespace ov
