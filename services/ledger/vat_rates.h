// A book's VAT rate list: the three built-in rates and the user's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/money.h"

namespace ov {

class Connection;

struct VatRateView {
  Micro rate_micro = 0;
  std::string percent;  // "20", "12,5"
  bool custom = false;

  bool operator==(const VatRateView&) const = default;
};

// 1, 10 and 20 percent: in every book, never stored.
inline constexpr Micro kBuiltinVatRates[] = {10'000, 100'000, 200'000};

// Sorted by rate, a built-in rate before a user's equal one; the book is not looked up.
Result<std::vector<VatRateView>> load_vat_rates(Connection& connection, std::int64_t book_id);
// not_found, invalid_tax_rate, already_exists (built-in or already listed).
Result<std::vector<VatRateView>> create_vat_rate(Connection& connection, std::int64_t book_id,
                                                 std::string_view percent);
// invalid_tax_rate, builtin_tax_rate; a rate the book lacks is no error.
Result<std::vector<VatRateView>> delete_vat_rate(Connection& connection, std::int64_t book_id,
                                                 std::string_view percent);

}  // namespace ov
