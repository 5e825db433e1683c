// A book to import into, sheets of cells built in memory, and delimited text
// files written on the spot for the runs that read a real file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/import/plan.h"
#include "services/ledger/transactions.h"
#include "storage/repo/books.h"
#include "support/temp_dir.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

// Cells refer to their text: the texts of test cells live as long as the program.
inline ImportCell T(std::string_view text) {
  static ImportTextStore texts;
  return ImportCell::of_text(texts.keep(text));
}
inline ImportCell N(double number) { return ImportCell::of_number(number); }
inline ImportCell D(std::string_view date) { return ImportCell::of_date(date_of(date)); }
inline ImportCell E() { return ImportCell::empty(); }

inline ImportRowCells texts(std::initializer_list<std::string_view> cells) {
  ImportRowCells row;
  for (std::string_view c : cells) row.push_back(T(c));
  return row;
}

// A mapping from field names; "" leaves the column out.
inline ImportMappingList mapping_of(std::initializer_list<std::string_view> fields) {
  ImportMappingList out;
  for (std::string_view f : fields) out.emplace_back(std::string(f));
  return out;
}

class ImportFixture : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Book book() { return load_book(db(), fixture_.id).value(); }

  // The header row at index 0 followed by the data rows.
  Result<ImportPlan> plan(const ImportSpec& spec, std::vector<ImportRowCells> rows, bool date1904 = false) {
    ImportSheet sheet;
    sheet.rows = std::move(rows);
    sheet.date1904 = date1904;
    return plan_import_sheet(db(), book(), spec, ImportFileInfo{"kasa.csv", std::string(64, 'a'), {}, {}}, sheet);
  }

  static ImportSpec spec_of(ImportMappingList mapping, std::optional<std::string> amount_mode = std::nullopt) {
    ImportSpec spec;
    spec.path = "kasa.csv";
    spec.header_row = 0;
    spec.mapping = std::move(mapping);
    spec.amount_mode = std::move(amount_mode);
    return spec;
  }

  std::int64_t add_activity(std::string_view name, bool archived = false,
                            std::optional<std::int64_t> parent = std::nullopt) {
    exec_or_throw(db(), "INSERT INTO activities (book_id, parent_id, kind, name, archived_at, created_at) VALUES (" +
                            std::to_string(fixture_.id) + ", " + (parent ? std::to_string(*parent) : "NULL") +
                            ", 'PROJECT', '" + std::string(name) + "', " +
                            (archived ? "'2026-01-01T00:00:00Z'" : "NULL") + ", '2026-01-01T00:00:00Z')");
    return db().last_insert_rowid();
  }

  // An income or expense posted through the ledger, as if typed in.
  std::int64_t post(bool income, std::string_view date, std::string_view amount,
                    std::optional<std::string> description, std::optional<std::int64_t> account = std::nullopt) {
    NewTransaction t;
    t.amount = std::string(amount);
    t.category_id = income ? fixture_.income.id : fixture_.expense.id;
    t.account_id = account.value_or(fixture_.cash.id);
    t.date = date_of(date);
    t.description = std::move(description);
    auto posted = post_transaction(db(), fixture_.id, income, t);
    EXPECT_TRUE(posted.has_value()) << (posted ? "" : posted.error().code);
    return posted ? posted->entry_id : 0;
  }

  // Semicolon-separated text in the test's folder; its path.
  std::string write_csv(std::string_view name, const std::vector<std::string>& lines) {
    const auto path = files_ / name;
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
    return path.string();
  }

  TestDatabase database_;
  FixtureBook fixture_ = create_fixture_book(database_.connection());
  TempDir files_;
};

}  // namespace ov::testing
