// What happened in a book: one entry's timeline, the audit history by group,
// and the cancelled entries that can be brought back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;

struct HistoryChange {
  std::string field;  // date, amount, description, account, category, party or lockDate
  std::optional<std::string> before;
  std::optional<std::string> after;

  bool operator==(const HistoryChange&) const = default;
};

struct HistoryItem {
  std::int64_t id = 0;  // the audit row
  std::string at;
  std::string action;  // created, edited, cancelled, restored, imported, importUndone, locked, unlocked
  std::optional<std::int64_t> entry_id;
  std::optional<EntryKind> kind;
  std::optional<Date> date;
  std::optional<std::string> description;
  std::optional<Amount> amount;
  std::optional<std::string> account;
  std::optional<std::string> category;
  std::vector<HistoryChange> changes;
  std::optional<std::string> file_name;
  std::optional<std::int64_t> rows;

  bool operator==(const HistoryItem&) const = default;
};

struct HistoryPage {
  std::vector<HistoryItem> items;  // newest first, at most 100
  std::int64_t count = 0;          // of the whole group in the book
};

struct CancelledEntryRow {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Income;
  std::optional<std::string> description;  // none when blank
  Amount amount = 0;
  std::optional<std::string> account;
  std::optional<std::string> category;
  std::string voided_at;
  bool locked = false;

  bool operator==(const CancelledEntryRow&) const = default;
};

struct CancelledPage {
  std::vector<CancelledEntryRow> rows;
  std::int64_t count = 0;
};

inline constexpr std::int64_t kHistoryPageSize = 100;

// Oldest first; entry_not_found when the entry is not the book's.
Result<std::vector<HistoryItem>> load_entry_history(Connection& connection, std::int64_t book_id,
                                                    std::int64_t entry_id);
// Groups: all, created, edited, cancelled, imports, locks; any other text is
// invalid_history_filter. A negative offset counts as 0.
Result<HistoryPage> load_history(Connection& connection, std::int64_t book_id, std::string_view group,
                                 std::int64_t offset);
Result<CancelledPage> load_cancelled_entries(Connection& connection, std::int64_t book_id, std::int64_t offset);

}  // namespace ov
