// The sample book and book deletion commands through the real dispatcher:
// one sample book at a time, removing the sample books, and deleting a book
// behind its typed name and a pre-delete backup.
#include <gtest/gtest.h>

#include <filesystem>

#include "book_command_fixture.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class DemoCommands : public ::testing::Test {
 protected:
  Reply demo(const char* profile = "personal") {
    return h.call("create_demo", std::string(R"({"profile":")") + profile + R"(","today":"2025-03-15"})");
  }
  Reply remove(std::int64_t id, const std::string& typed) {
    std::string quoted;
    json::append_quoted(quoted, typed);
    return h.call("delete_book", with_book(id, R"("typedName":)" + quoted));
  }
  std::vector<std::string> backups() {
    std::vector<std::string> names;
    const auto dir = h.state().data_dir / "backups" / "pre-restore";
    if (std::filesystem::exists(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  std::int64_t count(const std::string& sql) { return query_int(h.db(), sql); }
  std::int64_t sample_id() { return count("SELECT id FROM books WHERE is_sample = 1"); }

  CommandHarness h;
};

TEST_F(DemoCommands, DemoBookBecomesActiveAndOnlyOneMayExist) {
  const std::int64_t ev = make_book(h, "Ev");
  auto r = demo();
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_TRUE(v.find("activeBook")->find("isSample")->as_bool());
  EXPECT_EQ(v.find("books")->items().back().find("id")->as_int(), sample_id());
  EXPECT_EQ(v.find("books")->items().front().find("id")->as_int(), ev);
  EXPECT_GT(count("SELECT COUNT(*) FROM entries WHERE book_id = " + num(sample_id()) + " AND kind <> 'OPENING'"), 0);
  EXPECT_EQ(demo("family").code(), "demo_exists");
  ASSERT_TRUE(h.call("set_book_archived", with_book(sample_id(), R"("archived":true)")).ok);
  EXPECT_EQ(demo().code(), "demo_exists");
  EXPECT_EQ(count("SELECT COUNT(*) FROM books"), 2);
}

TEST_F(DemoCommands, UnknownProfileAddsNoBook) {
  EXPECT_EQ(demo("yok").json,
            R"({"code":"unknown_profile","kind":"VALIDATION","messageKey":"errors.unknown_profile","params":{"id":"yok"}})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM books"), 0);
}

TEST_F(DemoCommands, RemoveDemoWithoutSampleBooksAnswersTheSameWorkspace) {
  make_book(h, "Ev");
  const std::string before = h.call("get_workspace", "{}").json;
  const std::int64_t audit = count("SELECT COUNT(*) FROM audit_log");
  EXPECT_EQ(h.call("remove_demo", "{}").json, before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log"), audit);
}

TEST_F(DemoCommands, RemoveDemoFallsBackToTheFirstUsableBookByName) {
  const std::int64_t zeytin = make_book(h, "Zeytin");
  const std::int64_t bag = make_book(h, "Bağ");
  ASSERT_TRUE(demo().ok);
  auto r = h.call("remove_demo", "{}");
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_EQ(v.find("activeBook")->find("id")->as_int(), bag);
  EXPECT_EQ(v.find("books")->items().size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM books WHERE is_sample = 1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'book' AND action = 'DELETE'"), 1);
  EXPECT_TRUE(backups().empty());

  ASSERT_TRUE(h.call("set_book_archived", with_book(bag, R"("archived":true)")).ok);
  exec_or_throw(h.db(), "UPDATE books SET archived_at = '2025-03-01T00:00:00Z' WHERE id = " + num(zeytin));
  ASSERT_TRUE(demo().ok);
  auto none = h.call("remove_demo", "{}");
  EXPECT_TRUE(parsed(none).find("activeBook")->is_null()) << none.json;
}

TEST_F(DemoCommands, DeleteBookChecksTheTypedNameAndTheLastBookBeforeAnyBackup) {
  const std::int64_t ev = make_book(h, "Ev");
  ASSERT_TRUE(demo().ok);
  const std::int64_t old = make_book(h, "Eski");
  ASSERT_TRUE(h.call("set_book_archived", with_book(old, R"("archived":true)")).ok);
  const struct {
    std::int64_t id;
    const char* typed;
    const char* code;
  } cases[] = {{999, "Ev", "not_found"}, {ev, "ev", "confirmation_mismatch"}, {ev, "E v", "confirmation_mismatch"},
               {ev, "Ev", "last_book"}};
  for (const auto& c : cases) EXPECT_EQ(remove(c.id, c.typed).code(), c.code) << c.typed;
  EXPECT_TRUE(backups().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM books"), 3);
}

TEST_F(DemoCommands, DeleteBookAnswersTheWorkspaceAfterAPreDeleteBackup) {
  const std::int64_t ev = make_book(h, "Ev");
  const std::int64_t is = make_book(h, "İş");
  auto r = remove(is, "  İş \n");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, h.call("get_workspace", "{}").json);
  EXPECT_EQ(parsed(r).find("activeBook")->find("id")->as_int(), ev);
  EXPECT_EQ(count("SELECT COUNT(*) FROM books WHERE id = " + num(is)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts WHERE book_id = " + num(is)), 0);
  auto names = backups();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("pre-delete"), std::string::npos);
}

TEST_F(DemoCommands, SampleBookGoesEvenAsTheOnlyBookButStillAfterABackup) {
  ASSERT_TRUE(demo().ok);
  auto r = remove(sample_id(), "  " + query_text(h.db(), "SELECT name FROM books") + "  ");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"({"setupComplete":false,"activeBook":null,"books":[],"modules":[]})");
  EXPECT_EQ(backups().size(), 1u);
}

TEST_F(DemoCommands, FailedWorkspaceReadAfterTheDeletionKeepsTheBook) {
  make_book(h, "Ev");
  const std::int64_t is = make_book(h, "İş");
  // Once the book is gone, the book that stays holds a date the workspace cannot read.
  exec_or_throw(h.db(), "CREATE TEMP TRIGGER spoil_after_delete AFTER DELETE ON books BEGIN "
                        "UPDATE books SET lock_date = '2025-02-30' WHERE name = 'Ev'; END;");
  auto r = remove(is, "İş");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code(), "invalid_date") << r.json;
  // Failure and the book's survival go together: nothing was deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM books WHERE id = " + num(is)), 1);
  EXPECT_GT(count("SELECT COUNT(*) FROM accounts WHERE book_id = " + num(is)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'book' AND action = 'DELETE'"), 0);
}

}  // namespace
}  // namespace ov
