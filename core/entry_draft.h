// An entry under construction (kind, date, texts, links, lines) and the
// check every draft passes before it may be stored.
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
#include "core/money.h"

namespace ov {

// The three facts the rules need about an account, copied from its row.
struct AccountRef {
  std::int64_t id = 0;
  AccountSubtype subtype = AccountSubtype::Cash;
  std::string currency;  // exactly as stored for the account

  bool operator==(const AccountRef&) const = default;
};

// The VAT part of a line as it was on the day.
struct LineTax {
  Micro rate_micro = 0;  // never negative
  Amount amount = 0;     // zero or of the line's sign
  TaxTreatment treatment = TaxTreatment::Output;

  bool operator==(const LineTax&) const = default;
};

struct Line {
  AccountRef account;
  Amount amount = 0;  // base-currency minor units; positive debit, negative credit
  // In the account's own currency or unit; present exactly when that differs
  // from the book's base currency, together with the rate.
  std::optional<Amount> foreign_amount;
  std::optional<Micro> rate_micro;
  std::optional<std::int64_t> party_id;
  std::optional<std::int64_t> activity_id;
  std::optional<Micro> quantity_micro;
  std::optional<LineTax> tax;
  std::optional<std::string> memo;

  bool operator==(const Line&) const = default;
};

// The error parameter that stands in for the subtype when a kind's required
// line is missing altogether.
inline constexpr std::string_view kMissingRequiredLine = "(zorunlu satır yok)";

struct EntryDraft {
  EntryKind kind = EntryKind::Adjustment;
  Date date;
  std::optional<std::string> description;
  std::optional<std::int64_t> party_id;
  std::optional<std::int64_t> related_entry_id;
  std::optional<std::string> document_no;
  std::vector<Line> lines;  // stored and written back in this order

  bool operator==(const EntryDraft&) const = default;

  // The first broken rule, checked line by line (all checks of one line
  // before the next), then the balance, then the kind's required line.
  Status validate(std::string_view base_currency) const;

  // Sets the description; absent, empty or all-white-space text clears it,
  // anything else is kept byte for byte, surrounding blanks included.
  static EntryDraft with_description(EntryDraft draft, std::optional<std::string_view> text);
};

}  // namespace ov
