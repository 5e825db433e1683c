// Query plans of every statement a report runs: the book's growing tables are
// reached only through their indexes, and the statements that read a slice of
// the ledger go straight to that slice.
#include <algorithm>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/credit/loans.h"
#include "services/planning/budgets.h"
#include "services/planning/recurring.h"
#include "services/reports/cash_movements.h"
#include "services/reports/report_cell_checks.h"
#include "services/statement_plans.h"
#include "work_report_fixture.h"

namespace ov {
namespace {

using testing::date_of;
using testing::report_request;

// A book with something behind every report: a party on credit, an activity,
// a card purchase, a loan, a budget and a recurring item.
class ReportQueryPlanTest : public testing::WorkReportTest {
 protected:
  void SetUp() override {
    receivables_ = testing::insert_test_account(db(), book_.id, AccountSubtype::Receivable, "Alacaklar");
    customer_ = party("Ayşe Kaya");
    const std::int64_t herd = activity("HERD", "Süt İnekleri");
    const std::int64_t job = activity("JOB", "Tadilat");
    for (const std::string_view date : {"2025-01-10", "2025-03-05", "2025-05-20"}) {
      earn(herd, date, 50000);
      spend(job, date, 12000);
      spend(std::nullopt, date, 3000);
      post(EntryKind::Expense, date, book_.expense, book_.card, 4500);
      testing::post_lines(db(), book_.id, EntryKind::Income, date,
                          {testing::tagged_line(receivables_, 20000, std::nullopt, customer_),
                           testing::tagged_line(book_.income, -20000, std::nullopt)},
                          customer_, "veresiye");
    }
    output(herd, "2025-05-20", "1.200");

    NewLoanInput loan;
    loan.mode = "MANUAL";
    loan.name = "Konut";
    loan.installment_amount = "1.000,00";
    loan.term_count = 3;
    loan.first_due = date_of("2025-06-01");
    testing::value_or_throw(create_loan(db(), book_.id, loan, date_of("2025-05-01")), "create_loan");

    BudgetInput budget;
    budget.category_id = book_.expense.id;
    budget.amount = "500,00";
    testing::value_or_throw(save_budget_limit(db(), book_.id, date_of("2025-01-01"), budget), "save_budget_limit");

    RecurringInput item;
    item.name = "Kira";
    item.amount = "1.250,50";
    item.category_id = book_.expense.id;
    item.account_id = book_.cash.id;
    item.unit = "MONTH";
    item.every = 1;
    item.start_date = date_of("2025-01-01");
    testing::value_or_throw(create_recurring_item(db(), book_.id, item, date_of("2025-06-30")),
                            "create_recurring_item");
  }

  AccountRef receivables_;
  std::int64_t customer_ = 0;
};

TEST_F(ReportQueryPlanTest, NoReportScansAGrowingTable) {
  struct Case {
    const char* name;
    ReportRequest request;
  };
  auto with = [](ReportRequest request, std::optional<std::int64_t> account, std::optional<std::int64_t> party) {
    request.account_id = account;
    request.party_id = party;
    return request;
  };
  const std::vector<Case> cases = {
      {"summary", report_request("summary", "2025-01-01", "2025-12-31")},
      {"summary open ended", report_request("summary")},
      {"income", report_request("income", "2025-01-01", "2025-12-31")},
      {"expense", report_request("expense", "2025-02-01", std::nullopt)},
      {"categories", report_request("categories", "2025-01-01", "2025-12-31")},
      {"accounts overview", report_request("accounts", "2025-02-01", "2025-12-31")},
      {"account statement", with(report_request("accounts", "2025-02-01", "2025-12-31"), book_.cash.id, {})},
      {"cashflow", report_request("cashflow", "2025-02-01", "2025-12-31")},
      {"cashflow open ended", report_request("cashflow")},
      {"records", report_request("records", "2025-01-01", "2025-12-31")},
      {"debts", report_request("debts")},
      {"party overview", report_request("party", "2025-01-01", "2025-12-31")},
      {"party statement", with(report_request("party", "2025-02-01", "2025-12-31"), {}, customer_)},
      {"loans", report_request("loans")},
      {"cards", report_request("cards", "2025-01-01", "2025-06-30")},
      {"card statement", with(report_request("cards", "2025-01-01", "2025-06-30"), book_.card.id, {})},
      {"budget", report_request("budget", "2025-01-01", "2025-06-30")},
      {"recurring", report_request("recurring")},
      {"activities", report_request("activities", "2025-01-01", "2025-12-31")},
      {"assets", report_request("assets")},
      {"farm", report_request("farm", "2025-01-01", "2025-12-31")},
      {"livestock", report_request("livestock", "2025-01-01", "2025-12-31")},
      {"branches", report_request("branches", "2025-01-01", "2025-12-31")},
      {"channels", report_request("channels", "2025-01-01", "2025-12-31")},
      {"jobs", report_request("jobs", "2025-01-01", "2025-12-31")},
  };
  for (const Case& c : cases) {
    for (const bool preview : {true, false}) {
      testing::StatementRecorder recorder(db());
      const auto view = build(c.request, preview);
      ASSERT_TRUE(view.has_value()) << c.name << ": " << view.error().code;
      ASSERT_FALSE(recorder.texts().empty()) << c.name;
      std::string shown;
      for (const std::string& scan : testing::growing_table_scans(db(), recorder.texts())) shown += "\n  " + scan;
      EXPECT_TRUE(shown.empty()) << c.name << (preview ? " (screen)" : " (file)") << " scans:" << shown;
    }
  }
}

// The statements that read one account's, one party's or the money
// accounts' lines start from that slice, not from every entry of the book.
TEST_F(ReportQueryPlanTest, SliceReadsStartFromTheirIndex) {
  struct Case {
    const char* name;
    ReportRequest request;
    const char* fragment;  // picks the statement out of those the report ran
    const char* detail;    // what its plan must show
  };
  ReportRequest statement = report_request("accounts", "2025-02-01", "2025-12-31");
  statement.account_id = book_.cash.id;
  ReportRequest party = report_request("party", "2025-02-01", "2025-12-31");
  party.party_id = customer_;
  const std::vector<Case> cases = {
      {"account statement rows", statement, "ORDER BY e.date, e.id LIMIT", "SEARCH l USING INDEX lines_ledger"},
      {"party opening", party, "e.date < ?3", "SEARCH e USING INDEX entries_by_party"},
      {"party movements", party, "e.date BETWEEN ?3 AND ?4",
       "SEARCH e USING INDEX entries_by_party (book_id=? AND party_id=? AND date>? AND date<?)"},
      {"cash flow opening, its month", report_request("cashflow", "2025-02-01", "2025-12-31"), "entry_date < ?4",
       "SEARCH entry_lines USING COVERING INDEX lines_ledger (book_id=? AND posted=? AND account_id=? AND "
       "entry_date>? AND entry_date<?)"},
      {"activity table", report_request("jobs", "2025-01-01", "2025-12-31"), "l.activity_id IS NOT NULL",
       "SEARCH l USING INDEX lines_by_activity"},
  };
  for (const Case& c : cases) {
    testing::StatementRecorder recorder(db());
    ASSERT_TRUE(build(c.request).has_value()) << c.name;
    EXPECT_TRUE(testing::some_plan_shows(db(), recorder.texts(), c.fragment, c.detail))
        << c.name << " does not show '" << c.detail << "'";
  }
  // Inside a transaction that writes the opening memo stands aside and the whole sum runs.
  ASSERT_TRUE(db().exec("BEGIN IMMEDIATE").has_value());
  {
    testing::StatementRecorder recorder(db());
    ASSERT_TRUE(build(report_request("cashflow", "2025-02-01", "2025-12-31")).has_value());
    EXPECT_TRUE(testing::some_plan_shows(
        db(), recorder.texts(), "l.entry_date < ?3",
        "SEARCH l USING COVERING INDEX lines_ledger (book_id=? AND posted=? AND account_id=? AND entry_date<?)"));
  }
  ASSERT_TRUE(db().exec("ROLLBACK").has_value());
}

// The cash flow's months and kinds come from one reading of the cash lines,
// whichever way it reads them.
TEST_F(ReportQueryPlanTest, CashFlowReadsItsMovementsOnce) {
  for (const ReportRequest& request : {report_request("cashflow", "2025-02-01", "2025-12-31"), report_request("cashflow")}) {
    testing::StatementRecorder recorder(db());
    ASSERT_TRUE(build(request).has_value());
    const auto movements = std::count_if(recorder.texts().begin(), recorder.texts().end(), [](const std::string& sql) {
      return sql.find("SUM(l.amount) AS net") != std::string::npos || sql.find("SELECT l.entry_id") != std::string::npos;
    });
    EXPECT_EQ(movements, 1) << (request.from ? "a period" : "open");
  }
}

// Each way of reading the movements: the period's cash lines from the ledger
// index and its entries from the kind index alone, or the one deliberate pass
// over the line table, or the plain statement from the ledger index.
TEST_F(ReportQueryPlanTest, CashMovementsReadTheirSliceOrPassOnce) {
  struct Case {
    const char* name;
    CashLineRead read;
    const char* fragment;  // picks the statement out of those that ran
    const char* detail;    // what its plan must show
  };
  const char* kinds = "SEARCH entries USING COVERING INDEX entries_by_kind (book_id=? AND status=? AND kind=? AND "
                      "date>? AND date<?)";
  const char* ledger = "SEARCH l USING INDEX lines_ledger (book_id=? AND posted=? AND account_id=? AND entry_date>? "
                       "AND entry_date<?)";
  const std::vector<Case> cases = {
      {"index: lines", CashLineRead::ThroughIndex, "SELECT l.entry_id", ledger},
      {"index: entries", CashLineRead::ThroughIndex, "kind = ?2", kinds},
      {"pass: lines", CashLineRead::WholeTable, "NOT INDEXED", "SCAN l"},
      {"pass: entries", CashLineRead::WholeTable, "kind = ?2", kinds},
      {"plain", CashLineRead::PlainStatement, "SUM(l.amount) AS net", ledger},
  };
  for (const Case& c : cases) {
    for (const bool open : {false, true}) {
      const std::optional<Date> from = open ? std::nullopt : std::optional<Date>(date_of("2025-02-01"));
      const std::optional<Date> to = open ? std::nullopt : std::optional<Date>(date_of("2025-12-31"));
      testing::StatementRecorder recorder(db());
      ASSERT_TRUE(read_cash_movements(db(), book_.id, "TRY", from, to, c.read).has_value()) << c.name;
      EXPECT_TRUE(testing::some_plan_shows(db(), recorder.texts(), c.fragment, c.detail))
          << c.name << (open ? " (open)" : "") << " does not show '" << c.detail << "'";
      if (c.read == CashLineRead::WholeTable) continue;
      std::string shown;
      for (const std::string& scan : testing::growing_table_scans(db(), recorder.texts())) shown += "\n  " + scan;
      EXPECT_TRUE(shown.empty()) << c.name << " scans:" << shown;
    }
  }
}

}  // namespace
}  // namespace ov
