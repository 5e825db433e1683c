// Fuzzes the command-argument readers: JSON text, as the page sends it, read
// into the input records of the commands that take the richest ones. The
// first byte picks the record; whatever follows, the JSON reader and the
// record reader each end in a value or a refusal that names its reason.
#include <cstdint>
#include <string_view>

#include "shell/records/book_records.h"
#include "shell/records/import_run_records.h"
#include "shell/records/ledger_inputs.h"
#include "shell/records/planning_records.h"
#include "storage/json/value.h"
#include "tests/fuzz/fuzz_input_file.h"

namespace {

template <class Reader>
void read_with(Reader reader, const ov::json::Value& value) {
  const auto read = reader(value, "input");
  if (!read) ov::fuzz::check(!read.error().reason.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace r = ov::records;
  if (size == 0) return 0;
  const auto value = ov::json::parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!value) {
    ov::fuzz::check(!value.error().empty());
    return 0;
  }
  switch (data[0] % 10) {
    case 0: read_with([](const auto& v, auto) { return r::read_import_spec(v, "spec"); }, *value); break;
    case 1: read_with(r::read_new_transaction, *value); break;
    case 2: read_with(r::read_transaction_filter, *value); break;
    case 3: read_with(r::read_new_transfer, *value); break;
    case 4: read_with(r::read_recurring_input, *value); break;
    case 5: read_with(r::read_report_request, *value); break;
    case 6: read_with(r::read_budget_input, *value); break;
    case 7: read_with(r::read_goal_input, *value); break;
    case 8: read_with(r::read_backup_settings_input, *value); break;
    case 9: read_with(r::read_party_input, *value); break;
  }
  return 0;
}
