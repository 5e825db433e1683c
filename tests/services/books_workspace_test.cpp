// Books and the workspace on a real database: the purpose catalogue, book
// creation with its accounts, the active-book and module rules, the book
// changes with their refusals, and deletion behind a backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/utsname.h>

#include "services/ledger/books.h"
#include "services/ledger/profiles.h"
#include "services/ledger/workspace.h"
#include "storage/backup/backup_file.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/settings.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::TestDatabase;
using testing::exec_or_throw;
using testing::insert_test_book;
using testing::query_int;
using testing::query_text;

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::vector<std::string> module_flags(const Workspace& w) {
  std::vector<std::string> out;
  for (const ModuleVisibility& m : w.modules) out.push_back(m.id + (m.visible ? "+" : "-"));
  return out;
}

std::int64_t count(Connection& c, const std::string& sql) { return query_int(c, sql); }

TEST(ProfileCatalogTest, OffersTheNinePurposesInOrderEachWithItsTexts) {
  auto catalog = profile_catalog();
  ASSERT_TRUE(catalog.has_value());
  std::vector<std::string> ids;
  for (const Profile& p : (*catalog)->profiles) {
    ids.push_back(p.id);
    EXPECT_FALSE(p.label.empty() || p.description.empty() || p.book_name.empty()) << p.id;
    EXPECT_FALSE(p.income_categories.empty() || p.expense_categories.empty()) << p.id;
    EXPECT_FALSE(p.demo_entries.empty()) << p.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"personal", "family", "farmer", "livestock", "tradesman", "business",
                                           "ecommerce", "freelancer", "custom"}));
}

TEST(ProfileCatalogTest, CheckRefusesBrokenCatalogues) {
  const ProfileCatalog good = *profile_catalog().value();
  struct Case {
    const char* what;
    void (*spoil)(ProfileCatalog&);
  };
  const Case cases[] = {
      {"no profiles", [](ProfileCatalog& c) { c.profiles.clear(); }},
      {"repeated id", [](ProfileCatalog& c) { c.profiles[1].id = c.profiles[0].id; }},
      {"empty label", [](ProfileCatalog& c) { c.profiles[0].label.clear(); }},
      {"repeated category", [](ProfileCatalog& c) {
         c.profiles[0].expense_categories.push_back(c.profiles[0].expense_categories[0]);
       }},
      {"demo on a missing category", [](ProfileCatalog& c) { c.profiles[0].demo_entries[0].category = "Yok"; }},
      {"demo of zero", [](ProfileCatalog& c) { c.profiles[0].demo_entries[0].amount = 0; }},
      {"demo in the future", [](ProfileCatalog& c) { c.profiles[0].demo_entries[0].days_ago = -1; }},
  };
  ASSERT_TRUE(check_profile_catalog(good).has_value());
  for (const Case& k : cases) {
    ProfileCatalog spoiled = good;
    k.spoil(spoiled);
    auto checked = check_profile_catalog(spoiled);
    ASSERT_FALSE(checked.has_value()) << k.what;
    EXPECT_EQ(checked.error().code, "profile_catalog_invalid") << k.what;
    EXPECT_EQ(checked.error().kind, ErrorKind::Unexpected) << k.what;
  }
}

class BooksTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();

  std::int64_t create(std::vector<std::string> profiles, std::string_view name,
                      std::optional<std::string_view> currency = std::nullopt) {
    auto w = create_and_activate_book(c, profiles, name, currency);
    EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().one_line());
    return w ? w->active_book->id : 0;
  }
};

TEST_F(BooksTest, CreatedBookHasSystemAccountsCategoriesAndBecomesActive) {
  auto w = create_and_activate_book(c, {"personal", "family", "personal"}, "  Ev  ", std::nullopt);
  ASSERT_TRUE(w.has_value()) << w.error().one_line();
  ASSERT_TRUE(w->active_book.has_value());
  const Book& book = *w->active_book;
  EXPECT_EQ(book.name, "Ev");
  EXPECT_EQ(book.base_currency, "TRY");
  EXPECT_EQ(book.profiles, (std::vector<std::string>{"personal", "family"}));
  EXPECT_TRUE(w->setup_complete);
  EXPECT_EQ(get_setting(c, "active_book_id").value(), std::to_string(book.id));

  const std::string id = std::to_string(book.id);
  for (const char* subtype : {"OPENING", "INTERBOOK", "ADJUSTMENT", "VAT_INPUT", "VAT_OUTPUT", "TRANSFER_FEE",
                              "REALIZED_GAIN", "REALIZED_LOSS"})
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE is_system = 1 AND book_id = " + id +
                           " AND subtype = '" + subtype + "'"),
              1)
        << subtype;
  // Shared category names of two purposes are seeded once.
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + id +
                         " AND subtype = 'EXPENSE_CATEGORY' AND name = 'Market'"),
            1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + id +
                         " AND subtype = 'EXPENSE_CATEGORY' AND name = 'Eğitim' AND is_system = 0"),
            1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + id + " AND subtype = 'CASH'"), 0);
}

TEST_F(BooksTest, CreateRefusesBadInputInOrderAndWritesNothing) {
  create({"personal"}, "Mevcut");
  struct Case {
    std::vector<std::string> profiles;
    std::string name;
    std::optional<std::string> currency;
    std::string code;
    std::string param;
  };
  const Case cases[] = {
      {{}, "   ", std::nullopt, "name_required", ""},
      {{}, repeat("ş", 61), std::nullopt, "name_too_long", ""},
      {{}, "Yeni", std::nullopt, "profile_required", ""},
      {{"personal", "kişisel"}, "Yeni", std::nullopt, "unknown_profile", "kişisel"},
      {{"personal"}, "Yeni", "usd", "invalid_currency", ""},
      {{"personal"}, "Yeni", "JPY", "unknown_currency", ""},
      {{"personal"}, "Yeni", "XAU-GRAM", "unknown_currency", ""},
      {{"personal"}, " Mevcut ", std::nullopt, "already_exists", ""},
  };
  const std::int64_t accounts_before = count(c, "SELECT COUNT(*) FROM accounts");
  for (const Case& k : cases) {
    std::optional<std::string_view> currency;
    if (k.currency) currency = *k.currency;
    auto w = create_and_activate_book(c, k.profiles, k.name, currency);
    ASSERT_FALSE(w.has_value()) << k.code;
    EXPECT_EQ(w.error().code, k.code);
    if (!k.param.empty()) {
      EXPECT_EQ(w.error().params.at("id"), k.param);
    }
  }
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM books"), 1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts"), accounts_before);
}

TEST_F(BooksTest, NamesAreCountedInCharactersAndCaseMatters) {
  EXPECT_NE(create({"custom"}, repeat("ğ", 60)), 0);
  EXPECT_NE(create({"custom"}, "ev"), 0);
  EXPECT_NE(create({"custom"}, "EV"), 0);
  EXPECT_NE(create({"custom"}, "Dolar", "USD"), 0);
  EXPECT_EQ(query_text(c, "SELECT base_currency FROM books WHERE name = 'Dolar'"), "USD");
  EXPECT_EQ(query_text(c, "SELECT currency FROM accounts a JOIN books b ON b.id = a.book_id "
                          "WHERE b.name = 'Dolar' AND a.subtype = 'OPENING'"),
            "USD");
}

TEST_F(BooksTest, FailureInsideCreationLeavesNoBookNoAccountsNoSetting) {
  exec_or_throw(c,
                "CREATE TEMP TRIGGER fail_category BEFORE INSERT ON accounts WHEN NEW.name = 'Faturalar' "
                "BEGIN SELECT RAISE(ABORT, 'forced_failure'); END;");
  auto w = create_and_activate_book(c, {"personal"}, "Ev", std::nullopt);
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM books"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts"), 0);
  EXPECT_FALSE(get_setting(c, "active_book_id").value().has_value());
}

TEST_F(BooksTest, ActiveBookFollowsTheSettingThenFallsBack) {
  const std::int64_t b = create({"personal"}, "B");
  const std::int64_t a = create({"personal"}, "A");
  const std::int64_t sample = insert_test_book(c, "Örnek", "TRY", true);
  struct Case {
    std::string setting;
    std::int64_t expected;
  };
  const Case cases[] = {
      {std::to_string(b), b},       {std::to_string(sample), sample}, {"abc", a},
      {" " + std::to_string(b), a}, {"999", a},                        {std::to_string(b) + "x", a},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(set_setting(c, "active_book_id", k.setting).has_value());
    auto w = load_workspace(c);
    ASSERT_TRUE(w.has_value());
    ASSERT_TRUE(w->active_book.has_value()) << k.setting;
    EXPECT_EQ(w->active_book->id, k.expected) << k.setting;
  }
  // Sample books come last in the list.
  auto w = load_workspace(c).value();
  ASSERT_EQ(w.books.size(), 3u);
  EXPECT_EQ(w.books[0].name, "A");
  EXPECT_EQ(w.books[2].id, sample);
}

TEST_F(BooksTest, OnlySampleOrArchivedBooksGiveFallbacksAndNullActive) {
  const std::int64_t sample = insert_test_book(c, "Örnek", "TRY", true);
  auto w = load_workspace(c).value();
  EXPECT_FALSE(w.setup_complete);
  ASSERT_TRUE(w.active_book.has_value());
  EXPECT_EQ(w.active_book->id, sample);
  exec_or_throw(c, "UPDATE books SET archived_at = '2026-01-01T00:00:00Z'");
  w = load_workspace(c).value();
  EXPECT_FALSE(w.active_book.has_value());
  EXPECT_TRUE(w.modules.empty());
  insert_test_book(c, "Arşivde", "TRY");
  exec_or_throw(c, "UPDATE books SET archived_at = '2026-01-01T00:00:00Z'");
  EXPECT_TRUE(load_workspace(c).value().setup_complete);  // archived real books count
}

TEST_F(BooksTest, ModuleDefaultsFollowThePurposes) {
  struct Case {
    std::vector<std::string> profiles;
    std::vector<std::string> flags;
  };
  const Case cases[] = {
      {{"personal"},
       {"accounts+", "debts+", "loans+", "people+", "calendar+", "recurring+", "budget+", "farm-", "livestock-",
        "activities-", "goals+", "gold-"}},
      {{"farmer", "freelancer"},
       {"accounts+", "debts+", "loans+", "people+", "calendar+", "recurring+", "budget+", "farm+", "livestock-",
        "activities+", "goals-", "gold-"}},
      {{"livestock"},
       {"accounts+", "debts+", "loans+", "people+", "calendar+", "recurring+", "budget+", "farm-", "livestock+",
        "activities-", "goals-", "gold-"}},
  };
  int n = 0;
  for (const Case& k : cases) {
    auto w = create_and_activate_book(c, k.profiles, "Defter " + std::to_string(++n), std::nullopt);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(module_flags(*w), k.flags);
  }
}

TEST_F(BooksTest, SetModuleVisibleStoresOneRowAndRefusesUnknownModules) {
  const std::int64_t other = create({"personal"}, "Diğer");
  const std::int64_t book = create({"personal"}, "Ev");
  for (const char* bad : {"Farm", "reports", ""}) {
    auto w = set_module_visible(c, book, bad, false);
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().code, "unknown_module");
  }
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM book_settings"), 0);
  EXPECT_EQ(set_module_visible(c, 999, "farm", true).error().code, "not_found");

  ASSERT_TRUE(set_module_visible(c, book, "gold", true).has_value());
  ASSERT_TRUE(set_module_visible(c, book, "accounts", false).has_value());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM book_settings WHERE key = 'modules.accounts.visible'"), 1);
  EXPECT_EQ(query_text(c, "SELECT value FROM book_settings WHERE key = 'modules.accounts.visible'"), "0");
  const auto flags = module_flags(load_workspace(c).value());
  EXPECT_EQ(flags[0], "accounts-");
  EXPECT_EQ(flags[11], "gold+");
  // Any stored text but "0" shows the module.
  exec_or_throw(c, "UPDATE book_settings SET value = 'no' WHERE key = 'modules.accounts.visible'");
  EXPECT_EQ(module_flags(load_workspace(c).value())[0], "accounts+");
  // Changing a book that is not active leaves the reply's modules alone.
  auto other_change = set_module_visible(c, other, "people", false);
  ASSERT_TRUE(other_change.has_value());
  EXPECT_EQ(other_change->active_book->id, book);
  EXPECT_EQ(module_flags(*other_change)[3], "people+");
}

TEST_F(BooksTest, RenameTrimsAndRefuses) {
  const std::int64_t other = create({"personal"}, "İş");
  const std::int64_t book = create({"personal"}, "Ev");
  auto w = set_book_name(c, book, "  Yazlık  ");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(load_book(c, book).value().name, "Yazlık");
  EXPECT_TRUE(set_book_name(c, book, "iş").has_value());
  EXPECT_TRUE(set_book_name(c, book, repeat("a", 60)).has_value());
  struct Case {
    std::int64_t id;
    std::string name;
    std::string code;
  };
  const Case cases[] = {{book, " \t ", "name_required"},
                        {book, repeat("a", 61), "name_too_long"},
                        {999, "Yok", "not_found"},
                        {book, "İş", "already_exists"}};
  for (const Case& k : cases) EXPECT_EQ(set_book_name(c, k.id, k.name).error().code, k.code) << k.name;
  EXPECT_EQ(load_book(c, other).value().name, "İş");
}

TEST_F(BooksTest, ArchiveKeepsOneUsableBookAndActivationRefusesArchived) {
  const std::int64_t a = create({"personal"}, "A");
  insert_test_book(c, "Örnek", "TRY", true);
  EXPECT_EQ(archive_book(c, a, true).error().code, "last_book");
  EXPECT_FALSE(load_book(c, a).value().archived);
  EXPECT_EQ(archive_book(c, 999, true).error().code, "not_found");

  const std::int64_t b = create({"personal"}, "B");
  auto w = archive_book(c, b, true);
  ASSERT_TRUE(w.has_value());
  EXPECT_TRUE(load_book(c, b).value().archived);
  EXPECT_EQ(w->active_book->id, a);  // the setting still names b
  EXPECT_EQ(activate_book(c, b).error().code, "book_archived");
  EXPECT_EQ(activate_book(c, 999).error().code, "not_found");
  // Archiving an archived book again is no last-book case.
  EXPECT_TRUE(archive_book(c, b, true).has_value());
  ASSERT_TRUE(archive_book(c, b, false).has_value());
  EXPECT_FALSE(load_book(c, b).value().archived);
  ASSERT_TRUE(activate_book(c, b).has_value());
  EXPECT_EQ(load_workspace(c).value().active_book->id, b);
}

TEST_F(BooksTest, ChangeProfilesAddsMissingCategoriesOnly) {
  const std::int64_t book = create({"personal"}, "Ev");
  const std::string id = std::to_string(book);
  exec_or_throw(c, "UPDATE accounts SET name = 'Gıda' WHERE name = 'Market' AND book_id = " + id);
  const std::int64_t before = count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + id);

  EXPECT_EQ(change_book_profiles(c, book, {}).error().code, "profile_required");
  EXPECT_EQ(change_book_profiles(c, book, {"farmer", "x"}).error().params.at("id"), "x");
  EXPECT_EQ(change_book_profiles(c, 999, {"farmer"}).error().code, "not_found");
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + id), before);

  auto w = change_book_profiles(c, book, {"farmer", "personal"});
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->active_book->profiles, (std::vector<std::string>{"farmer", "personal"}));
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE name = 'Gübre' AND book_id = " + id), 1);
  // The renamed category stays renamed; personal's Market comes back beside it.
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE name = 'Gıda' AND book_id = " + id), 1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE name = 'Market' AND book_id = " + id), 1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE name = 'Diğer Gelirler' AND book_id = " + id), 1);
  EXPECT_TRUE(module_flags(*w)[7] == "farm+");
}

TEST_F(BooksTest, VatSwitch) {
  const std::int64_t book = create({"personal"}, "Ev");
  auto w = set_book_vat(c, book, true);
  ASSERT_TRUE(w.has_value());
  EXPECT_TRUE(w->active_book->vat_enabled);
  EXPECT_FALSE(set_book_vat(c, book, false).value().active_book->vat_enabled);
  EXPECT_EQ(set_book_vat(c, 999, true).error().code, "not_found");
}

class AppInfoTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(AppInfoTest, RecreatesMissingFoldersAndReportsTheRunningPlatform) {
  ASSERT_TRUE(prepare_data_folder(dir.path()).has_value());
  std::filesystem::remove_all(dir / "backups" / "auto");
  auto info = app_info(dir.path(), "1.0.0", 8);
  ASSERT_TRUE(info.has_value());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "backups" / "auto"));
  EXPECT_EQ(info->name, "Orvanta");
  EXPECT_EQ(info->version, "1.0.0");
  EXPECT_EQ(info->schema_version, 8);
  EXPECT_FALSE(info->identifier.empty());
  EXPECT_EQ(info->data_dir, dir.path().string());
  EXPECT_FALSE(info->data_dir_looks_synced);
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(info->arch, names.machine);
#if defined(__linux__)
  EXPECT_EQ(info->os, "linux");
#endif
  EXPECT_NE(info->os, "windows");
}

TEST_F(AppInfoTest, UnwritableDataFolderIsRefusedWithItsPath) {
  const auto blocker = dir / "plain-file";
  { std::FILE* f = std::fopen(blocker.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  auto info = app_info(blocker, "1.0.0", 8);
  ASSERT_FALSE(info.has_value());
  EXPECT_EQ(info.error().code, "data_dir_not_writable");
  EXPECT_TRUE(info.error().params.contains("path"));
}

class RemoveBookTest : public BooksTest {
 protected:
  testing::TempDir data;

  std::vector<std::string> backups() {
    std::vector<std::string> names;
    const auto folder = data / "backups" / "pre-restore";
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(RemoveBookTest, RefusalsTakeNoBackup) {
  const std::int64_t only = create({"personal"}, "Ev");
  insert_test_book(c, "Örnek", "TRY", true);
  struct Case {
    std::int64_t id;
    std::string typed;
    std::string code;
  };
  const Case cases[] = {{999, "Ev", "not_found"}, {only, "ev", "confirmation_mismatch"}, {only, "Ev", "last_book"}};
  for (const Case& k : cases) {
    auto removed = remove_book(c, data.path(), "1.0.0", k.id, k.typed);
    ASSERT_FALSE(removed.has_value()) << k.code;
    EXPECT_EQ(removed.error().code, k.code);
  }
  EXPECT_TRUE(backups().empty());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM books"), 2);
}

TEST_F(RemoveBookTest, DeletesAfterAPreDeleteBackupAndSampleBooksAlwaysGo) {
  create({"personal"}, "İş");
  const std::int64_t book = create({"personal"}, "Ev");
  ASSERT_TRUE(remove_book(c, data.path(), "1.0.0", book, "  Ev\n").has_value());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM books WHERE id = " + std::to_string(book)), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + std::to_string(book)), 0);
  auto names = backups();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].find("pre-delete"), std::string::npos);

  exec_or_throw(c, "DELETE FROM books WHERE id NOT IN (SELECT book_id FROM accounts)");
  const std::int64_t sample = insert_test_book(c, "Örnek", "TRY", true);
  const FixedClock later(testing::file_time_of("2030-01-01T00:00:00Z"));  // a backup name of its own
  ASSERT_TRUE(remove_book(c, data.path(), "1.0.0", sample, "Örnek", later).has_value());
  EXPECT_EQ(backups().size(), 2u);
}

// Each deleted book survives only in the backup taken just before its
// deletion, so deletions within one second must each keep their own.
TEST_F(RemoveBookTest, DeletionsWithinOneSecondKeepEveryPreDeleteBackup) {
  const std::vector<std::string> names = {"Ev", "İş", "Çiftlik", "Dükkan"};
  std::vector<std::int64_t> ids;
  for (const std::string& name : names) ids.push_back(create({"personal"}, name));
  const FixedClock one_second(testing::file_time_of("2026-03-01T08:45:10Z"));
  for (std::size_t i = 0; i < 3; ++i)
    ASSERT_TRUE(remove_book(c, data.path(), "1.0.0", ids[i], names[i], one_second).has_value()) << names[i];

  const auto folder = data / "backups" / "pre-restore";
  const std::string stem = "Orvanta_2026-03-01_084510_pre-delete";
  const std::string files[] = {stem + ".ovyedek", stem + "_2.ovyedek", stem + "_3.ovyedek"};
  auto listed = backups();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{files[0], files[1], files[2]}));
  for (std::size_t i = 0; i < 3; ++i) {
    auto manifest = read_backup_manifest(folder / files[i]);
    ASSERT_TRUE(manifest.has_value()) << files[i];
    std::vector<std::string> held = manifest->book_names;
    std::sort(held.begin(), held.end());
    std::vector<std::string> expected(names.begin() + static_cast<std::ptrdiff_t>(i), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(held, expected) << files[i];
  }
}

TEST_F(RemoveBookTest, FailedDeletionKeepsTheBookAndTheBackup) {
  create({"personal"}, "İş");
  const std::int64_t book = create({"personal"}, "Ev");
  exec_or_throw(c, "CREATE TEMP TRIGGER fail_delete BEFORE DELETE ON accounts WHEN OLD.book_id = " +
                       std::to_string(book) + " BEGIN SELECT RAISE(ABORT, 'forced_failure'); END;");
  ASSERT_FALSE(remove_book(c, data.path(), "1.0.0", book, "Ev").has_value());
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM books WHERE id = " + std::to_string(book)), 1);
  EXPECT_EQ(count(c, "SELECT deleting FROM books WHERE id = " + std::to_string(book)), 0);
  EXPECT_GT(count(c, "SELECT COUNT(*) FROM accounts WHERE book_id = " + std::to_string(book)), 0);
  EXPECT_EQ(backups().size(), 1u);
}

}  // namespace
}  // namespace ov
