// The permission catalogue and grant table, derived from the command table so
// that the two can never list different names.
#include "shell/permissions.h"

#include <algorithm>

#include "shell/dispatch/command_table.h"

namespace ov {
namespace {

constexpr std::string_view kMainWindow = "main";

std::string kebab(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

}  // namespace

PermissionTable::PermissionTable() {
  catalogue_.reserve(2 * kCommandCount);
  grants_.reserve(kCommandCount);
  for (const CommandName& c : kCommandNames) {
    const std::string name(c.name);
    catalogue_.push_back({"allow-" + kebab(name), {name}, {}});
    catalogue_.push_back({"deny-" + kebab(name), {}, {name}});
    grants_.push_back({name, {GrantEntry{{std::string(kMainWindow)}, {}}}});
  }
  std::sort(catalogue_.begin(), catalogue_.end(),
            [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
  std::sort(grants_.begin(), grants_.end(), [](const auto& a, const auto& b) { return a.command < b.command; });
}

const PermissionTable& PermissionTable::instance() {
  static const PermissionTable table;
  return table;
}

const CommandPermission* PermissionTable::find_permission(std::string_view identifier) const {
  auto it = std::lower_bound(catalogue_.begin(), catalogue_.end(), identifier,
                             [](const CommandPermission& p, std::string_view id) { return p.identifier < id; });
  return it != catalogue_.end() && it->identifier == identifier ? &*it : nullptr;
}

bool PermissionTable::allows(std::string_view command, std::string_view window) const {
  auto it = std::lower_bound(grants_.begin(), grants_.end(), command,
                             [](const CommandGrant& g, std::string_view name) { return g.command < name; });
  if (it == grants_.end() || it->command != command) return false;
  // The host has one web view per window, labelled like its window.
  return std::any_of(it->entries.begin(), it->entries.end(), [&](const GrantEntry& e) {
    auto match = [&](const std::string& p) { return glob_matches(p, window); };
    return std::any_of(e.window_patterns.begin(), e.window_patterns.end(), match) ||
           std::any_of(e.webview_patterns.begin(), e.webview_patterns.end(), match);
  });
}

std::string acl_refusal(std::string_view command) {
  std::string text = "Command ";
  text += command;
  text += " not allowed by ACL";
  return text;
}

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Iterative matching with one backtrack point: linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace ov
