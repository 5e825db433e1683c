// The dashboard and all-books commands: the reply's layout for an empty book
// and the client's date deciding the month.
#include <gtest/gtest.h>

#include "command_harness.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::CommandHarness;

TEST(DashboardCommands, EmptyBookGivesZeroFiguresOnTheClientsMonth) {
  CommandHarness h;
  auto book = testing::create_fixture_book(h.db());
  auto r = h.call("get_dashboard", R"({"bookId":)" + std::to_string(book.id) + R"(,"today":"2024-02-10"})");
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json,
            R"({"currency":"TRY","cashTotal":"0","foreign":[],"monthIncome":"0","monthExpense":"0","monthNet":"0",)"
            R"("monthStart":"2024-02-01","monthEnd":"2024-02-29","hasCard":true,"recent":[],"receivableTotal":"0",)"
            R"("payableTotal":"0","upcoming":[],"budget":null})");
  EXPECT_EQ(h.call("get_dashboard", R"({"bookId":999,"today":"2024-02-10"})").code(), "not_found");
  EXPECT_TRUE(h.call("get_dashboard", R"({"bookId":1,"today":"2024-02-30"})").refused_as_text());
}

TEST(DashboardCommands, AllBooksWithoutOrdinaryBooksIsEmpty) {
  CommandHarness h;
  EXPECT_EQ(h.call("get_all_books", R"({"today":"2025-01-01"})").json, R"({"books":[],"totals":[]})");
  h.state().locked = true;
  EXPECT_EQ(h.call("get_all_books", R"({"today":"2025-01-01"})").code(), "app_locked");
}

}  // namespace
}  // namespace ov
