// An expense paid in dollars books its category at the day's value while the
// dollars leave the account at their average cost, the difference standing on
// a realized gain or loss line. The lists show each entry's net on the
// accounts of their type, so a loss (an expense account) adds to the expense
// and a gain (an income account) is listed as income. Importing the same row
// again, whether the expense was typed or imported, is a duplicate at a gain,
// at a loss and without a difference alike: the row carries the day's value.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "money_book_fixture.h"
#include "support/temp_dir.h"

namespace ov {
namespace {

using namespace testing;

struct Case {
  const char* what;
  const char* rate;            // 100,00 dollars spent at this rate; they cost 34,5 each
  const char* expense_listed;  // the expense list's amount
  const char* income_listed;   // the income list's amount, or "" when the entry is not listed there
};

struct DollarBook : MoneyBook {
  std::string spec(const std::string& path) const {
    return R"({"path":")" + path +
           R"(","mapping":["date","amount","account","rate"],"amountMode":"signed",)"
           R"("defaultExpenseCategoryId":)" +
           num(expense_category) + "}";
  }
  std::string file(const char* rate) {
    const std::string path = (files.path() / "dolar.csv").string();
    std::ofstream(path, std::ios::binary) << "Tarih;Tutar;Hesap;Kur\n07.03.2025;-100;Dolar;" << rate << "\n";
    h.state().picked_files.add(path);
    return path;
  }
  // As the screen does: the run posts what the preview showed.
  Reply run_import(const std::string& path) {
    h.call("preview_import", with_book(book, R"("spec":)" + spec(path)));
    return h.call("run_import", with_book(book, R"("spec":)" + spec(path) + R"(,"today":"2025-03-31")"));
  }
  // The amounts of the list's rows, newest first.
  std::string listed(bool income) {
    std::string out;
    const json::Value page =
        parsed(h.call("list_transactions", with_book(book, std::string(R"("income":)") + (income ? "true" : "false"))));
    for (const json::Value& row : page.find("rows")->items()) {
      if (row.find("date")->as_string() != "2025-03-07") continue;
      out += (out.empty() ? "" : ",") + row.find("amount")->as_string();
    }
    return out;
  }
  TempDir files;
};

TEST(ForeignExpenseDuplicates, ATypedOrImportedDollarExpenseIsKnownAgainAtAGainAndALossAlike) {
  const std::vector<Case> cases = {
      {"spent at a gain", "35", "350000", "5000"},
      {"spent at a loss", "34", "345000", ""},
      {"spent at its cost", "34,5", "345000", ""},
  };
  for (const Case& c : cases) {
    for (const bool typed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (typed ? ", typed" : ", imported"));
      DollarBook b;
      const std::string path = b.file(c.rate);
      if (typed) {
        MoneyBook::entry_of(b.add_transaction(false, b.transaction_input(false, b.usd, "100", c.rate)));
      } else {
        const Reply first = b.run_import(path);
        ASSERT_TRUE(first.ok) << first.json;
        EXPECT_EQ(parsed(first).find("imported")->as_int(), 1) << first.json;
      }
      EXPECT_EQ(b.listed(false), c.expense_listed);
      EXPECT_EQ(b.listed(true), c.income_listed);

      const Reply preview = b.h.call("preview_import", with_book(b.book, R"("spec":)" + b.spec(path)));
      ASSERT_TRUE(preview.ok) << preview.json;
      const json::Value previewed = parsed(preview);
      const auto& rows = previewed.find("rows")->items();
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].find("status")->as_string(), "duplicate") << preview.json;

      const std::int64_t before = b.posted_entries();
      const Reply again = b.run_import(path);
      EXPECT_EQ(again.code(), "import_nothing") << again.json;
      EXPECT_EQ(b.posted_entries(), before);
    }
  }
}

}  // namespace
}  // namespace ov
