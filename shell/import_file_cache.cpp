// The import's file reading kept between its steps, checked against the bytes at every step.
#include "shell/import_file_cache.h"

#include <utility>

namespace ov {

std::shared_ptr<const ImportFileCache::Kept> ImportFileCache::kept_for(const std::filesystem::path& path,
                                                                      const LoadedImportFile& file) const {
  std::shared_ptr<const Kept> kept = kept_.load();
  if (!kept || kept->path != path.string() || kept->file_hash != file.file_hash) return nullptr;
  return kept;
}

void ImportFileCache::keep(const std::filesystem::path& path, const LoadedImportFile& file, ImportFileInfo info,
                           std::optional<std::size_t> sheet, std::shared_ptr<const ImportFileRead> read) {
  kept_.store(std::make_shared<const Kept>(Kept{path.string(), file.file_hash, std::move(info), sheet, std::move(read)}));
}

Result<ImportFileInfo> ImportFileCache::describe(const std::filesystem::path& path) {
  LoadedImportFile file = OV_TRY(load_import_file(path));
  if (const auto kept = kept_for(path, file)) return kept->info;
  drop();  // before reading anew, so that two readings are never held
  DescribedImportFile described = OV_TRY(describe_loaded_import_file(file, path));
  if (!described.with_sheet) {
    keep(path, file, described.read.info, std::nullopt, nullptr);
    return std::move(described.read.info);
  }
  auto read = std::make_shared<const ImportFileRead>(std::move(described.read));
  keep(path, file, read->info, 0, read);
  return read->info;
}

Result<std::shared_ptr<const ImportFileRead>> ImportFileCache::read(const std::filesystem::path& path,
                                                                    const std::optional<std::string>& sheet) {
  LoadedImportFile file = OV_TRY(load_import_file(path));
  std::optional<ImportFileInfo> described;
  if (std::shared_ptr<const Kept> kept = kept_for(path, file)) {
    const std::size_t index = OV_TRY(import_sheet_index(kept->info, sheet));
    if (kept->read && kept->sheet == index) return kept->read;
    // Another sheet of the same bytes: the description stands, and the
    // sheet kept so far goes before this one is read.
    described = kept->info;
    kept.reset();
    keep(path, file, *described, std::nullopt, nullptr);
  } else {
    drop();
  }
  ImportFileRead fresh = OV_TRY(read_loaded_import_file(file, !described, sheet));
  if (described) fresh.info = std::move(*described);
  auto read = std::make_shared<const ImportFileRead>(std::move(fresh));
  keep(path, file, read->info, OV_TRY(import_sheet_index(read->info, sheet)), read);
  return read;
}

bool ImportFileCache::empty() const { return kept_.load() == nullptr; }

}  // namespace ov
