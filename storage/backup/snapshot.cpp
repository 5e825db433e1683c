// Checking a database copy before it is packed or restored, and counting the
// posted entries that its manifest records.
#include "storage/backup/backup_file.h"
#include "storage/db.h"
#include "storage/integrity.h"
#include "storage/migrations.h"
#include "storage/repo/books.h"

namespace ov {

Result<std::int64_t> count_posted_entries(Connection& connection) {
  Statement stmt = OV_TRY(connection.prepare(
      "SELECT COUNT(*) FROM entries WHERE status = 'POSTED' AND (?1 IS NULL OR book_id = ?1)"));
  stmt.bind_null(1);
  OV_TRY(stmt.step_row());
  return stmt.column_int64(0);
}

namespace {

Result<SnapshotFacts> facts_of(Connection& connection) {
  SnapshotFacts facts;
  facts.schema_version = OV_TRY(read_user_version(connection));
  if (facts.schema_version >= 1) {
    for (auto& book : OV_TRY(list_books(connection))) facts.book_names.push_back(std::move(book.name));
    facts.entry_count = OV_TRY(count_posted_entries(connection));
  }
  return facts;
}

}  // namespace

Result<SnapshotFacts> verify_snapshot(const std::filesystem::path& path) {
  Connection connection = OV_TRY(open_database(path));
  // Whatever is wrong with the copy, the backup is what is called damaged.
  auto problems = collect_integrity_problems(connection, path);
  if (!problems || !check_database(std::move(*problems))) return fail(AppError::integrity("backup_corrupt"));

  SnapshotFacts facts = OV_TRY(facts_of(connection));
  OV_TRY(checkpoint_wal(std::move(connection)));
  return facts;
}

Result<SnapshotFacts> read_snapshot_facts(const std::filesystem::path& path) {
  Connection connection = OV_TRY(open_database(path));
  return facts_of(connection);
}

}  // namespace ov
