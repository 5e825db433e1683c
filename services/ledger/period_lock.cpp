// Reading and moving a book's lock date, and the data check over every book.
#include "services/ledger/period_lock.h"

#include "storage/backup/backup_file.h"
#include "storage/db.h"
#include "storage/integrity.h"
#include "storage/repo/books.h"
#include "storage/statement.h"

namespace ov {

Result<PeriodLock> load_period_lock(Connection& connection, std::int64_t book_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  PeriodLock lock;
  lock.lock_date = book.lock_date;
  if (book.lock_date) {
    Statement statement = OV_TRY(connection.prepare(
        "SELECT COUNT(*) FROM entries WHERE book_id = ?1 AND status <> 'DRAFT' AND date <= ?2"));
    statement.bind_int64(1, book_id).bind_text(2, date_text(*book.lock_date));
    OV_TRY(statement.step_row());
    lock.locked_entries = OV_TRY(statement.column_int64(0));
  }
  return lock;
}

Result<PeriodLock> set_period_lock(Connection& connection, std::int64_t book_id, std::optional<Date> lock_date,
                                   Date today, const Clock& clock) {
  OV_TRY(load_book(connection, book_id));
  if (lock_date && today < *lock_date) return fail(AppError::validation("lock_date_in_future"));
  const std::string now = OV_TRY(now_timestamp(clock));
  std::optional<std::string> stored;
  if (lock_date) stored = date_text(*lock_date);
  Statement statement = OV_TRY(connection.prepare("UPDATE books SET lock_date = ?2, updated_at = ?3 WHERE id = ?1"));
  statement.bind_int64(1, book_id).bind_optional_text(2, stored).bind_text(3, now);
  OV_TRY(statement.run());
  return load_period_lock(connection, book_id);
}

Result<DataCheckResult> run_data_check(Connection& connection) {
  DataCheckResult result;
  result.problems = OV_TRY(collect_integrity_problems(connection));
  result.entries = OV_TRY(count_posted_entries(connection));
  result.ok = result.problems.empty();
  return result;
}

}  // namespace ov
