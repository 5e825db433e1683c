// The export cases: the records report of one generated book exported as
// XLSX, CSV and PDF through export_report, each side in a process of its
// own so that its peak resident memory is that export's alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/date.h"

namespace ov::bench {

// Entries of the book the export cases generate: about 205,000 records.
inline constexpr std::int64_t kExportEntries = 211'000;

// Runs every side in turn for a few rounds and prints one line per format
// with its time, its peak resident memory and its ratio to a baseline of the
// same round; quick runs each side once.
void export_cases(const std::filesystem::path& data_folder, bool quick);

// The child process of one side: "xlsx", "csv" or "pdf" (export_report),
// "document" (the report document alone) or "straight" (the same cells
// written straight with libxlsxwriter). Prints one line for the parent.
void export_side_alone(const std::filesystem::path& data_folder, Date today, const std::string& side);

}  // namespace ov::bench
