// Money moved between two books: a pair of INTERBOOK entries, one in each
// book, linked to each other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"
#include "services/ledger/posting.h"
#include "storage/repo/cards_parties.h"

namespace ov {

class Connection;

struct NewInterbook {
  std::int64_t from_account_id = 0;
  std::int64_t to_book_id = 0;
  std::int64_t to_account_id = 0;
  std::string amount;  // as typed, in the book currency
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> idempotency_key;
};

// Posts both entries and their link in one unit of work; a used key answers
// this book's earlier entry with duplicate set and posts nothing more.
Result<PostingResult> create_interbook_transfer(Connection& connection, std::int64_t book_id,
                                                const NewInterbook& input, const Clock& clock = system_clock());
// The 50 latest posted entries of the book that belong to a pair, newest first.
Result<std::vector<InterbookTransferRow>> load_interbook_transfers(Connection& connection, std::int64_t book_id);

}  // namespace ov
