// Reading the schema version and running the migration steps that a database
// has not had yet, each committed together with its new version number.
#include "storage/migrations.h"

#include <array>
#include <string>

#include "core/log.h"
#include "storage/error.h"
#include "storage/schema_text.h"

namespace ov {

std::span<const MigrationStep> migration_steps() {
  // A released step's text never changes; a schema change is a new step at the end.
  static const std::array<MigrationStep, 8> steps = {{
      {1, "init", embedded::schema_v1()},
      {2, "book_deletion", embedded::schema_v2()},
      {3, "accounts_and_fx", embedded::schema_v3()},
      {4, "debts_loans_cards", embedded::schema_v4()},
      {5, "recurring_budget", embedded::schema_v5()},
      {6, "activities_goals", embedded::schema_v6()},
      {7, "reports_import", embedded::schema_v7()},
      {8, "refund_fx", embedded::schema_v8()},
  }};
  static_assert(steps.size() == kLatestSchemaVersion);
  return steps;
}

Result<std::int64_t> read_user_version(Connection& connection) {
  return connection.query_int64("PRAGMA user_version");
}

namespace {

// The step's statements, its version number and the commit: all three or none.
std::expected<void, SqliteFailure> apply_step(Connection& connection, const MigrationStep& step) {
  if (auto done = connection.exec_unmapped(step.sql); !done) return done;
  const std::string set_version = "PRAGMA user_version=" + std::to_string(step.version);
  if (auto done = connection.exec_unmapped(set_version); !done) return done;
  return connection.exec_unmapped("COMMIT");
}

}  // namespace

Result<MigrationResult> run_migrations(Connection& connection) {
  const std::int64_t from = OV_TRY(read_user_version(connection));
  if (from > kLatestSchemaVersion) {
    AppError error = AppError::business_rule("database_newer_than_app");
    error = with_param(std::move(error), "database", std::to_string(from));
    return fail(with_param(std::move(error), "app", std::to_string(kLatestSchemaVersion)));
  }
  MigrationResult result{from, from};
  for (const MigrationStep& step : migration_steps()) {
    if (step.version <= from) continue;
    OV_TRY(connection.exec("BEGIN DEFERRED"));
    if (auto applied = apply_step(connection, step); !applied) {
      if (connection.in_transaction()) (void)connection.exec_unmapped("ROLLBACK");
      const std::string version = std::to_string(step.version);
      log_error("ov_storage::migrations", "göç başarısız",
                {{"error", applied.error().message}, {"version", version}, {"name", step.name}});
      return fail(with_param(AppError::integrity("migration_failed"), "version", version));
    }
    result.to = step.version;
  }
  return result;
}

}  // namespace ov
