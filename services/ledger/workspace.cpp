// The workspace read from the books, the settings and the book settings, and
// the application description with the platform it really runs on.
#include "services/ledger/workspace.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/settings.h"
#include "storage/statement.h"

namespace ov {
namespace {

std::optional<std::int64_t> parse_book_id(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

bool has_profile(const Book& book, std::initializer_list<std::string_view> ids) {
  return std::any_of(book.profiles.begin(), book.profiles.end(), [&](const std::string& p) {
    return std::find(ids.begin(), ids.end(), p) != ids.end();
  });
}

bool default_visible(const Book& book, std::string_view module) {
  if (module == "farm") return has_profile(book, {"farmer"});
  if (module == "livestock") return has_profile(book, {"livestock"});
  if (module == "activities") return has_profile(book, {"tradesman", "business", "ecommerce", "freelancer"});
  if (module == "goals") return has_profile(book, {"personal", "family"});
  if (module == "gold") return false;
  return true;
}

Result<std::vector<ModuleVisibility>> load_modules(Connection& connection, const Book& book) {
  Statement statement = OV_TRY(connection.prepare(
      "SELECT key, value FROM book_settings WHERE book_id = ?1 AND key LIKE 'modules.%.visible'"));
  statement.bind_int64(1, book.id);
  std::map<std::string, std::string> stored;
  while (OV_TRY(statement.step())) stored[OV_TRY(statement.column_text(0))] = OV_TRY(statement.column_text(1));
  std::vector<ModuleVisibility> modules;
  modules.reserve(kModuleIds.size());
  for (std::string_view id : kModuleIds) {
    auto found = stored.find(module_setting_key(id));
    const bool visible = found == stored.end() ? default_visible(book, id) : found->second != "0";
    modules.push_back(ModuleVisibility{std::string(id), visible});
  }
  return modules;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string running_os() {
#if defined(_WIN32)
  return "windows";
#else
  utsname names{};
  if (uname(&names) == 0 && names.sysname[0] != '\0') return lower(names.sysname);
#if defined(__linux__)
  return "linux";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "unknown";
#endif
#endif
}

std::string running_arch() {
#if !defined(_WIN32)
  utsname names{};
  if (uname(&names) == 0 && names.machine[0] != '\0') return names.machine;
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#else
  return "unknown";
#endif
}

Result<AppInfo> app_info(const std::filesystem::path& data_folder, std::string_view version,
                         std::int64_t schema_version) {
  OV_TRY(prepare_data_folder(data_folder));
  return AppInfo{
      .name = std::string(kProductName),
      .version = std::string(version),
      .identifier = std::string(kAppIdentifier),
      .data_dir = data_folder.string(),
      .data_dir_looks_synced = looks_cloud_synced(data_folder),
      .schema_version = schema_version,
      .os = running_os(),
      .arch = running_arch(),
  };
}

std::string module_setting_key(std::string_view module_id) {
  std::string key = "modules.";
  key += module_id;
  key += ".visible";
  return key;
}

Result<Workspace> load_workspace(Connection& connection) {
  Workspace workspace;
  workspace.books = OV_TRY(list_books(connection));
  workspace.setup_complete =
      std::any_of(workspace.books.begin(), workspace.books.end(), [](const Book& b) { return !b.is_sample; });

  std::optional<std::int64_t> chosen;
  if (auto stored = OV_TRY(get_setting(connection, kActiveBookSetting))) chosen = parse_book_id(*stored);

  const Book* active = nullptr;
  for (const Book& book : workspace.books)
    if (chosen && book.id == *chosen && !book.archived) active = &book;
  if (active == nullptr)
    for (const Book& book : workspace.books)
      if (!book.archived && !book.is_sample) {
        active = &book;
        break;
      }
  if (active == nullptr)
    for (const Book& book : workspace.books)
      if (!book.archived) {
        active = &book;
        break;
      }
  if (active != nullptr) {
    workspace.active_book = *active;
    workspace.modules = OV_TRY(load_modules(connection, *active));
  }
  return workspace;
}

Result<Workspace> set_module_visible(Connection& connection, std::int64_t book_id, std::string_view module_id,
                                     bool visible) {
  if (std::find(kModuleIds.begin(), kModuleIds.end(), module_id) == kModuleIds.end())
    return fail(AppError::validation("unknown_module"));
  OV_TRY(load_book(connection, book_id));
  Statement statement = OV_TRY(connection.prepare(
      "INSERT INTO book_settings (book_id, key, value) VALUES (?1, ?2, ?3) "
      "ON CONFLICT (book_id, key) DO UPDATE SET value = excluded.value"));
  statement.bind_int64(1, book_id).bind_text(2, module_setting_key(module_id)).bind_text(3, visible ? "1" : "0");
  OV_TRY(statement.run());
  return load_workspace(connection);
}

}  // namespace ov
