// Row readers of the audit-log and cancelled-entry lists, and the import
// repository: what an import run created, the column mapping remembered per
// header signature, and import batches read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;
class Statement;

// The columns an audit-log query selects, in the order read_audit_row reads them.
inline constexpr std::string_view kAuditColumns = "id, at, entity, entity_id, action, before_json, after_json, reason";

struct AuditRecord {
  std::int64_t id = 0;
  std::string at;
  std::string entity;
  std::optional<std::int64_t> entity_id;
  std::string action;
  std::optional<std::string> before_json;
  std::optional<std::string> after_json;
  std::optional<std::string> reason;

  bool operator==(const AuditRecord&) const = default;
};

// A voided entry; `amount` is the sum of its positive lines, the entry's size.
struct CancelledEntryRecord {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Income;
  std::optional<std::string> description;
  std::int64_t amount = 0;
  std::string voided_at;

  bool operator==(const CancelledEntryRecord&) const = default;
};

// The voided entries of book ?1, newest voiding first, ?2 rows from offset ?3.
inline constexpr std::string_view kCancelledEntriesQuery =
    "SELECT e.id, e.date, e.kind, e.description,\n"
    "                    (SELECT COALESCE(SUM(amount), 0) FROM entry_lines\n"
    "                      WHERE entry_id = e.id AND amount > 0),\n"
    "                    e.voided_at\n"
    "               FROM entries e\n"
    "              WHERE e.book_id = ?1 AND e.status = 'VOID'\n"
    "              ORDER BY e.voided_at DESC, e.id DESC LIMIT ?2 OFFSET ?3";

// The columns of an import-batch query, in the order read_import_batch_row reads them.
inline constexpr std::string_view kImportBatchColumns =
    "id, file_name, file_hash, sheet, row_count, income_total, expense_total, created_at, undone_at";

struct ImportBatch {
  std::int64_t id = 0;
  std::string file_name;
  std::string file_hash;
  std::optional<std::string> sheet;
  std::int64_t row_count = 0;
  std::int64_t income_total = 0;
  std::int64_t expense_total = 0;
  std::string created_at;
  std::optional<std::string> undone_at;  // absent while the batch stands

  bool operator==(const ImportBatch&) const = default;
};

// The current row of a statement selecting kAuditColumns.
Result<AuditRecord> read_audit_row(const Statement& row);
// The current row of kCancelledEntriesQuery.
Result<CancelledEntryRecord> read_cancelled_entry_row(const Statement& row);

Result<std::int64_t> insert_import_batch(Connection& connection, std::int64_t book_id, std::string_view file_name,
                                         std::string_view file_hash, const std::optional<std::string>& sheet,
                                         std::int64_t row_count, std::int64_t income_total,
                                         std::int64_t expense_total, const Clock& clock = system_clock());
// An entry already linked to a batch is already_exists.
Status add_import_batch_entry(Connection& connection, std::int64_t batch_id, std::int64_t entry_id,
                              std::int64_t row_no);
// Inserts or replaces the one mapping of that book and header signature.
Status save_import_mapping(Connection& connection, std::int64_t book_id, std::string_view signature,
                           std::string_view mapping, const Clock& clock = system_clock());

// import_not_found also for a batch of another book.
Result<ImportBatch> load_import_batch(Connection& connection, std::int64_t book_id, std::int64_t batch_id);

// Binds ?1 and ?2 of a statement selecting kImportBatchColumns and reads its
// first row; no row is the not_found failure.
Result<ImportBatch> query_import_batch(Statement& statement, std::int64_t first, std::int64_t second);
Result<ImportBatch> query_import_batch(Statement& statement, std::int64_t first, std::string_view second);
Result<ImportBatch> read_import_batch_row(const Statement& row);

}  // namespace ov
