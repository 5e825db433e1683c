// The import file commands through the dispatcher: picking with the dialog
// hook, the picked-file check, column proposals and saving templates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "command_harness.h"
#include "services/import/read.h"
#include "storage/json/writer.h"
#include "support/capture_log.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CaptureLog;
using testing::CommandHarness;

json::Value parsed(const testing::Reply& r) {
  EXPECT_TRUE(r.ok) << r.json;
  auto v = json::parse(r.json);
  return v ? *v : json::Value();
}

std::string quoted_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

class ImportFileCommands : public ::testing::Test {
 protected:
  ImportFileCommands() {
    book = testing::create_fixture_book(h.db());
    ::setenv("ORVANTA_DENEME_SECIM", (hook / "secim.txt").c_str(), 1);
  }
  ~ImportFileCommands() override {
    ::unsetenv("ORVANTA_DENEME_SECIM");
    ::unsetenv("ORVANTA_DENEME_KAYIT");
  }

  void choose(const std::string& text) { std::ofstream(hook / "secim.txt", std::ios::binary) << text; }
  std::string file(std::string_view name, std::string_view bytes) {
    const auto path = files / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string book_arg() const { return "\"bookId\":" + std::to_string(book.id); }
  testing::Reply pick() { return h.call("pick_import_file", "{" + book_arg() + R"(,"title":"Dosya seç","filterName":"Tablolar"})"); }
  testing::Reply columns(const std::string& path, const std::string& extra = "") {
    return h.call("get_import_columns", "{" + book_arg() + ",\"path\":" + quoted_text(path) + extra + "}");
  }

  CommandHarness h;
  testing::TempDir hook;
  testing::TempDir files;
  testing::FixtureBook book;
};

TEST_F(ImportFileCommands, PickingDescribesTheFileAndRegistersIt) {
  const std::string path = file("kasa.csv", "Tarih;Tutar\n13.05.2024;12,5\n14.05.2024;3\n");
  choose(path + "\n");
  auto v = parsed(pick());
  EXPECT_EQ(json::write(v), "{\"path\":" + quoted_text(path) +
                                R"(,"name":"kasa.csv","kind":"csv","sheets":[{"name":"","rows":3}],"alreadyImportedOn":null})");
  EXPECT_TRUE(h.state().picked_files.contains(path));
}

TEST_F(ImportFileCommands, CancelledPickRepliesNullAndDoesNothingElse) {
  CaptureLog log;
  h.state().locked = true;
  for (const char* blank : {"", "  \n\t"}) {
    choose(blank);
    auto r = pick();
    ASSERT_TRUE(r.ok) << r.json;
    EXPECT_EQ(r.json, "null");
  }
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);
}

TEST_F(ImportFileCommands, PickWhileLockedRegistersThePathFirst) {
  const std::string path = file("kasa.csv", "Tarih;Tutar\n");
  choose(path);
  h.state().locked = true;
  CaptureLog log;
  EXPECT_EQ(pick().code(), "app_locked");
  ASSERT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 1u);
  EXPECT_EQ(log.matching(LogLevel::Warn, "komut başarısız")[0].field("command"), "pick_import_file");
  EXPECT_EQ(log.matching(LogLevel::Warn, "komut başarısız")[0].field("code"), "app_locked");
  h.state().locked = false;
  EXPECT_TRUE(columns(path).ok);
}

TEST_F(ImportFileCommands, PickRefusalsAfterRegistration) {
  const std::string odd = file("kasa.ods", "x");
  choose(odd);
  EXPECT_EQ(pick().code(), "import_unsupported_file");
  EXPECT_TRUE(h.state().picked_files.contains(odd));

  const std::string csv = file("kasa.csv", "a;b\n");
  choose(csv);
  EXPECT_EQ(h.call("pick_import_file", R"({"bookId":999,"title":"t","filterName":"f"})").code(), "not_found");
  EXPECT_TRUE(h.state().picked_files.contains(csv));
}

TEST_F(ImportFileCommands, AlreadyImportedOnTheNewestStandingBatchOfThisBook) {
  const std::string bytes = "Tarih;Tutar\n13.05.2024;12,5\n";
  const std::string first = file("ocak.csv", bytes);
  const std::string twin = file("kopya.csv", bytes);  // other name, same content
  auto info = inspect_import_file(first);
  ASSERT_TRUE(info.has_value());
  auto& db = h.db();
  testing::exec_or_throw(db, "INSERT INTO import_batches (book_id, file_name, file_hash, sheet, row_count, income_total,"
                             " expense_total, created_at) VALUES (" + std::to_string(book.id) + ", 'ocak.csv', '" +
                                 info->file_hash + "', NULL, 1, 0, 1250, '2026-01-05T10:00:00Z'), (" +
                                 std::to_string(book.id) + ", 'ocak.csv', '" + info->file_hash +
                                 "', NULL, 1, 0, 1250, '2026-02-07T09:00:00Z')");
  choose(twin);
  EXPECT_EQ(parsed(pick()).find("alreadyImportedOn")->as_string(), "2026-02-07");

  testing::exec_or_throw(db, "UPDATE import_batches SET undone_at = '2026-02-08T00:00:00Z' WHERE created_at LIKE '2026-02%'");
  EXPECT_EQ(parsed(pick()).find("alreadyImportedOn")->as_string(), "2026-01-05");
  testing::exec_or_throw(db, "UPDATE import_batches SET undone_at = '2026-02-08T00:00:00Z'");
  EXPECT_TRUE(parsed(pick()).find("alreadyImportedOn")->is_null());

  const auto other = testing::create_fixture_book(db, "Dükkân");
  testing::exec_or_throw(db, "INSERT INTO import_batches (book_id, file_name, file_hash, sheet, row_count, income_total,"
                             " expense_total, created_at) VALUES (" + std::to_string(other.id) + ", 'ocak.csv', '" +
                                 info->file_hash + "', NULL, 1, 0, 1250, '2026-03-01T10:00:00Z')");
  EXPECT_TRUE(parsed(pick()).find("alreadyImportedOn")->is_null());
}

TEST_F(ImportFileCommands, ColumnsOfAPickedFile) {
  const std::string path = file("kasa.csv", "Kasa defteri\nTarih;A\u00E7\u0131klama;Tutar;Bor\u00E7\n13.05.2024;Market;12,5;\n");
  choose(path);
  ASSERT_TRUE(pick().ok);
  auto r = columns(path, R"(,"sheet":null,"headerRow":null)");
  EXPECT_EQ(json::write(parsed(r)),
            R"({"headerRow":1,"columns":[)"
            R"({"index":0,"header":"Tarih","suggestion":"date","ambiguous":false,"samples":["13.05.2024"]},)"
            R"({"index":1,"header":"Açıklama","suggestion":"description","ambiguous":false,"samples":["Market"]},)"
            R"({"index":2,"header":"Tutar","suggestion":"amount","ambiguous":false,"samples":["12,5"]},)"
            R"({"index":3,"header":"Borç","suggestion":null,"ambiguous":true,"samples":[]}],)"
            R"("dataRows":1,"remembered":false})");
  EXPECT_EQ(parsed(columns(path, R"(,"headerRow":0)")).find("headerRow")->as_int(), 0);
  EXPECT_EQ(parsed(columns(path, R"(,"headerRow":99)")).find("headerRow")->as_int(), 1);
}

TEST_F(ImportFileCommands, ColumnsNeedAPathFromADialog) {
  const std::string path = file("kasa.csv", "Tarih;Tutar\n");
  CaptureLog log;
  EXPECT_EQ(columns(path).code(), "file_not_selected");  // exists, but was never picked
  EXPECT_EQ(log.matching(LogLevel::Warn, "komut başarısız").at(0).field("command"), "get_import_columns");

  choose(path);
  ASSERT_TRUE(pick().ok);
  ASSERT_TRUE(pick().ok);  // the same file twice stays one entry and keeps working
  std::string doubled = path;
  doubled.insert(doubled.rfind('/'), "//");
  EXPECT_TRUE(columns(doubled).ok);
  EXPECT_TRUE(columns(path).ok);

  h.state().locked = true;
  EXPECT_EQ(columns(path).code(), "app_locked");
  h.state().locked = false;
  EXPECT_EQ(columns(path, R"(,"sheet":"Ocak")").code(), "");  // delimited text ignores the sheet
  std::filesystem::remove(path);
  EXPECT_EQ(columns(path).code(), "import_unreadable");
}

TEST_F(ImportFileCommands, UnreadableArgumentsAreRefusedAsText) {
  CaptureLog log;
  h.state().locked = true;
  for (const char* extra : {R"(,"headerRow":-1)", R"(,"headerRow":1.5)", R"(,"headerRow":"1")", R"(,"sheet":3)"}) {
    auto r = columns("/yok/kasa.csv", extra);
    EXPECT_TRUE(r.refused_as_text()) << extra << " " << r.json;
  }
  EXPECT_TRUE(h.call("get_import_columns", R"({"bookId":1})").refused_as_text());
  EXPECT_TRUE(h.call("pick_import_file", R"({"bookId":1,"title":"t"})").refused_as_text());
  EXPECT_TRUE(h.call("save_import_template", R"({"kind":"general","withSamples":true,"today":"2026-02-30",)"
                                             R"("dialogTitle":"Kaydet"})")
                  .refused_as_text());
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);
}

TEST_F(ImportFileCommands, TemplatesAreSavedIntoTheHookFolderEvenWhenLocked) {
  testing::TempDir out;
  ::setenv("ORVANTA_DENEME_KAYIT", out.path().c_str(), 1);
  h.state().locked = true;
  auto r = h.call("save_import_template",
                  R"({"kind":"farmer","withSamples":true,"today":"2026-01-05","dialogTitle":"Şablonu kaydet"})");
  const auto expected = out.path() / "Orvanta \u015Fablonu - \u00C7ift\u00E7i (\u00F6rnekli).xlsx";
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, quoted_text(expected.string()));
  auto sheet = read_import_sheet(expected, std::nullopt);
  ASSERT_TRUE(sheet.has_value()) << sheet.error().code;
  EXPECT_EQ(sheet->rows.size(), 6u);

  auto empty = h.call("save_import_template",
                      R"({"kind":"general","withSamples":false,"today":"2026-01-05","dialogTitle":"Kaydet"})");
  ASSERT_TRUE(empty.ok) << empty.json;
  const auto blank = out.path() / "Orvanta \u015Fablonu - Genel gelir-gider (bo\u015F).xlsx";
  EXPECT_EQ(empty.json, quoted_text(blank.string()));
  EXPECT_EQ(read_import_sheet(blank, std::nullopt)->rows.size(), 1u);
}

TEST_F(ImportFileCommands, TemplateFailuresAreLoggedOnce) {
  testing::TempDir out;
  ::setenv("ORVANTA_DENEME_KAYIT", (out.path() / "yok").c_str(), 1);
  CaptureLog log;
  const struct {
    const char* args;
    const char* code;
  } cases[] = {
      {R"({"kind":"other","withSamples":true,"today":"2026-01-05","dialogTitle":"t"})", "unknown_template"},
      {R"({"kind":"Farmer","withSamples":false,"today":"2026-01-05","dialogTitle":"t"})", "unknown_template"},
      {R"({"kind":"general","withSamples":true,"today":"1900-01-05","dialogTitle":"t"})", "invalid_date"},
      {R"({"kind":"general","withSamples":false,"today":"2026-01-05","dialogTitle":"t"})", "export_write_failed"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(h.call("save_import_template", c.args).code(), c.code) << c.args;
    const auto lines = log.matching(LogLevel::Warn, "komut başarısız");
    ASSERT_EQ(lines.size(), 1u) << c.args;
    EXPECT_EQ(lines[0].field("command"), "save_import_template");
    EXPECT_EQ(lines[0].field("code"), c.code);
  }
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(ImportFileCommands, CancelledSaveDialogRepliesNull) {
  // Without the save-folder hook and without a window there is no dialog: it counts as cancelled.
  CaptureLog log;
  auto r = h.call("save_import_template",
                  R"({"kind":"general","withSamples":true,"today":"2026-01-05","dialogTitle":"Kaydet"})");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, "null");
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);
}

}  // namespace
}  // namespace ov
