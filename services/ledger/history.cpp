// Histories read from the audit log, the revision snapshots and the entries,
// with entries described by their accounts, categories and party by name.
#include "services/ledger/history.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/entry_draft.h"
#include "core/entry_snapshot.h"
#include "core/unicode_text.h"
#include "storage/db.h"
#include "storage/json/value.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/entries.h"
#include "storage/repo/history_import.h"
#include "storage/statement.h"

namespace ov {
namespace {

struct Names {
  std::map<std::int64_t, std::string> accounts;
  std::map<std::int64_t, std::string> parties;
};

Result<Names> load_names(Connection& connection, std::int64_t book_id) {
  Names names;
  for (const Account& a : OV_TRY(query_accounts(connection, book_id))) names.accounts[a.id] = a.name;
  for (const Party& p : OV_TRY(query_parties(connection, book_id))) names.parties[p.id] = p.name;
  return names;
}

Result<Amount> positive_sum(const EntryDraft& draft) {
  Amount sum = 0;
  for (const Line& line : draft.lines)
    if (line.amount > 0 && __builtin_add_overflow(sum, line.amount, &sum)) return fail(AppError::amount_overflow());
  return sum;
}

// Names of the lines' accounts of the chosen types, in line order, a name
// repeated on consecutive lines written once.
std::optional<std::string> joined_names(const EntryDraft& draft, const Names& names, bool categories) {
  std::vector<std::string> picked;
  for (const Line& line : draft.lines) {
    const AccountType type = account_type(line.account.subtype);
    const bool is_category = type == AccountType::Income || type == AccountType::Expense;
    const bool is_account = type == AccountType::Asset || type == AccountType::Liability;
    if (categories ? !is_category : !is_account) continue;
    auto found = names.accounts.find(line.account.id);
    const std::string name = found == names.accounts.end() ? std::string() : found->second;
    if (picked.empty() || picked.back() != name) picked.push_back(name);
  }
  if (picked.empty()) return std::nullopt;
  std::string out = picked[0];
  for (std::size_t i = 1; i < picked.size(); ++i) out += ", " + picked[i];
  return out;
}

std::optional<std::string> blank_is_none(const std::optional<std::string>& text) {
  if (!text || trim_white_space(*text).empty()) return std::nullopt;
  return text;
}

struct EntryState {
  EntryKind kind = EntryKind::Income;
  Date date;
  std::optional<std::string> description;
  Amount amount = 0;
  std::optional<std::string> account;
  std::optional<std::string> category;
  std::optional<std::string> party;
};

Result<EntryState> describe(const EntryDraft& draft, const Names& names) {
  EntryState state;
  state.kind = draft.kind;
  state.date = draft.date;
  state.description = draft.description;
  state.amount = OV_TRY(positive_sum(draft));
  state.account = joined_names(draft, names, false);
  state.category = joined_names(draft, names, true);
  if (draft.party_id) {
    auto found = names.parties.find(*draft.party_id);
    if (found != names.parties.end()) state.party = found->second;
  }
  return state;
}

void fill(HistoryItem& item, const EntryState& state) {
  item.kind = state.kind;
  item.date = state.date;
  item.description = state.description;
  item.amount = state.amount;
  item.account = state.account;
  item.category = state.category;
}

std::vector<HistoryChange> differences(const EntryState& before, const EntryState& after) {
  std::vector<HistoryChange> out;
  auto add = [&](std::string_view field, std::optional<std::string> a, std::optional<std::string> b) {
    if (a != b) out.push_back(HistoryChange{std::string(field), std::move(a), std::move(b)});
  };
  add("date", date_text(before.date), date_text(after.date));
  add("amount", std::to_string(before.amount), std::to_string(after.amount));
  add("description", before.description, after.description);
  add("account", before.account, after.account);
  add("category", before.category, after.category);
  add("party", before.party, after.party);
  return out;
}

// The revision number an audit row's JSON side records, or nothing.
std::optional<std::int64_t> revision_in(const std::optional<std::string>& json_text) {
  if (!json_text) return std::nullopt;
  auto parsed = json::parse(*json_text, json::kMaxNesting);
  if (!parsed) return std::nullopt;
  const json::Value* revision = parsed->find("revision");
  if (revision == nullptr || !revision->is_integer()) return std::nullopt;
  return revision->as_int();
}

std::optional<std::string> lock_date_in(const std::optional<std::string>& json_text) {
  if (!json_text) return std::nullopt;
  auto parsed = json::parse(*json_text, json::kMaxNesting);
  if (!parsed) return std::nullopt;
  const json::Value* date = parsed->find("lock_date");
  if (date == nullptr || !date->is_string()) return std::nullopt;
  return date->as_string();
}

// An entry's states by revision: the snapshots of the old ones and the entry as it stands now.
class EntryRevisions {
 public:
  static Result<EntryRevisions> load(Connection& connection, const StoredEntry& entry) {
    EntryRevisions out;
    out.current_ = entry;
    Statement statement =
        OV_TRY(connection.prepare("SELECT revision, snapshot_json FROM entry_revisions WHERE entry_id = ?1"));
    statement.bind_int64(1, entry.id);
    while (OV_TRY(statement.step())) {
      const std::int64_t revision = OV_TRY(statement.column_int64(0));
      // Whatever keeps a stored snapshot from being read, the reader's own
      // message is of no use on the screen.
      auto text = statement.column_text(1);
      auto draft = text ? read_entry_snapshot(*text) : fail(std::move(text).error());
      if (!draft) return fail(AppError::integrity("revision_snapshot_corrupt"));
      out.snapshots_[revision] = std::move(*draft);
    }
    return out;
  }

  const EntryDraft& at(std::optional<std::int64_t> revision) const {
    if (revision) {
      auto found = snapshots_.find(*revision);
      if (found != snapshots_.end()) return found->second;
    }
    return current_.draft();
  }

 private:
  StoredEntry current_;
  std::map<std::int64_t, EntryDraft> snapshots_;
};

std::string_view entry_action(std::string_view stored) {
  if (stored == "CREATE") return "created";
  if (stored == "UPDATE") return "edited";
  if (stored == "VOID") return "cancelled";
  return "restored";
}

Result<HistoryItem> entry_item(const AuditRecord& row, const EntryRevisions& revisions, const Names& names) {
  HistoryItem item;
  item.id = row.id;
  item.at = row.at;
  item.action = std::string(entry_action(row.action));
  item.entry_id = row.entity_id;
  std::optional<std::int64_t> revision = revision_in(row.after_json);
  if (row.action == "CREATE") revision = 1;
  const EntryState state = OV_TRY(describe(revisions.at(revision), names));
  fill(item, state);
  if (row.action == "UPDATE" && revision && *revision > 1) {
    const EntryState before = OV_TRY(describe(revisions.at(*revision - 1), names));
    item.changes = differences(before, state);
  }
  return item;
}

struct GroupFilter {
  std::string_view group;
  std::string_view where;
};

constexpr GroupFilter kGroups[] = {
    {"all",
     "((entity = 'entry' AND action <> 'REOPEN') OR entity = 'import_batch' "
     "OR (entity = 'book' AND action IN ('LOCK', 'UNLOCK')))"},
    {"created", "(entity = 'entry' AND action = 'CREATE')"},
    {"edited", "(entity = 'entry' AND action = 'UPDATE')"},
    {"cancelled", "(entity = 'entry' AND action IN ('VOID', 'RESTORE'))"},
    {"imports", "(entity = 'import_batch')"},
    {"locks", "(entity = 'book' AND action IN ('LOCK', 'UNLOCK'))"},
};

}  // namespace

Result<std::vector<HistoryItem>> load_entry_history(Connection& connection, std::int64_t book_id,
                                                    std::int64_t entry_id) {
  const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
  const EntryRevisions revisions = OV_TRY(EntryRevisions::load(connection, entry));
  const Names names = OV_TRY(load_names(connection, book_id));
  Statement statement = OV_TRY(connection.prepare(
      "SELECT " + std::string(kAuditColumns) +
      " FROM audit_log WHERE book_id = ?1 AND entity = 'entry' AND entity_id = ?2 AND action <> 'REOPEN' ORDER BY id"));
  statement.bind_int64(1, book_id).bind_int64(2, entry_id);
  std::vector<HistoryItem> items;
  while (OV_TRY(statement.step()))
    items.push_back(OV_TRY(entry_item(OV_TRY(read_audit_row(statement)), revisions, names)));
  return items;
}

Result<HistoryPage> load_history(Connection& connection, std::int64_t book_id, std::string_view group,
                                 std::int64_t offset) {
  OV_TRY(load_book(connection, book_id));
  const GroupFilter* filter = nullptr;
  for (const GroupFilter& g : kGroups)
    if (g.group == group) filter = &g;
  if (filter == nullptr) return fail(AppError::validation("invalid_history_filter"));

  HistoryPage page;
  Statement count = OV_TRY(
      connection.prepare("SELECT COUNT(*) FROM audit_log WHERE book_id = ?1 AND " + std::string(filter->where)));
  count.bind_int64(1, book_id);
  OV_TRY(count.step_row());
  page.count = OV_TRY(count.column_int64(0));

  Statement statement = OV_TRY(connection.prepare("SELECT " + std::string(kAuditColumns) +
                                                  " FROM audit_log WHERE book_id = ?1 AND " +
                                                  std::string(filter->where) +
                                                  " ORDER BY id DESC LIMIT ?2 OFFSET ?3"));
  statement.bind_int64(1, book_id).bind_int64(2, kHistoryPageSize).bind_int64(3, std::max<std::int64_t>(offset, 0));
  std::vector<AuditRecord> rows;
  while (OV_TRY(statement.step())) rows.push_back(OV_TRY(read_audit_row(statement)));

  const Names names = OV_TRY(load_names(connection, book_id));
  std::map<std::int64_t, EntryRevisions> entries;
  for (const AuditRecord& row : rows) {
    if (row.entity == "entry" && row.entity_id) {
      if (!entries.contains(*row.entity_id)) {
        const StoredEntry entry = OV_TRY(load_entry(connection, book_id, *row.entity_id));
        entries.emplace(*row.entity_id, OV_TRY(EntryRevisions::load(connection, entry)));
      }
      page.items.push_back(OV_TRY(entry_item(row, entries.at(*row.entity_id), names)));
      continue;
    }
    HistoryItem item;
    item.id = row.id;
    item.at = row.at;
    if (row.entity == "import_batch") {
      item.action = row.action == "UNDO" ? "importUndone" : "imported";
      item.file_name = row.reason;
      if (row.entity_id) {
        Statement batch = OV_TRY(connection.prepare("SELECT row_count FROM import_batches WHERE id = ?1"));
        batch.bind_int64(1, *row.entity_id);
        if (OV_TRY(batch.step())) item.rows = OV_TRY(batch.column_int64(0));
      }
    } else {
      item.action = row.action == "LOCK" ? "locked" : "unlocked";
      item.changes.push_back(HistoryChange{"lockDate", lock_date_in(row.before_json), lock_date_in(row.after_json)});
    }
    page.items.push_back(std::move(item));
  }
  return page;
}

Result<CancelledPage> load_cancelled_entries(Connection& connection, std::int64_t book_id, std::int64_t offset) {
  const Book book = OV_TRY(load_book(connection, book_id));
  // The positive lines are summed here with an overflow check rather than by SQL's SUM.
  Statement statement = OV_TRY(connection.prepare(
      "SELECT id, voided_at FROM entries WHERE book_id = ?1 AND status = 'VOID' "
      "ORDER BY voided_at DESC, id DESC LIMIT ?2 OFFSET ?3"));
  statement.bind_int64(1, book_id).bind_int64(2, kHistoryPageSize).bind_int64(3, std::max<std::int64_t>(offset, 0));
  std::vector<std::pair<std::int64_t, std::string>> voided;
  while (OV_TRY(statement.step()))
    voided.emplace_back(OV_TRY(statement.column_int64(0)), OV_TRY(statement.column_text(1)));

  CancelledPage page;
  const Names names = OV_TRY(load_names(connection, book_id));
  for (auto& [id, voided_at] : voided) {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, id));
    CancelledEntryRow row;
    row.id = entry.id;
    row.date = entry.date;
    row.kind = entry.kind;
    row.description = blank_is_none(entry.description);
    row.amount = OV_TRY(positive_sum(entry.draft()));
    row.account = joined_names(entry.draft(), names, false);
    row.category = joined_names(entry.draft(), names, true);
    row.voided_at = std::move(voided_at);
    row.locked = book.lock_date.has_value() && !(*book.lock_date < entry.date);
    page.rows.push_back(std::move(row));
  }
  Statement count = OV_TRY(connection.prepare("SELECT COUNT(*) FROM entries WHERE book_id = ?1 AND status = 'VOID'"));
  count.bind_int64(1, book_id);
  OV_TRY(count.step_row());
  page.count = OV_TRY(count.column_int64(0));
  return page;
}

}  // namespace ov
