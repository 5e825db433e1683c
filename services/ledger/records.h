// The input records of income and expense transactions, refunds and debts,
// as the command layer hands them over once read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date.h"

namespace ov {

struct VatInput {
  std::string rate_percent;  // as typed
  bool included = false;     // the amount already contains the VAT
  bool deductible = false;   // purchase VAT reclaimed; ignored for income
};

// The money moves later: a receivable or payable is recorded instead.
struct DeferredInput {
  std::optional<Date> due_date;
};

struct RepeatInput {
  std::string unit;
  std::int64_t every = 0;
  std::optional<Date> end_date;
  bool auto_post = false;
};

struct NewTransaction {
  std::string amount;  // as typed, in the money account's currency
  std::int64_t category_id = 0;
  std::int64_t account_id = 0;  // not used for a deferred transaction
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> idempotency_key;
  std::optional<std::string> rate;
  std::optional<VatInput> vat;
  std::optional<std::int64_t> party_id;
  std::optional<DeferredInput> deferred;
  std::optional<std::int64_t> installments;
  std::optional<std::int64_t> activity_id;
  std::optional<RepeatInput> repeat;
};

struct NewRefund {
  std::string amount;  // as typed, in the refund currency
  std::int64_t account_id = 0;
  Date date;
  std::optional<std::string> description;
  std::optional<std::string> idempotency_key;
  bool from_open_balance = false;  // taken off the open debt, no money moves
};

struct NewDebt {
  std::string origin;  // LENT, BORROWED, OLD_RECEIVABLE, OLD_PAYABLE, SALE or PURCHASE
  std::int64_t party_id = 0;
  std::string amount;
  Date date;
  std::optional<Date> due_date;
  std::optional<std::string> description;
  std::optional<std::int64_t> account_id;
  std::optional<std::int64_t> category_id;
  std::optional<std::string> idempotency_key;
};

}  // namespace ov
