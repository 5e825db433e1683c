// Reading back what earlier imports left: the column mapping remembered for a
// header signature, and the newest standing batch of the same file content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "storage/repo/history_import.h"

namespace ov {

class Connection;

// The stored mapping text of that book and header signature, or nothing.
Result<std::optional<std::string>> load_import_mapping(Connection& connection, std::int64_t book_id,
                                                       std::string_view signature);

// The newest batch of the book with that file digest that was not undone.
Result<std::optional<ImportBatch>> latest_standing_import(Connection& connection, std::int64_t book_id,
                                                          std::string_view file_hash);

}  // namespace ov
