// Import preview and run agree: every row the preview calls ready posts, and
// a row the run's posting would refuse is an error row with its own code,
// leaving the other rows to import.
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
  std::vector<std::string> rows;  // "Tarih;Tutar;Hesap;Kategori;Kişi;Kur" after the header
  std::vector<std::vector<std::string>> problems;  // per row; empty: ready
};

struct ImportBook : MoneyBook {
  std::string spec(const std::string& path) const {
    return R"({"path":")" + path + R"(","mapping":["date","amount","account","category","party","rate"],)"
           R"("amountMode":"signed","createMissing":true,"defaultIncomeCategoryId":)" + num(income_category) +
           R"(,"defaultExpenseCategoryId":)" + num(expense_category) + "}";
  }
  std::string write(const std::vector<std::string>& rows) {
    const std::string path = (files.path() / "aktar.csv").string();
    std::ofstream out(path, std::ios::binary);
    out << "Tarih;Tutar;Hesap;Kategori;Kişi;Kur\n";
    for (const std::string& row : rows) out << row << "\n";
    h.state().picked_files.add(path);
    return path;
  }
  TempDir files;
};

std::string names(const std::vector<std::string>& codes) {
  std::string out;
  for (const std::string& c : codes) out += (out.empty() ? "" : ",") + c;
  return out;
}

TEST(ImportReadiness, EveryReadyRowPostsAndEveryOtherIsAnErrorRowWithItsCode) {
  const std::string too_long(61, 'k');
  const std::vector<Case> cases = {
      {"a foreign row worth less than a kuruş",
       {"03.03.2025;0,01;Dolar;;;0,4", "03.03.2025;-5;Kasa;;;"},
       {{"import_row_zero_base_amount"}, {}}},
      {"an income on a credit card", {"03.03.2025;50;Kart;;;", "03.03.2025;-50;Kart;;;"},
       {{"import_row_income_on_card"}, {}}},
      {"more dollars spent than the account holds",
       {"03.03.2025;-1.500,00;Dolar;;;35", "03.03.2025;-100;Dolar;;;35"},
       {{"import_row_insufficient_quantity"}, {}}},
      {"dollars an earlier row already spent", {"03.03.2025;-600;Dolar;;;35", "04.03.2025;-600;Dolar;;;35"},
       {{}, {"import_row_insufficient_quantity"}}},
      {"dollars an earlier row brought in", {"03.03.2025;600;Dolar;;;35", "04.03.2025;-1.500,00;Dolar;;;35"},
       {{}, {}}},
      {"a new category name too long to create", {"03.03.2025;-5;Kasa;" + too_long + ";;", "03.03.2025;-6;Kasa;;;"},
       {{"import_row_name_too_long"}, {}}},
      {"a new person's name too long to create", {"03.03.2025;-5;Kasa;;" + too_long + ";", "03.03.2025;-6;Kasa;;;"},
       {{"import_row_name_too_long"}, {}}},
      {"a new category named as an archived one", {"03.03.2025;-5;Kasa;Eski;;", "03.03.2025;-6;Kasa;;;"},
       {{"import_row_category_name_taken"}, {}}},
      {"a new category named as a system account", {"03.03.2025;-5;Kasa;@loss;;", "03.03.2025;-6;Kasa;;;"},
       {{"import_row_category_name_taken"}, {}}},
      {"a row that would carry the totals beyond 64 bits",
       {"03.03.2025;-92.233.720.368.547.758,07;Kasa;;;", "03.03.2025;-6;Kasa;;;"},
       {{"import_row_amount_overflow"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportBook b;
    exec_or_throw(b.h.db(), "INSERT INTO accounts (book_id, type, subtype, name, currency, archived_at, created_at) "
                            "VALUES (" + num(b.book) + ", 'EXPENSE', 'EXPENSE_CATEGORY', 'Eski', 'TRY', "
                            "'2025-01-01T00:00:00Z', '2025-01-01T00:00:00Z')");
    const std::string loss = query_text(b.h.db(), "SELECT name FROM accounts WHERE subtype = 'REALIZED_LOSS' AND book_id = " +
                                                      num(b.book));
    std::vector<std::string> rows = c.rows;
    for (std::string& row : rows)
      if (const auto at = row.find("@loss"); at != std::string::npos) row.replace(at, 5, loss);
    const std::string path = b.write(rows);

    const Reply preview = b.h.call("preview_import", with_book(b.book, R"("spec":)" + b.spec(path)));
    ASSERT_TRUE(preview.ok) << preview.json;
    const json::Value v = parsed(preview);
    const auto& listed = v.find("rows")->items();
    ASSERT_EQ(listed.size(), c.problems.size());
    std::int64_t ready = 0;
    for (const json::Value& row : listed) {
      const std::size_t i = static_cast<std::size_t>(row.find("row")->as_int()) - 2;  // below the header
      ASSERT_LT(i, c.problems.size());
      std::vector<std::string> codes;
      for (const json::Value& code : row.find("problems")->items()) codes.push_back(code.as_string());
      EXPECT_EQ(names(codes), names(c.problems[i])) << "row " << i + 2;
      EXPECT_EQ(row.find("status")->as_string(), c.problems[i].empty() ? "ready" : "error") << "row " << i + 2;
      if (c.problems[i].empty()) ++ready;
    }
    EXPECT_EQ(v.find("readyRows")->as_int(), ready);

    const std::int64_t before = b.posted_entries();
    const Reply ran = b.h.call("run_import", with_book(b.book, R"("spec":)" + b.spec(path) + R"(,"today":"2025-03-31")"));
    ASSERT_TRUE(ran.ok) << ran.json;
    EXPECT_EQ(parsed(ran).find("imported")->as_int(), ready);
    EXPECT_EQ(b.posted_entries(), before + ready);
  }
}

}  // namespace
}  // namespace ov
