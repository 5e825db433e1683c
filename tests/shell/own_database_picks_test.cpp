// The application's own database, picked in a dialog under its name or
// through a link, is never opened as a backup, an import file or an export
// target: each command answers as it would for a file it cannot use, the
// database is left as it was, and its connection keeps its locks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "command_harness.h"
#include "shell/dialogs.h"
#include "support/posix_locks.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CommandHarness;
using testing::query_int;

class OwnDatabasePicks : public ::testing::Test {
 protected:
  OwnDatabasePicks() {
    book = testing::create_fixture_book(h.db());
    testing::post_test_expense(h.db(), book, "2025-03-01", 1500);
    ::setenv("ORVANTA_DENEME_SECIM", (hook / "secim.txt").c_str(), 1);
  }
  ~OwnDatabasePicks() override {
    ::unsetenv("ORVANTA_DENEME_SECIM");
    install_dialog_host(DialogHost{});
  }
  void choose(const std::filesystem::path& path) { std::ofstream(hook / "secim.txt") << path.string(); }
  bool locks_held() const {
    return testing::posix_locks_held(db) > 0 && testing::posix_locks_held(db.string() + "-shm") > 0;
  }

  CommandHarness h;
  testing::TempDir hook;
  testing::FixtureBook book;
  std::filesystem::path db = h.state().data_dir / "orvanta.db";
};

TEST_F(OwnDatabasePicks, AreRefusedWithoutOpeningTheFile) {
  ASSERT_TRUE(locks_held());
  const std::filesystem::path csv_link = hook / "defter.csv";
  std::filesystem::create_hard_link(db, csv_link);
  const std::string book_arg = "\"bookId\":" + std::to_string(book.id);
  struct Case {
    std::string_view name;
    std::function<testing::Reply()> call;
    std::string_view code;
  };
  const Case cases[] = {
      {"the database as a backup",
       [&] {
         choose(db);
         return h.call("pick_backup_file", R"({"title":"Yedek seç","filterName":"Orvanta yedeği"})");
       },
       "backup_corrupt"},
      {"its log as a backup",
       [&] {
         choose(db.string() + "-wal");
         return h.call("pick_backup_file", R"({"title":"Yedek seç","filterName":"Orvanta yedeği"})");
       },
       "backup_corrupt"},
      {"a link to it as an import file",
       [&] {
         choose(csv_link);
         return h.call("pick_import_file", "{" + book_arg + R"(,"title":"Dosya seç","filterName":"Tablolar"})");
       },
       "import_unreadable"},
      {"the database as the place to save a template",
       [&] {
         DialogHost host;
         host.save_file = [&](const SaveFileRequest&) { return std::optional<std::string>(db.string()); };
         install_dialog_host(std::move(host));
         return h.call("save_import_template",
                       R"({"kind":"general","withSamples":true,"today":"2026-01-05","dialogTitle":"Kaydet"})");
       },
       "export_write_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Reply reply = c.call();
    EXPECT_EQ(reply.code(), c.code) << reply.json;
    EXPECT_TRUE(locks_held());
    EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries"), 1);
  }
}

}  // namespace
}  // namespace ov
