// Fuzzes the date reader: a text it accepts is the one text form of its date,
// and its day number leads back to the same date.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto date = ov::parse_date(text);
  if (!date) {
    if (date.error() != ov::AppError::invalid_date()) std::abort();
    return 0;
  }
  if (ov::date_text(*date) != text) std::abort();
  const auto back = ov::date_from_days(ov::days_from_date(*date));
  if (!back || *back != *date) std::abort();
  return 0;
}
