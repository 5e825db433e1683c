// Fuzzes the delimited text reader: whatever the bytes, the records as
// texts, as cells and as a count agree, and every cell's text is readable.
#include <cstdint>
#include <string>
#include <string_view>

#include "services/import/read.h"
#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::check;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto rows = ov::read_delimited_rows(bytes);
  const auto count = ov::count_delimited_records(bytes);
  const auto sheet = ov::read_delimited_sheet(std::string(bytes));
  check(rows.has_value() == count.has_value() && rows.has_value() == sheet.has_value());
  if (!rows) {
    check(rows.error() == count.error() && rows.error() == sheet.error());
    check(rows.error().code == "import_unreadable" || rows.error().code == "import_too_large");
    return 0;
  }
  check(*count == rows->size() && sheet->rows.size() == rows->size());
  for (std::size_t r = 0; r < rows->size(); ++r) {
    check(sheet->rows[r].size() == (*rows)[r].size());
    for (std::size_t c = 0; c < (*rows)[r].size(); ++c) {
      check(sheet->rows[r][c].is_text() && sheet->rows[r][c].text() == (*rows)[r][c]);
      (void)ov::cell_text(sheet->rows[r][c]);
    }
  }
  return 0;
}
