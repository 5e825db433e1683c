// What the front end needs to draw its frame: the books, the active one and
// its menu modules, and the application's own description.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "storage/repo/books.h"

namespace ov {

class Connection;

inline constexpr std::string_view kProductName = "Orvanta";
// Reverse-domain identity of the application; the data folder is named after it.
inline constexpr std::string_view kAppIdentifier = "com.orvanta.defter";
inline constexpr std::string_view kActiveBookSetting = "active_book_id";

// The menu modules a book can show or hide, in menu order.
inline constexpr std::array<std::string_view, 12> kModuleIds = {
    "accounts", "debts", "loans", "people", "calendar", "recurring",
    "budget", "farm", "livestock", "activities", "goals", "gold"};

struct ModuleVisibility {
  std::string id;
  bool visible = true;

  bool operator==(const ModuleVisibility&) const = default;
};

struct Workspace {
  bool setup_complete = false;
  std::optional<Book> active_book;
  std::vector<Book> books;  // ordinary books by name, then the sample book
  std::vector<ModuleVisibility> modules;  // of the active book; empty without one
};

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
  std::string data_dir;
  bool data_dir_looks_synced = false;
  std::int64_t schema_version = 0;
  std::string os;
  std::string arch;
};

// Makes any missing folder of the data folder's layout first
// (data_dir_not_writable), then describes the running program.
Result<AppInfo> app_info(const std::filesystem::path& data_folder, std::string_view version,
                         std::int64_t schema_version);

// The operating system and processor the program is running on, e.g.
// "linux" and "x86_64".
std::string running_os();
std::string running_arch();

// Reads only.
Result<Workspace> load_workspace(Connection& connection);

// The book setting key of a module: "modules.farm.visible".
std::string module_setting_key(std::string_view module_id);

// unknown_module for a text that is not exactly a module identifier, then
// not_found for a missing book; one statement, so no unit of work.
Result<Workspace> set_module_visible(Connection& connection, std::int64_t book_id, std::string_view module_id,
                                     bool visible);

}  // namespace ov
