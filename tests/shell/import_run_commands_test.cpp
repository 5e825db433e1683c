// The import preview, run, progress, history and undo commands through the
// real dispatcher: their checks in order, the progress slot around a run and
// an undo, the ImportSpec argument and the replies' exact JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "book_command_fixture.h"
#include "storage/backup/auto_backup.h"
#include "storage/json/writer.h"
#include "support/capture_log.h"

namespace ov::testing {
namespace {

constexpr std::string_view kIdle =
    R"({"active":false,"kind":null,"stage":null,"done":0,"total":0,"autoBackup":false})";

class ImportRunCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = make_book(h_, "Ev");
    cash_ = make_account(h_, book_, R"({"kind":"CASH","name":"Kasa"})");
    path_ = write_file("ocak.csv", "Tarih;Tutar;Hesap;Açıklama\n13.05.2024;1.250,50;Kasa;prim\n14.05.2024;-3;Kasa;çay\n");
    category_ = query_int(h_.db(), "SELECT id FROM accounts WHERE book_id = " + num(book_) +
                                       " AND subtype = 'EXPENSE_CATEGORY' AND parent_id IS NULL ORDER BY id LIMIT 1");
    income_category_ = query_int(h_.db(), "SELECT id FROM accounts WHERE book_id = " + num(book_) +
                                              " AND subtype = 'INCOME_CATEGORY' AND parent_id IS NULL ORDER BY id LIMIT 1");
  }

  std::string write_file(std::string_view name, std::string_view text) {
    const auto path = (files_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string spec(std::string_view path, std::string_view extra = "") {
    std::string out = R"({"path":")" + std::string(path) +
                      R"(","mapping":["date","amount","account","description"],"amountMode":"signed",)"
                      R"("defaultIncomeCategoryId":)" + num(income_category_) +
                      R"(,"defaultExpenseCategoryId":)" + num(category_);
    if (!extra.empty()) out += "," + std::string(extra);
    return out + "}";
  }

  Reply preview(std::string_view spec_json) { return h_.call("preview_import", with_book(book_, R"("spec":)" + std::string(spec_json))); }
  Reply run(std::string_view spec_json) {
    return h_.call("run_import", with_book(book_, R"("spec":)" + std::string(spec_json) + R"(,"today":"2026-03-01")"));
  }
  Reply batch_call(std::string_view name, std::int64_t batch) {
    return h_.call(std::string(name), with_book(book_, R"("batchId":)" + num(batch)));
  }
  std::string progress() { return h_.call("get_progress", "{}").json; }

  CommandHarness h_;
  TempDir files_;
  std::int64_t book_ = 0;
  std::int64_t cash_ = 0;
  std::int64_t category_ = 0;
  std::int64_t income_category_ = 0;
  std::string path_;
};

TEST_F(ImportRunCommandsTest, PreviewOfAPickedFile) {
  EXPECT_EQ(preview(spec(path_)).code(), "file_not_selected");
  h_.state().picked_files.add(path_);
  const Reply r = preview(spec(path_));
  ASSERT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  EXPECT_EQ(json::write(*v.find("needs")), R"({"dateOrder":false,"decimal":false,"amountMode":false})");
  EXPECT_TRUE(v.find("dateOrder")->is_null());
  EXPECT_EQ(v.find("decimal")->as_string(), ",");
  EXPECT_EQ(v.find("incomeTotal")->as_string(), "125050");
  EXPECT_EQ(v.find("expenseTotal")->as_string(), "300");
  EXPECT_TRUE(v.find("canImport")->as_bool());
  EXPECT_EQ(json::write(v.find("rows")->items()[0]),
            R"({"row":2,"status":"ready","problems":[],"date":"2024-05-13","income":true,"amount":"125050",)"
            R"("description":"prim","category":")" +
                query_text(h_.db(), "SELECT name FROM accounts WHERE id = " + num(income_category_)) +
                R"(","account":"Kasa","party":"","included":false,"repeated":false})");
  std::vector<std::string> keys;
  for (const auto& [k, value] : v.members()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"currency", "needs", "dateOrder", "decimal", "totalRows", "emptyRows",
                                            "readyRows", "errorRows", "duplicateRows", "importRows", "incomeTotal",
                                            "expenseTotal", "newCategories", "newParties", "unknownAccounts", "rows",
                                            "canImport"}));

  const std::string bad = write_file("bad.csv", "Tarih;Tutar;Hesap;Açıklama\n13.05.2024;x;Kasa;prim\n");
  h_.state().picked_files.add(bad);
  const json::Value row = parsed(preview(spec(bad))).find("rows")->items()[0];
  EXPECT_TRUE(row.find("amount")->is_null());
  EXPECT_TRUE(row.find("income")->is_null());
  EXPECT_EQ(json::write(*row.find("problems")), R"(["import_row_invalid_amount"])");
}

TEST_F(ImportRunCommandsTest, RunListUndoAndTheProgressAround) {
  EXPECT_EQ(progress(), kIdle);
  h_.state().picked_files.add(path_);
  ASSERT_TRUE(preview(spec(path_, R"("sheet":"")")).ok);
  const Reply ran = run(spec(path_, R"("sheet":"")"));
  ASSERT_TRUE(ran.ok) << ran.json;
  const json::Value result = parsed(ran);
  std::vector<std::string> keys;
  for (const auto& [k, value] : result.members()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"batchId", "imported", "incomeTotal", "expenseTotal", "skippedErrors",
                                            "skippedDuplicates", "backupFile"}));
  EXPECT_EQ(result.find("imported")->as_int(), 2);
  EXPECT_EQ(result.find("expenseTotal")->as_string(), "300");
  EXPECT_EQ(progress(), kIdle);  // the slot is free again; its last counts are hidden
  EXPECT_EQ(h_.state().progress.kind.load(), 1);
  EXPECT_EQ(h_.state().progress.done.load(), 2u);
  const std::int64_t batch = result.find("batchId")->as_int();

  const Reply listed = h_.call("list_imports", with_book(book_));
  ASSERT_TRUE(listed.ok) << listed.json;
  const json::Value first = parsed(listed).items().at(0);
  EXPECT_TRUE(first.find("sheet")->is_null());
  EXPECT_EQ(first.find("fileName")->as_string(), "ocak.csv");
  EXPECT_EQ(first.find("rows")->as_int(), 2);
  EXPECT_EQ(first.find("incomeTotal")->as_string(), "125050");
  EXPECT_FALSE(first.find("undone")->as_bool());

  const Reply dry = batch_call("preview_import_undo", batch);
  EXPECT_EQ(dry.json, R"({"removed":2,"keptEdited":0,"keptLinked":0,"alreadyCancelled":0})");
  EXPECT_EQ(query_int(h_.db(), "SELECT COUNT(*) FROM entries WHERE status = 'VOID'"), 0);
  const Reply undone = batch_call("undo_import", batch);
  EXPECT_EQ(undone.json, dry.json);
  EXPECT_EQ(progress(), kIdle);
  EXPECT_EQ(h_.state().progress.kind.load(), 2);
  EXPECT_TRUE(parsed(h_.call("list_imports", with_book(book_))).items().at(0).find("undone")->as_bool());
  EXPECT_EQ(batch_call("undo_import", batch).code(), "import_already_undone");
  EXPECT_EQ(batch_call("preview_import_undo", batch).code(), "import_already_undone");

  const Reply empty = h_.call("list_imports", with_book(make_book(h_, "Boş")));
  EXPECT_EQ(empty.json, "[]");
}

TEST_F(ImportRunCommandsTest, TheChecksOfARunInTheirOrder) {
  CaptureLog log;
  // Typed, not picked: the slot is not touched.
  EXPECT_EQ(run(spec(path_)).code(), "file_not_selected");
  EXPECT_EQ(h_.state().progress.kind.load(), 0);
  h_.state().picked_files.add(path_);

  ASSERT_TRUE(h_.state().progress.begin(OperationKind::ImportUndo).has_value());
  EXPECT_EQ(run(spec(path_)).code(), "operation_in_progress");
  EXPECT_EQ(batch_call("undo_import", 1).code(), "operation_in_progress");
  EXPECT_TRUE(h_.state().progress.active.load());
  EXPECT_EQ(h_.state().progress.kind.load(), 2);
  h_.state().progress.end();

  h_.state().locked.store(true);
  EXPECT_EQ(run(spec(path_)).code(), "app_locked");
  EXPECT_EQ(batch_call("undo_import", 1).code(), "app_locked");
  EXPECT_EQ(preview(spec(path_)).code(), "app_locked");
  EXPECT_EQ(h_.call("list_imports", with_book(book_)).code(), "app_locked");
  EXPECT_EQ(batch_call("preview_import_undo", 1).code(), "app_locked");
  EXPECT_FALSE(h_.state().progress.active.load());
  EXPECT_EQ(h_.call("get_progress", "{}").json, kIdle);  // answers while locked
  h_.state().locked.store(false);

  EXPECT_EQ(batch_call("undo_import", 99).code(), "import_not_found");
  const auto warnings = log.matching(LogLevel::Warn, "komut başarısız");
  ASSERT_EQ(warnings.size(), 9u);
  EXPECT_EQ(warnings[1].field("command"), "run_import");
  EXPECT_EQ(warnings[1].field("code"), "operation_in_progress");

  const std::string open = write_file("open.csv", "Tarih;Tutar;Hesap;Açıklama\n13.05.2024;-1;Kasa;x\n");
  h_.state().picked_files.add(open);
  const std::string needing = R"({"path":")" + open + R"(","mapping":["date","amount","account","description"]})";
  ASSERT_TRUE(preview(needing).ok);
  EXPECT_EQ(run(needing).code(), "import_needs_choice");
  EXPECT_FALSE(h_.state().progress.active.load());
}

TEST_F(ImportRunCommandsTest, NothingThatClaimsOrAvoidsTheRunningImportWaitsForTheDatabase) {
  h_.state().picked_files.add(path_);
  const std::string run_args = with_book(book_, R"("spec":)" + spec(path_) + R"(,"today":"2026-03-01")");
  ASSERT_TRUE(preview(spec(path_)).ok);
  std::vector<std::shared_ptr<PendingCall>> waiting;
  {
    auto held = h_.state().database.lock();  // as the running import holds it
    waiting.push_back(h_.start("run_import", run_args));
    // More tasks wait on the database than the pool has workers, and a
    // synchronous command waits on the command thread.
    for (int i = 0; i < 40; ++i) waiting.push_back(h_.start("preview_import", with_book(book_, R"("spec":)" + spec(path_))));
    waiting.push_back(h_.start("list_imports", with_book(book_)));

    // Refused before dispatch returned, the running import left as it was.
    EXPECT_EQ(h_.start("run_import", run_args)->reply().code(), "operation_in_progress");
    EXPECT_EQ(h_.start("undo_import", with_book(book_, R"("batchId":1)"))->reply().code(), "operation_in_progress");
    EXPECT_EQ(h_.start("get_progress", "{}")->reply().json,
              R"({"active":true,"kind":"import","stage":"reading","done":0,"total":0,"autoBackup":false})");
    for (const auto& w : waiting) EXPECT_FALSE(w->reply().answered);
  }
  h_.drain();
  const Reply first = waiting.front()->reply();
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_EQ(parsed(first).find("imported")->as_int(), 2);
  for (const auto& w : waiting) EXPECT_TRUE(w->reply().ok) << w->reply().json;
  EXPECT_EQ(progress(), kIdle);
}

// What the user confirmed is what is posted: a run whose plan differs from
// the one the newest preview of its book and spec showed posts nothing, and
// the preview made afterwards is what the next run posts.
TEST_F(ImportRunCommandsTest, ARunPostsWhatItsPreviewShowedOrNothing) {
  struct Case {
    std::string_view name;
    bool refused = true;
    std::string_view spec_extra;     // the run's and the preview's
    std::string_view preview_extra;  // the preview's alone
    bool previewed = true;
    std::function<void(const std::string& path, const std::string& year)> change;
    std::function<void(const std::string& year)> before;  // before the preview
  };
  const auto lines = [](const std::string& year, std::string_view first, std::string_view second) {
    return "Tarih;Tutar;Hesap;Açıklama\n13.05." + year + ";" + std::string(first) + "\n14.05." + year + ";" +
           std::string(second) + "\n";
  };
  const std::vector<Case> cases = {
      {"nothing changed", false, "", "", true, nullptr, nullptr},
      {"the file saved again in place with other rows, same size and time", true, "", "", true,
       [&](const std::string& path, const std::string& year) {
         const auto time = std::filesystem::last_write_time(path);
         write_file(std::filesystem::path(path).filename().string(),
                    lines(year, "-900,00;Kasa;Gama", "-800,00;Kasa;Delt"));
         std::filesystem::last_write_time(path, time);
       },
       nullptr},
      {"a row appended", true, "", "", true,
       [](const std::string& path, const std::string& year) {
         std::ofstream(path, std::ios::binary | std::ios::app) << "15.05." + year + ";-50,00;Kasa;Epsi\n";
       },
       nullptr},
      {"a duplicate ticked by its row number, then a row inserted above it", true, R"("includeDuplicates":[2])", "", true,
       [&](const std::string& path, const std::string& year) {
         write_file(std::filesystem::path(path).filename().string(),
                    "Tarih;Tutar;Hesap;Açıklama\n12.05." + year + ";-70,00;Kasa;Sıfır\n13.05." + year +
                        ";-100,00;Kasa;Alfa\n14.05." + year + ";-200,00;Kasa;Beta\n");
       },
       [&](const std::string& year) {
         const std::string first = write_file("alfa" + year + ".csv", "Tarih;Tutar;Hesap;Açıklama\n13.05." + year +
                                                                          ";-100,00;Kasa;Alfa\n");
         h_.state().picked_files.add(first);
         ASSERT_TRUE(preview(spec(first)).ok);
         ASSERT_TRUE(run(spec(first)).ok);
       }},
      {"another spec previewed afterwards", false, "", "", true,
       [&](const std::string& path, const std::string&) {
         ASSERT_TRUE(preview(spec(path, R"("createMissing":true)")).ok);
       },
       nullptr},
      {"no preview", true, "", "", false, nullptr, nullptr},
      {"a preview of another spec", true, "", R"("createMissing":true)", true, nullptr, nullptr},
      // Last: the lock stays on the earlier years too.
      {"a period lock set", true, "", "", true,
       [&](const std::string&, const std::string& year) {
         exec_or_throw(h_.db(), "UPDATE books SET lock_date = '" + year + "-05-13' WHERE id = " + num(book_));
       },
       nullptr},
  };
  const auto book_state = [&] {
    return query_text(h_.db(), "SELECT (SELECT COUNT(*) FROM entries) || ' ' || (SELECT COUNT(*) FROM import_batches)"
                               " || ' ' || (SELECT COUNT(*) FROM audit_log)");
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string year = std::to_string(2011 + i);  // no case's rows are another's duplicates
    const std::string path = write_file("banka" + year + ".csv", lines(year, "-100,00;Kasa;Alfa", "-200,00;Kasa;Beta"));
    h_.state().picked_files.add(path);
    if (c.before) c.before(year);
    const std::string run_spec = spec(path, c.spec_extra);
    std::string preview_spec = run_spec;
    if (!c.preview_extra.empty()) preview_spec.insert(preview_spec.size() - 1, "," + std::string(c.preview_extra));
    json::Value shown;
    if (c.previewed) {
      const Reply previewed = preview(preview_spec);
      ASSERT_TRUE(previewed.ok) << previewed.json;
      shown = parsed(previewed);
      ASSERT_EQ(shown.find("importRows")->as_int(), 2);
    }
    if (c.change) c.change(path, year);
    const std::string before = book_state();

    const Reply ran = run(run_spec);
    if (!c.refused) {
      ASSERT_TRUE(ran.ok) << ran.json;
      EXPECT_EQ(parsed(ran).find("imported")->as_int(), 2);
      EXPECT_EQ(parsed(ran).find("expenseTotal")->as_string(), shown.find("expenseTotal")->as_string());
      continue;
    }
    EXPECT_EQ(ran.code(), "import_changed_since_preview") << ran.json;
    EXPECT_EQ(book_state(), before);
    EXPECT_EQ(h_.state().progress.stage.load(), 1);  // refused while reading, before the backup

    const Reply again = preview(run_spec);
    ASSERT_TRUE(again.ok) << again.json;
    const Reply posted = run(run_spec);
    ASSERT_TRUE(posted.ok) << posted.json;
    EXPECT_EQ(parsed(posted).find("imported")->as_int(), parsed(again).find("importRows")->as_int());
    EXPECT_EQ(parsed(posted).find("expenseTotal")->as_string(), parsed(again).find("expenseTotal")->as_string());
  }
}

// The system clock, with a probe run at every reading.
class ProbingClock final : public Clock {
 public:
  explicit ProbingClock(std::function<void()> probe) : probe_(std::move(probe)) {}
  FileTime now() const override {
    probe_();
    return system_clock().now();
  }

 private:
  std::function<void()> probe_;
};

TEST_F(ImportRunCommandsTest, TheAutomaticBackupIsToldWhileItWritesAndOnlyThen) {
  // Every clock reading of a pass happens with the database held: the first
  // one before the pass knows whether a backup is due, the others while it
  // writes one.
  std::vector<bool> told;
  const ProbingClock clock([&] {
    const Reply r = h_.start("get_progress", "{}")->reply();
    ASSERT_TRUE(r.answered);
    told.push_back(parsed(r).find("autoBackup")->as_bool());
  });
  ASSERT_EQ(run_auto_backup_pass(h_.state().backup_host(), "0.1.0", clock).result, PassResult::done);
  ASSERT_GE(told.size(), 2u);
  EXPECT_FALSE(told.front());
  EXPECT_TRUE(told.back());
  EXPECT_EQ(progress(), kIdle);

  told.clear();  // the same day again: nothing is due
  ASSERT_EQ(run_auto_backup_pass(h_.state().backup_host(), "0.1.0", clock).result, PassResult::nothing_to_do);
  EXPECT_EQ(told, std::vector<bool>{false});

  // Beside a running import the slot keeps its own fields.
  ASSERT_TRUE(h_.state().progress.begin(OperationKind::Import).has_value());
  h_.state().backup_host().writing_backup(true);
  EXPECT_EQ(progress(), R"({"active":true,"kind":"import","stage":"reading","done":0,"total":0,"autoBackup":true})");
  h_.state().backup_host().writing_backup(false);
  h_.state().progress.end();
  EXPECT_EQ(progress(), kIdle);
}

TEST_F(ImportRunCommandsTest, ATemplateIsSavedWhileTheDatabaseIsHeld) {
  std::vector<std::shared_ptr<PendingCall>> waiting;
  auto held = h_.state().database.lock();
  for (int i = 0; i < 8; ++i) waiting.push_back(h_.start("list_imports", with_book(book_)));
  for (int i = 0; i < 8; ++i) waiting.push_back(h_.start("get_history", with_book(book_, R"("group":"all","offset":0)")));
  // It needs no database, so no worker waiting on the database may hold it up
  // (without a window its save dialog counts as cancelled).
  const Reply saved = h_.start("save_import_template", R"({"kind":"general","withSamples":false,)"
                                                       R"("today":"2026-01-05","dialogTitle":"Kaydet"})")
                          ->wait();
  EXPECT_EQ(saved.json, "null");
  for (const auto& w : waiting) EXPECT_FALSE(w->reply().answered);
  { auto release = std::move(held); }
  h_.drain();
  for (const auto& w : waiting) EXPECT_TRUE(w->reply().answered);
}

TEST_F(ImportRunCommandsTest, TheSpecArgument) {
  h_.state().picked_files.add(path_);
  CaptureLog log;
  const std::string array4 = R"(([")" + path_ + R"(",null,null,["date","amount","account","description"]]))";
  const Reply four = preview(array4.substr(1, array4.size() - 2));
  ASSERT_TRUE(four.ok) << four.json;
  EXPECT_TRUE(parsed(four).find("needs")->find("amountMode")->as_bool());  // no amountMode given

  const std::string p = R"(")" + path_ + R"(")";
  const std::vector<std::string> refused = {
      "[" + p + ",null,null]",
      "[" + p + R"(,null,null,[],null,null,null,null,null,null,false,false,[],false,1])",
      spec(path_, R"("headerRow":-1)"),
      R"({"path":)" + p + R"(,"mapping":[],"defaultAccountId":1.5})",
      spec(path_, R"("includeDuplicates":["2"])"),
      spec(path_, R"("includeDuplicates":[null])"),
      spec(path_, R"("createMissing":null)"),
      R"({"path":null,"mapping":[]})",
      R"({"path":)" + p + R"(,"mapping":null})",
      R"({"path":)" + p + R"(,"mapping":[1]})",
      R"({"path":)" + p + R"(,"mapping":[],"defaultAccountId":9223372036854775808})",
      R"("spec")",
  };
  for (const std::string& s : refused) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(preview(s).refused_as_text());
    EXPECT_TRUE(run(s).refused_as_text());
  }
  EXPECT_EQ(log.count(LogLevel::Warn, "komut başarısız"), 0u);

  // Any text is read; the plan judges it.
  const Reply capital = preview(R"({"path":)" + p +
                                R"(,"mapping":["date","amount","account","description"],"amountMode":"Signed",)"
                                R"("dateOrder":"dmy","decimal":"x","unknownKey":1})");
  ASSERT_TRUE(capital.ok) << capital.json;
  EXPECT_TRUE(parsed(capital).find("needs")->find("amountMode")->as_bool());
  EXPECT_EQ(parsed(capital).find("decimal")->as_string(), ",");
}

}  // namespace
}  // namespace ov::testing
