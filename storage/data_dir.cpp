// Creating the data folder layout and recognising cloud-synced paths.
#include "storage/data_dir.h"

#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/private_files.h"

namespace ov {
namespace {

constexpr std::array<std::string_view, 6> kLayout = {
    "data", "attachments", "backups/auto", "backups/pre-migration", "backups/pre-restore", "logs",
};

// What the application keeps under the data folder: the layout and the web
// view's storage. Nothing else there is touched when the folder is tightened.
constexpr std::string_view kWebViewTree = "webview";
constexpr std::array<std::string_view, 5> kOwnedTrees = {
    "data", "attachments", "backups", "logs", kWebViewTree,
};

constexpr std::array<std::string_view, 6> kCloudWords = {
    "onedrive", "dropbox", "google drive", "googledrive", "icloud", "yandex.disk",
};

// Lower-cases a component for the ASCII cloud words. Only letters whose full
// lower-case mapping contains ASCII can change a match: A-Z, the Kelvin sign
// (to "k") and U+0130 (to "i" and a combining dot, which still breaks a word).
// Every other non-ASCII character, malformed bytes included, stays non-ASCII
// and so can neither make nor break a match; it is kept as a placeholder.
std::string fold_for_match(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : static_cast<char>(b);
    } else if (b == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x84 &&
               static_cast<unsigned char>(text[i + 2]) == 0xAA) {
      out += 'k';  // U+212A KELVIN SIGN
      i += 2;
    } else if ((b & 0xC0) != 0x80) {
      out += '\x80';  // the start of any other non-ASCII character (or a stray byte)
    }
  }
  return out;
}

}  // namespace

Status prepare_data_folder(const std::filesystem::path& data_folder) {
  // A folder made by an earlier version (or under a lax umask) is readable by
  // every local user; once the folder itself is private, all written since was too.
  struct stat st{};
  if (::stat(data_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) != 0) {
    for (std::string_view tree : kOwnedTrees) make_private(data_folder / std::filesystem::path(tree));
    (void)::chmod(data_folder.c_str(), st.st_mode & 07700);
  } else {
    // WebKit makes its own folders and files under the web view's (0755 and
    // 0644): unreachable below the private folder, and tightened every start.
    make_private(data_folder / kWebViewTree);
  }
  for (std::string_view relative : kLayout) {
    const std::filesystem::path folder = data_folder / std::filesystem::path(relative);
    if (create_private_folders(folder)) {
      return fail(with_param(AppError::environment("data_dir_not_writable"), "path", folder.string()));
    }
  }
  return {};
}

std::filesystem::path database_file_path(const std::filesystem::path& data_folder) {
  return data_folder / "data" / "orvanta.db";
}

std::filesystem::path default_backup_folder(const std::filesystem::path& data_folder) {
  return data_folder / "backups" / "auto";
}

std::filesystem::path pre_migration_backup_folder(const std::filesystem::path& data_folder) {
  return data_folder / "backups" / "pre-migration";
}

bool looks_cloud_synced(const std::filesystem::path& path) {
  for (const auto& component : path) {
    const std::string folded = fold_for_match(component.string());
    for (std::string_view word : kCloudWords) {
      if (folded.find(word) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace ov
