// Shared helpers of the record reader tests: short value builders and a
// probe that turns any reader into "refused with this error, or accepted".
#pragma once

#include <functional>
#include <optional>

#include "core/date.h"
#include "shell/records/fields.h"
#include "storage/json/value.h"

namespace ov::records::testing {

inline json::Value J(const char* text) { return json::parse(text).value(); }
inline Date D(const char* text) { return parse_date(text).value(); }

// The refusal of a reader, or none when it accepted the value.
using Probe = std::function<std::optional<ReadError>(const json::Value&)>;
template <class F>
Probe probe(F reader) {
  return [reader](const json::Value& v) -> std::optional<ReadError> {
    auto r = reader(v, "input");
    if (r) return std::nullopt;
    return r.error();
  };
}

struct RefusalCase {
  const char* record;
  Probe read;
  const char* json;
  const char* key;  // empty: accepted
  const char* reason;
};

}  // namespace ov::records::testing
