// Balances before a day come from the connection's memo of month sums plus
// the day's own month; here they are compared with the plain statement that
// sums every line before the day, on a generated book and after every kind
// of change the memo must not outlive.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "services/ledger/posting.h"
#include "services/reports/engine.h"
#include "storage/db.h"
#include "storage/migrations.h"
#include "storage/posted_month_sums.h"
#include "storage/repo/books.h"
#include "storage/repo/reports.h"
#include "storage/statement.h"
#include "support/temp_dir.h"
#include "support_storage/fixture_book.h"
#include "tools/bench/book_generator.h"

namespace ov {
namespace {

// The statements the memo stands in for, as the reports ran them before it.
constexpr std::string_view kPlainBalanceBefore =
    "SELECT COALESCE(SUM(amount), 0), COALESCE(SUM(foreign_amount), 0)\nFROM entry_lines\n"
    "WHERE book_id = ?1 AND account_id = ?2 AND posted = 1 AND entry_date < ?3";
constexpr std::string_view kPlainOpeningCash =
    "SELECT COALESCE(SUM(l.amount), 0) FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    "WHERE l.book_id = ?1 AND l.posted = 1 AND a.subtype IN ('CASH', 'BANK') AND a.currency = ?2\n"
    "AND l.entry_date < ?3";

// A plain statement's one row, or SQLite's error text.
using Plain = std::variant<std::vector<std::int64_t>, std::string>;

Plain run_plain(Connection& c, std::string_view sql, std::int64_t book, std::variant<std::int64_t, std::string> second,
                const std::string& day) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.data(), static_cast<int>(sql.size()), &st, nullptr), SQLITE_OK);
  sqlite3_bind_int64(st, 1, book);
  if (const auto* id = std::get_if<std::int64_t>(&second)) {
    sqlite3_bind_int64(st, 2, *id);
  } else {
    const std::string& text = std::get<std::string>(second);
    sqlite3_bind_text(st, 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  sqlite3_bind_text(st, 3, day.c_str(), static_cast<int>(day.size()), SQLITE_TRANSIENT);
  Plain out;
  if (sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::int64_t> row;
    for (int k = 0; k < sqlite3_column_count(st); ++k) row.push_back(sqlite3_column_int64(st, k));
    out = row;
  } else {
    out = std::string(sqlite3_errmsg(c.handle()));
  }
  sqlite3_finalize(st);
  return out;
}

// Firsts of months, mid-month, before the first entry, after the last, a
// leap day, the last day itself (its own lines left out).
const std::vector<std::string> kDays = {"2024-03-01", "2024-05-01", "2024-05-20", "2025-06-15", "1990-01-01",
                                        "2031-01-01", "2024-02-29", "2025-12-31"};

struct Slice {
  std::int64_t book = 0;
  std::int64_t account = 0;
};

class OpeningMemo : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_database(dir_.path() / "b.db");
    ASSERT_TRUE(opened.has_value());
    c_.emplace(std::move(*opened));
    ASSERT_TRUE(run_migrations(*c_).has_value());
    bench::GeneratorOptions options;
    options.entries = 600;
    options.years = 2;
    options.last_day = *parse_date("2025-12-31");
    auto ledger = bench::generate_ledger(*c_, options);
    ASSERT_TRUE(ledger.has_value()) << ledger.error().one_line();
    ledger_ = std::move(*ledger);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c().handle(), "SELECT book_id, id FROM accounts ORDER BY id", -1, &st, nullptr),
              SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) slices_.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)});
    sqlite3_finalize(st);
  }

  Connection& c() { return *c_; }
  const bench::GeneratedBook& main_book() const { return ledger_.books.front(); }

  // Every account of every book (those of a deleted book too) on every day,
  // and each book's opening cash, through the memo and the plain statement
  // on the same connection; hands back the plain figures.
  std::vector<Plain> expect_memo_matches(const std::string& when) {
    std::vector<Plain> seen;
    for (const Slice& s : slices_) {
      for (const std::string& day : kDays) {
        const Plain plain = run_plain(c(), kPlainBalanceBefore, s.book, s.account, day);
        seen.push_back(plain);
        auto now = account_balance_before(c(), s.book, s.account, *parse_date(day));
        EXPECT_TRUE(now.has_value()) << when;
        if (!now) continue;
        EXPECT_EQ(Plain(std::vector<std::int64_t>{now->amount, now->foreign_amount}), plain)
            << when << ": account " << s.account << " before " << day;
      }
    }
    for (const bench::GeneratedBook& book : ledger_.books) {
      for (const std::string& day : kDays) {
        const Plain plain = run_plain(c(), kPlainOpeningCash, book.id, book.currency, day);
        seen.push_back(plain);
        ReportRequest request;
        request.kind = "cashflow";
        request.from = *parse_date(day);
        request.today = *parse_date("2025-12-31");
        auto report = build_report(c(), book.id, request, false);
        if (!report) continue;  // a deleted book
        EXPECT_FALSE(report->stats.empty());
        if (report->stats.empty()) continue;
        EXPECT_EQ(Plain(std::vector<std::int64_t>{report->stats.front().value.value}), plain)
            << when << ": opening cash of " << book.name << " on " << day;
      }
    }
    return seen;
  }

  AccountRef cash() const { return {main_book().cash, AccountSubtype::Cash, main_book().currency}; }
  AccountRef expense() const {
    return {main_book().expense.front(), AccountSubtype::ExpenseCategory, main_book().currency};
  }
  EntryDraft spend(const char* date, Amount amount) const {
    return testing::two_line_draft(EntryKind::Expense, *parse_date(date), expense(), cash(), amount);
  }

  testing::TempDir dir_;
  std::optional<Connection> c_;
  bench::GeneratedLedger ledger_;
  std::vector<Slice> slices_;
};

// Through the memo on the generated book: every book, every kind of account
// (cash, banks, card, foreign money, categories, system accounts), each day.
TEST_F(OpeningMemo, OpeningsMatchThePlainStatementEveryAccountAndDay) {
  expect_memo_matches("cold");
  expect_memo_matches("warm");
  // The memo answered itself: it holds every account it was asked about.
  const std::int64_t one[] = {main_book().cash};
  EXPECT_TRUE(posted_line_sums_before(c(), main_book().id, one, *parse_date("2025-06-15")).has_value());
  EXPECT_EQ(c().posted_month_sums().accounts.size(), slices_.size());
}

// Each change is made after the memo was filled; the next reply must be
// the plain statement's, and the change must have moved some figure.
TEST_F(OpeningMemo, NoChangeLeavesAStaleOpening) {
  std::int64_t added = 0;
  auto other = open_database(dir_.path() / "b.db");
  ASSERT_TRUE(other.has_value());
  auto exec = [](Connection& k, const std::string& sql) {
    auto done = k.exec(sql);
    ASSERT_TRUE(done.has_value()) << sql << ": " << done.error().one_line();
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    bool moves_a_figure;
  };
  const std::vector<Case> cases = {
      {"an entry added", [&] { added = testing::post_test_entry(c(), main_book().id, spend("2024-05-10", 2500)); }, true},
      {"an entry revised",
       [&] { ASSERT_TRUE(revise_entry(c(), main_book().id, added, spend("2024-05-10", 4000), "tutar").has_value()); },
       true},
      {"a line's date moved to the month before",
       [&] { ASSERT_TRUE(revise_entry(c(), main_book().id, added, spend("2024-04-28", 4000), "tarih").has_value()); },
       true},
      {"an entry voided", [&] { ASSERT_TRUE(void_entry(c(), main_book().id, added, "yanlış").has_value()); }, true},
      {"a book deleted", [&] { ASSERT_TRUE(delete_book_data(c(), ledger_.books.back().id).has_value()); }, true},
      {"an account's currency changed",
       [&] {
         exec(c(), "DROP TRIGGER accounts_identity_is_fixed");
         exec(c(), "UPDATE accounts SET currency = 'USD' WHERE id = " + std::to_string(main_book().bank));
       },
       true},
      {"an account's subtype changed",
       [&] {
         ASSERT_NE(main_book().second_bank, 0);
         exec(c(), "UPDATE accounts SET subtype = 'HOLDING' WHERE id = " + std::to_string(main_book().second_bank));
       },
       true},
      {"a transaction rolled back after the memo was read inside it",
       [&] {
         exec(c(), "BEGIN");
         testing::post_test_entry(c(), main_book().id, spend("2024-06-03", 700));
         expect_memo_matches("inside the transaction");
         exec(c(), "ROLLBACK");
       },
       false},
      {"a transaction rolled back around a read of the memo",
       [&] {
         expect_memo_matches("before the transaction");
         exec(c(), "BEGIN");
         testing::post_test_entry(c(), main_book().id, spend("2024-07-03", 900));
         const std::int64_t one[] = {main_book().cash};
         EXPECT_FALSE(posted_line_sums_before(c(), main_book().id, one, *parse_date("2025-01-01")).has_value());
         expect_memo_matches("inside the transaction");
         exec(c(), "ROLLBACK");
       },
       false},
      {"another connection posted", [&] { testing::post_test_entry(*other, main_book().id, spend("2024-08-20", 1100)); },
       true},
  };
  for (const Case& k : cases) {
    const std::vector<Plain> before = expect_memo_matches(std::string("before ") + k.name);
    k.change();
    const std::vector<Plain> after = expect_memo_matches(std::string("after ") + k.name);
    if (k.moves_a_figure) {
      EXPECT_TRUE(before != after) << k.name << " changed no figure";
    }
  }
}

// Sums beyond 64 bits: where a sum by sign overflows the plain statement
// answers, so its value (the lines cancel on the way) or its error (they
// don't) is exactly what it always was.
TEST(OpeningMemoOverflow, ASumThatMightOverflowIsThePlainStatementsReply) {
  constexpr Amount kBig = std::numeric_limits<Amount>::max() / 4 * 3;
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Amount>> expenses;  // paid from cash
    std::vector<bool> fails;  // before each day in turn
  };
  const std::vector<Case> cases = {
      {"cancelling on the way", {{"2026-01-05", kBig}, {"2026-02-05", -kBig}, {"2026-03-05", kBig}}, {false, false, false, false}},
      {"past 64 bits", {{"2026-01-05", kBig}, {"2026-02-05", kBig}}, {false, true, true, true}},
  };
  for (const Case& k : cases) {
    testing::TestDatabase db;
    Connection& c = db.connection();
    const testing::FixtureBook b = testing::create_fixture_book(c);
    for (const auto& [date, amount] : k.expenses) {
      testing::forget_ledger_volume(c);
      testing::post_test_entry(c, b.id, testing::two_line_draft(EntryKind::Expense, *parse_date(date), b.cash,
                                                                  b.expense, amount));
    }
    const std::vector<const char*> days = {"2026-02-01", "2026-03-01", "2026-04-01", "2026-03-06"};
    for (std::size_t i = 0; i < days.size(); ++i) {
      const char* day = days[i];
      Statement plain = std::move(c.prepare(kPlainBalanceBefore)).value();
      plain.bind_int64(1, b.id).bind_int64(2, b.cash.id).bind_text(3, day);
      const Status stepped = plain.step_row();
      const Result<AccountSums> expected =
          stepped ? Result<AccountSums>(AccountSums{plain.column_int64(0).value(), plain.column_int64(1).value()})
                  : Result<AccountSums>(std::unexpected(stepped.error()));
      EXPECT_EQ(expected.has_value(), !k.fails[i]) << k.name << " before " << day;
      EXPECT_EQ(account_balance_before(c, b.id, b.cash.id, *parse_date(day)), expected) << k.name << " before " << day;
    }
  }
}

}  // namespace
}  // namespace ov
