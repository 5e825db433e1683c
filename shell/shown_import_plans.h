// The plans that the import previews showed, by book and spec: a run posts
// only the plan that the newest preview of its own book and spec showed, so
// that a file or a book that changed after the user confirmed a preview
// changes nothing unseen. A few previews are kept, since the screen goes back
// and forth between specs while the user ticks and unticks its choices.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "services/import/plan.h"

namespace ov {

class ShownImportPlans {
 public:
  // Previews kept at most, newest first; an older one is forgotten.
  static constexpr std::size_t kKept = 8;

  void remember(std::int64_t book_id, const ImportSpec& spec, std::string plan_digest);
  // The plan digest of the newest preview of this book and spec; empty,
  // which no plan's digest is, when there was none.
  std::string shown(std::int64_t book_id, const ImportSpec& spec) const;
  // After a run: its confirmation is spent.
  void forget(std::int64_t book_id, const ImportSpec& spec);

 private:
  struct Shown {
    std::int64_t book_id = 0;
    ImportSpec spec;
    std::string plan_digest;
  };

  mutable std::mutex mutex_;
  std::deque<Shown> shown_;  // newest first, each book and spec once
};

}  // namespace ov
