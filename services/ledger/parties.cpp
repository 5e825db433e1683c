// Party rows and their usage: the statements on parties, the per-party entry
// counts and receivable/payable balances, and the folded-name uniqueness.
#include "services/ledger/parties.h"

#include <map>
#include <utility>

#include "core/search_text.h"
#include "core/unicode_text.h"
#include "services/ledger/names.h"
#include "storage/db.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/statement.h"

namespace ov {
namespace {

PartyView view_of(const Party& party) {
  PartyView view;
  view.id = party.id;
  view.name = party.name;
  view.phone = party.phone;
  view.company = party.company;
  view.note = party.note;
  view.role = party.role;
  view.archived = party.archived;
  return view;
}

struct Usage {
  std::map<std::int64_t, std::int64_t> entry_counts;
  std::map<std::int64_t, std::pair<Amount, Amount>> balances;  // receivable, payable
};

Result<Usage> load_usage(Connection& connection, std::int64_t book_id) {
  Usage usage;
  Statement counts = OV_TRY(connection.prepare(
      "SELECT party_id, COUNT(*) FROM entries WHERE book_id = ?1 AND status = 'POSTED' AND party_id IS NOT NULL "
      "GROUP BY party_id"));
  counts.bind_int64(1, book_id);
  while (OV_TRY(counts.step())) usage.entry_counts[OV_TRY(counts.column_int64(0))] = OV_TRY(counts.column_int64(1));

  Statement balances = OV_TRY(connection.prepare(
      "SELECT p.id, p.name, COALESCE(SUM(CASE WHEN a.subtype = 'RECEIVABLE' THEN l.amount END), 0), "
      "COALESCE(SUM(CASE WHEN a.subtype = 'PAYABLE' THEN -l.amount END), 0) "
      "FROM entry_lines l JOIN accounts a ON a.id = l.account_id JOIN parties p ON p.id = l.party_id "
      "WHERE l.book_id = ?1 AND l.posted = 1 AND l.party_id IS NOT NULL AND a.subtype IN ('RECEIVABLE', 'PAYABLE') "
      "GROUP BY p.id HAVING SUM(l.amount) <> 0 ORDER BY p.name"));
  balances.bind_int64(1, book_id);
  while (OV_TRY(balances.step()))
    usage.balances[OV_TRY(balances.column_int64(0))] = {OV_TRY(balances.column_int64(2)),
                                                         OV_TRY(balances.column_int64(3))};
  return usage;
}

void apply_usage(PartyView& view, const Usage& usage) {
  if (auto c = usage.entry_counts.find(view.id); c != usage.entry_counts.end()) view.entry_count = c->second;
  if (auto b = usage.balances.find(view.id); b != usage.balances.end()) {
    view.receivable = b->second.first;
    view.payable = b->second.second;
  }
}

Result<std::optional<std::string>> checked_text(const std::optional<std::string>& text, std::size_t max_chars) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  if (char_count(trimmed) > max_chars) return fail(AppError::validation("text_too_long"));
  return std::string(trimmed);
}

Status check_name_free(Connection& connection, std::int64_t book_id, const std::string& name,
                       std::optional<std::int64_t> own_id) {
  const std::string folded = fold_search_text(name);
  for (const Party& party : OV_TRY(query_parties(connection, book_id)))
    if (party.id != own_id && fold_search_text(party.name) == folded)
      return fail(AppError::business_rule("already_exists"));
  return {};
}

std::string search_text_of(const PartyInput& input) {
  std::optional<std::string_view> company, phone;
  if (input.company) company = *input.company;
  if (input.phone) phone = *input.phone;
  return party_search_text(input.name, company, phone);
}

std::string_view party_kind(const PartyInput& input) { return input.company ? "COMPANY" : "PERSON"; }

}  // namespace

Result<PartyInput> validate_party_input(const PartyInput& input) {
  PartyInput out;
  out.name = OV_TRY(checked_name(input.name));
  if (input.role) {
    const std::string_view role = trim_white_space(*input.role);
    if (!role.empty()) {
      if (role != "CUSTOMER" && role != "SUPPLIER" && role != "OTHER")
        return fail(AppError::validation("invalid_party_role"));
      out.role = std::string(role);
    }
  }
  out.phone = OV_TRY(checked_text(input.phone, 30));
  out.company = OV_TRY(checked_text(input.company, 80));
  out.note = OV_TRY(checked_text(input.note, 200));
  return out;
}

Result<PartyView> insert_party(Connection& connection, std::int64_t book_id, const PartyInput& input,
                               const Clock& clock) {
  OV_TRY(load_book(connection, book_id));
  const PartyInput party = OV_TRY(validate_party_input(input));
  OV_TRY(check_name_free(connection, book_id, party.name, std::nullopt));
  const std::string now = OV_TRY(now_timestamp(clock));
  Statement statement = OV_TRY(connection.prepare(
      "INSERT INTO parties (book_id, kind, name, phone, company, note, role, search_text, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  statement.bind_int64(1, book_id)
      .bind_text(2, party_kind(party))
      .bind_text(3, party.name)
      .bind_optional_text(4, party.phone)
      .bind_optional_text(5, party.company)
      .bind_optional_text(6, party.note)
      .bind_optional_text(7, party.role)
      .bind_text(8, search_text_of(party))
      .bind_text(9, now);
  OV_TRY(statement.run());
  return load_party_with_usage(connection, book_id, connection.last_insert_rowid());
}

Result<PartyView> save_party(Connection& connection, std::int64_t book_id, std::int64_t party_id,
                             const PartyInput& input) {
  const PartyInput party = OV_TRY(validate_party_input(input));
  OV_TRY(check_name_free(connection, book_id, party.name, party_id));
  Statement statement = OV_TRY(connection.prepare(
      "UPDATE parties SET kind = ?3, name = ?4, phone = ?5, company = ?6, note = ?7, role = ?8, search_text = ?9 "
      "WHERE id = ?1 AND book_id = ?2"));
  statement.bind_int64(1, party_id)
      .bind_int64(2, book_id)
      .bind_text(3, party_kind(party))
      .bind_text(4, party.name)
      .bind_optional_text(5, party.phone)
      .bind_optional_text(6, party.company)
      .bind_optional_text(7, party.note)
      .bind_optional_text(8, party.role)
      .bind_text(9, search_text_of(party));
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(AppError::business_rule("party_not_found"));
  return load_party_with_usage(connection, book_id, party_id);
}

Result<PartyView> set_party_archived(Connection& connection, std::int64_t book_id, std::int64_t party_id,
                                     bool archived, const Clock& clock) {
  const PartyView party = OV_TRY(load_party_with_usage(connection, book_id, party_id));
  if (archived && (party.receivable != 0 || party.payable != 0))
    return fail(AppError::business_rule("party_has_balance"));
  std::optional<std::string> archived_at;
  if (archived) archived_at = OV_TRY(now_timestamp(clock));
  Statement statement =
      OV_TRY(connection.prepare("UPDATE parties SET archived_at = ?3 WHERE id = ?1 AND book_id = ?2"));
  statement.bind_int64(1, party_id).bind_int64(2, book_id).bind_optional_text(3, archived_at);
  OV_TRY(statement.run());
  if (connection.changes() == 0) return fail(AppError::business_rule("party_not_found"));
  return load_party_with_usage(connection, book_id, party_id);
}

Result<std::vector<PartyView>> load_parties(Connection& connection, std::int64_t book_id, bool include_archived) {
  const std::vector<Party> parties = OV_TRY(query_parties(connection, book_id));
  const Usage usage = OV_TRY(load_usage(connection, book_id));
  std::vector<PartyView> out;
  for (const Party& party : parties) {
    if (party.archived && !include_archived) continue;
    out.push_back(view_of(party));
    apply_usage(out.back(), usage);
  }
  return out;
}

Result<PartyView> load_party_with_usage(Connection& connection, std::int64_t book_id, std::int64_t party_id) {
  PartyView party = view_of(OV_TRY(load_party(connection, book_id, party_id)));
  apply_usage(party, OV_TRY(load_usage(connection, book_id)));
  return party;
}

Result<PartyDetail> load_party_detail(Connection& connection, std::int64_t book_id, std::int64_t party_id,
                                      [[maybe_unused]] Date today) {
  PartyDetail detail;
  detail.party = OV_TRY(load_party_with_usage(connection, book_id, party_id));
  Statement statement = OV_TRY(connection.prepare(
      "SELECT e.id, e.date, e.kind, e.description, "
      "(SELECT COALESCE(SUM(amount), 0) FROM entry_lines WHERE entry_id = e.id AND amount > 0) "
      "FROM entries e WHERE e.book_id = ?1 AND e.party_id = ?2 AND e.status = 'POSTED' "
      "ORDER BY e.date DESC, e.id DESC LIMIT ?3"));
  statement.bind_int64(1, book_id).bind_int64(2, party_id).bind_int64(3, 30);
  while (OV_TRY(statement.step())) {
    PartyEntry row = OV_TRY(read_party_entry_row(statement));
    detail.history.push_back(PartyHistoryItem{row.id, row.date, row.kind, std::move(row.description), row.total});
  }
  return detail;
}

}  // namespace ov
