// People and companies of a book: the input rules, adding, editing,
// archiving, and the views with their usage, balances and recent entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/clock.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"

namespace ov {

class Connection;

struct PartyInput {
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> company;
  std::optional<std::string> note;
  std::optional<std::string> role;  // CUSTOMER, SUPPLIER or OTHER

  bool operator==(const PartyInput&) const = default;
};

struct PartyView {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> company;
  std::optional<std::string> note;
  std::optional<std::string> role;
  bool archived = false;
  Amount receivable = 0;  // what the party owes the book
  Amount payable = 0;     // what the book owes the party
  std::int64_t entry_count = 0;

  bool operator==(const PartyView&) const = default;
};

struct PartyHistoryItem {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Income;
  std::optional<std::string> description;
  Amount amount = 0;  // the entry's positive lines

  bool operator==(const PartyHistoryItem&) const = default;
};

// The party and its latest posted entries; the party's debts are the debt
// list's to add.
struct PartyDetail {
  PartyView party;
  std::vector<PartyHistoryItem> history;  // newest first, at most 30
};

// Trims every text, drops blank optional ones; name_required, name_too_long,
// invalid_party_role, text_too_long (all Validation), in that order.
Result<PartyInput> validate_party_input(const PartyInput& input);

// not_found for a missing book; already_exists when another party of the
// book (archived ones too) has the same name in search folding.
Result<PartyView> insert_party(Connection& connection, std::int64_t book_id, const PartyInput& input,
                               const Clock& clock = system_clock());
// party_not_found when the party is not one of the book's.
Result<PartyView> save_party(Connection& connection, std::int64_t book_id, std::int64_t party_id,
                             const PartyInput& input);
// party_has_balance when archiving a party with an open receivable or payable.
Result<PartyView> set_party_archived(Connection& connection, std::int64_t book_id, std::int64_t party_id,
                                     bool archived, const Clock& clock = system_clock());

// By search text and id; an unknown book gives an empty list.
Result<std::vector<PartyView>> load_parties(Connection& connection, std::int64_t book_id, bool include_archived);
Result<PartyView> load_party_with_usage(Connection& connection, std::int64_t book_id, std::int64_t party_id);
Result<PartyDetail> load_party_detail(Connection& connection, std::int64_t book_id, std::int64_t party_id,
                                      Date today);

}  // namespace ov
