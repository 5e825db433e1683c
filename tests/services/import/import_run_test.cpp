// The import run: what one run writes, the refusals before the backup, the
// all-or-nothing unit of work after it, and the progress it leaves behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <string_view>

#include "import_fixture.h"
#include "services/import/run.h"
#include "services/import/summary.h"
#include "services/ledger_fixture.h"
#include "storage/backup/backup_file.h"
#include "storage/repo/ledger_volume.h"

namespace ov::testing {
namespace {

namespace fs = std::filesystem;

class ImportRunTest : public ImportFixture {
 protected:
  Result<ImportRunResult> run(const ImportSpec& spec) {
    return execute_import(db(), BackupContext{database_.dir().path(), "1.0.0"}, fixture_.id, spec,
                          progress_.counters());
  }

  ImportSpec spec_for(std::string path, ImportMappingList mapping, std::optional<std::string> mode = "signed") {
    ImportSpec spec = spec_of(std::move(mapping), std::move(mode));
    spec.path = std::move(path);
    return spec;
  }

  std::int64_t count(std::string_view table) { return query_int(db(), "SELECT COUNT(*) FROM " + std::string(table)); }

  std::size_t backup_files() {
    std::size_t n = 0;
    const fs::path folder = database_.dir().path() / "backups" / "auto";
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(folder, ec)) n += f.path().extension() == ".ovyedek";
    return n;
  }

  std::string rows_of(int n, std::string_view account = "Kasa", std::string_view text = "satır") {
    std::vector<std::string> lines = {"Tarih;Tutar;Hesap;Kategori;Açıklama"};
    for (int i = 1; i <= n; ++i)
      lines.push_back("01.02.2024;-" + std::to_string(i) + ";" + std::string(account) + ";Market;" +
                      std::string(text) + " " + std::to_string(i));
    return write_csv("kasa.csv", lines);
  }

  LocalProgress progress_;
  const ImportMappingList basic_ = mapping_of({"date", "amount", "account", "category", "description"});
};

TEST_F(ImportRunTest, ARunWritesTheBatchEntriesMappingAndAudit) {
  insert_test_party(db(), fixture_.id, "Şükrü Öz");
  ImportSpec spec = spec_for(
      write_csv("Ocak.csv", {"Tarih;Boş;Yok;Tutar;Hesap;Kategori;Alt;Kişi",
                             "01.02.2024;;;-10,50;Kasa;Kırtasiye;;sukru oz", "02.02.2024;;;25;Banka;Maaş;;Yeni Kişi",
                             "03.02.2024;;;-3;Kasa;Market;Ekmek;", "04.02.2024;;;x;Kasa;Market;;"}),
      {std::string("date"), std::nullopt, std::string(""), std::string("amount"), std::string("account"),
       std::string("category"), std::string("subcategory"), std::string("party")});
  spec.create_missing = true;
  spec.sheet = "";
  const std::int64_t categories_before = count("accounts");

  auto result = run(spec);
  ASSERT_TRUE(result.has_value()) << result.error().code;
  EXPECT_EQ(result->imported, 3u);
  EXPECT_EQ(result->income_total, 2500);
  EXPECT_EQ(result->expense_total, 1350);
  EXPECT_EQ(result->skipped_errors, 1u);
  EXPECT_EQ(result->skipped_duplicates, 0u);
  EXPECT_TRUE(fs::exists(result->backup_file)) << result->backup_file;

  const std::string batch = "SELECT %s FROM import_batches WHERE id = " + std::to_string(result->batch_id);
  auto col = [&](std::string_view c) { return query_text(db(), std::string(batch).replace(batch.find("%s"), 2, c)); };
  EXPECT_EQ(col("file_name"), "Ocak.csv");
  EXPECT_EQ(col("file_hash"), inspect_import_file(spec.path)->file_hash);
  EXPECT_EQ(col("sheet"), "<NULL>");
  EXPECT_EQ(col("CAST(row_count AS TEXT)"), "3");
  EXPECT_EQ(col("CAST(income_total AS TEXT)"), "2500");
  EXPECT_EQ(col("CAST(expense_total AS TEXT)"), "1350");
  EXPECT_EQ(col("undone_at"), "<NULL>");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(row_no, ',') FROM (SELECT row_no FROM import_batch_entries ORDER BY row_no)"),
            "2,3,4");

  // Kırtasiye, and Ekmek under the existing Market; the existing party by its folded name.
  EXPECT_EQ(count("accounts"), categories_before + 2);
  EXPECT_EQ(query_text(db(), "SELECT p.name FROM accounts a JOIN accounts p ON p.id = a.parent_id WHERE a.name = 'Ekmek'"),
            "Market");
  EXPECT_EQ(query_text(db(), "SELECT group_concat(name, ',') FROM (SELECT name FROM parties ORDER BY id)"),
            "Şükrü Öz,Yeni Kişi");
  EXPECT_EQ(query_text(db(), "SELECT p.name FROM entries e JOIN parties p ON p.id = e.party_id WHERE e.date = '2024-02-01'"),
            "Şükrü Öz");

  EXPECT_EQ(query_text(db(), "SELECT mapping FROM import_mappings"), R"(["date",null,"","amount","account","category","subcategory","party"])");
  auto plan = plan_import(db(), book(), spec);
  EXPECT_EQ(query_text(db(), "SELECT signature FROM import_mappings"), header_signature(plan->headers));
  EXPECT_EQ(query_text(db(), "SELECT action || ':' || entity_id || ':' || reason FROM audit_log WHERE entity = 'import_batch'"),
            "IMPORT:" + std::to_string(result->batch_id) + ":Ocak.csv");
  EXPECT_EQ(progress_.stage.load(), 3);
  EXPECT_EQ(progress_.done.load(), 3u);
  EXPECT_EQ(progress_.total.load(), 3u);
}

TEST_F(ImportRunTest, RefusalsComeBeforeTheBackup) {
  struct Case {
    std::string_view name;
    std::vector<std::string> lines;
    std::optional<std::string> mode;
    std::string_view code;
  };
  const std::vector<Case> cases = {
      {"open date order", {"Tarih;Tutar;Hesap;Kategori", "13/05/2024;-1;Kasa;Market", "05/13/2024;-1;Kasa;Market",
        "05/06/2024;-1;Kasa;Market"},
       "signed", "import_needs_choice"},
      {"open amount mode", {"Tarih;Tutar;Hesap;Kategori", "13.05.2024;-1;Kasa;Market"}, std::nullopt,
       "import_needs_choice"},
      {"only error rows", {"Tarih;Tutar;Hesap;Kategori", "13.05.2024;-1;Yok;Market"}, "signed", "import_nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = run(spec_for(write_csv("a.csv", c.lines), mapping_of({"date", "amount", "account", "category"}), c.mode));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().kind, ErrorKind::Validation);
    EXPECT_EQ(backup_files(), 0u);
    EXPECT_EQ(progress_.stage.load(), 1);
  }
  auto no_book = execute_import(db(), BackupContext{database_.dir().path(), "1.0.0"}, fixture_.id + 9,
                                spec_for(rows_of(1), basic_), progress_.counters());
  ASSERT_FALSE(no_book.has_value());
  EXPECT_EQ(no_book.error().code, "not_found");
}

TEST_F(ImportRunTest, AFailedRowLeavesOnlyTheBackup) {
  ImportSpec spec = spec_for(rows_of(10), basic_);
  spec.create_missing = true;
  spec.path = write_csv("kasa.csv", {"Tarih;Tutar;Hesap;Kategori;Açıklama", "01.02.2024;-1;Kasa;Yeni;a",
                                     "01.02.2024;-2;Kasa;Yeni;b", "01.02.2024;-3;Kasa;Yeni;c",
                                     "01.02.2024;-4;Kasa;Yeni;d", "01.02.2024;-5;Kasa;Yeni;e",
                                     "01.02.2024;-6;Kasa;Yeni;f"});
  // The fifth entry of the run cannot be written.
  exec_or_throw(db(),
                "CREATE TEMP TRIGGER fail_fifth BEFORE INSERT ON entries WHEN (SELECT COUNT(*) FROM entries) >= 4 "
                "BEGIN SELECT RAISE(ABORT, 'forced'); END");
  const std::int64_t accounts_before = count("accounts");
  auto result = run(spec);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().params.at("row"), "6");
  EXPECT_EQ(count("entries"), 0);
  EXPECT_EQ(count("import_batches"), 0);
  EXPECT_EQ(count("import_batch_entries"), 0);
  EXPECT_EQ(count("import_mappings"), 0);
  EXPECT_EQ(count("accounts"), accounts_before);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM audit_log WHERE entity = 'import_batch'"), 0);
  EXPECT_EQ(backup_files(), 1u);
  EXPECT_EQ(progress_.stage.load(), 3);
  EXPECT_EQ(progress_.total.load(), 6u);
}

// The rows share the run's one savepoint: no nested savepoint per row, whose
// journal would grow with every row while the run's transaction is open.
// Each row writes its own entry; the book, the accounts, the currency and
// the ledger volume are read and written once for the run, however many
// rows it has.
TEST_F(ImportRunTest, RowsArePostedUnderTheRunsOneSavepointAndReadTheirAccountsOnce) {
  struct Counter {
    std::map<std::string, int> by_start;
    static int on_statement(unsigned, void* self, void* statement, void* expanded) {
      const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
      // A trigger's program is reported under the statement that fired it.
      if (sql == nullptr || std::string_view(static_cast<const char*>(expanded)).starts_with("--")) return 0;
      const std::string_view text(sql);
      for (auto& [part, n] : static_cast<Counter*>(self)->by_start) n += text.find(part) != std::string_view::npos;
      return 0;
    }
  };
  const std::vector<std::string> once_per_run = {"FROM books WHERE id", "FROM accounts WHERE id",
                                                 "FROM currencies WHERE code", "'ledger.volume'"};
  std::map<std::string, int> first;
  for (const int rows : {40, 80}) {
    Counter counter;
    for (const std::string& part : once_per_run) counter.by_start[part] = 0;
    counter.by_start["SAVEPOINT"] = 0;
    counter.by_start["INSERT INTO entries"] = 0;
    sqlite3_trace_v2(db().handle(), SQLITE_TRACE_STMT, &Counter::on_statement, &counter);
    auto result = run(spec_for(rows_of(rows, "Kasa", "run of " + std::to_string(rows)), basic_));
    sqlite3_trace_v2(db().handle(), 0, nullptr, nullptr);
    ASSERT_TRUE(result.has_value()) << result.error().code;
    EXPECT_EQ(result->imported, static_cast<std::uint64_t>(rows));
    EXPECT_EQ(counter.by_start["SAVEPOINT"], 1) << rows;
    EXPECT_EQ(counter.by_start["INSERT INTO entries"], rows);
    for (const std::string& part : once_per_run) {
      if (first.contains(part)) {
        EXPECT_EQ(counter.by_start[part], first[part]) << part << " grows with the rows";
      } else {
        first[part] = counter.by_start[part];
      }
    }
  }
  // What the run kept in memory is what the lines sum to.
  const LedgerVolume stored = ledger_volume(db()).value();
  exec_or_throw(db(), "DELETE FROM settings WHERE key = 'ledger.volume'");
  const LedgerVolume summed = ledger_volume(db()).value();
  EXPECT_TRUE(stored == summed) << "stored debit " << static_cast<std::int64_t>(stored.debit) << ", summed "
                                << static_cast<std::int64_t>(summed.debit);
}

// A ledger volume row damaged from outside to a huge value: the preview
// decides on the volume the tables hold and leaves the row alone, and the
// run imports the rows and stores the true volume.
TEST_F(ImportRunTest, ARowDamagedFromOutsideNeitherSpoilsThePreviewNorStopsTheRun) {
  constexpr std::string_view kRow = "SELECT value FROM settings WHERE key = 'ledger.volume'";
  exec_or_throw(db(), "INSERT INTO settings (key, value) VALUES ('ledger.volume', '99999999999999999999 0 0 0 0')\n"
                      "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  const ImportSpec spec = spec_for(rows_of(3), basic_);

  auto preview = build_import_preview(db(), fixture_.id, spec);
  ASSERT_TRUE(preview.has_value()) << preview.error().code;
  EXPECT_EQ(preview->import_rows, 3u);
  EXPECT_EQ(preview->error_rows, 0u);
  EXPECT_EQ(query_text(db(), kRow), "99999999999999999999 0 0 0 0") << "a preview writes nothing";

  auto result = run(spec);
  ASSERT_TRUE(result.has_value()) << result.error().code;
  EXPECT_EQ(result->imported, 3u);
  const LedgerVolume stored = ledger_volume(db()).value();
  exec_or_throw(db(), "DELETE FROM settings WHERE key = 'ledger.volume'");
  EXPECT_TRUE(stored == ledger_volume(db()).value());
}

// The backup before an import is the way back from it: two imports in one
// second keep one each, and the first holds none of the entries of either.
TEST_F(ImportRunTest, ImportsWithinOneSecondKeepBothBackups) {
  const FixedClock one_second(file_time_of("2026-03-01T08:45:10Z"));
  for (int n : {2, 3}) {
    auto result = execute_import(db(), BackupContext{database_.dir().path(), "1.0.0"}, fixture_.id,
                                 spec_for(rows_of(n, "Kasa"), basic_), progress_.counters(),
                                 one_second);
    ASSERT_TRUE(result.has_value()) << result.error().one_line();
  }
  const fs::path folder = database_.dir().path() / "backups" / "auto";
  auto first = read_backup_manifest(folder / "Orvanta_2026-03-01_084510_import.ovyedek");
  auto second = read_backup_manifest(folder / "Orvanta_2026-03-01_084510_import_2.ovyedek");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->entry_count - first->entry_count, 2);
  EXPECT_EQ(backup_files(), 2u);
}

TEST_F(ImportRunTest, ANewCategoryNameTooLongIsAnErrorRowNotAFailedRun) {
  // The run could not create the category, so the preview does not call the row ready.
  const std::string long_name(61, 'k');
  ImportSpec spec = spec_for(write_csv("a.csv", {"Tarih;Tutar;Hesap;Kategori", "01.02.2024;-1;Kasa;" + long_name,
                                                 "02.02.2024;-2;Kasa;Market"}),
                             mapping_of({"date", "amount", "account", "category"}));
  spec.create_missing = true;
  const ImportPlan plan = plan_import(db(), book(), spec).value();
  EXPECT_EQ(plan.preview_rows[0].problems, std::vector<std::string_view>{"import_row_name_too_long"});
  EXPECT_TRUE(plan.new_categories.empty());
  auto result = run(spec);
  ASSERT_TRUE(result.has_value()) << result.error().code;
  EXPECT_EQ(result->imported, 1u);
  EXPECT_EQ(result->skipped_errors, 1u);
  EXPECT_EQ(count("entries"), 1);
}

TEST_F(ImportRunTest, ProgressOfALongRunEndsAtItsTotal) {
  auto result = run(spec_for(rows_of(250), basic_));
  ASSERT_TRUE(result.has_value()) << result.error().code;
  EXPECT_EQ(result->imported, 250u);
  EXPECT_EQ(progress_.done.load(), 250u);
  EXPECT_EQ(progress_.total.load(), 250u);
  EXPECT_EQ(count("import_batch_entries"), 250);
}

TEST_F(ImportRunTest, AnIncludedDuplicateBecomesASecondEntry) {
  post(false, "2024-02-01", "1", "satır 1");
  post(false, "2024-02-01", "2", "satır 2");
  ImportSpec spec = spec_for(rows_of(3), basic_);
  spec.include_duplicates = {2};
  auto result = run(spec);
  ASSERT_TRUE(result.has_value()) << result.error().code;
  EXPECT_EQ(result->imported, 2u);
  EXPECT_EQ(result->skipped_duplicates, 1u);
  EXPECT_EQ(query_int(db(), "SELECT COUNT(*) FROM entries WHERE description = 'satır 1' AND status = 'POSTED'"), 2);
}

TEST_F(ImportRunTest, MappingTextEscapesLikeJson) {
  EXPECT_EQ(import_mapping_text({}), "[]");
  EXPECT_EQ(import_mapping_text({std::string("a\"b\\c\n\x01"), std::nullopt, std::string("ç")}),
            "[\"a\\\"b\\\\c\\n\\u0001\",null,\"ç\"]");
}

}  // namespace
}  // namespace ov::testing
