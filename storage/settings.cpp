// Reading, writing and removing rows of the settings table.
#include "storage/settings.h"

namespace ov {

Result<std::optional<std::string>> get_setting(Connection& connection, std::string_view key) {
  Statement stmt = OV_TRY(connection.prepare("SELECT value FROM settings WHERE key = ?1"));
  stmt.bind_text(1, key);
  if (!OV_TRY(stmt.step())) return std::optional<std::string>();
  return std::optional<std::string>(OV_TRY(stmt.column_text(0)));
}

Status set_setting(Connection& connection, std::string_view key, std::string_view value) {
  Statement stmt = OV_TRY(connection.prepare(
      "INSERT INTO settings (key, value) VALUES (?1, ?2)\nON CONFLICT (key) DO UPDATE SET value = excluded.value"));
  stmt.bind_text(1, key).bind_text(2, value);
  return stmt.run();
}

Status delete_setting(Connection& connection, std::string_view key) {
  Statement stmt = OV_TRY(connection.prepare("DELETE FROM settings WHERE key = ?1"));
  stmt.bind_text(1, key);
  return stmt.run();
}

}  // namespace ov
