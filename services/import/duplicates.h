// Duplicates of an import: ready rows that repeat an earlier row of the same
// file, and ready rows that match an income or expense already posted, which
// are left out unless the user includes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"
#include "services/import/row_plan.h"

namespace ov {

class Connection;

struct DuplicateOutcome {
  std::vector<ImportRow> rows;  // to import, in sheet order
  std::vector<NewCategory> new_categories;
  std::vector<std::string> new_parties;
};

// Marks `repeated`, `status` and `included` on the preview rows of the ready
// rows, and keeps only the categories and parties that a kept row still needs.
Result<DuplicateOutcome> mark_import_duplicates(Connection& connection, std::int64_t book_id,
                                                std::vector<ImportRow> ready,
                                                std::vector<ImportPreviewRow>& previews,
                                                std::vector<NewCategory> new_categories,
                                                std::vector<std::string> new_parties,
                                                std::span<const std::uint64_t> include_duplicates,
                                                bool include_all_duplicates);

}  // namespace ov
