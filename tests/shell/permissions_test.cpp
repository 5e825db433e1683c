// The window's command permissions: every command for "main", nothing else.
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include "shell/dispatch/command_table.h"

namespace ov {
namespace {

TEST(Permissions, MainWindowMayCallEveryCommandAndOnlyThose) {
  const PermissionTable& table = PermissionTable::instance();
  ASSERT_EQ(table.grants().size(), kCommandCount);
  for (const CommandName& c : kCommandNames) {
    EXPECT_TRUE(table.allows(c.name, "main")) << c.name;
    for (const char* other : {"settings", "Main", "main2", "", "*"}) EXPECT_FALSE(table.allows(c.name, other)) << c.name << " from " << other;
  }
}

TEST(Permissions, NamesOutsideTheTableAreRefused) {
  const PermissionTable& table = PermissionTable::instance();
  // Misspelt, kebab and permission identifiers, the shell's own families and
  // the dialog facility's commands.
  using namespace std::string_view_literals;
  for (std::string_view name : {"add-account"sv, "allow-add-account"sv, "add_accounts"sv, "Add_account"sv,
                                "add_account "sv, ""sv, "message"sv, "open"sv, "save"sv, "window_close"sv,
                                "app_version"sv, "get_app_info\0x"sv}) {
    EXPECT_FALSE(table.allows(name, "main")) << name;
  }
}

TEST(Permissions, RefusalTextNamesTheCommand) {
  EXPECT_EQ(acl_refusal("add-account"), "Command add-account not allowed by ACL");
  EXPECT_EQ(acl_refusal(""), "Command  not allowed by ACL");
}

TEST(Permissions, CatalogueHoldsOneAllowAndOneDenyPerCommand) {
  const PermissionTable& table = PermissionTable::instance();
  EXPECT_EQ(table.catalogue().size(), 2 * kCommandCount);
  struct Case { const char* id; const char* allowed; const char* denied; };
  const Case cases[] = {
      {"allow-add-account", "add_account", nullptr},
      {"deny-add-account", nullptr, "add_account"},
      {"allow-get-app-info", "get_app_info", nullptr},
      {"deny-list-interbook-transfers", nullptr, "list_interbook_transfers"},
  };
  for (const Case& c : cases) {
    const CommandPermission* p = table.find_permission(c.id);
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_EQ(p->allowed, c.allowed ? std::vector<std::string>{c.allowed} : std::vector<std::string>{}) << c.id;
    EXPECT_EQ(p->denied, c.denied ? std::vector<std::string>{c.denied} : std::vector<std::string>{}) << c.id;
  }
  EXPECT_EQ(table.find_permission("allow-add_account"), nullptr);
  for (const CommandName& c : kCommandNames) {
    std::string k(c.name);
    for (char& ch : k) ch = ch == '_' ? '-' : ch;
    EXPECT_NE(table.find_permission("allow-" + k), nullptr) << c.name;
    EXPECT_NE(table.find_permission("deny-" + k), nullptr) << c.name;
  }
}

TEST(Permissions, GlobPatterns) {
  struct Case { const char* pattern; const char* text; bool match; };
  const Case cases[] = {
      {"main", "main", true},   {"main", "mai", false},   {"main", "mainx", false}, {"main", "", false},
      {"*", "", true},          {"*", "anything", true},  {"ma*", "main", true},    {"*n", "main", true},
      {"m*i*n", "main", true},  {"m*x", "main", false},   {"m?in", "main", true},   {"m?in", "min", false},
      {"a*b*c", "aXbYbZc", true}, {"a*b*c", "aXbYbZ", false}, {"**", "x", true},   {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(glob_matches(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

}  // namespace
}  // namespace ov
