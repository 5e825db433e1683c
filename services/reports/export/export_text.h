// The wording that the three report file formats share: the description
// lines of a document and the texts of dates, percents and money.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/amount.h"
#include "core/error.h"
#include "services/reports/document.h"

namespace ov::export_detail {

struct InfoPair {
  std::string label;
  std::string value;

  bool operator==(const InfoPair&) const = default;
};

// Every writer failure reads the same: the library's own detail is never shown.
inline AppError export_failed() { return AppError::business_rule("export_failed"); }

// Money, number and percent columns line up on the right, on screen and on paper.
inline bool right_aligned(ColumnKind kind) {
  return kind == ColumnKind::Money || kind == ColumnKind::Number || kind == ColumnKind::Percent;
}

// Period, subject (when set), currency and the day the document was made.
std::vector<InfoPair> report_info_pairs(const ReportView& document);

// Tenths of a percent as "%20,5"; a negative value keeps its minus even when
// the whole part is 0 ("%-0,5").
std::string percent_text(std::int64_t tenths);

// The number format of a money cell: "#,##0" or "#,##0." and one 0 per
// minor digit.
std::string money_number_format(MinorDigits minor_digits);

}  // namespace ov::export_detail
