// Schema versions: the ordered migration steps with their SQL text, and the
// run that brings a database up to the latest version one committed step at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/error.h"
#include "storage/db.h"

namespace ov {

// The version this program writes; a database above it is refused.
inline constexpr std::int64_t kLatestSchemaVersion = 8;

struct MigrationStep {
  std::int64_t version;   // the schema version the step leaves behind
  std::string_view name;
  std::string_view sql;   // a batch of statements, run as one
};

// Every step in order of application; the step at index i reaches version i + 1.
std::span<const MigrationStep> migration_steps();

struct MigrationResult {
  std::int64_t from = 0;  // the version found
  std::int64_t to = 0;    // the version afterwards (equal to `from` when no step ran)
  bool operator==(const MigrationResult&) const = default;
};

// SQLite's user_version header field, where the schema version is kept.
Result<std::int64_t> read_user_version(Connection& connection);

// Applies, each in a transaction of its own, every step above the stored
// version. Needs a connection from open_database with no transaction open.
Result<MigrationResult> run_migrations(Connection& connection);

}  // namespace ov
