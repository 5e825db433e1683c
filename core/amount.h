// Amount: the signed count of minor units every ledger figure is held in.
#pragma once

#include <cstdint>

namespace ov {

// Minor units of a currency (kuruş for TRY, milligrams for gram gold, ...).
using Amount = std::int64_t;

// How many decimals one currency's amounts carry: 0 to 6.
using MinorDigits = std::uint8_t;

}  // namespace ov
