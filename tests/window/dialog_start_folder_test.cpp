// The file dialogs open in the user's documents folder, or the home folder
// when there is none, and never in the folder the program was started from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "shell/host/dialogs_gtk.h"
#include "support/child_output.h"
#include "support/temp_dir.h"

namespace ov::host {
namespace {

using testing::TempDir;

// GLib reads the home and documents folders once per process, so each case
// asks in a child process of its own, with its own HOME and user-dirs.dirs,
// started from a working folder of its own.
std::string start_folder_in(const TempDir& dir) {
  return testing::output_of_child([&] {
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    if (::chdir((dir / "started-here").c_str()) != 0) return std::string("(no working folder)");
    return dialog_start_folder();
  });
}

TEST(DialogStartFolder, DocumentsElseHomeNeverTheWorkingFolder) {
  struct Case {
    const char* what;
    const char* user_dirs;  // the content of user-dirs.dirs, or nullptr for no file
    const char* made;       // a folder made under the home folder, or nullptr
    const char* wanted;     // under the home folder ("" for the home folder itself)
  };
  const Case cases[] = {
      {"documents named and there", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n", "Belgeler", "Belgeler"},
      {"documents named by an absolute path", nullptr, "Evraklar", "Evraklar"},
      {"documents named but gone", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n", nullptr, ""},
      {"documents turned off (the home folder)", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", nullptr, ""},
      {"other folders named, documents not", "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n", "İndirilenler", ""},
      {"no user-dirs.dirs", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "started-here");
    if (c.made) std::filesystem::create_directories(dir / "home" / c.made);
    std::string user_dirs = c.user_dirs ? c.user_dirs : "";
    if (!c.user_dirs && c.made) user_dirs = "XDG_DOCUMENTS_DIR=\"" + (dir / "home" / c.made).string() + "\"\n";
    if (!user_dirs.empty()) std::ofstream(dir / "config" / "user-dirs.dirs") << user_dirs;

    std::filesystem::path wanted = dir / "home";
    if (*c.wanted) wanted /= c.wanted;
    EXPECT_EQ(std::filesystem::path(start_folder_in(dir)).lexically_normal(), wanted.lexically_normal()) << c.what;
  }
}

}  // namespace
}  // namespace ov::host
