// File dialog flow and its test hooks.
#include "shell/dialogs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/unicode_text.h"
#include "storage/connection_files.h"
#include "storage/utf8.h"
#include "storage/whole_file.h"

namespace ov {
namespace {

std::mutex g_host_mutex;
DialogHost g_host;

DialogHost current_host() {
  std::lock_guard lock(g_host_mutex);
  return g_host;
}

}  // namespace

void install_dialog_host(DialogHost host) {
  std::lock_guard lock(g_host_mutex);
  g_host = std::move(host);
}

TestPickOutcome dialog_test_pick() {
  const char* file = std::getenv("ORVANTA_DENEME_SECIM");
  if (!file) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  // Read so that running out of memory throws: a stream insertion would end
  // quietly with part of the path.
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return {};
  if (!is_valid_utf8(content)) return {};
  std::string_view trimmed = trim_white_space(content);
  if (trimmed.empty()) return {TestPick::Cancelled, {}};
  return {TestPick::Path, std::string(trimmed)};
}

std::optional<std::string> choose_file(const OpenFileRequest& request) {
  auto pick = dialog_test_pick();
  if (pick.kind == TestPick::Cancelled) return std::nullopt;
  if (pick.kind == TestPick::Path) return pick.path;
  auto host = current_host();
  return host.open_file ? host.open_file(request) : std::nullopt;
}

std::optional<std::string> choose_folder(const PickFolderRequest& request) {
  auto pick = dialog_test_pick();
  if (pick.kind == TestPick::Cancelled) return std::nullopt;
  if (pick.kind == TestPick::Path) return pick.path;
  auto host = current_host();
  return host.pick_folder ? host.pick_folder(request) : std::nullopt;
}

Result<std::optional<std::string>> save_to_chosen_file(const SaveFileRequest& request, std::span<const char> bytes) {
  std::string target;
  if (const char* folder = std::getenv("ORVANTA_DENEME_KAYIT")) {
    target = (std::filesystem::path(folder) / request.default_name).string();
  } else {
    auto host = current_host();
    auto chosen = host.save_file ? host.save_file(request) : std::nullopt;
    if (!chosen) return std::optional<std::string>();
    target = *chosen;
  }
  // Writing over the application's own database would destroy it.
  if (opened_by_a_connection(target)) return fail(AppError::business_rule("export_write_failed"));
  // A save that fails halfway (a full disk, a removed stick) leaves the
  // earlier file of that name as it was, and nothing beside it.
  if (replace_file_whole(target, std::as_bytes(bytes))) return fail(AppError::business_rule("export_write_failed"));
  return std::optional<std::string>(target);
}

}  // namespace ov
