// Fuzzes the entry snapshot reader: it must never crash, and whatever it
// reads must write to a text that reads back as the same draft.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/entry_snapshot.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto draft = ov::read_entry_snapshot(text);
  if (!draft) {
    check(draft.error().code == "invalid_entry_snapshot" && draft.error().kind == ov::ErrorKind::Integrity);
    return 0;
  }
  const std::string written = ov::entry_snapshot_json(*draft);
  const auto again = ov::read_entry_snapshot(written);
  check(again.has_value());
  check(*again == *draft);
  check(ov::entry_snapshot_json(*again) == written);
  return 0;
}
