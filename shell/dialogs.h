// File dialogs as the commands see them: the test hook that stands in for an
// open dialog, the platform's dialogs behind a seam the window host fills,
// and the save flow shared by the commands that write a chosen file.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.h"

namespace ov {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without dots
};

struct OpenFileRequest {
  std::string title;
  FileFilter filter;
};
struct PickFolderRequest {
  std::string title;
};
struct SaveFileRequest {
  std::string title;
  std::string default_name;
  FileFilter filter;
};

// The platform's dialogs; each blocks its caller until the dialog closes and
// answers the chosen path, or nothing when the user cancelled. Without a
// window (the test host) none is installed and every dialog counts as cancelled.
struct DialogHost {
  std::function<std::optional<std::string>(const OpenFileRequest&)> open_file;
  std::function<std::optional<std::string>(const PickFolderRequest&)> pick_folder;
  std::function<std::optional<std::string>(const SaveFileRequest&)> save_file;
};
void install_dialog_host(DialogHost host);

enum class TestPick { NotInForce, Cancelled, Path };
struct TestPickOutcome {
  TestPick kind = TestPick::NotInForce;
  std::string path;
};
// ORVANTA_DENEME_SECIM names a text file whose trimmed content is the chosen
// path (empty: cancelled); read afresh on every call.
TestPickOutcome dialog_test_pick();

std::optional<std::string> choose_file(const OpenFileRequest& request);
std::optional<std::string> choose_folder(const PickFolderRequest& request);

// Writes the bytes to the file the user chose (ORVANTA_DENEME_KAYIT: that
// folder and the suggested name, no dialog), whole or not at all: a file of
// that name is replaced only once every byte is on disk. Nothing when
// cancelled; export_write_failed when the target cannot be written, the
// folder then left as it was.
Result<std::optional<std::string>> save_to_chosen_file(const SaveFileRequest& request, std::span<const char> bytes);

}  // namespace ov
