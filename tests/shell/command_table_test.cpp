#include "shell/dispatch/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ov {
namespace {

TEST(CommandTable, NamesAreUniqueSnakeCaseOfEveryLength) {
  std::set<std::string_view> seen;
  std::set<std::size_t> lengths;
  int async = 0;
  for (const auto& c : kCommandNames) {
    EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    EXPECT_GE(c.name.size(), 8u);
    EXPECT_LE(c.name.size(), 24u);
    for (char ch : c.name) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << c.name;
    lengths.insert(c.name.size());
    async += c.mode == CommandMode::Async;
  }
  EXPECT_EQ(lengths.size(), 17u);  // every length from 8 to 24
  EXPECT_EQ(async, 21);
}

TEST(CommandTable, RoutesOnlyExactNames) {
  struct Case { const char* name; bool known; };
  const Case cases[] = {
      {"get_workspace", true},   {"Get_workspace", false}, {"get_workspace ", false}, {"getWorkspace", false},
      {"lock_app", true},        {"update_loan_installment", true}, {"change_app_lock_password", true},
      {"list_interbook_transfers", true}, {"get_cal", false}, {"list_interbook_transfersx", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(find_command(c.name) >= 0, c.known) << c.name;
  EXPECT_EQ(kCommandNames[find_command("restore_backup")].mode, CommandMode::Async);
  EXPECT_EQ(kCommandNames[find_command("get_workspace")].mode, CommandMode::Sync);
}

}  // namespace
}  // namespace ov
