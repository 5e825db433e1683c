// Generated books for benchmarks and for the tests that compare statement
// results on a book of realistic shape: several books, foreign-currency
// accounts, subcategories, parties, transfers, refunds and voided entries,
// all posted through the ledger services in date order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;

namespace bench {

struct GeneratorOptions {
  std::int64_t entries = 10000;  // of the main book; the other books get a share of it
  int years = 5;                 // the entries spread over this many years up to last_day
  Date last_day;
  std::uint32_t seed = 42;
};

struct GeneratedBook {
  std::int64_t id = 0;
  std::string name;
  std::string currency;
  std::int64_t cash = 0, bank = 0, second_bank = 0, card = 0, usd = 0, eur = 0;  // 0 when the book has none
  std::vector<std::int64_t> expense, income;  // categories, subcategories included
  std::int64_t posted = 0, refunds = 0, voided = 0, transfers = 0;
};

struct GeneratedLedger {
  std::vector<GeneratedBook> books;  // the main book first
  Date first_day, last_day;
};

// Creates the books and posts their entries into an empty database at the
// latest schema, committing every few thousand entries.
Result<GeneratedLedger> generate_ledger(Connection& connection, const GeneratorOptions& options);

// Prepares the data folder, creates data/orvanta.db there and generates into
// it, then folds the write-ahead log back into the file.
Result<GeneratedLedger> generate_data_folder(const std::filesystem::path& data_folder,
                                             const GeneratorOptions& options);

// Writes the posted entries of one book as a plain-text journal that the
// ledger and hledger programs read: one transaction per entry, amounts in
// the book's currency with a dot as the decimal mark.
Status write_journal(Connection& connection, std::int64_t book_id, const std::filesystem::path& path);

}  // namespace bench
}  // namespace ov
