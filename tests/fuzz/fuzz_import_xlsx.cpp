// Fuzzes the .xlsx reader: the zip archive, its guard and the XML parts.
#include "tests/fuzz/fuzz_import_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov::fuzz::check_workbook(data, size, "xlsx");
  return 0;
}
