// The read-ahead reads what the file holds, and nothing when there is no file.
#include "storage/file_prefetch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace ov {
namespace {

using testing::TempDir;

TEST(FilePrefetch, ReadsTheWholeFileOnce) {
  TempDir dir;
  const std::uint64_t size = 3 * (1 << 20) + 12345;  // blocks and a partial one
  std::ofstream(dir / "f") << std::string(size, 'x');
  FilePrefetch prefetch(dir / "f");
  prefetch.wait();
  EXPECT_EQ(prefetch.bytes_read(), size);
}

TEST(FilePrefetch, MissingEmptyOrFolderIsSkipped) {
  TempDir dir;
  std::ofstream(dir / "empty") << "";
  for (const auto& path : {dir / "missing", dir / "empty", dir.path()}) {
    FilePrefetch prefetch(path);
    prefetch.wait();
    EXPECT_EQ(prefetch.bytes_read(), 0u) << path;
  }
}

}  // namespace
}  // namespace ov
