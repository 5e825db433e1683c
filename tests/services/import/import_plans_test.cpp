// Query plans of every statement an import step runs: reading the columns,
// the preview with its duplicate check, the run, the batch list and the undo
// reach the book's growing tables only through their indexes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "services/import/columns.h"
#include "services/import/run.h"
#include "services/import/summary.h"
#include "services/import/undo.h"
#include "services/statement_plans.h"
#include "storage/repo/import_batches.h"
#include "storage/repo/import_mappings.h"

namespace ov::testing {
namespace {

class ImportQueryPlanTest : public ImportFixture {
 protected:
  void SetUp() override {
    for (int day = 1; day <= 9; ++day) {
      const std::string date = "2024-02-0" + std::to_string(day);
      post(false, date, "12,50", "market " + std::to_string(day));
      post(true, date, "100", "maaş", fixture_.bank.id);
    }
    spec_ = spec_of(mapping_of({"date", "amount", "account", "category", "description"}), "signed");
    spec_.path = write_csv("kasa.csv", {"Tarih;Tutar;Hesap;Kategori;Açıklama", "01.02.2024;-12,50;Kasa;Market;market 1",
                                        "03.02.2024;-7;Kasa;Market;yeni", "04.02.2024;40;Banka;Maaş;ek"});
  }

  Result<ImportRunResult> run() {
    LocalProgress progress;
    return execute_import(db(), BackupContext{database_.dir().path(), "1.0.0"}, fixture_.id, spec_,
                          progress.counters());
  }

  ImportSpec spec_;
};

TEST_F(ImportQueryPlanTest, NoImportStepScansAGrowingTable) {
  auto first = run();
  ASSERT_TRUE(first.has_value()) << first.error().code;
  const std::int64_t batch = first->batch_id;
  const std::string hash = inspect_import_file(spec_.path)->file_hash;
  struct Case {
    const char* name;
    std::function<bool()> step;
  };
  const std::vector<Case> cases = {
      {"columns",
       [&] { return read_import_columns(db(), fixture_.id, spec_.path, std::nullopt, std::nullopt).has_value(); }},
      {"earlier import of the file", [&] { return latest_standing_import(db(), fixture_.id, hash).has_value(); }},
      {"preview", [&] { return build_import_preview(db(), fixture_.id, spec_).has_value(); }},
      {"batch list", [&] { return load_import_batches(db(), fixture_.id).has_value(); }},
      {"batch entries", [&] { return list_import_batch_entries(db(), batch).has_value(); }},
      {"undo dry run",
       [&] {
         LocalProgress progress;
         return revert_import_batch(db(), fixture_.id, batch, false, progress.counters()).has_value();
       }},
      {"undo",
       [&] {
         LocalProgress progress;
         return undo_import_batch(db(), fixture_.id, batch, progress.counters()).has_value();
       }},
      {"run again after the undo", [&] { return run().has_value(); }},
  };
  for (const Case& c : cases) {
    StatementRecorder recorder(db());
    ASSERT_TRUE(c.step()) << c.name;
    ASSERT_FALSE(recorder.texts().empty()) << c.name;
    std::string shown;
    for (const std::string& scan : growing_table_scans(db(), recorder.texts())) shown += "\n  " + scan;
    EXPECT_TRUE(shown.empty()) << c.name << " scans:" << shown;
  }
}

// The batch statements go through the batch indexes: the book's batches in
// id order, a file's standing batch by its digest, a batch's entries by key.
TEST_F(ImportQueryPlanTest, BatchReadsUseTheBatchIndexes) {
  ASSERT_TRUE(run().has_value());
  const std::string hash = inspect_import_file(spec_.path)->file_hash;
  struct Case {
    const char* name;
    std::function<bool()> step;
    const char* fragment;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"batch list", [&] { return list_import_batches(db(), fixture_.id).has_value(); }, "FROM import_batches",
       "SEARCH import_batches USING INDEX sqlite_autoindex_import_batches_1 (book_id=?)"},
      {"standing import", [&] { return latest_standing_import(db(), fixture_.id, hash).has_value(); },
       "file_hash = ?2", "SEARCH import_batches USING INDEX import_batches_by_hash (book_id=? AND file_hash=?)"},
      {"batch entries", [&] { return list_import_batch_entries(db(), 1).has_value(); }, "FROM import_batch_entries",
       "SEARCH import_batch_entries USING INDEX sqlite_autoindex_import_batch_entries_"},
      {"remembered mapping", [&] { return load_import_mapping(db(), fixture_.id, "abc").has_value(); },
       "FROM import_mappings", "SEARCH import_mappings USING INDEX sqlite_autoindex_import_mappings_1"},
  };
  for (const Case& c : cases) {
    StatementRecorder recorder(db());
    ASSERT_TRUE(c.step()) << c.name;
    EXPECT_TRUE(some_plan_shows(db(), recorder.texts(), c.fragment, c.detail))
        << c.name << " does not show '" << c.detail << "'";
  }
}

}  // namespace
}  // namespace ov::testing
