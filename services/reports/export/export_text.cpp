// The description lines and value texts shared by the CSV, XLSX and PDF writers.
#include "services/reports/export/export_text.h"

#include <cstdlib>

namespace ov::export_detail {

std::vector<InfoPair> report_info_pairs(const ReportView& document) {
  std::vector<InfoPair> pairs;
  pairs.push_back({"Dönem", document.period});
  if (document.subject) pairs.push_back({"Seçim", *document.subject});
  pairs.push_back({"Para birimi", document.currency});
  pairs.push_back({"Hazırlanma tarihi", report_date_text(document.generated_on)});
  return pairs;
}

std::string percent_text(std::int64_t tenths) {
  // Unsigned so that the most negative value has a magnitude too.
  const std::uint64_t magnitude =
      tenths < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  std::string text = "%";
  if (tenths < 0) text += '-';
  text += std::to_string(magnitude / 10);
  text += ',';
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

std::string money_number_format(MinorDigits minor_digits) {
  std::string format = "#,##0";
  if (minor_digits > 0) {
    format += '.';
    format.append(minor_digits, '0');
  }
  return format;
}

}  // namespace ov::export_detail
