// Money moved between two accounts of one book: transfers, card payments and
// currency exchanges, their views, creation and correction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "services/ledger/posting.h"

namespace ov {

class Connection;

struct NewTransfer {
  std::int64_t from_id = 0;
  std::int64_t to_id = 0;
  std::string amount;  // as typed, in the sending account's currency
  std::optional<std::string> received_amount;  // in the receiving account's currency
  std::optional<std::string> fee;              // in the book currency
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> idempotency_key;
};

struct TransferView {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Transfer;
  std::optional<std::string> description;
  std::int64_t from_id = 0;
  std::string from_name;
  std::int64_t to_id = 0;
  std::string to_name;
  Amount amount = 0;
  std::string currency;
  Amount received = 0;
  std::string received_currency;
  Amount fee = 0;
  std::optional<std::string> rate_text;
  std::string amount_text;
  std::string received_text;  // empty when both accounts share the currency
  std::string fee_text;       // empty without a fee

  bool operator==(const TransferView&) const = default;
};

// The 100 latest posted transfers, card payments and exchanges, newest first.
Result<std::vector<TransferView>> load_transfers(Connection& connection, std::int64_t book_id);
// entry_not_found unless the entry is a transfer of the book;
// transfer_lines_incomplete when its sending or receiving line is missing.
Result<TransferView> load_transfer(Connection& connection, std::int64_t book_id, std::int64_t entry_id);
// The entry kind follows from the two currencies and a card as receiver.
Result<PostingResult> create_transfer(Connection& connection, std::int64_t book_id, const NewTransfer& input);
// Rebuilds the entry from the input (its kind must stay) with a revision
// snapshot; the idempotency key is not used.
Status revise_transfer(Connection& connection, std::int64_t book_id, std::int64_t entry_id, const NewTransfer& input);

}  // namespace ov
