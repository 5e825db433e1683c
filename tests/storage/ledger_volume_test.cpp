// The ledger volume on a real database: every change of posted lines keeps it
// equal to the sum it stands for, and none may carry it beyond 64 bits.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/log.h"
#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/entries.h"
#include "storage/repo/ledger_volume.h"
#include "services/statement_plans.h"
#include "support/capture_log.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::query_int;
using testing::query_text;
using testing::two_line_draft;

constexpr Amount kMax = std::numeric_limits<Amount>::max();

class LedgerVolumeTest : public ::testing::Test {
 protected:
  // The two sums as the lines themselves give them, in 128 bits.
  LedgerVolume summed() {
    LedgerVolume volume;
    Statement rows = c.prepare("SELECT amount, foreign_amount FROM entry_lines WHERE posted = 1").value();
    while (rows.step().value()) {
      const Amount amount = rows.column_int64(0).value();
      if (amount > 0) volume.debit += amount;
      if (auto foreign = rows.column_optional_int64(1).value()) volume.foreign += *foreign < 0 ? -static_cast<__int128>(*foreign) : *foreign;
    }
    return volume;
  }
  Result<std::int64_t> expense(Amount amount) { return expense_in(b, amount); }
  Result<std::int64_t> expense_in(const testing::FixtureBook& in, Amount amount) {
    return unit_of_work(c, [&] {
      return insert_entry(c, in.id, two_line_draft(EntryKind::Expense, date_of("2026-02-01"), in.expense, in.cash, amount),
                          std::nullopt);
    });
  }
  Line dollars(Amount base, Amount foreign) const {
    Line line;
    line.account = b.foreign_cash;
    line.amount = base;
    line.foreign_amount = foreign;
    line.rate_micro = 1'000'000;
    return line;
  }
  Result<std::int64_t> dollar_opening(Amount foreign) {
    EntryDraft draft;
    draft.kind = EntryKind::Opening;
    draft.date = date_of("2026-01-01");
    Line opening;
    opening.account = b.opening;
    opening.amount = -1;
    draft.lines = {dollars(1, foreign), opening};
    return unit_of_work(c, [&] { return insert_entry(c, b.id, draft, std::nullopt); });
  }
  std::int64_t entries() { return query_int(c, "SELECT COUNT(*) FROM entries"); }

  testing::TestDatabase db;
  Connection& c = db.connection();
  testing::FixtureBook b = testing::create_fixture_book(c, "Ev");
  testing::FixtureBook other = testing::create_fixture_book(c, "İş");
};

TEST_F(LedgerVolumeTest, EveryChangeOfPostedLinesKeepsTheSumAndTheBoundHolds) {
  ASSERT_TRUE(expense(kMax - 100).has_value());
  EXPECT_EQ(ledger_volume(c).value(), summed());
  ASSERT_TRUE(expense_in(other, 60).has_value());
  const std::int64_t at_bound = expense(40).value();
  EXPECT_EQ(ledger_volume(c).value().debit, kMax);

  struct Refused {
    const char* what;
    std::function<Status()> write;
  };
  const Refused refused[] = {
      {"one more unit in the book", [&]() -> Status {
         OV_TRY(expense(1));
         return {};
       }},
      {"one more unit in another book", [&]() -> Status {
         OV_TRY(expense_in(other, 1));
         return {};
       }},
      {"a revision that adds a unit", [&] {
         return unit_of_work(c, [&]() -> Status {
           EntryDraft draft = two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, 41);
           OV_TRY(change_ledger_volume(c, OV_TRY(volume_of(c, b.id, draft.lines)), OV_TRY(entry_volume(c, at_bound))));
           return {};
         });
       }},
  };
  for (const Refused& r : refused) {
    const std::int64_t before = entries();
    const auto written = r.write();
    ASSERT_FALSE(written.has_value()) << r.what;
    EXPECT_EQ(written.error(), AppError::validation("amount_overflow")) << r.what;
    EXPECT_EQ(entries(), before) << r.what;
    EXPECT_EQ(ledger_volume(c).value(), summed()) << r.what;
  }

  // A voided entry gives its volume back, and taking it back needs it again.
  ASSERT_TRUE(unit_of_work(c, [&] { return mark_entry_void(c, b.id, at_bound, std::nullopt); }).has_value());
  EXPECT_EQ(ledger_volume(c).value(), summed());
  const std::int64_t in_its_place = expense(40).value();
  EXPECT_EQ(unit_of_work(c, [&] { return unvoid_entry(c, b.id, at_bound); }).error(),
            AppError::validation("amount_overflow"));
  EXPECT_EQ(query_text(c, "SELECT status FROM entries WHERE id = " + std::to_string(at_bound)), "VOID");
  ASSERT_TRUE(unit_of_work(c, [&] { return mark_entry_void(c, b.id, in_its_place, std::nullopt); }).has_value());
  ASSERT_TRUE(unit_of_work(c, [&] { return unvoid_entry(c, b.id, at_bound); }).has_value());
  EXPECT_EQ(ledger_volume(c).value(), summed());

  // Deleting a book frees what its lines held.
  ASSERT_TRUE(unit_of_work(c, [&] { return delete_book_data(c, other.id); }).has_value());
  EXPECT_EQ(ledger_volume(c).value(), summed());
  EXPECT_TRUE(expense(60).has_value());
}

// A run of postings keeps the volume in memory: the same bound refuses the
// row that would cross it, and what is stored at the end is the sum.
TEST_F(LedgerVolumeTest, ARunOfPostingsStoresTheVolumeOnceUnderTheSameBound) {
  ASSERT_TRUE(expense(kMax - 100).has_value());
  const std::string before = query_text(c, "SELECT value FROM settings WHERE key = 'ledger.volume'");
  const Status run = unit_of_work(c, [&]() -> Status {
    PendingLedgerVolume volume = OV_TRY(PendingLedgerVolume::read(c));
    auto row = [&](Amount amount) {
      return insert_entry(c, b.id, two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, amount),
                          std::nullopt, volume);
    };
    OV_TRY(row(60));
    OV_TRY(row(40));
    EXPECT_EQ(query_text(c, "SELECT value FROM settings WHERE key = 'ledger.volume'"), before) << "stored only at the end";
    const std::int64_t entries_at_bound = entries();
    EXPECT_EQ(row(1).error(), AppError::validation("amount_overflow"));
    EXPECT_EQ(entries(), entries_at_bound) << "the refused row wrote nothing";
    return volume.write(c);
  });
  ASSERT_TRUE(run.has_value()) << run.error().code;
  EXPECT_EQ(ledger_volume(c).value(), summed());
  EXPECT_EQ(ledger_volume(c).value().debit, kMax);
}

TEST_F(LedgerVolumeTest, ForeignAmountsHaveABoundOfTheirOwn) {
  ASSERT_TRUE(dollar_opening(kMax - 5).has_value());
  ASSERT_TRUE(dollar_opening(5).has_value());
  EXPECT_EQ(ledger_volume(c).value(), summed());
  EXPECT_EQ(dollar_opening(1).error(), AppError::validation("amount_overflow"));
  // The base side is far from its bound: money without foreign amounts passes.
  EXPECT_TRUE(expense(1'000).has_value());
}

TEST_F(LedgerVolumeTest, ADatabaseWithoutTheRowIsSummedOnceAndAnOverfullOneOnlyShrinks) {
  ASSERT_TRUE(expense(1'000).has_value());
  ASSERT_TRUE(dollar_opening(70).has_value());
  exec_or_throw(c, "DELETE FROM settings WHERE key = 'ledger.volume'");
  EXPECT_EQ(ledger_volume(c).value(), summed());
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM settings WHERE key = 'ledger.volume'"), 0) << "reading writes nothing";
  ASSERT_TRUE(expense(500).has_value());
  EXPECT_EQ(query_text(c, "SELECT value FROM settings WHERE key = 'ledger.volume'"), "1501 70 0 0 0");

  // Totals an earlier version let grow beyond the bound: nothing may add to
  // them, but what takes from them goes through.
  testing::forget_ledger_volume(c);
  const std::int64_t huge = expense(kMax).value();
  testing::forget_ledger_volume(c);
  ASSERT_TRUE(expense(kMax).has_value());
  exec_or_throw(c, "DELETE FROM settings WHERE key = 'ledger.volume'");
  EXPECT_GT(ledger_volume(c).value().debit, static_cast<__int128>(kMax));
  EXPECT_EQ(expense(1).error(), AppError::validation("amount_overflow"));
  ASSERT_TRUE(unit_of_work(c, [&] { return mark_entry_void(c, b.id, huge, std::nullopt); }).has_value());
  EXPECT_EQ(ledger_volume(c).value(), summed());
}

// The row is derived state: damaged from outside to a huge value it would
// refuse every small change for good. A refusal first sums the tables; the
// true volume decides and is what stays stored. A change beyond the bound
// even so is refused and leaves the row and the tables as they were.
TEST_F(LedgerVolumeTest, ARowDamagedFromOutsideGivesWayToTheTablesBeforeARefusal) {
  constexpr std::string_view kRow = "SELECT value FROM settings WHERE key = 'ledger.volume'";
  // The volume the tables hold, as a database without the row sums it.
  const auto tables_volume = [&] {
    const std::string kept = query_text(c, kRow);
    exec_or_throw(c, "DELETE FROM settings WHERE key = 'ledger.volume'");
    const LedgerVolume summed = ledger_volume(c).value();
    exec_or_throw(c, "INSERT INTO settings (key, value) VALUES ('ledger.volume', '" + kept + "')");
    return summed;
  };
  const auto damage = [&](std::string_view debit = "99999999999999999999") {
    exec_or_throw(c, "UPDATE settings SET value = '" + std::string(debit) + " 0 0 0 0' WHERE key = 'ledger.volume'");
  };
  ASSERT_TRUE(expense(1'000).has_value());
  ASSERT_TRUE(dollar_opening(70).has_value());
  const auto run_of = [&](std::initializer_list<Amount> amounts) {
    return unit_of_work(c, [&]() -> Status {
      PendingLedgerVolume volume = OV_TRY(PendingLedgerVolume::read(c));
      for (const Amount amount : amounts)
        OV_TRY(insert_entry(c, b.id, two_line_draft(EntryKind::Expense, date_of("2026-02-01"), b.expense, b.cash, amount),
                            std::nullopt, volume));
      return volume.write(c);
    });
  };
  struct Write {
    const char* what;
    std::function<Status()> write;
  };
  const Write accepted[] = {
      {"a posting", [&]() -> Status {
         OV_TRY(expense(100));
         return {};
       }},
      {"a run of postings", [&] { return run_of({60, 40}); }},
      {"a divisor checked before its write",
       [&] { return unit_of_work(c, [&] { return check_divisor(c, Divisor::Percent, 1); }); }},
      {"a price whose volume is changed after it is stored",
       [&] { return unit_of_work(c, [&] { return set_unit_price(c, b.id, "USD", date_of("2026-03-01"), 40'000'000); }); }},
  };
  for (const Write& w : accepted) {
    damage();
    testing::CaptureLog log;
    const Status written = w.write();
    ASSERT_TRUE(written.has_value()) << w.what << ": " << written.error().code;
    EXPECT_EQ(ledger_volume(c).value(), tables_volume()) << w.what;
    EXPECT_EQ(log.count(LogLevel::Warn, "defter hacmi kaydı tablolarla uyuşmuyordu; tablolardan sayılan kullanıldı"), 1u)
        << w.what;
  }

  // A number beyond any sum (as many digits as a row may hold) is no row at
  // all: read as the tables' sum, and replaced by the first change.
  damage(std::string(38, '9'));
  EXPECT_EQ(ledger_volume(c).value(), tables_volume());
  ASSERT_TRUE(expense(5).has_value());
  EXPECT_EQ(ledger_volume(c).value(), tables_volume());

  const Write refused[] = {
      {"a posting beyond the bound", [&]() -> Status {
         OV_TRY(expense(kMax));
         return {};
       }},
      {"a run whose last row passes the bound", [&] { return run_of({10, kMax}); }},
  };
  for (const Write& w : refused) {
    damage();
    const std::string row = query_text(c, kRow);
    const std::int64_t before = entries();
    const Status written = w.write();
    ASSERT_FALSE(written.has_value()) << w.what;
    EXPECT_EQ(written.error(), AppError::validation("amount_overflow")) << w.what;
    EXPECT_EQ(entries(), before) << w.what;
    EXPECT_EQ(query_text(c, kRow), row) << w.what;
  }
}

TEST_F(LedgerVolumeTest, ChangesReadOnlyTheLinesTheyChange) {
  const std::int64_t entry = expense(1'000).value();
  testing::StatementRecorder recorder(c);
  ASSERT_TRUE(unit_of_work(c, [&] { return mark_entry_void(c, b.id, entry, std::nullopt); }).has_value());
  ASSERT_TRUE(unit_of_work(c, [&] { return delete_book_data(c, other.id); }).has_value());
  std::vector<std::string> volume_reads;
  for (const std::string& text : recorder.texts())
    if (text.find("foreign_amount") != std::string::npos || text.find("UNION ALL") != std::string::npos)
      volume_reads.push_back(text);
  EXPECT_EQ(volume_reads.size(), 3u);  // one entry's lines, one book's lines and its plans
  EXPECT_EQ(testing::growing_table_scans(c, volume_reads), std::vector<std::string>{});
}

}  // namespace
}  // namespace ov
