// The report engine: the one entry point that checks a report request and
// runs the builder of its key, what every builder is handed, the builders
// themselves, and the row-limit, paging and wording helpers they share.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "services/reports/catalogue.h"
#include "services/reports/document.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"

namespace ov {

class Connection;

// The most body rows a table that honours the limit shows on the screen.
inline constexpr std::uint64_t kReportRowLimit = 300;
// The largest page one query of a report reads; keeps a file export's
// result sets bounded.
inline constexpr std::int64_t kReportPageSize = 1'000'000;

// What the engine hands a builder; lives for one build_report call.
struct ReportContext {
  Connection& connection;
  const Book& book;
  const ReportRequest& request;
  bool preview = false;  // true for the screen, false for a file
  std::uint64_t row_limit = kReportRowLimit;
  MinorDigits minor_digits = 2;  // of the book's base currency
  // For a file that is written while the rows are read: a builder of a long
  // table may leave its rows to be read then (ReportTable::streamed).
  bool stream_rows = false;
};

// Loads the book, refuses to < from (invalid_date_range), then runs the
// builder of request.kind (unknown_report when none matches, compared byte
// for byte). Reads only.
Result<ReportView> build_report(Connection& connection, std::int64_t book_id, const ReportRequest& request,
                                bool preview);
// The document of a file export: build_report without the screen limit,
// whose long tables may be left to be read while the file is written
// (ReportTable::streamed). Render it before anything else runs on the
// connection, and before the database lock is released.
Result<ReportView> build_report_for_file(Connection& connection, std::int64_t book_id, const ReportRequest& request);

// --- shared by the builders ------------------------------------------------

// The accrual note of the summary, categories, income and expense, and
// records reports.
inline constexpr std::string_view kAccrualNote =
    "Bu rapor tahakkuk esaslıdır: vadeli satış ve alış, yapıldığı gün gelir ya da gider sayılır. Kasaya ve "
    "bankaya gerçekten giren ve çıkan para için Nakit akışı raporuna bakın.";
// The empty-cell note of the farm and livestock reports.
inline constexpr std::string_view kEmptyCellNote =
    "Boş hücre \"hesaplanamıyor\" demektir: alan, hayvan sayısı ya da üretim miktarı girilmemiştir. Eksik "
    "veriden tahmin üretilmez.";

// How many of `count` rows a table that honours the row limit shows: all of
// them for a file, at most the row limit on the screen.
std::int64_t report_rows_wanted(const ReportContext& ctx, std::int64_t count);

// Reads rows [first, end) in pages of at most kReportPageSize: calls
// page(limit, offset), which appends what it read and answers how many rows
// that were; stops early when a page comes back empty. The first error ends
// the reading and is returned.
using ReportPageReader = std::function<Result<std::int64_t>(std::int64_t limit, std::int64_t offset)>;
Status read_report_pages(std::int64_t first, std::int64_t end, const ReportPageReader& page);

// --- the builders, one per report key -----------------------------------------
// Each returns a whole document or an error, never a part.

enum class IncomeExpenseDirection : std::uint8_t { Income, Expense };

Result<ReportView> build_summary_report(const ReportContext& ctx);
Result<ReportView> build_income_expense_report(const ReportContext& ctx, IncomeExpenseDirection direction);
Result<ReportView> build_categories_report(const ReportContext& ctx);
// `accounts` without a picked account.
Result<ReportView> build_accounts_overview_report(const ReportContext& ctx);
// `accounts` with a picked account (card_only false), and the cards report's
// statement of one card (card_only true).
Result<ReportView> build_account_statement(const ReportContext& ctx, std::int64_t account_id, bool card_only);
Result<ReportView> build_cash_flow_report(const ReportContext& ctx);
Result<ReportView> build_records_report(const ReportContext& ctx);
Result<ReportView> build_debts_report(const ReportContext& ctx);
Result<ReportView> build_party_statement(const ReportContext& ctx);
Result<ReportView> build_loans_report(const ReportContext& ctx);
Result<ReportView> build_cards_report(const ReportContext& ctx);
Result<ReportView> build_budget_report(const ReportContext& ctx);
Result<ReportView> build_recurring_report(const ReportContext& ctx);
Result<ReportView> build_activities_report(const ReportContext& ctx);
Result<ReportView> build_assets_report(const ReportContext& ctx);
// The work reports. Their shared tables are declared in
// services/reports/work_tables.h (kept by the work reports' author).
Result<ReportView> build_farm_report(const ReportContext& ctx);
Result<ReportView> build_livestock_report(const ReportContext& ctx);
Result<ReportView> build_branches_report(const ReportContext& ctx);
Result<ReportView> build_channels_report(const ReportContext& ctx);
Result<ReportView> build_jobs_report(const ReportContext& ctx);

// --- money-account helpers of the statement reports -------------------------
// Defined beside the account statement (account_statement_report.cpp).

// The Turkish label of an entry kind in a statement row ("Gelir", "Tahsilat", ...).
std::string_view entry_kind_label(EntryKind kind);
// A money cell in the book's currency; otherwise a number cell worded in the
// account's currency with its code ("1.250,50 USD").
Result<ReportCell> account_money_cell(Connection& connection, const Book& book, std::string_view currency,
                                      Amount amount);
// The book's non-system cash, bank and card accounts, archived ones too, in
// account list order.
Result<std::vector<Account>> load_money_accounts(Connection& connection, std::int64_t book_id);

}  // namespace ov
