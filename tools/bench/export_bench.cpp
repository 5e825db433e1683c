// The export cases. Every side runs in a child process started afresh, so
// that its peak resident memory is its own work's and the open database's,
// and the sides of a round run one after the other, the order turned round
// every other round, so that a burst of load falls on both sides of a ratio.
// The baselines: the records report's document computed alone (what the
// export computed whole before it wrote a byte), and the same cells written
// straight with libxlsxwriter in its default mode from the rows as the
// repository reads them (what writing the workbook costs at the least).
#include "tools/bench/export_bench.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "core/amount_text.h"
#include "services/files/memory_file.h"
#include "services/reports/export/export.h"
#include "services/reports/engine.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/repo/books.h"
#include "storage/repo/reports.h"
#include "tools/bench/bench_cases.h"
#include "tools/bench/fail_fast.h"
#include "tools/bench/own_process.h"

namespace ov::bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kSideTag = "export-side";

// The most any format's export may hold at its peak, in MiB.
constexpr double kPeakGoalMib = 150;
// The most the XLSX export may take against the cells written straight:
// 1.2 times the 1.08 it took while it held the whole document and the
// writer's cells in memory (the median of five rounds in turn, 205,000
// records).
constexpr double kXlsxRatioGoal = 1.3;

struct SideRun {
  double seconds = 0;
  double before_mib = 0;  // resident when the timed work started: the program and the open database
  double peak_mib = 0;
  std::int64_t bytes = 0;  // of the file; 0 for the document alone
  std::int64_t rows = 0;   // of the document; 0 for the files
};

std::int64_t active_book(Connection& c) {
  return must(c.query_int64("SELECT CAST(value AS INTEGER) FROM settings WHERE key = 'active_book_id'"), "book");
}

std::string records_request(Date today) {
  return std::string(R"({"kind":"records","today":")") + date_text(today) + "\"}";
}

// The same eleven cells of every record that the records report gives,
// written straight into a workbook in memory as the report writer did.
std::int64_t write_cells_straight(Connection& c, std::int64_t book_id) {
  const Book book = must(load_book(c, book_id), "book");
  std::vector<IncomeExpenseEntry> records;
  for (std::int64_t offset = 0;; offset += kReportPageSize) {
    std::vector<IncomeExpenseEntry> page = must(
        list_income_expense_entries(c, book_id, std::nullopt, std::nullopt, kReportPageSize, offset), "records");
    const bool last = static_cast<std::int64_t>(page.size()) < kReportPageSize;
    records.insert(records.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    if (last) break;
  }
  std::optional<MemoryFile> file = MemoryFile::create();
  if (!file) die("no memory file");
  lxw_workbook* workbook = workbook_new(file->path().c_str());
  lxw_format* date = workbook_add_format(workbook);
  format_set_num_format(date, "dd.mm.yyyy");
  lxw_format* money = workbook_add_format(workbook);
  format_set_num_format(money, "#,##0.00");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rapor");
  const char* heads[] = {"Tarih", "İşlem türü", "Tutar",      "Kategori",    "Alt kategori",      "Hesap",
                         "Kişi",  "Faaliyet",   "Açıklama", "Para birimi", "Dövizli hesap kuru"};
  for (lxw_col_t k = 0; k < 11; ++k) worksheet_write_string(sheet, 0, k, heads[k], nullptr);
  auto text = [&](lxw_row_t row, lxw_col_t col, const std::optional<std::string>& value) {
    if (value) worksheet_write_string(sheet, row, col, value->c_str(), nullptr);
  };
  lxw_row_t row = 1;
  for (const IncomeExpenseEntry& r : records) {
    lxw_datetime when{r.date.year, r.date.month, r.date.day, 0, 0, 0.0};
    worksheet_write_datetime(sheet, row, 0, &when, date);
    worksheet_write_string(sheet, row, 1, r.income ? "Gelir" : "Gider", nullptr);
    worksheet_write_number(sheet, row, 2, static_cast<double>(r.amount) / 100.0, money);
    text(row, 3, r.category_parent ? r.category_parent : r.category);
    if (r.category_parent) text(row, 4, r.category);
    text(row, 5, r.money_account);
    text(row, 6, r.party);
    text(row, 7, r.activity);
    text(row, 8, r.description);
    worksheet_write_string(sheet, row, 9, book.base_currency.c_str(), nullptr);
    if (r.money_account && r.money_currency && r.money_rate_micro && *r.money_currency != book.base_currency) {
      text(row, 10, trim_decimal_zeros(format_amount(*r.money_rate_micro, 6)) + " (" + *r.money_currency + ")");
    }
    ++row;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  if (workbook_close(workbook) != LXW_NO_ERROR) die("the straight workbook failed");
  const std::optional<std::string> bytes = file->read_all();
  if (!bytes) die("cannot read the straight workbook");
  const FileBytes copy(bytes->begin(), bytes->end());
  return static_cast<std::int64_t>(copy.size());
}

SideRun run_side(const fs::path& data_folder, const std::string& side) {
  const std::string out = run_own_process({"--export-side", data_folder.string(), side}, "the export side " + side);
  SideRun r;
  std::istringstream line(out.substr(std::min(out.size(), out.find(kSideTag))));
  std::string tag, named;
  line >> tag >> named >> r.seconds >> r.before_mib >> r.peak_mib >> r.bytes >> r.rows;
  if (tag != kSideTag || named != side || !line) die("the export side " + side + " said: " + out);
  return r;
}

double megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

template <typename T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

void export_side_alone(const fs::path& data_folder, Date today, const std::string& side) {
  SideRun r;
  if (side == "xlsx" || side == "csv" || side == "pdf") {
    // The file goes into a folder of this process, without a dialog; inside
    // the data folder, which goes with it even when this process fails.
    const fs::path target = data_folder / ("export-" + std::to_string(::getpid()));
    fs::create_directories(target);
    ::setenv("ORVANTA_DENEME_KAYIT", target.c_str(), 1);
    BenchRun run(data_folder, today, BenchSettings{});
    std::int64_t book = 0;
    {
      Connection c = must(open_database(database_file_path(data_folder)), "open");
      book = active_book(c);
    }
    const std::string args = "{\"bookId\":" + std::to_string(book) + ",\"request\":" + records_request(today) +
                             ",\"format\":\"" + side + "\",\"dialogTitle\":\"Kaydet\"}";
    r.before_mib = resident_mib();
    const auto t0 = Clock::now();
    const std::string reply = run.call("export_report", args);
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peak_mib = static_cast<double>(peak_rss_kib()) / 1024.0;
    for (const fs::directory_entry& entry : fs::directory_iterator(target)) {
      r.bytes += static_cast<std::int64_t>(entry.file_size());
    }
    if (r.bytes == 0) die("export_report wrote no file: " + reply);
    fs::remove_all(target);
  } else if (side == "document" || side == "straight") {
    Connection c = must(open_database(database_file_path(data_folder)), "open");
    const std::int64_t book = active_book(c);
    r.before_mib = resident_mib();
    const auto t0 = Clock::now();
    if (side == "document") {
      ReportRequest request;
      request.kind = "records";
      request.today = today;
      const ReportView view = must(build_report(c, book, request, false), "records report");
      r.rows = static_cast<std::int64_t>(view.tables.at(0).rows.size());
    } else {
      r.bytes = write_cells_straight(c, book);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peak_mib = static_cast<double>(peak_rss_kib()) / 1024.0;
  } else {
    die("unknown export side " + side);
  }
  std::printf("%s %s %.6f %.3f %.3f %lld %lld\n", kSideTag, side.c_str(), r.seconds, r.before_mib, r.peak_mib,
              static_cast<long long>(r.bytes), static_cast<long long>(r.rows));
}

void export_cases(const fs::path& data_folder, bool quick) {
  const std::vector<std::string> sides = {"xlsx", "csv", "pdf", "document", "straight"};
  // Three rounds moved the XLSX ratio from 1.0 to 1.3 between runs on a
  // loaded machine; five hold it within a tenth.
  const int rounds = quick ? 1 : 5;
  std::map<std::string, std::vector<SideRun>> runs;
  std::map<std::string, std::vector<double>> ratios;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::string> order = sides;
    if (round % 2 == 1) std::reverse(order.begin(), order.end());
    std::map<std::string, SideRun> now;
    for (const std::string& side : order) now[side] = run_side(data_folder, side);
    for (const auto& [side, run] : now) runs[side].push_back(run);
    ratios["xlsx"].push_back(now["xlsx"].seconds / now["straight"].seconds);
    ratios["csv"].push_back(now["csv"].seconds / now["document"].seconds);
    ratios["pdf"].push_back(now["pdf"].seconds / now["document"].seconds);
  }
  auto seconds_of = [&](const std::string& side) {
    std::vector<double> s;
    for (const SideRun& run : runs[side]) s.push_back(run.seconds);
    return median(s);
  };
  auto peak_of = [&](const std::string& side) {
    double peak = 0;
    for (const SideRun& run : runs[side]) peak = std::max(peak, run.peak_mib);
    return peak;
  };
  const SideRun& document = runs["document"].front();
  std::printf("\n== export of the records report, %lld records, each side in a process of its own (median of %d "
              "rounds in turn; peak: the highest of the rounds)\n",
              static_cast<long long>(document.rows), rounds);
  std::printf("%-44s %10s %12s %10s\n", "side", "time", "peak RSS", "file");
  for (const std::string& side : sides) {
    const SideRun& first = runs[side].front();
    const std::string name = side == "document"   ? "the report document alone"
                             : side == "straight" ? "the same cells straight into libxlsxwriter"
                                                  : "export_report records " + side;
    std::printf("%-44s %8.3f s %9.1f MB", name.c_str(), seconds_of(side), peak_of(side));
    if (first.bytes > 0) std::printf(" %7.1f MB", megabytes(first.bytes));
    std::printf("   (%.1f MB before the work)", first.before_mib);
    if (ratios.contains(side)) {
      std::printf(" (peak goal <= %.0f: %s)", kPeakGoalMib, peak_of(side) <= kPeakGoalMib ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  for (const std::string& side : {std::string("xlsx"), std::string("csv"), std::string("pdf")}) {
    const double ratio = median(ratios[side]);
    std::printf("export_report records %-22s ratio %6.2f to %s", side.c_str(), ratio,
                side == "xlsx" ? "the cells straight" : "the document alone");
    if (side == "xlsx") std::printf(" (goal <= %.1f: %s)", kXlsxRatioGoal, ratio <= kXlsxRatioGoal ? "met" : "MISSED");
    std::printf("\n");
  }
}

}  // namespace ov::bench
