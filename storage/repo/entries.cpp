// Entry rows and their lines: the posting path (insert, lines, post) on cached
// statements, reading an entry back, status changes, and audit rows.
#include "storage/repo/entries.h"

#include <utility>

#include "core/money.h"
#include "core/search_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/ledger_volume.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kInsertEntry =
    "INSERT INTO entries (book_id, date, kind, status, description, party_id, related_entry_id,\n"
    "                              document_no, idempotency_key, search_text, created_at, updated_at)\n"
    "         VALUES (?1, ?2, ?3, 'DRAFT', ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)";

constexpr std::string_view kPostEntry = "UPDATE entries SET status = 'POSTED' WHERE id = ?1";

constexpr std::string_view kInsertLine =
    "INSERT INTO entry_lines (entry_id, book_id, line_no, account_id, amount, currency,\n"
    "                                      foreign_amount, rate_micro, party_id, activity_id, quantity_micro,\n"
    "                                      tax_rate_micro, tax_amount, tax_treatment, memo, entry_date)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";

constexpr std::string_view kLoadHeader =
    "SELECT date, kind, status, description, party_id, related_entry_id, document_no, revision\n"
    "               FROM entries WHERE id = ?1 AND book_id = ?2";

constexpr std::string_view kLoadLines =
    "SELECT l.account_id, a.subtype, l.currency, l.amount, l.foreign_amount, l.rate_micro,\n"
    "                    l.party_id, l.activity_id, l.quantity_micro, l.tax_rate_micro, l.tax_amount,\n"
    "                    l.tax_treatment, l.memo\n"
    "               FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "              WHERE l.entry_id = ?1 ORDER BY l.line_no";

constexpr std::string_view kVoidEntry =
    "UPDATE entries SET status = 'VOID', voided_at = ?3, void_reason = ?4, updated_at = ?3\n"
    "              WHERE id = ?1 AND book_id = ?2 AND status = 'POSTED'";

constexpr std::string_view kUnvoidEntry =
    "UPDATE entries SET status = 'POSTED', voided_at = NULL, void_reason = NULL, updated_at = ?3\n"
    "              WHERE id = ?1 AND book_id = ?2 AND status = 'VOID'";

constexpr std::string_view kUpdateHeader =
    "UPDATE entries SET date = ?2, description = ?3, party_id = ?4, related_entry_id = ?5,\n"
    "                            document_no = ?6, revision = ?7, search_text = ?8, updated_at = ?9\n"
    "          WHERE id = ?1";

constexpr std::string_view kFindByKey = "SELECT id FROM entries WHERE book_id = ?1 AND idempotency_key = ?2";

constexpr std::string_view kEntriesForAccount =
    "SELECT DISTINCT e.id FROM entries e JOIN entry_lines l ON l.entry_id = e.id\n"
    "              WHERE e.book_id = ?1 AND l.account_id = ?2\n"
    "                AND (?3 IS NULL OR e.status = ?3) AND (?4 IS NULL OR e.kind = ?4)\n"
    "              ORDER BY e.date, e.id";

constexpr std::string_view kInsertAudit =
    "INSERT INTO audit_log (book_id, at, entity, entity_id, action, reason) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

void bind_optional_view(Statement& statement, int index, std::optional<std::string_view> value) {
  if (value) {
    statement.bind_text(index, *value);
  } else {
    statement.bind_null(index);
  }
}

Result<Line> read_line_row(const Statement& row) {
  Line line;
  line.account.id = OV_TRY(row.column_int64(0));
  const std::string subtype = OV_TRY(row.column_text(1));
  std::string currency = OV_TRY(row.column_text(2));
  line.amount = OV_TRY(row.column_int64(3));
  line.foreign_amount = OV_TRY(row.column_optional_int64(4));
  line.rate_micro = OV_TRY(row.column_optional_int64(5));
  line.party_id = OV_TRY(row.column_optional_int64(6));
  line.activity_id = OV_TRY(row.column_optional_int64(7));
  line.quantity_micro = OV_TRY(row.column_optional_int64(8));
  const std::optional<std::int64_t> tax_rate = OV_TRY(row.column_optional_int64(9));
  const std::optional<std::int64_t> tax_amount = OV_TRY(row.column_optional_int64(10));
  const std::optional<std::string> tax_treatment = OV_TRY(row.column_optional_text(11));
  line.memo = OV_TRY(row.column_optional_text(12));

  // A half-stored tax part is no tax at all, not a damaged row.
  if (tax_rate && tax_amount && tax_treatment) {
    line.tax = LineTax{.rate_micro = *tax_rate, .amount = *tax_amount, .treatment = OV_TRY(parse_tax_treatment(*tax_treatment))};
  }
  line.account.subtype = OV_TRY(parse_account_subtype(subtype));
  line.account.currency = OV_TRY(parse_currency_code(currency));
  return line;
}

// Tells "no such entry here" from "exists but in the wrong state" after an
// update that matched no row.
Status explain_unchanged_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  OV_TRY(load_entry(connection, book_id, entry_id));
  return fail(AppError::business_rule("entry_not_editable"));
}

}  // namespace

std::string_view as_str(EntryStatus status) {
  switch (status) {
    case EntryStatus::Draft: return "DRAFT";
    case EntryStatus::Posted: return "POSTED";
    case EntryStatus::Void: return "VOID";
  }
  return "DRAFT";
}

std::ostream& operator<<(std::ostream& os, EntryStatus status) { return os << as_str(status); }

Result<EntryStatus> parse_entry_status(std::string_view text) {
  for (EntryStatus status : {EntryStatus::Draft, EntryStatus::Posted, EntryStatus::Void}) {
    if (text == as_str(status)) return status;
  }
  return fail(AppError::integrity("invalid_entry_status"));
}

namespace {

// insert_entry once the ledger volume holds the entry's lines.
Result<std::int64_t> write_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                 std::optional<std::string_view> idempotency_key, const std::string& created_at) {
  {
    Statement insert = OV_TRY(connection.prepare_cached(kInsertEntry));
    insert.bind_int64(1, book_id)
        .bind_text(2, date_text(draft.date))
        .bind_text(3, as_str(draft.kind))
        .bind_optional_text(4, draft.description)
        .bind_optional_int64(5, draft.party_id)
        .bind_optional_int64(6, draft.related_entry_id)
        .bind_optional_text(7, draft.document_no);
    bind_optional_view(insert, 8, idempotency_key);
    insert.bind_text(9, entry_search_text(draft)).bind_text(10, created_at);
    OV_TRY(insert.run());
  }
  const std::int64_t entry_id = connection.last_insert_rowid();

  OV_TRY(insert_entry_lines(connection, book_id, entry_id, draft.date, draft.lines));

  // The status change is what the triggers check for balance and audit.
  Statement post = OV_TRY(connection.prepare_cached(kPostEntry));
  post.bind_int64(1, entry_id);
  OV_TRY(post.run());
  return entry_id;
}

}  // namespace

Result<std::int64_t> insert_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                  std::optional<std::string_view> idempotency_key, const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  OV_TRY(change_ledger_volume(connection, OV_TRY(volume_of(connection, book_id, draft.lines)), {}));
  return write_entry(connection, book_id, draft, idempotency_key, created_at);
}

Result<std::int64_t> insert_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                  std::optional<std::string_view> idempotency_key, PendingLedgerVolume& volume,
                                  const Clock& clock) {
  const std::string created_at = OV_TRY(now_timestamp(clock));
  OV_TRY(volume.add(connection, OV_TRY(volume_of(connection, book_id, draft.lines))));
  return write_entry(connection, book_id, draft, idempotency_key, created_at);
}

Status insert_entry_lines(Connection& connection, std::int64_t book_id, std::int64_t entry_id, Date entry_date,
                          std::span<const Line> lines) {
  if (lines.empty()) return {};
  const std::string date = date_text(entry_date);
  Statement insert = OV_TRY(connection.prepare_cached(kInsertLine));
  std::int64_t line_no = 0;
  for (const Line& line : lines) {
    ++line_no;
    insert.reset();
    insert.bind_int64(1, entry_id)
        .bind_int64(2, book_id)
        .bind_int64(3, line_no)
        .bind_int64(4, line.account.id)
        .bind_int64(5, line.amount)
        .bind_text(6, line.account.currency)
        .bind_optional_int64(7, line.foreign_amount)
        .bind_optional_int64(8, line.rate_micro)
        .bind_optional_int64(9, line.party_id)
        .bind_optional_int64(10, line.activity_id)
        .bind_optional_int64(11, line.quantity_micro);
    if (line.tax) {
      insert.bind_int64(12, line.tax->rate_micro).bind_int64(13, line.tax->amount).bind_text(14, as_str(line.tax->treatment));
    } else {
      insert.bind_null(12).bind_null(13).bind_null(14);
    }
    insert.bind_optional_text(15, line.memo).bind_text(16, date);
    OV_TRY(insert.run());
  }
  return {};
}

std::string entry_search_text(const EntryDraft& draft) {
  std::string joined;
  auto add = [&joined](const std::optional<std::string>& part) {
    if (!part) return;
    if (!joined.empty()) joined.push_back(' ');
    joined += *part;
  };
  add(draft.description);
  add(draft.document_no);
  for (const Line& line : draft.lines) add(line.memo);
  return fold_search_text(joined);
}

Result<StoredEntry> load_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  StoredEntry entry;
  entry.id = entry_id;
  entry.book_id = book_id;
  std::string date, kind, status;
  {
    Statement header = OV_TRY(connection.prepare(kLoadHeader));
    header.bind_int64(1, entry_id).bind_int64(2, book_id);
    if (!OV_TRY(header.step())) return fail(AppError::business_rule("entry_not_found"));
    date = OV_TRY(header.column_text(0));
    kind = OV_TRY(header.column_text(1));
    status = OV_TRY(header.column_text(2));
    entry.description = OV_TRY(header.column_optional_text(3));
    entry.party_id = OV_TRY(header.column_optional_int64(4));
    entry.related_entry_id = OV_TRY(header.column_optional_int64(5));
    entry.document_no = OV_TRY(header.column_optional_text(6));
    entry.revision = OV_TRY(header.column_int64(7));
  }
  {
    Statement lines = OV_TRY(connection.prepare_cached(kLoadLines));
    lines.bind_int64(1, entry_id);
    while (OV_TRY(lines.step())) entry.lines.push_back(OV_TRY(read_line_row(lines)));
  }
  entry.status = OV_TRY(parse_entry_status(status));
  entry.kind = OV_TRY(parse_entry_kind(kind));
  entry.date = OV_TRY(parse_date(date));
  return entry;
}

Status mark_entry_void(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                       std::optional<std::string_view> reason, const Clock& clock) {
  const std::string voided_at = OV_TRY(now_timestamp(clock));
  // Changed while the lines still count, so that a volume summed afresh
  // holds them; an entry that does not change fails and the caller's unit of
  // work takes this back.
  OV_TRY(change_ledger_volume(connection, {}, OV_TRY(entry_volume(connection, entry_id))));
  {
    Statement statement = OV_TRY(connection.prepare(kVoidEntry));
    statement.bind_int64(1, entry_id).bind_int64(2, book_id).bind_text(3, voided_at);
    bind_optional_view(statement, 4, reason);
    OV_TRY(statement.run());
  }
  if (connection.changes() == 1) return {};
  return explain_unchanged_entry(connection, book_id, entry_id);
}

Status unvoid_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id, const Clock& clock) {
  const std::string updated_at = OV_TRY(now_timestamp(clock));
  OV_TRY(change_ledger_volume(connection, OV_TRY(entry_volume(connection, entry_id)), {}));
  {
    Statement statement = OV_TRY(connection.prepare(kUnvoidEntry));
    statement.bind_int64(1, entry_id).bind_int64(2, book_id).bind_text(3, updated_at);
    OV_TRY(statement.run());
  }
  if (connection.changes() == 1) return {};
  return explain_unchanged_entry(connection, book_id, entry_id);
}

Result<std::int64_t> update_entry_header(Connection& connection, const EntryHeaderUpdate& header) {
  Statement statement = OV_TRY(connection.prepare(kUpdateHeader));
  statement.bind_int64(1, header.entry_id)
      .bind_text(2, header.date)
      .bind_optional_text(3, header.description)
      .bind_optional_int64(4, header.party_id)
      .bind_optional_int64(5, header.related_entry_id)
      .bind_optional_text(6, header.document_no)
      .bind_int64(7, header.revision)
      .bind_text(8, header.search_text)
      .bind_text(9, header.updated_at);
  OV_TRY(statement.run());
  return connection.changes();
}

Result<std::optional<std::int64_t>> find_entry_by_idempotency_key(Connection& connection, std::int64_t book_id,
                                                                  std::string_view key) {
  Statement statement = OV_TRY(connection.prepare(kFindByKey));
  statement.bind_int64(1, book_id).bind_text(2, key);
  if (!OV_TRY(statement.step())) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(OV_TRY(statement.column_int64(0)));
}

Result<std::vector<std::int64_t>> entry_ids_for_account(Connection& connection, std::int64_t book_id,
                                                        std::int64_t account_id, std::optional<EntryKind> kind) {
  Statement statement = OV_TRY(connection.prepare_cached(kEntriesForAccount));
  statement.bind_int64(1, book_id).bind_int64(2, account_id).bind_text(3, as_str(EntryStatus::Posted));
  if (kind) {
    statement.bind_text(4, as_str(*kind));
  } else {
    statement.bind_null(4);
  }
  std::vector<std::int64_t> ids;
  while (OV_TRY(statement.step())) ids.push_back(OV_TRY(statement.column_int64(0)));
  return ids;
}

Status insert_audit_log(Connection& connection, std::optional<std::int64_t> book_id, std::string_view entity,
                        std::optional<std::int64_t> entity_id, std::string_view action,
                        std::optional<std::string_view> reason, const Clock& clock) {
  const std::string at = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(kInsertAudit));
  statement.bind_optional_int64(1, book_id).bind_text(2, at).bind_text(3, entity).bind_optional_int64(4, entity_id).bind_text(5, action);
  bind_optional_view(statement, 6, reason);
  return statement.run();
}

}  // namespace ov
