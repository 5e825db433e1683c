// A file saved whole or not at all: what is in its folder afterwards when
// the save works, when the target cannot be replaced, and when the disk
// fills up halfway.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "storage/whole_file.h"
#include "support/size_limited_child.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

namespace fs = std::filesystem;

std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Every name in the folder with its content ("/" for a folder, "->" and the
// link text for a link), sorted.
std::vector<std::string> folder_state(const fs::path& folder) {
  std::vector<std::string> state;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    std::string line = entry.path().filename().string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      line += "/";
    } else {
      line += " = " + content_of(entry.path());
    }
    state.push_back(std::move(line));
  }
  std::ranges::sort(state);
  return state;
}

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string outcome(std::error_code error) { return error ? "failed" : "ok"; }

TEST(WholeFile, TheFolderHoldsTheNewFileOrWhatItHeldBefore) {
  const std::string bytes = "yeni içerik\r\n" + std::string(20'000, 'x');
  const auto save = [&](const fs::path& target) {
    return replace_file_whole(target, std::as_bytes(std::span(bytes.data(), bytes.size())));
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> before;  // what the folder holds
    std::string target;
    std::function<std::string(const fs::path&)> run;  // the save, as its outcome
    std::string outcome;
    std::vector<std::string> after;  // the folder's state; empty: as it was before
  };
  const auto plain = [&](const std::string& name) {
    return [&, name](const fs::path& folder) { return outcome(save(folder / name)); };
  };
  const auto filling_up_after = [&](std::uint64_t limit, const std::string& name) {
    return [&, limit, name](const fs::path& folder) {
      return testing::in_child_with_file_limit(limit, [&] { return outcome(save(folder / name)); });
    };
  };
  const Case cases[] = {
      {"a new file", [](const fs::path&) {}, "rapor.csv", plain("rapor.csv"), "ok", {"rapor.csv = " + bytes}},
      {"over an earlier file", [](const fs::path& f) { put(f / "rapor.csv", "eski"); }, "rapor.csv",
       plain("rapor.csv"), "ok", {"rapor.csv = " + bytes}},
      {"through a link, which stays a link",
       [](const fs::path& f) {
         put(f / "asil.csv", "eski");
         fs::create_symlink("asil.csv", f / "rapor.csv");
       },
       "rapor.csv", plain("rapor.csv"), "ok", {"asil.csv = " + bytes, "rapor.csv -> asil.csv"}},
      {"over a folder", [](const fs::path& f) { fs::create_directory(f / "rapor.csv"); }, "rapor.csv",
       plain("rapor.csv"), "failed", {}},
      {"into a folder that does not exist", [](const fs::path&) {}, "yok/rapor.csv", plain("yok/rapor.csv"),
       "failed", {}},
      {"a full disk before the first byte", [](const fs::path& f) { put(f / "rapor.csv", "eski"); }, "rapor.csv",
       filling_up_after(0, "rapor.csv"), "failed", {}},
      {"a full disk halfway", [](const fs::path& f) { put(f / "rapor.csv", "eski"); }, "rapor.csv",
       filling_up_after(8192, "rapor.csv"), "failed", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    c.before(dir.path());
    const std::vector<std::string> before = folder_state(dir.path());
    EXPECT_EQ(c.run(dir.path()), c.outcome);
    EXPECT_EQ(folder_state(dir.path()), c.after.empty() ? before : c.after);
  }
}

TEST(WholeFile, AReplacedFileKeepsWhoMayReadIt) {
  testing::TempDir dir;
  const fs::path target = dir / "rapor.pdf";
  put(target, "eski");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string bytes = "%PDF-";
  ASSERT_FALSE(replace_file_whole(target, std::as_bytes(std::span(bytes.data(), bytes.size()))));
  EXPECT_EQ(content_of(target), bytes);
  EXPECT_EQ(mode_of(target), 0640u);
}

}  // namespace
}  // namespace ov
