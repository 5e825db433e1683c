// The reading of the file an import works on, kept between the steps of that
// import (pick, columns, previews, run) so that a workbook is parsed once.
// Every step still reads and hashes the file's bytes: a reading is served
// only to a step whose bytes have the digest it was made from, at the same
// path. One reading is kept at a time, and it is let go before another is
// made, so the import's memory stays within one sheet's budget.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/error.h"
#include "services/import/read.h"

namespace ov {

class ImportFileCache final : public ImportFileSource {
 public:
  // The description, and the first sheet along with it (the sheet the
  // steps after a pick mostly read); a sheet that cannot be read is left to
  // the step that asks for it, as the description alone does not read it.
  Result<ImportFileInfo> describe(const std::filesystem::path& path) override;
  Result<std::shared_ptr<const ImportFileRead>> read(const std::filesystem::path& path,
                                                     const std::optional<std::string>& sheet) override;
  // Lets the reading go: its import ended, or what it was read for is gone.
  void drop() { kept_.store(nullptr); }
  void release() override { drop(); }
  // Whether nothing is kept.
  bool empty() const;

 private:
  struct Kept {
    std::string path;
    std::string file_hash;
    ImportFileInfo info;
    std::optional<std::size_t> sheet;             // which sheet `read` holds
    std::shared_ptr<const ImportFileRead> read;  // null when no sheet is kept
  };

  // The kept reading when it is of these bytes at this path.
  std::shared_ptr<const Kept> kept_for(const std::filesystem::path& path, const LoadedImportFile& file) const;
  void keep(const std::filesystem::path& path, const LoadedImportFile& file, ImportFileInfo info,
            std::optional<std::size_t> sheet, std::shared_ptr<const ImportFileRead> read);

  // Swapped whole, never locked: the steps take it while they hold the
  // database, and no other lock is held together with that one.
  std::atomic<std::shared_ptr<const Kept>> kept_;
};

}  // namespace ov
