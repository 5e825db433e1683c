// The application state shared by every command, the automatic backup worker
// and the exit handler: data folder, database slot, progress, picked paths,
// the import's file reading and the plans its previews showed, lock flag and
// the log writer's guard.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/error.h"
#include "shell/import_file_cache.h"
#include "shell/shown_import_plans.h"
#include "storage/db_slot.h"

namespace ov {

enum class OperationKind : std::uint8_t { None = 0, Import = 1, ImportUndo = 2 };
enum class OperationStage : std::uint8_t { None = 0, Reading = 1, Backup = 2, Writing = 3 };

struct OperationProgress;

// Holds the progress slot from a successful claim until it is destroyed, on
// every way out of the holder, an unwinding one included.
class OperationClaim {
 public:
  explicit OperationClaim(OperationProgress& slot) : slot_(&slot) {}
  OperationClaim(OperationClaim&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
  OperationClaim& operator=(OperationClaim&&) = delete;
  ~OperationClaim() { release(); }
  void release();

 private:
  OperationProgress* slot_;
};

// One long operation at a time; every field is its own sequentially
// consistent atomic so that progress is read without waiting on the database.
struct OperationProgress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> active{false};
  std::atomic<std::uint8_t> kind{0};
  std::atomic<std::uint8_t> stage{0};

  // Claims the slot (operation_in_progress when taken) with stage reading and zero counts.
  Status begin(OperationKind k);
  void end() { active.store(false); }
  // begin() whose release comes with the claim's end.
  Result<OperationClaim> claim(OperationKind k);
};

inline void OperationClaim::release() {
  if (slot_) std::exchange(slot_, nullptr)->end();
}

// Paths the user chose in open dialogs. Equality is by component: either
// slash separates, repeated and trailing separators and "." count for nothing,
// ".." stays, letter case counts.
class PickedFiles {
 public:
  PickedFiles();
  void add(std::string_view path);
  bool contains(std::string_view path) const;
  void poison();  // only tests: a holder that unwound

 private:
  struct Hash {
    std::uint64_t key;
    std::size_t operator()(const std::vector<std::string>& parts) const;
  };
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  std::unordered_set<std::vector<std::string>, Hash> paths_;
};

std::vector<std::string> path_components(std::string_view path);

// Keeps the log writer running for as long as the state lives.
class LogGuard {
 public:
  virtual ~LogGuard() = default;
};

struct AppState {
  std::filesystem::path data_dir;
  SharedDatabase database;
  OperationProgress progress;
  // Set while the automatic backup worker writes a backup; read, like the
  // progress, by commands that answer without the database.
  std::atomic<bool> writing_auto_backup{false};
  PickedFiles picked_files;
  ImportFileCache import_files;
  ShownImportPlans shown_import_plans;
  std::atomic<bool> locked{false};
  std::unique_ptr<LogGuard> log_guard;

  AppState(std::filesystem::path dir, DatabaseSlot slot)
      : data_dir(std::move(dir)), database(std::move(slot)), backup_host_(*this) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The narrow view the automatic backup worker takes.
  BackupHost& backup_host() { return backup_host_; }

 private:
  class Host final : public BackupHost {
   public:
    explicit Host(AppState& s) : s_(s) {}
    const std::filesystem::path& data_folder() const override { return s_.data_dir; }
    SharedDatabase& database() override { return s_.database; }
    void writing_backup(bool writing) override { s_.writing_auto_backup.store(writing); }

   private:
    AppState& s_;
  };
  Host backup_host_;
};

}  // namespace ov
