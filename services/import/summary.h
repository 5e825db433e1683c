// The preview of an import for the screen: the plan condensed into counts,
// totals, what a run would create, a bounded selection of rows and whether
// the run may start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "services/import/plan.h"

namespace ov {

class Connection;

// Rows of each status shown at most.
inline constexpr std::size_t kPreviewRowsPerStatus = 200;

struct ImportNeeds {
  bool date_order = false;
  bool decimal = false;
  bool amount_mode = false;

  bool operator==(const ImportNeeds&) const = default;
};

struct ImportPreview {
  std::string currency;
  ImportNeeds needs;
  std::optional<std::string> date_order;  // "DMY" or "MDY"
  std::optional<std::string> decimal;     // "," or "."
  std::uint64_t total_rows = 0;
  std::uint64_t empty_rows = 0;
  std::uint64_t ready_rows = 0;
  std::uint64_t error_rows = 0;
  std::uint64_t duplicate_rows = 0;
  std::uint64_t import_rows = 0;
  std::int64_t income_total = 0;
  std::int64_t expense_total = 0;
  std::vector<std::string> new_categories;  // "Gider › Market › Ekmek"
  std::vector<std::string> new_parties;
  std::vector<std::string> unknown_accounts;
  std::vector<ImportPreviewRow> rows;  // error rows, then duplicates, then ready ones
  bool can_import = false;
  // The digest of the plan shown (import_plan_digest), which a run must
  // find again; not part of the reply.
  std::string plan_digest;
};

struct ImportTotals {
  std::int64_t income = 0;
  std::int64_t expense = 0;
};

// Sums of the base amounts of the rows to import; amount_overflow past 64 bits.
Result<ImportTotals> import_totals(const std::vector<ImportRow>& rows);

// The label of a category to create: kind word, then names, joined by " › ".
std::string new_category_label(const NewCategory& category);

// Plans the file exactly as a run would; open choices and an empty list of
// rows are shown, not refused.
Result<ImportPreview> build_import_preview(Connection& connection, std::int64_t book_id, const ImportSpec& spec,
                                           ImportFileSource& files = fresh_import_files());

}  // namespace ov
