// Categories and VAT rates on a real database: the tree order, the parent
// and name rules, archiving with the tree, merging through revisions, and
// the rate list with its built-in rates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ledger/books.h"
#include "services/ledger/categories.h"
#include "services/ledger/vat_rates.h"
#include "storage/db.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::FixtureBook;
using testing::TestDatabase;
using testing::create_fixture_book;
using testing::exec_or_throw;
using testing::post_test_entry;
using testing::query_int;
using testing::query_text;

std::vector<std::int64_t> ids_of(const std::vector<CategoryView>& list) {
  std::vector<std::int64_t> out;
  for (const CategoryView& v : list) out.push_back(v.id);
  return out;
}

class CategoriesTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook book = create_fixture_book(c);

  std::int64_t add(bool income, std::string_view name, std::optional<std::int64_t> parent = std::nullopt) {
    auto view = create_category(c, book.id, income, name, parent);
    EXPECT_TRUE(view.has_value()) << (view ? "" : view.error().one_line());
    return view ? view->id : 0;
  }

  std::int64_t post_expense_on(std::int64_t category, std::string_view date = "2026-02-01") {
    AccountRef ref{.id = category, .subtype = AccountSubtype::ExpenseCategory, .currency = "TRY"};
    return post_test_entry(c, book.id, testing::two_line_draft(EntryKind::Expense, testing::date_of(date), ref,
                                                               book.cash, 1000));
  }
};

TEST_F(CategoriesTest, ListIsATreeWithOrphansLastAndCountsPostedEntriesOnce) {
  const std::int64_t a = add(false, "A");
  const std::int64_t b = add(false, "B");
  const std::int64_t a1 = add(false, "A1", a);
  const std::int64_t b1 = add(false, "B1", b);
  add(true, "Gelir");
  // The fixture's own expense category comes first by id.
  EXPECT_EQ(ids_of(load_categories(c, book.id, false, false).value()),
            (std::vector<std::int64_t>{book.expense.id, a, a1, b, b1}));

  const std::int64_t e1 = post_expense_on(a1);
  post_expense_on(a1);
  // Two lines of one entry on the category count once.
  AccountRef ref{.id = a1, .subtype = AccountSubtype::ExpenseCategory, .currency = "TRY"};
  EntryDraft split = testing::two_line_draft(EntryKind::Expense, testing::date_of("2026-02-02"), ref, book.cash, 500);
  const Line first = split.lines[0];
  split.lines.push_back(first);
  split.lines.back().amount = 500;
  split.lines[1].amount = -1000;
  post_test_entry(c, book.id, split);
  exec_or_throw(c, "UPDATE entries SET status = 'VOID', voided_at = 'x' WHERE id = " + std::to_string(e1));
  auto listed = load_categories(c, book.id, false, false).value();
  EXPECT_EQ(listed[2].entry_count, 2);

  exec_or_throw(c, "UPDATE accounts SET archived_at = 'x' WHERE id = " + std::to_string(a));
  EXPECT_EQ(ids_of(load_categories(c, book.id, false, false).value()),
            (std::vector<std::int64_t>{book.expense.id, b, b1, a1}));
  EXPECT_TRUE(load_categories(c, 999, false, true).value().empty());
  const auto income_side = load_categories(c, book.id, true, true).value();
  for (const CategoryView& v : income_side) EXPECT_NE(v.name, "A");
}

TEST_F(CategoriesTest, CreateChecksTheParentThenTheName) {
  const std::int64_t top = add(false, "Üst");
  const std::int64_t sub = add(false, "Alt", top);
  const std::int64_t income_top = add(true, "Gelir");
  const std::int64_t archived = add(false, "Eski");
  exec_or_throw(c, "UPDATE accounts SET archived_at = 'x' WHERE id = " + std::to_string(archived));
  struct Case {
    std::optional<std::int64_t> parent;
    std::string name;
    std::string code;
  };
  const Case cases[] = {
      {9999, "X", "account_not_found"},          {book.cash.id, "X", "category_mismatch"},
      {income_top, "X", "category_mismatch"},    {sub, "X", "category_too_deep"},
      {archived, "X", "account_archived"},       {top, "  ", "name_required"},
      {top, std::string(61, 'x'), "name_too_long"}, {top, " Alt ", "already_exists"},
  };
  const std::int64_t before = query_int(c, "SELECT COUNT(*) FROM accounts");
  for (const Case& k : cases) EXPECT_EQ(create_category(c, book.id, false, k.name, k.parent).error().code, k.code);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM accounts"), before);
  EXPECT_EQ(create_category(c, 999, false, "X", std::nullopt).error().code, "not_found");

  // The same name under another parent is allowed and comes back trimmed.
  auto view = create_category(c, book.id, false, "  Alt ", book.expense.id);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view.value(), (CategoryView{view->id, "Alt", book.expense.id, false, 0}));
}

TEST_F(CategoriesTest, RenameAndArchiveFollowTheTree) {
  const std::int64_t top = add(false, "Üst");
  const std::int64_t s1 = add(false, "S1", top);
  const std::int64_t s2 = add(false, "S2", top);
  EXPECT_EQ(rename_category(c, book.id, book.cash.id, "X").error().code, "category_mismatch");
  EXPECT_EQ(rename_category(c, book.id, s1, " ").error().code, "name_required");
  EXPECT_EQ(rename_category(c, book.id, s1, "S2").error().code, "already_exists");
  EXPECT_TRUE(rename_category(c, book.id, s1, "S1").has_value());
  EXPECT_TRUE(rename_category(c, book.id, s1, " Bir ").has_value());
  EXPECT_EQ(query_text(c, "SELECT name FROM accounts WHERE id = " + std::to_string(s1)), "Bir");

  auto archived = [&](std::int64_t id) {
    return query_int(c, "SELECT archived_at IS NOT NULL FROM accounts WHERE id = " + std::to_string(id)) == 1;
  };
  ASSERT_TRUE(set_category_archived(c, book.id, top, true).has_value());
  EXPECT_TRUE(archived(top) && archived(s1) && archived(s2));
  ASSERT_TRUE(set_category_archived(c, book.id, top, false).has_value());
  EXPECT_TRUE(!archived(top) && archived(s1) && archived(s2));
  ASSERT_TRUE(set_category_archived(c, book.id, top, true).has_value());
  ASSERT_TRUE(set_category_archived(c, book.id, s1, false).has_value());
  EXPECT_TRUE(!archived(top) && !archived(s1) && archived(s2));
}

TEST_F(CategoriesTest, ArchiveFailureHalfwayLeavesEveryMarkAsItWas) {
  const std::int64_t top = add(false, "Üst");
  const std::int64_t s1 = add(false, "S1", top);
  const std::int64_t s2 = add(false, "S2", top);
  exec_or_throw(c, "CREATE TEMP TRIGGER fail_s2 BEFORE UPDATE OF archived_at ON accounts WHEN NEW.id = " +
                       std::to_string(s2) + " BEGIN SELECT RAISE(ABORT, 'forced_failure'); END;");
  ASSERT_FALSE(set_category_archived(c, book.id, top, true).has_value());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM accounts WHERE archived_at IS NOT NULL AND id IN (" +
                             std::to_string(top) + ", " + std::to_string(s1) + ")"),
            0);
}

TEST_F(CategoriesTest, MergeChecksInOrderThenRevisesEveryPostedEntry) {
  const std::int64_t source = add(false, "Kaynak");
  const std::int64_t target = add(false, "Hedef");
  const std::int64_t parent = add(false, "Ana");
  add(false, "Çocuk", parent);
  const std::int64_t income = add(true, "Gelir");
  const std::int64_t old = add(false, "Eski");
  exec_or_throw(c, "UPDATE accounts SET archived_at = 'x' WHERE id = " + std::to_string(old));
  struct Case {
    std::int64_t from, into;
    std::string code;
  };
  const Case cases[] = {{9999, 9999, "category_merge_same"}, {9999, target, "account_not_found"},
                        {book.cash.id, target, "category_mismatch"}, {income, target, "category_mismatch"},
                        {source, old, "account_archived"},       {parent, target, "category_has_children"}};
  for (const Case& k : cases) EXPECT_EQ(merge_category(c, book.id, k.from, k.into).error().code, k.code);

  post_expense_on(source, "2026-02-01");
  post_expense_on(source, "2026-02-02");
  post_expense_on(source, "2026-02-03");
  auto moved = merge_category(c, book.id, source, target);
  ASSERT_TRUE(moved.has_value()) << moved.error().one_line();
  EXPECT_EQ(*moved, 3);
  auto listed = load_categories(c, book.id, false, true).value();
  for (const CategoryView& v : listed) {
    if (v.id == source) {
      EXPECT_TRUE(v.archived && v.entry_count == 0);
    }
    if (v.id == target) {
      EXPECT_EQ(v.entry_count, 3);
    }
  }
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_revisions WHERE reason = 'kategori birleştirildi'"), 3);

  const std::int64_t empty = add(false, "Boş");
  EXPECT_EQ(merge_category(c, book.id, empty, target).value(), 0);
  EXPECT_EQ(query_int(c, "SELECT archived_at IS NOT NULL FROM accounts WHERE id = " + std::to_string(empty)), 1);
}

TEST_F(CategoriesTest, MergeInsideTheLockedPeriodRollsEverythingBack) {
  const std::int64_t source = add(false, "Kaynak");
  const std::int64_t target = add(false, "Hedef");
  post_expense_on(source, "2026-03-01");
  post_expense_on(source, "2026-01-01");
  exec_or_throw(c, "UPDATE books SET lock_date = '2026-01-31' WHERE id = " + std::to_string(book.id));
  auto moved = merge_category(c, book.id, source, target);
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error().code, "period_locked");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_revisions"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_lines WHERE account_id = " + std::to_string(target)), 0);
  EXPECT_EQ(query_int(c, "SELECT archived_at IS NULL FROM accounts WHERE id = " + std::to_string(source)), 1);
}

std::vector<std::string> percents(const std::vector<VatRateView>& rates) {
  std::vector<std::string> out;
  for (const VatRateView& r : rates) out.push_back(r.percent + (r.custom ? "*" : ""));
  return out;
}

TEST_F(CategoriesTest, VatRatesListAddAndRemove) {
  using V = std::vector<std::string>;
  EXPECT_EQ(percents(load_vat_rates(c, book.id).value()), (V{"1", "10", "20"}));
  EXPECT_EQ(percents(load_vat_rates(c, 999).value()), (V{"1", "10", "20"}));
  EXPECT_EQ(percents(create_vat_rate(c, book.id, "18").value()), (V{"1", "10", "18*", "20"}));
  EXPECT_EQ(percents(create_vat_rate(c, book.id, "12,5").value()), (V{"1", "10", "12,5*", "18*", "20"}));
  EXPECT_EQ(percents(create_vat_rate(c, book.id, "0,01").value()).front(), "0,01*");
  EXPECT_EQ(percents(create_vat_rate(c, book.id, "100").value()).back(), "100*");
  struct Case {
    std::string text;
    std::string code;
  };
  const Case add_refusals[] = {{"18,00", "already_exists"}, {"20", "already_exists"}, {"0", "invalid_tax_rate"},
                               {"-5", "invalid_tax_rate"},  {"100,01", "invalid_tax_rate"},
                               {"abc", "invalid_tax_rate"}};
  for (const Case& k : add_refusals) EXPECT_EQ(create_vat_rate(c, book.id, k.text).error().code, k.code) << k.text;
  EXPECT_EQ(create_vat_rate(c, 999, "18").error().code, "not_found");
  EXPECT_EQ(delete_vat_rate(c, book.id, "20").error().code, "builtin_tax_rate");
  EXPECT_EQ(delete_vat_rate(c, book.id, "x").error().code, "invalid_tax_rate");
  EXPECT_EQ(percents(delete_vat_rate(c, book.id, "18").value()), (V{"0,01*", "1", "10", "12,5*", "20", "100*"}));
  EXPECT_EQ(percents(delete_vat_rate(c, book.id, "7").value()).size(), 6u);
  // A stored row equal to a built-in rate is listed once, as the built-in one.
  exec_or_throw(c, "INSERT INTO tax_rates (book_id, name, rate_micro) VALUES (" + std::to_string(book.id) +
                       ", 'yirmi', 200000)");
  EXPECT_EQ(percents(load_vat_rates(c, book.id).value()), (V{"0,01*", "1", "10", "12,5*", "20", "100*"}));
}

}  // namespace
}  // namespace ov
