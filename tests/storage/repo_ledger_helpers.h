// Test helpers for the repositories that read posted lines: parties and
// activities as plain rows, entries built from a short list of lines, and
// the void/restore and hand-damage steps those tests need.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

inline std::string id_text(std::int64_t id) { return std::to_string(id); }

inline std::int64_t insert_test_party(Connection& c, std::int64_t book_id, std::string_view name,
                                      std::string_view search_text = "", bool archived = false) {
  auto statement = c.prepare(
      "INSERT INTO parties (book_id, name, search_text, archived_at, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!statement) throw std::runtime_error(statement.error().one_line());
  statement->bind_int64(1, book_id).bind_text(2, name).bind_text(3, search_text.empty() ? name : search_text);
  if (archived) {
    statement->bind_text(4, "2026-01-02T00:00:00Z");
  } else {
    statement->bind_null(4);
  }
  statement->bind_text(5, "2026-01-01T00:00:00Z");
  if (auto done = statement->run(); !done) throw std::runtime_error(done.error().one_line());
  return c.last_insert_rowid();
}

inline std::int64_t insert_test_activity(Connection& c, std::int64_t book_id, std::string_view name) {
  auto statement =
      c.prepare("INSERT INTO activities (book_id, kind, name, created_at) VALUES (?1, 'PROJECT', ?2, ?3)");
  if (!statement) throw std::runtime_error(statement.error().one_line());
  statement->bind_int64(1, book_id).bind_text(2, name).bind_text(3, "2026-01-01T00:00:00Z");
  if (auto done = statement->run(); !done) throw std::runtime_error(done.error().one_line());
  return c.last_insert_rowid();
}

// One line of a test entry; a foreign amount needs its rate.
struct LineSpec {
  AccountRef account;
  Amount amount = 0;
  std::optional<std::int64_t> party_id = std::nullopt;
  std::optional<std::int64_t> activity_id = std::nullopt;
  std::optional<Amount> foreign_amount = std::nullopt;
  std::optional<Micro> rate_micro = std::nullopt;
};

struct EntrySpec {
  EntryKind kind = EntryKind::Adjustment;
  std::string_view date;
  std::vector<LineSpec> lines;
  std::optional<std::int64_t> related_entry_id = std::nullopt;
  std::optional<std::int64_t> party_id = std::nullopt;
  std::optional<std::string> description = std::nullopt;
};

inline EntryDraft draft_of(const EntrySpec& spec) {
  EntryDraft draft;
  draft.kind = spec.kind;
  draft.date = date_of(spec.date);
  draft.related_entry_id = spec.related_entry_id;
  draft.party_id = spec.party_id;
  draft.description = spec.description;
  for (const LineSpec& l : spec.lines) {
    Line line;
    line.account = l.account;
    line.amount = l.amount;
    line.party_id = l.party_id;
    line.activity_id = l.activity_id;
    line.foreign_amount = l.foreign_amount;
    line.rate_micro = l.rate_micro;
    draft.lines.push_back(std::move(line));
  }
  return draft;
}

inline std::int64_t post(Connection& c, std::int64_t book_id, const EntrySpec& spec) {
  return post_test_entry(c, book_id, draft_of(spec));
}

// An entry left as a draft with its lines: it must count nowhere.
inline std::int64_t leave_draft(Connection& c, std::int64_t book_id, const EntrySpec& spec) {
  const EntryDraft draft = draft_of(spec);
  exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, description, related_entry_id, created_at,"
                   " updated_at) VALUES (" + id_text(book_id) + ", '" + std::string(spec.date) + "', '" +
                       std::string(as_str(spec.kind)) + "', 'DRAFT', " +
                       (spec.description ? "'" + *spec.description + "'" : std::string("NULL")) + ", " +
                       (spec.related_entry_id ? id_text(*spec.related_entry_id) : std::string("NULL")) +
                       ", '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
  const std::int64_t id = c.last_insert_rowid();
  if (auto done = insert_entry_lines(c, book_id, id, draft.date, draft.lines); !done) {
    throw std::runtime_error(done.error().one_line());
  }
  return id;
}

inline void void_entry(Connection& c, std::int64_t book_id, std::int64_t entry_id) {
  if (auto done = mark_entry_void(c, book_id, entry_id, std::nullopt); !done) {
    throw std::runtime_error(done.error().one_line());
  }
}

inline void restore_entry(Connection& c, std::int64_t book_id, std::int64_t entry_id) {
  if (auto done = unvoid_entry(c, book_id, entry_id); !done) throw std::runtime_error(done.error().one_line());
}

// Drops the guards that stop stored rows from being changed by hand, so a
// test can damage what a repository reads.
inline void allow_damage(Connection& c) {
  exec_or_throw(c,
                "PRAGMA ignore_check_constraints = ON; PRAGMA foreign_keys = OFF;"
                " DROP TRIGGER entries_status_transition; DROP TRIGGER entries_frozen_fields;"
                " DROP TRIGGER lines_update_only_in_draft; DROP TRIGGER accounts_identity_is_fixed;"
                " DROP TRIGGER lines_mirror_on_update;");
}

}  // namespace ov::testing
