// The import's file reading kept between its steps: every reply is the one a
// fresh reading gives, a file changed on disk is read again, and the reading
// is let go when the import ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "book_command_fixture.h"
#include "services/import/templates.h"
#include "storage/json/writer.h"
#include "tests/services/import/import_files_fixture.h"

namespace ov::testing {
namespace {

namespace fs = std::filesystem;

std::string json_text(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// The reply without the backup's path, which names each harness's own folder.
std::string without_backup_path(std::string json) {
  const std::size_t key = json.find("\"backupFile\":\"");
  if (key == std::string::npos) return json;
  const std::size_t end = json.find('"', key + 14);
  return json.erase(key, end + 1 - key);
}

// A book with a cash account, the dialog hook and the import's calls.
class ImportSteps {
 public:
  explicit ImportSteps(const fs::path& hook) : hook_(hook) {
    other_book_ = make_book(h_, "Dükkan");
    book_ = make_book(h_, "Ev");
    cash_ = make_account(h_, book_, R"({"kind":"CASH","name":"Kasa"})");
    for (const char* subtype : {"INCOME_CATEGORY", "EXPENSE_CATEGORY"}) {
      categories_ += std::string(categories_.empty() ? "" : ",") +
                     (subtype[0] == 'I' ? "\"defaultIncomeCategoryId\":" : "\"defaultExpenseCategoryId\":") +
                     num(query_int(h_.db(), "SELECT id FROM accounts WHERE book_id = " + num(book_) + " AND subtype = '" +
                                                subtype + "' AND parent_id IS NULL ORDER BY id LIMIT 1"));
    }
  }

  CommandHarness& harness() { return h_; }
  std::int64_t other_book() const { return other_book_; }

  Reply pick(const fs::path& file) {
    std::ofstream(hook_, std::ios::binary | std::ios::trunc) << file.string();
    return h_.call("pick_import_file", with_book(book_, R"("title":"Dosya","filterName":"Tablolar")"));
  }
  Reply cancelled_pick() {
    std::ofstream(hook_, std::ios::binary | std::ios::trunc) << " ";
    return h_.call("pick_import_file", with_book(book_, R"("title":"Dosya","filterName":"Tablolar")"));
  }
  Reply columns(const fs::path& file, const std::string& sheet = "null", const std::string& header_row = "null") {
    return h_.call("get_import_columns", with_book(book_, "\"path\":" + json_text(file.string()) + ",\"sheet\":" + sheet +
                                                              ",\"headerRow\":" + header_row));
  }
  std::string spec(const fs::path& file, const std::string& sheet, const std::string& mapping) const {
    return "{\"path\":" + json_text(file.string()) + ",\"sheet\":" + sheet + ",\"mapping\":" + mapping +
           R"(,"amountMode":"signed","dateOrder":"DMY","createMissing":true,"unknownAccountsToDefault":true,"defaultAccountId":)" +
           num(cash_) + "," + categories_ + "}";
  }
  Reply preview(const fs::path& file, const std::string& sheet, const std::string& mapping) {
    return h_.call("preview_import", with_book(book_, "\"spec\":" + spec(file, sheet, mapping)));
  }
  Reply run(const fs::path& file, const std::string& sheet, const std::string& mapping) {
    return h_.call("run_import", with_book(book_, "\"spec\":" + spec(file, sheet, mapping) + R"(,"today":"2026-03-01")"));
  }

 private:
  CommandHarness h_;
  fs::path hook_;
  std::int64_t other_book_ = 0;
  std::int64_t book_ = 0;
  std::int64_t cash_ = 0;
  std::string categories_;  // the default category keys of the spec
};

class ImportFileCacheTest : public ::testing::Test {
 protected:
  ImportFileCacheTest() { ::setenv("ORVANTA_DENEME_SECIM", (hook_ / "secim.txt").c_str(), 1); }
  ~ImportFileCacheTest() override { ::unsetenv("ORVANTA_DENEME_SECIM"); }

  fs::path file(std::string_view name, std::string_view bytes) {
    const fs::path path = files_ / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  TempDir hook_;
  TempDir files_;
};

struct StepsCase {
  const char* name;
  std::string bytes;
  std::string first, second;  // sheet arguments (JSON)
  std::string mapping;
  bool runs = true;  // whether the run of the first sheet goes through
};

// A two-sheet .xlsx, "Veri" then "Sayfa2", with the sheets' and shared
// text's parts as given; a part that is no XML cannot be read.
std::string two_sheet_xlsx(const std::string& veri, const std::string& sayfa2, const std::string& shared) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  auto parts = handmade_xlsx_parts("");
  for (auto& [name, content] : parts) {
    if (name == "xl/workbook.xml") {
      content.replace(content.find("</sheets>"), 0, "<sheet name=\"Sayfa2\" sheetId=\"2\" r:id=\"rId4\"/>");
    } else if (name == "xl/_rels/workbook.xml.rels") {
      content.replace(content.find("</Relationships>"), 0,
                      "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>");
    } else if (name == "xl/sharedStrings.xml") {
      content = shared;
    } else if (name == "xl/worksheets/sheet1.xml") {
      content = veri;
    }
  }
  parts.emplace_back("xl/worksheets/sheet2.xml", sayfa2);
  TempDir dir;
  return read_bytes(write_zip(dir.path() / "iki.xlsx", parts));
}

std::vector<StepsCase> steps_cases() {
  const std::string csv = "Tarih;Tutar;Hesap;A\xC3\xA7\xC4\xB1klama\n13.05.2024;1.250,50;Kasa;prim\n14.05.2024;-3;Kasa;\xC3\xA7\x61y\n";
  // Not UTF-8: the single-byte table reads it.
  const std::string latin = "Tarih;Tutar;A\xE7\xFDklama\n13.05.2024;-7;Kay\xFDt\n";
  const std::string workbook = build_import_template_workbook("personal", true, Date{2026, 3, 1}).value();
  const std::string mapping = R"(["date","amount","account","description"])";
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const auto sheet = [&](const std::string& rows) {
    return xml_head() + "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows + "</sheetData></worksheet>";
  };
  const std::string rows = sheet(
      "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>"
      "<row><c t=\"inlineStr\"><is><t>13.05.2024</t></is></c><c><v>-12.5</v></c></row>");
  const std::string shared = xml_head() + "<sst xmlns=\"" + ns + "\"><si><t>Tarih</t></si><si><t>Tutar</t></si></sst>";
  const std::string damaged = "<worksheet><sheetData><row><c>";
  return {
      {"kasa.csv", csv, "null", "\"Veri\"", mapping},
      {"eski.txt", latin, "null", "null", R"(["date","amount","description"])"},
      {"sablon.xlsx", workbook, "\"Kay\\u0131tlar\"", "\"Nas\\u0131l doldurulur\"",
       R"(["date","kind","amount","category","subcategory","account","party","description"])"},
      {"veri.xls", XlsBuilder::workbook(), "\"Veri\"", "\"Yok\"", R"(["date","amount"])"},
      // The first sheet cannot be read: the pick describes the workbook alone.
      {"ilki-bozuk.xlsx", two_sheet_xlsx(damaged, rows, shared), "\"Sayfa2\"", "\"Veri\"", R"(["date","amount"])"},
      // Neither sheet can be read without the text they share.
      {"metni-bozuk.xlsx", two_sheet_xlsx(rows, rows, shared.substr(0, shared.size() - 10)), "\"Veri\"", "\"Sayfa2\"",
       R"(["date","amount"])", false},
  };
}

// Each step as the screen may take it: both sheets, a name with blanks, the
// same file picked again, the run and a preview after it.
std::vector<std::string> replies(ImportSteps& s, const fs::path& path, const StepsCase& c,
                                 const std::function<void()>& before_each) {
  std::string trimmed = c.first;
  if (trimmed != "null") trimmed = "\"  " + trimmed.substr(1, trimmed.size() - 2) + " \"";
  const std::vector<std::function<Reply()>> steps = {
      [&] { return s.pick(path); },
      [&] { return s.columns(path); },
      [&] { return s.columns(path, c.second); },
      [&] { return s.preview(path, c.first, c.mapping); },
      [&] { return s.preview(path, trimmed, c.mapping); },
      [&] { return s.columns(path, c.first, "1"); },
      [&] { return s.pick(path); },
      [&] { return s.preview(path, c.second, c.mapping); },
      [&] { return s.preview(path, c.first, c.mapping); },
      [&] { return s.run(path, c.first, c.mapping); },
      [&] { return s.preview(path, c.first, c.mapping); },
      [&] { return s.columns(path, c.first); },
  };
  std::vector<std::string> out;
  for (const auto& step : steps) {
    before_each();
    const Reply r = step();
    out.push_back((r.ok ? "ok " : "error ") + without_backup_path(r.json));
  }
  return out;
}

TEST_F(ImportFileCacheTest, KeptReadingsGiveTheRepliesOfFreshReadings) {
  for (const StepsCase& c : steps_cases()) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(c.name, c.bytes);
    ImportSteps kept(hook_ / "secim.txt");
    ImportSteps fresh(hook_ / "secim.txt");
    const auto with_kept = replies(kept, path, c, [] {});
    const auto afresh = replies(fresh, path, c, [&] { fresh.harness().state().import_files.drop(); });
    ASSERT_EQ(with_kept.size(), afresh.size());
    for (std::size_t i = 0; i < afresh.size(); ++i) EXPECT_EQ(with_kept[i], afresh[i]) << "step " << i;
    EXPECT_EQ(with_kept[9].substr(0, 3), c.runs ? "ok " : "err") << with_kept[9];
  }
}

TEST_F(ImportFileCacheTest, AFileChangedOnDiskIsReadAgain) {
  const std::string csv = "Tarih;Tutar;Hesap\n13.05.2024;-12,5;Kasa\n";
  const std::string mapping = R"(["date","amount","account"])";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    bool same_content;
  };
  const std::vector<Case> cases = {
      // The same size and modification time: only the bytes tell.
      {"one byte, same size and time",
       [&](const fs::path& p) {
         const auto when = fs::last_write_time(p);
         std::string changed = csv;
         changed[changed.find("12,5")] = '9';
         std::ofstream(p, std::ios::binary | std::ios::trunc) << changed;
         fs::last_write_time(p, when);
       },
       false},
      {"a row more", [&](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::app) << "14.05.2024;-1;Kasa\n"; },
       false},
      {"removed", [&](const fs::path& p) { fs::remove(p); }, false},
      {"written again as it was", [&](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << csv; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportSteps s(hook_ / "secim.txt");
    const fs::path path = file("degisen.csv", csv);
    ASSERT_TRUE(s.pick(path).ok);
    const Reply columns_before = s.columns(path);
    const Reply preview_before = s.preview(path, "null", mapping);
    ASSERT_TRUE(columns_before.ok && preview_before.ok) << columns_before.json << preview_before.json;
    c.change(path);
    const Reply columns_after = s.columns(path);
    const Reply preview_after = s.preview(path, "null", mapping);
    s.harness().state().import_files.drop();
    const Reply columns_fresh = s.columns(path);
    s.harness().state().import_files.drop();
    const Reply preview_fresh = s.preview(path, "null", mapping);
    EXPECT_EQ(columns_after.json, columns_fresh.json);
    EXPECT_EQ(preview_after.json, preview_fresh.json);
    EXPECT_EQ(columns_after.json == columns_before.json && preview_after.json == preview_before.json, c.same_content);
  }
}

TEST_F(ImportFileCacheTest, TheReadingIsLetGoWhenItsImportEnds) {
  const std::string csv = "Tarih;Tutar;Hesap\n13.05.2024;-12,5;Kasa\n";
  struct Case {
    const char* name;
    std::function<void(ImportSteps&, const fs::path&)> end;
  };
  const std::vector<Case> cases = {
      {"a run",
       [](ImportSteps& s, const fs::path& p) {
         ASSERT_TRUE(s.preview(p, "null", R"(["date","amount","account"])").ok);
         EXPECT_TRUE(s.run(p, "null", R"(["date","amount","account"])").ok);
       }},
      {"a run that fails", [](ImportSteps& s,
                              const fs::path& p) { EXPECT_EQ(s.run(p, "null", R"(["date"])").code(), "import_amount_column_required"); }},
      {"a cancelled pick", [](ImportSteps& s, const fs::path&) { EXPECT_EQ(s.cancelled_pick().json, "null"); }},
      {"another book chosen",
       [](ImportSteps& s, const fs::path&) {
         EXPECT_TRUE(s.harness().call("set_active_book", with_book(s.other_book())).ok);
       }},
      {"a new book", [](ImportSteps& s, const fs::path&) { make_book(s.harness(), "Tarla"); }},
      {"a restore",
       [this](ImportSteps& s, const fs::path&) {
         CommandHarness& h = s.harness();
         const Reply status = h.call("backup_now", R"({"today":"2026-03-01"})");
         ASSERT_TRUE(status.ok) << status.json;
         const json::Value v = parsed(h.call("get_backup_status", "{}"));
         const std::string backup =
             (fs::path(v.find("location")->as_string()) / v.find("lastBackupFile")->as_string()).string();
         std::ofstream(hook_ / "secim.txt", std::ios::binary | std::ios::trunc) << backup;
         ASSERT_TRUE(h.call("pick_backup_file", R"({"title":"Yedek","filterName":"Yedek"})").ok);
         // The backup itself reads nothing of the import.
         ASSERT_FALSE(h.state().import_files.empty());
         EXPECT_TRUE(h.call("restore_backup", "{\"path\":" + json_text(backup) + "}").ok);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportSteps s(hook_ / "secim.txt");
    const fs::path path = file("kasa.csv", csv);
    ASSERT_TRUE(s.pick(path).ok);
    EXPECT_FALSE(s.harness().state().import_files.empty());
    ASSERT_TRUE(s.columns(path).ok);
    EXPECT_FALSE(s.harness().state().import_files.empty());
    c.end(s, path);
    EXPECT_TRUE(s.harness().state().import_files.empty());
  }
}

}  // namespace
}  // namespace ov::testing
