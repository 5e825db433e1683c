// The .xls workbook reader of the import, through FreeXL. FreeXL opens only
// files by name, so the bytes go to an in-memory file that lives as long as
// the workbook.
#include <freexl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/files/memory_file.h"
#include "services/import/workbook.h"

namespace ov {
namespace {

AppError unreadable() { return AppError::validation("import_unreadable"); }

class XlsWorkbook final : public ImportWorkbook {
 public:
  XlsWorkbook() = default;
  XlsWorkbook(const XlsWorkbook&) = delete;
  XlsWorkbook& operator=(const XlsWorkbook&) = delete;
  ~XlsWorkbook() override {
    if (handle_) freexl_close(handle_);
  }

  Status open(std::string_view bytes) {
    if (auto file = MemoryFile::create()) copy_.emplace(std::move(*file));
    if (!copy_ || !copy_->write_all(bytes)) return fail(unreadable());
    if (freexl_open(copy_->path().c_str(), &handle_) != FREEXL_OK) {
      if (handle_) freexl_close(handle_);
      handle_ = nullptr;
      return fail(unreadable());
    }
    unsigned int info = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
      return fail(AppError::validation("import_password_protected"));
    if (freexl_get_info(handle_, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK) date1904_ = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return fail(unreadable());
    for (unsigned short i = 0; i < count; ++i) {
      const char* name = nullptr;
      if (freexl_get_worksheet_name(handle_, i, &name) != FREEXL_OK) return fail(unreadable());
      names_.emplace_back(name ? name : "");
    }
    return {};
  }

  const std::vector<std::string>& sheet_names() const override { return names_; }
  bool date1904() const override { return date1904_; }

  Result<WorkbookRange> read_range(std::size_t index) const override {
    if (index >= names_.size() || freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK)
      return fail(unreadable());
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle_, &rows, &cols) != FREEXL_OK) return fail(unreadable());
    WorkbookRange range;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle_, r, c, &value) != FREEXL_OK) return fail(unreadable());
        WorkbookCell cell;
        cell.row = r;
        cell.col = c;
        switch (value.type) {
          case FREEXL_CELL_INT:
            cell.type = WorkbookCell::Type::Number;
            cell.number = value.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            cell.type = WorkbookCell::Type::Number;
            cell.number = value.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            cell.type = WorkbookCell::Type::Text;
            cell.text = value.value.text_value ? value.value.text_value : "";
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
            cell.type = WorkbookCell::Type::DateText;
            cell.text = value.value.text_value ? value.value.text_value : "";
            break;
          case FREEXL_CELL_TIME:
            // A time alone is day 0, which lies before the first date.
            cell.type = WorkbookCell::Type::Empty;
            break;
          default:
            continue;
        }
        if (!range.bounds) {
          range.bounds = WorkbookRange::Bounds{r, r, c, c};
        } else {
          auto& b = *range.bounds;
          b.first_row = std::min(b.first_row, r);
          b.last_row = std::max(b.last_row, r);
          b.first_col = std::min<std::uint32_t>(b.first_col, c);
          b.last_col = std::max<std::uint32_t>(b.last_col, c);
        }
        range.cells.push_back(std::move(cell));
      }
    }
    return range;
  }

 private:
  std::optional<MemoryFile> copy_;
  const void* handle_ = nullptr;
  bool date1904_ = false;
  std::vector<std::string> names_;
};

}  // namespace

Result<std::unique_ptr<ImportWorkbook>> open_xls_workbook(std::string_view bytes) {
  auto workbook = std::make_unique<XlsWorkbook>();
  OV_TRY(workbook->open(bytes));
  return std::unique_ptr<ImportWorkbook>(std::move(workbook));
}

}  // namespace ov
