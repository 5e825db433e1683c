// The workspace and book commands through the real dispatcher: the whole
// workspace reply, the book rules, module visibility and the application's
// description.
#include <gtest/gtest.h>

#include <filesystem>

#include "book_command_fixture.h"
#include "services/ledger/workspace.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class WorkspaceCommands : public ::testing::Test {
 protected:
  std::int64_t books() { return query_int(h.db(), "SELECT COUNT(*) FROM books"); }

  CommandHarness h;
};

// The modules of a book whose only purpose is personal.
constexpr std::string_view kPersonalModules =
    R"([{"id":"accounts","visible":true},{"id":"debts","visible":true},{"id":"loans","visible":true},)"
    R"({"id":"people","visible":true},{"id":"calendar","visible":true},{"id":"recurring","visible":true},)"
    R"({"id":"budget","visible":true},{"id":"farm","visible":false},{"id":"livestock","visible":false},)"
    R"({"id":"activities","visible":false},{"id":"goals","visible":true},{"id":"gold","visible":false}])";

TEST_F(WorkspaceCommands, EmptyWorkspaceThenSetupWithARepeatedPurposeAndATrimmedName) {
  EXPECT_EQ(h.call("get_workspace", "{}").json, R"({"setupComplete":false,"activeBook":null,"books":[],"modules":[]})");
  auto r = h.call("complete_setup", R"({"profiles":["personal","personal"],"name":"  Ev  "})");
  ASSERT_TRUE(r.ok) << r.json;
  const std::string id = num(query_int(h.db(), "SELECT id FROM books"));
  const std::string book = R"({"id":)" + id +
                           R"(,"name":"Ev","currency":"TRY","profiles":["personal"],"isSample":false,"archived":false,)"
                           R"("vatEnabled":false})";
  const std::string expected = R"({"setupComplete":true,"activeBook":)" + book + R"(,"books":[)" + book +
                               R"(],"modules":)" + std::string(kPersonalModules) + "}";
  EXPECT_EQ(r.json, expected);
  EXPECT_EQ(h.call("get_workspace", "{}").json, expected);
  EXPECT_EQ(query_text(h.db(), "SELECT value FROM settings WHERE key = 'active_book_id'"), id);
}

TEST_F(WorkspaceCommands, CompleteSetupOnAWorkspaceWithBooksAddsOneMoreAndActivatesIt) {
  make_book(h, "İş");
  auto r = h.call("complete_setup", R"({"profiles":["farmer"],"name":"Tarla"})");
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_EQ(v.find("activeBook")->find("name")->as_string(), "Tarla");
  EXPECT_EQ(v.find("books")->items().size(), 2u);
  EXPECT_EQ(json::write(v.find("modules")->items()[7]), R"({"id":"farm","visible":true})");
}

TEST_F(WorkspaceCommands, BookCreationRefusalsCreateNothing) {
  make_book(h, "Ev");
  const std::string sixty_one(61, 'a');
  struct Case {
    const char* command;
    std::string args;
    std::string reply;  // the whole error reply, or just the code
  };
  const Case cases[] = {
      {"complete_setup", R"({"profiles":[],"name":"Yeni"})", "profile_required"},
      {"complete_setup", R"({"profiles":["personal","yok"],"name":"Yeni"})",
       R"({"code":"unknown_profile","kind":"VALIDATION","messageKey":"errors.unknown_profile","params":{"id":"yok"}})"},
      {"complete_setup", R"({"profiles":["personal"],"name":"   "})", "name_required"},
      {"create_book", R"({"profiles":["personal"],"name":")" + sixty_one + R"(","currency":null})", "name_too_long"},
      {"create_book", R"({"profiles":["personal"],"name":"  Ev ","currency":null})", "already_exists"},
      {"create_book", R"({"profiles":["personal"],"name":"Yeni","currency":"ZZZ"})", "unknown_currency"},
      {"create_book", R"({"profiles":["personal"],"name":"Yeni","currency":"XAU-GRAM"})", "unknown_currency"},
      {"create_book", R"({"profiles":["personal"],"name":"Yeni","currency":"1$"})", "invalid_currency"},
  };
  for (const Case& c : cases) {
    auto r = h.call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.args;
    if (c.reply.starts_with("{"))
      EXPECT_EQ(r.json, c.reply);
    else
      EXPECT_EQ(r.code(), c.reply) << c.args << " " << r.json;
  }
  EXPECT_EQ(books(), 1);
}

TEST_F(WorkspaceCommands, CreateBookCurrencyDefaultsToLiraAndNamesDifferingInCaseAreDistinct) {
  make_book(h, "Ev");
  const std::int64_t ev_lower = make_book(h, "ev", R"(["personal"])", "null");
  EXPECT_EQ(query_text(h.db(), "SELECT base_currency FROM books WHERE id = " + num(ev_lower)), "TRY");
  const std::int64_t dollars = make_book(h, "Dolar", R"(["personal"])", R"("USD")");
  EXPECT_EQ(query_text(h.db(), "SELECT base_currency FROM books WHERE id = " + num(dollars)), "USD");
  const std::int64_t empty = make_book(h, "Boş", R"(["personal"])", R"("")");
  EXPECT_EQ(query_text(h.db(), "SELECT base_currency FROM books WHERE id = " + num(empty)), "TRY");
}

TEST_F(WorkspaceCommands, RenameTrimsCountsCharactersAndRefusesTakenNames) {
  const std::int64_t ev = make_book(h, "Ev");
  make_book(h, "İş");
  const auto rename = [&](std::int64_t id, const std::string& name) {
    return h.call("rename_book", with_book(id, R"("name":")" + name + "\""));
  };
  auto r = rename(ev, "  Ev2  ");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM books WHERE id = " + num(ev)), "Ev2");
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ş";  // 120 bytes, 60 characters
  EXPECT_TRUE(rename(ev, sixty).ok);
  const struct {
    std::int64_t id;
    std::string name;
    const char* code;
  } cases[] = {{ev, sixty + "ş", "name_too_long"}, {ev, " ", "name_required"}, {ev, "İş", "already_exists"},
               {999, "Yeni", "not_found"}};
  for (const auto& c : cases) EXPECT_EQ(rename(c.id, c.name).code(), c.code) << c.name;
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM books WHERE id = " + num(ev)), sixty);
}

TEST_F(WorkspaceCommands, ArchivingKeepsOneUsableBookAndActivationRefusesArchivedBooks) {
  const std::int64_t ev = make_book(h, "Ev");
  const auto archive = [&](std::int64_t id, bool on) {
    return h.call("set_book_archived", with_book(id, std::string(R"("archived":)") + (on ? "true" : "false")));
  };
  EXPECT_EQ(archive(ev, true).code(), "last_book");
  insert_test_book(h.db(), "Örnek", "TRY", true);  // a sample book does not count
  EXPECT_EQ(archive(ev, true).code(), "last_book");
  const std::int64_t is = make_book(h, "İş");
  ASSERT_TRUE(h.call("set_active_book", with_book(ev)).ok);
  auto archived = archive(ev, true);
  ASSERT_TRUE(archived.ok) << archived.json;
  // The archived active book hands the active place on without a setting being written.
  EXPECT_EQ(parsed(archived).find("activeBook")->find("id")->as_int(), is);
  EXPECT_EQ(h.call("set_active_book", with_book(ev)).code(), "book_archived");
  EXPECT_EQ(h.call("set_active_book", with_book(999)).code(), "not_found");
  EXPECT_EQ(archive(999, true).code(), "not_found");
  auto back = archive(ev, false);
  ASSERT_TRUE(back.ok) << back.json;
  auto active = h.call("set_active_book", with_book(ev));
  ASSERT_TRUE(active.ok) << active.json;
  const json::Value v = parsed(active);
  EXPECT_EQ(v.find("activeBook")->find("id")->as_int(), ev);
  EXPECT_FALSE(v.find("activeBook")->find("archived")->as_bool());
}

TEST_F(WorkspaceCommands, ChangeProfilesAddsPurposesAndTheirModules) {
  const std::int64_t ev = make_book(h, "Ev");
  const std::int64_t categories = query_int(h.db(), "SELECT COUNT(*) FROM accounts WHERE book_id = " + num(ev));
  auto r = h.call("change_profiles", with_book(ev, R"("profiles":["personal","farmer","farmer"])"));
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_EQ(json::write(*v.find("activeBook")->find("profiles")), R"(["personal","farmer"])");
  EXPECT_EQ(json::write(v.find("modules")->items()[7]), R"({"id":"farm","visible":true})");
  EXPECT_GT(query_int(h.db(), "SELECT COUNT(*) FROM accounts WHERE book_id = " + num(ev)), categories);
  const struct {
    std::int64_t id;
    const char* profiles;
    const char* code;
  } cases[] = {{ev, "[]", "profile_required"}, {ev, R"(["yok"])", "unknown_profile"}, {999, R"(["personal"])", "not_found"}};
  for (const auto& c : cases)
    EXPECT_EQ(h.call("change_profiles", with_book(c.id, std::string(R"("profiles":)") + c.profiles)).code(), c.code);
}

TEST_F(WorkspaceCommands, ModuleVisibilityIsOneRowPerModuleAndNamesAreExact) {
  const std::int64_t ev = make_book(h, "Ev");
  const auto set = [&](std::int64_t id, const char* module, bool visible) {
    return h.call("set_module_visible", with_book(id, std::string(R"("module":")") + module + R"(","visible":)" +
                                                          (visible ? "true" : "false")));
  };
  const auto rows = [&] { return query_int(h.db(), "SELECT COUNT(*) FROM book_settings"); };
  for (const char* module : {"Farm", "reports", "farm ", ""}) EXPECT_EQ(set(ev, module, false).code(), "unknown_module");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(set(999, "farm", false).code(), "not_found");

  auto shown = set(ev, "farm", true);
  ASSERT_TRUE(shown.ok) << shown.json;
  EXPECT_EQ(json::write(parsed(shown).find("modules")->items()[7]), R"({"id":"farm","visible":true})");
  auto hidden = set(ev, "farm", false);
  ASSERT_TRUE(set(ev, "farm", false).ok);
  EXPECT_EQ(json::write(parsed(hidden).find("modules")->items()[7]), R"({"id":"farm","visible":false})");
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(query_text(h.db(), "SELECT value FROM book_settings WHERE key = 'modules.farm.visible'"), "0");

  // A change to a book that is not the active one leaves the reply's modules alone.
  const std::int64_t is = make_book(h, "İş");
  auto other = set(ev, "accounts", false);
  ASSERT_TRUE(other.ok) << other.json;
  EXPECT_EQ(parsed(other).find("activeBook")->find("id")->as_int(), is);
  EXPECT_EQ(json::write(*parsed(other).find("modules")), kPersonalModules);
}

TEST_F(WorkspaceCommands, VatSwitch) {
  const std::int64_t ev = make_book(h, "Ev");
  auto on = h.call("set_vat_enabled", with_book(ev, R"("enabled":true)"));
  ASSERT_TRUE(on.ok) << on.json;
  EXPECT_TRUE(parsed(on).find("activeBook")->find("vatEnabled")->as_bool());
  EXPECT_EQ(h.call("set_vat_enabled", with_book(999, R"("enabled":true)")).code(), "not_found");
}

TEST_F(WorkspaceCommands, AppInfoDescribesTheRunningProgramAndRemakesMissingFolders) {
  const auto dir = h.state().data_dir;
  std::filesystem::remove_all(dir / "backups" / "auto");
  auto r = h.call("get_app_info", "{}");
  ASSERT_TRUE(r.ok) << r.json;
  std::string expected;
  json::append_quoted(expected, dir.string());
  expected = R"({"name":"Orvanta","version":"1.0.0","identifier":")" + std::string(kAppIdentifier) +
             R"(","dataDir":)" + expected + R"(,"dataDirLooksSynced":false,"schemaVersion":8,"os":")" + running_os() +
             R"(","arch":")" + running_arch() + R"("})";
  EXPECT_EQ(r.json, expected);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "backups" / "auto"));
}

TEST_F(WorkspaceCommands, ProfilesInCatalogueOrder) {
  auto r = h.call("list_profiles", "{}");
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  ASSERT_EQ(v.items().size(), 9u);
  EXPECT_EQ(json::write(v.items()[0]),
            R"({"id":"personal","label":"Kişisel","description":"Kendi gelirlerinizi, harcamalarınızı ve )"
            R"(birikimlerinizi takip edin.","suggestedBookName":"Kişisel Defterim"})");
  EXPECT_EQ(v.items()[8].find("id")->as_string(), "custom");
}

TEST_F(WorkspaceCommands, FailedDatabaseOpenReachesAppInfoButNotTheProfileList) {
  {
    auto guard = h.state().database.lock();
    guard.slot().open_error = with_param(AppError::environment("database_newer_than_app"), "database", "9");
  }
  EXPECT_EQ(h.call("get_app_info", "{}").json,
            R"({"code":"database_newer_than_app","kind":"ENVIRONMENT","messageKey":"errors.database_newer_than_app",)"
            R"("params":{"database":"9"}})");
  EXPECT_TRUE(h.call("list_profiles", "{}").ok);
  EXPECT_EQ(h.call("get_workspace", "{}").code(), "database_newer_than_app");
  {
    auto guard = h.state().database.lock();
    guard.slot().open_error.reset();
  }
}

}  // namespace
}  // namespace ov
