// The previews' plans kept for the runs that follow them.
#include "shell/shown_import_plans.h"

#include <algorithm>
#include <utility>

namespace ov {

void ShownImportPlans::remember(std::int64_t book_id, const ImportSpec& spec, std::string plan_digest) {
  std::lock_guard lock(mutex_);
  std::erase_if(shown_, [&](const Shown& s) { return s.book_id == book_id && s.spec == spec; });
  shown_.push_front(Shown{book_id, spec, std::move(plan_digest)});
  if (shown_.size() > kKept) shown_.pop_back();
}

std::string ShownImportPlans::shown(std::int64_t book_id, const ImportSpec& spec) const {
  std::lock_guard lock(mutex_);
  for (const Shown& s : shown_)
    if (s.book_id == book_id && s.spec == spec) return s.plan_digest;
  return {};
}

void ShownImportPlans::forget(std::int64_t book_id, const ImportSpec& spec) {
  std::lock_guard lock(mutex_);
  std::erase_if(shown_, [&](const Shown& s) { return s.book_id == book_id && s.spec == spec; });
}

}  // namespace ov
