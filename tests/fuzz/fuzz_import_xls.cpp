// Fuzzes the .xls reader: the compound file, its sector chains and the BIFF records.
#include "tests/fuzz/fuzz_import_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ov::fuzz::check_workbook(data, size, "xls");
  return 0;
}
