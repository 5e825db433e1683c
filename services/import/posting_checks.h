// What the run's postings would meet that depends on the rows posted before
// them: a foreign-currency expense draws on what its account holds by then,
// and every posting adds to the ledger volume that keeps totals within 64
// bits. The rows the run would refuse become error rows with their own
// codes, so that every row the plan keeps posts.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "services/import/row_plan.h"

namespace ov {

class Connection;
struct Book;

// Walks `rows` in sheet order as the run posts them; a refused row leaves
// `rows` and its preview row turns into an error row.
Status check_row_postings(Connection& connection, const Book& book, std::vector<ImportRow>& rows,
                          std::vector<ImportPreviewRow>& previews);

}  // namespace ov
