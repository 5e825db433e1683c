// orvanta-bench: generated books of 10k, 100k and (with --large) 1M entries,
// and the cost of the commands over them next to the cheapest hand-written
// SQLite work that yields the same reply data, measured in the same run on
// the same file. Each line prints the command's time, the baseline's time
// and their ratio; the closing table prints each cost's log-log slope from
// the middle size to the largest.
//
//   orvanta-bench --generate N --data-dir DIR   write a generated book of N
//                                               entries into the data folder DIR
//   orvanta-bench [--large] [--sizes N,N,..] [--cache DIR] [--no-journal-tools]
//                 [--cases GROUP,..]            only these groups of cases
//   orvanta-bench --smoke                       every case once on two tiny books
//
// The export group runs once, on a book of its own of about 205,000 records
// (a tiny one with --smoke), whatever the sizes.
//
// --cache keeps the generated data folders under DIR/N and reuses them.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/dispatch/dispatcher.h"
#include "shell/state.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/db_slot.h"
#include "storage/json/value.h"
#include "storage/statement.h"
#include "tools/bench/bench_cases.h"
#include "tools/bench/book_generator.h"
#include "tools/bench/export_bench.h"
#include "tools/bench/fail_fast.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace ov::bench;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

ov::Date last_day() { return *ov::parse_date("2025-12-31"); }

struct Options {
  std::optional<std::int64_t> generate;
  std::optional<fs::path> data_dir;
  std::optional<fs::path> cache;
  std::vector<std::int64_t> sizes = {10'000, 100'000};
  bool journal_tools = true;
  bool smoke = false;
  std::vector<std::string> groups;
};

std::vector<std::string> split_list(const std::string& list) {
  std::vector<std::string> parts;
  for (std::size_t pos = 0; pos < list.size();) {
    std::size_t comma = list.find(',', pos);
    if (comma == std::string::npos) comma = list.size();
    parts.push_back(list.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return parts;
}

Options parse_options(int argc, char** argv) {
  Options o;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) die(std::string("missing value after ") + argv[i]);
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--generate") {
      o.generate = std::stoll(value(i));
    } else if (arg == "--data-dir") {
      o.data_dir = value(i);
    } else if (arg == "--cache") {
      o.cache = value(i);
    } else if (arg == "--large") {
      o.sizes = {10'000, 100'000, 1'000'000};
    } else if (arg == "--sizes") {
      o.sizes.clear();
      for (const std::string& size : split_list(value(i))) o.sizes.push_back(std::stoll(size));
    } else if (arg == "--cases") {
      o.groups = split_list(value(i));
    } else if (arg == "--smoke") {
      o.smoke = true;
      o.sizes = {300, 600};  // two, for the slopes' code
      o.journal_tools = false;
    } else if (arg == "--no-journal-tools") {
      o.journal_tools = false;
    } else if (arg == "--help" || arg == "-h") {
      std::printf(
          "usage: orvanta-bench --generate N --data-dir DIR\n"
          "       orvanta-bench [--large] [--sizes N,N,...] [--cache DIR] [--no-journal-tools]\n"
          "                     [--cases lists,pages,dashboard,accounts,reports,posting,import,export]\n"
          "       orvanta-bench --smoke   (every case once on two tiny books: a check, not a measurement)\n");
      std::exit(0);
    } else {
      die("unknown argument " + arg);
    }
  }
  return o;
}

GeneratedLedger generate_into(const fs::path& dir, std::int64_t entries) {
  GeneratorOptions g;
  g.entries = entries;
  g.last_day = last_day();
  const auto t0 = Clock::now();
  GeneratedLedger ledger = must(generate_data_folder(dir, g), "generate");
  std::int64_t posted = 0;
  for (const GeneratedBook& b : ledger.books) posted += b.posted + b.refunds + b.transfers;
  std::printf("generated %lld entries in %zu books into %s in %.1f s\n", static_cast<long long>(posted),
              ledger.books.size(), dir.c_str(), seconds_since(t0));
  return ledger;
}

// A data folder with a generated book of the size: from the cache when it
// holds one, else made afresh (and kept when a cache is given).
struct Folder {
  fs::path dir;
  bool temporary = false;
};

Folder folder_for(const Options& o, std::int64_t entries) {
  if (o.cache) {
    const fs::path dir = *o.cache / std::to_string(entries);
    if (!fs::exists(ov::database_file_path(dir))) {
      std::error_code ec;
      fs::remove_all(dir, ec);
      generate_into(dir, entries);
    }
    // The cases write (postings, an import): they work on a copy.
    const fs::path copy = fs::temp_directory_path() / ("orvanta-bench-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(entries));
    copy_to_disk(dir, copy);
    return {copy, true};
  }
  const fs::path dir = fs::temp_directory_path() / ("orvanta-bench-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(entries));
  generate_into(dir, entries);
  return {dir, true};
}

double slope(double cost_small, double cost_large, double size_small, double size_large) {
  return std::log(cost_large / cost_small) / std::log(size_large / size_small);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--import-run") {
    // The import case's child: --import-run DATA_DIR BOOK_ID FILE
    BenchRun run(argv[2], last_day(), BenchSettings{});
    run.import_run_alone(std::stoll(argv[3]), argv[4]);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--export-side") {
    // An export case's child: --export-side DATA_DIR SIDE
    export_side_alone(argv[2], last_day(), argv[3]);
    return 0;
  }
  const Options o = parse_options(argc, argv);
  if (o.generate) {
    if (!o.data_dir) die("--generate needs --data-dir");
    generate_into(*o.data_dir, *o.generate);
    return 0;
  }

  // cost per case and size, for the slopes
  std::map<std::string, std::map<std::int64_t, Measured>> costs;
  std::vector<std::string> order;
  // The last two sizes' runs stay open for the slope cases timed in turn.
  struct Open {
    Folder folder;
    std::unique_ptr<BenchRun> run;
  };
  std::vector<Open> open;
  auto close = [](Open& done) {
    done.run.reset();
    if (done.folder.temporary) {
      std::error_code ec;
      fs::remove_all(done.folder.dir, ec);
    }
  };
  const auto wanted = [&](std::string_view group) {
    return o.groups.empty() || std::ranges::find(o.groups, group) != o.groups.end();
  };
  // Only the export group: no book of each size is made.
  const bool size_groups =
      o.groups.empty() || std::ranges::any_of(o.groups, [](const std::string& g) { return g != "export"; });
  for (const std::int64_t size : size_groups ? o.sizes : std::vector<std::int64_t>{}) {
    Open now{folder_for(o, size), nullptr};
    std::printf("\n== %lld entries\n", static_cast<long long>(size));
    now.run = std::make_unique<BenchRun>(
        now.folder.dir, last_day(),
        BenchSettings{.journal_tools = o.journal_tools && size == 100'000, .quick = o.smoke, .groups = o.groups});
    for (const Measured& m : now.run->measure_all()) {
      if (!costs.contains(m.name)) order.push_back(m.name);
      costs[m.name][size] = m;
    }
    if (open.size() == 2) {
      close(open.front());
      open.erase(open.begin());
    }
    open.push_back(std::move(now));
  }
  if (size_groups && o.sizes.size() >= 2) {
    const std::int64_t small = o.sizes[o.sizes.size() - 2];
    const std::int64_t large = o.sizes.back();
    std::map<std::string, InTurnCosts> in_turn;
    for (InTurnCosts& c : time_in_turn(*open[0].run, *open[1].run)) in_turn[c.name] = std::move(c);
    std::printf("\n== log-log slope of each cost from %lld to %lld entries\n", static_cast<long long>(small),
                static_cast<long long>(large));
    std::printf("(a case with a goal: both sizes timed again in turn, after every case ran; the others from the\n"
                " figures above, taken minutes apart)\n");
    std::printf("%-44s %10s %10s\n", "case", "command", "baseline");
    for (const std::string& name : order) {
      const auto& by_size = costs[name];
      if (!by_size.contains(small) || !by_size.contains(large)) continue;
      const Measured& a = by_size.at(small);
      const Measured& b = by_size.at(large);
      double command = slope(a.command, b.command, small, large);
      double baseline = a.baseline > 0 ? slope(a.baseline, b.baseline, small, large) : 0.0;
      std::string goal;
      if (const auto it = in_turn.find(name); it != in_turn.end()) {
        const InTurnCosts& c = it->second;
        command = slope(c.small_command, c.large_command, small, large);
        baseline = slope(c.small_baseline, c.large_baseline, small, large);
        goal = command <= c.slope_goal ? "  (goal met)" : "  (goal missed)";
      }
      std::printf("%-44s %10.2f %10.2f%s\n", name.c_str(), command, baseline, goal.c_str());
    }
  }
  for (Open& left : open) close(left);
  if (wanted("export")) {
    Open exported{folder_for(o, o.smoke ? o.sizes.front() : kExportEntries), nullptr};
    export_cases(exported.folder.dir, o.smoke);
    close(exported);
  }
  return 0;
}
