// The category commands through the real dispatcher: the tree order, entry
// counts, the parent rules, archiving with the tree, and merging.
#include <gtest/gtest.h>

#include "book_command_fixture.h"
#include "services/ledger/refs.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class CategoryCommands : public ::testing::Test {
 protected:
  CategoryCommands() {
    book = make_book(h, "Ev", R"(["custom"])");
    cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa"})");
  }

  std::int64_t add(const std::string& name, std::optional<std::int64_t> parent = std::nullopt, bool income = false) {
    auto r = add_reply(name, parent, income);
    EXPECT_TRUE(r.ok) << name << " " << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }
  Reply add_reply(const std::string& name, std::optional<std::int64_t> parent = std::nullopt, bool income = false) {
    return h.call("add_category", with_book(book, std::string(R"("income":)") + (income ? "true" : "false") +
                                                      R"(,"name":")" + name + R"(","parentId":)" +
                                                      (parent ? num(*parent) : "null")));
  }
  std::vector<std::int64_t> listed(bool income = false, const char* include = "null") {
    std::vector<std::int64_t> ids;
    auto r = h.call("list_categories", with_book(book, std::string(R"("income":)") + (income ? "true" : "false") +
                                                           R"(,"includeArchived":)" + include));
    const json::Value v = parsed(r);
    for (const auto& item : v.items()) ids.push_back(item.find("id")->as_int());
    return ids;
  }
  json::Value category(std::int64_t id) {
    const json::Value v = parsed(h.call("list_categories", with_book(book, R"("income":false,"includeArchived":true)")));
    for (const auto& item : v.items())
      if (item.find("id")->as_int() == id) return item;
    return json::Value();
  }
  Reply archive(std::int64_t id, bool on) {
    return h.call("set_category_archived",
                  with_book(book, R"("categoryId":)" + num(id) + R"(,"archived":)" + (on ? "true" : "false")));
  }
  bool archived(std::int64_t id) {
    return query_int(h.db(), "SELECT archived_at IS NOT NULL FROM accounts WHERE id = " + num(id)) == 1;
  }
  Reply merge(std::int64_t from, std::int64_t into) {
    return h.call("merge_category", with_book(book, R"("fromId":)" + num(from) + R"(,"intoId":)" + num(into)));
  }
  // A posted expense of 10,00 whose debit is split over two category lines.
  std::int64_t spend_split(std::int64_t first, std::int64_t second) {
    EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2025-03-01"), ref(first), ref(cash), 1000);
    draft.lines[0].amount = 500;
    Line other = draft.lines[0];
    other.account = ref(second);
    draft.lines.insert(draft.lines.begin() + 1, other);
    return post_test_entry(h.db(), book, draft);
  }
  AccountRef ref(std::int64_t id) { return load_account_ref(h.db(), book, id).value(); }
  std::int64_t spend(std::int64_t category, const std::string& key, const char* date = "2025-03-02") {
    auto r = h.call("add_transaction",
                    with_book(book, R"("income":false,"input":{"amount":"10","categoryId":)" + num(category) +
                                        R"(,"accountId":)" + num(cash) + R"(,"date":")" + date +
                                        R"(","idempotencyKey":")" + key + R"("})"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("entryId")->as_int() : 0;
  }

  CommandHarness h;
  std::int64_t book = 0;
  std::int64_t cash = 0;
};

TEST_F(CategoryCommands, TreeOrderWithOrphansAfterTheTopLevel) {
  const std::int64_t giderler = account_id(h, book, "Giderler");  // the purpose's own category
  const std::int64_t five = add("Ev");
  const std::int64_t seven = add("Araba");
  const std::int64_t nine = add("Kira", five);
  EXPECT_EQ(listed(), (std::vector<std::int64_t>{giderler, five, nine, seven}));
  ASSERT_TRUE(archive(five, true).ok);
  exec_or_throw(h.db(), "UPDATE accounts SET archived_at = NULL WHERE id = " + num(nine));  // an orphan left active
  EXPECT_EQ(listed(), (std::vector<std::int64_t>{giderler, seven, nine}));
  EXPECT_EQ(listed(false, "true"), (std::vector<std::int64_t>{giderler, five, nine, seven}));
  EXPECT_EQ(listed(true), (std::vector<std::int64_t>{account_id(h, book, "Gelirler")}));
  EXPECT_EQ(h.call("list_categories", with_book(999, R"("income":false)")).json, "[]");
}

TEST_F(CategoryCommands, EntryCountCountsPostedEntriesOnceEach) {
  const std::int64_t market = add("Market");
  spend(market, "a");
  spend_split(market, market);  // two lines on the category, one entry
  ASSERT_TRUE(h.call("undo_transaction", with_book(book, R"("entryId":)" + num(spend(market, "c")))).ok);
  EXPECT_EQ(json::write(category(market)),
            R"({"id":)" + num(market) + R"(,"name":"Market","parentId":null,"archived":false,"entryCount":2})");
}

TEST_F(CategoryCommands, AddAnswersTheTrimmedViewAndChecksTheParent) {
  const std::int64_t ev = add("Ev");
  auto r = add_reply("  Kira  ", ev);
  ASSERT_TRUE(r.ok) << r.json;
  const std::int64_t kira = parsed(r).find("id")->as_int();
  EXPECT_EQ(r.json, R"({"id":)" + num(kira) + R"(,"name":"Kira","parentId":)" + num(ev) +
                        R"(,"archived":false,"entryCount":0})");
  const std::int64_t araba = add("Araba");
  EXPECT_TRUE(add_reply("Kira", araba).ok);  // the same name under another parent
  const std::int64_t income = add("Maaş", std::nullopt, true);
  const std::int64_t old = add("Eski");
  ASSERT_TRUE(archive(old, true).ok);
  const struct {
    std::string name;
    std::optional<std::int64_t> parent;
    const char* code;
  } cases[] = {
      {"Alt", kira, "category_too_deep"},     {"Alt", income, "category_mismatch"},
      {"Alt", cash, "category_mismatch"},     {"Alt", old, "account_archived"},
      {"Alt", 999, "account_not_found"},      {"   ", std::nullopt, "name_required"},
      {"Kira", ev, "already_exists"},         {std::string(61, 'x'), std::nullopt, "name_too_long"},
  };
  for (const auto& c : cases) EXPECT_EQ(add_reply(c.name, c.parent).code(), c.code) << c.name;
  EXPECT_EQ(h.call("add_category", with_book(999, R"("income":false,"name":"X")")).code(), "not_found");
}

TEST_F(CategoryCommands, RenameAnswersNullAndRefusesMoneyAccounts) {
  const std::int64_t ev = add("Ev");
  add("Araba");
  const auto rename = [&](std::int64_t id, const std::string& name) {
    return h.call("rename_category", with_book(book, R"("categoryId":)" + num(id) + R"(,"name":")" + name + "\""));
  };
  EXPECT_EQ(rename(ev, " Konut ").json, "null");
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM accounts WHERE id = " + num(ev)), "Konut");
  EXPECT_EQ(rename(ev, "Konut").json, "null");
  const struct {
    std::int64_t id;
    const char* name;
    const char* code;
  } cases[] = {{cash, "X", "category_mismatch"}, {999, "X", "account_not_found"}, {ev, "Araba", "already_exists"},
               {ev, "", "name_required"}};
  for (const auto& c : cases) EXPECT_EQ(rename(c.id, c.name).code(), c.code) << c.name;
}

TEST_F(CategoryCommands, ArchivingTakesTheTreeAlongAndRestoringASubcategoryRestoresItsParent) {
  const std::int64_t ev = add("Ev");
  const std::int64_t kira = add("Kira", ev);
  const std::int64_t aidat = add("Aidat", ev);
  EXPECT_EQ(archive(ev, true).json, "null");
  EXPECT_TRUE(archived(kira) && archived(aidat));
  ASSERT_TRUE(archive(ev, false).ok);
  EXPECT_FALSE(archived(ev));
  EXPECT_TRUE(archived(kira) && archived(aidat));
  ASSERT_TRUE(archive(ev, true).ok);
  ASSERT_TRUE(archive(kira, false).ok);
  EXPECT_FALSE(archived(kira) || archived(ev));
  EXPECT_TRUE(archived(aidat));
  EXPECT_EQ(archive(cash, true).code(), "category_mismatch");
}

TEST_F(CategoryCommands, MergeRefusals) {
  const std::int64_t ev = add("Ev");
  add("Kira", ev);
  const std::int64_t araba = add("Araba");
  const std::int64_t eski = add("Eski");
  ASSERT_TRUE(archive(eski, true).ok);
  const std::int64_t maas = add("Maaş", std::nullopt, true);
  const struct {
    std::int64_t from, into;
    const char* code;
  } cases[] = {{424242, 424242, "category_merge_same"}, {maas, araba, "category_mismatch"},
               {araba, eski, "account_archived"},       {ev, araba, "category_has_children"},
               {araba, cash, "category_mismatch"},      {999, araba, "account_not_found"}};
  for (const auto& c : cases) EXPECT_EQ(merge(c.from, c.into).code(), c.code) << c.code;
  EXPECT_FALSE(archived(araba) || archived(ev));
}

TEST_F(CategoryCommands, MergeRevisesEveryPostedEntryAndArchivesTheSource) {
  const std::int64_t from = add("Yemek");
  const std::int64_t into = add("Market");
  spend_split(from, into);  // already on the target as well
  spend(from, "b", "2025-03-02");
  spend(from, "c", "2025-03-03");
  spend(into, "d");
  EXPECT_EQ(merge(from, into).json, "3");
  EXPECT_TRUE(archived(from));
  EXPECT_EQ(category(from).find("entryCount")->as_int(), 0);
  EXPECT_EQ(category(into).find("entryCount")->as_int(), 4);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entry_revisions WHERE reason = 'kategori birleştirildi'"), 3);
  const std::int64_t unused = add("Boş");
  EXPECT_EQ(merge(unused, into).json, "0");
  EXPECT_TRUE(archived(unused));
}

TEST_F(CategoryCommands, MergeIntoAPeriodLockedEntryRollsEverythingBack) {
  const std::int64_t from = add("Yemek");
  const std::int64_t into = add("Market");
  spend(from, "a", "2025-01-05");
  spend(from, "b", "2025-03-05");
  exec_or_throw(h.db(), "UPDATE books SET lock_date = '2025-01-31' WHERE id = " + num(book));
  EXPECT_EQ(merge(from, into).code(), "period_locked");
  EXPECT_FALSE(archived(from));
  EXPECT_EQ(category(from).find("entryCount")->as_int(), 2);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entry_revisions WHERE reason = 'kategori birleştirildi'"), 0);
}

}  // namespace
}  // namespace ov
