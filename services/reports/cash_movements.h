// The cash flow's movements: per month and entry kind, the money that came
// into and went out of a book's cash and bank accounts in one currency. A
// movement is a posted entry's net on those accounts, so a transfer between
// two of them nets to zero inside its entry and is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"
#include "storage/db.h"

namespace ov {

struct CashMovementRow {
  std::string month;  // "YYYY-MM"
  std::string kind;   // the stored kind text
  Amount in = 0;      // the sum of the entries' positive nets
  Amount out = 0;     // the sum of the entries' negative nets, as a positive figure
};

// How the cash lines are read. Every way gives the same rows; Chosen picks the
// cheaper of the two line reads for the period, the others force one.
enum class CashLineRead : std::uint8_t {
  Chosen,
  ThroughIndex,    // the period's cash lines from the ledger index
  WholeTable,      // one pass over every line in the file
  PlainStatement,  // the single grouping statement
};

// Rows in the order of month, then kind text; from and to are inclusive,
// either may be open.
Result<std::vector<CashMovementRow>> read_cash_movements(Connection& connection, std::int64_t book_id,
                                                         const std::string& currency,
                                                         const std::optional<Date>& from,
                                                         const std::optional<Date>& to,
                                                         CashLineRead read = CashLineRead::Chosen);

}  // namespace ov
