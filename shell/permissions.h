// The window's command permissions: one allow and one deny permission per
// command, and the grant table that lets window "main" call the 130 commands
// and nothing else. Checked by the host before a call reaches the dispatcher.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ov {

struct CommandPermission {
  std::string identifier;  // "allow-add-account", "deny-add-account"
  std::vector<std::string> allowed;
  std::vector<std::string> denied;
};

struct GrantEntry {
  std::vector<std::string> window_patterns;   // glob patterns over window labels
  std::vector<std::string> webview_patterns;  // glob patterns over web-view labels
};

struct CommandGrant {
  std::string command;
  std::vector<GrantEntry> entries;
};

// Built once on first use and never changed afterwards; safe to read from any thread.
class PermissionTable {
 public:
  static const PermissionTable& instance();

  // Sorted by identifier: two records for each command.
  const std::vector<CommandPermission>& catalogue() const { return catalogue_; }
  // Sorted by command name: one grant per command.
  const std::vector<CommandGrant>& grants() const { return grants_; }
  const CommandPermission* find_permission(std::string_view identifier) const;

  // Whether `window` may call `command`; a name without a grant is refused.
  bool allows(std::string_view command, std::string_view window) const;

 private:
  PermissionTable();
  std::vector<CommandPermission> catalogue_;
  std::vector<CommandGrant> grants_;
};

// "Command <name> not allowed by ACL": the plain-text refusal of a call.
std::string acl_refusal(std::string_view command);

// Glob match of a whole label: "*" any run, "?" one byte, anything else itself.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace ov
