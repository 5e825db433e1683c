// Application state: progress claiming and the picked-path set.
#include "shell/state.h"

#include <sys/random.h>

#include <functional>

namespace ov {

Status OperationProgress::begin(OperationKind k) {
  bool expected = false;
  if (!active.compare_exchange_strong(expected, true)) return fail(AppError::business_rule("operation_in_progress"));
  kind.store(static_cast<std::uint8_t>(k));
  stage.store(static_cast<std::uint8_t>(OperationStage::Reading));
  done.store(0);
  total.store(0);
  return {};
}

Result<OperationClaim> OperationProgress::claim(OperationKind k) {
  OV_TRY(begin(k));
  return OperationClaim(*this);
}

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> parts;
  // A leading separator is significant: "/a" and "a" are different paths.
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) parts.emplace_back("/");
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    i = j + 1;
  }
  return parts;
}

std::size_t PickedFiles::Hash::operator()(const std::vector<std::string>& parts) const {
  std::uint64_t h = key;
  for (const auto& p : parts) {
    h ^= std::hash<std::string>{}(p) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return static_cast<std::size_t>(h);
}

PickedFiles::PickedFiles() : paths_(16, Hash{0}) {
  std::uint64_t key = 0;
  if (getrandom(&key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) key = 0x5bd1e995u;
  paths_ = std::unordered_set<std::vector<std::string>, Hash>(16, Hash{key});
}

void PickedFiles::add(std::string_view path) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return;
  paths_.insert(path_components(path));
}

bool PickedFiles::contains(std::string_view path) const {
  std::lock_guard lock(mutex_);
  if (poisoned_) return false;
  return paths_.contains(path_components(path));
}

void PickedFiles::poison() {
  std::lock_guard lock(mutex_);
  poisoned_ = true;
}

}  // namespace ov
