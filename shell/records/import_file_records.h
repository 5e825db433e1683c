// JSON replies of the import file commands: the picked file with its sheets
// and earlier import date, and the columns proposed for a sheet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/import/columns.h"
#include "services/import/read.h"

namespace ov::records {

// {"path","name","kind","sheets":[{"name","rows"}],"alreadyImportedOn"}
std::string write_picked_import_file(std::string_view path, const ImportFileInfo& info,
                                     const std::optional<std::string>& already_imported_on);
// {"headerRow","columns":[{"index","header","suggestion","ambiguous","samples"}],"dataRows","remembered"}
std::string write_import_columns(const ImportColumns& columns);

}  // namespace ov::records
