// The counters a long import operation moves while it works. The shell points
// them at its one progress slot; a dry run gives them counters nobody reads.
#pragma once

#include <atomic>
#include <cstdint>

namespace ov {

enum class ImportStage : std::uint8_t { Reading = 1, Backup = 2, Writing = 3 };

struct ProgressCounters {
  std::atomic<std::uint64_t>* done = nullptr;
  std::atomic<std::uint64_t>* total = nullptr;
  std::atomic<std::uint8_t>* stage = nullptr;

  // Readers poll without a lock, so a new stage stores done, total and stage
  // in that order: a reader that sees the new stage also sees its counts.
  void enter(ImportStage s, std::uint64_t new_total) const {
    done->store(0);
    total->store(new_total);
    stage->store(static_cast<std::uint8_t>(s));
  }
  void set_done(std::uint64_t value) const { done->store(value); }
};

// Counters of its own, for work that reports to no one.
struct LocalProgress {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint8_t> stage{0};

  ProgressCounters counters() { return ProgressCounters{&done, &total, &stage}; }
};

}  // namespace ov
