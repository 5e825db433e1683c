// The benchmark's cases over one generated data folder: each runs a command
// through the dispatcher and, beside it, the cheapest hand-written SQLite
// work that yields the same reply data on the same connection.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"

namespace ov::bench {

struct Measured {
  std::string name;
  double command = 0;   // seconds per call (or per row for the import cases)
  double baseline = 0;  // the same for the direct work; 0 when there is none
  std::optional<double> ratio;  // the median of rounds' ratios, when both were timed in turn
  std::optional<double> ratio_goal;  // the most the ratio may be
  std::optional<double> slope_goal;  // the most the log-log slope may be
};

// A case with a slope goal, held with everything it calls by value so that
// it can be called again while its run lives.
struct SlopeCase {
  std::string name;
  std::function<void()> command, baseline;
  double slope_goal = 0;
};

// A slope case's seconds per call at two sizes, timed in turn.
struct InTurnCosts {
  std::string name;
  double small_command = 0, large_command = 0, small_baseline = 0, large_baseline = 0;
  double slope_goal = 0;
};

struct BenchSettings {
  bool journal_tools = false;  // compare the reports with ledger and hledger
  bool quick = false;          // one call per case: a smoke run, not a measurement
  // The groups of cases to run (lists, pages, dashboard, accounts, reports,
  // posting, import); empty runs them all.
  std::vector<std::string> groups;
};

// Copies a folder to `to`, in place of anything there, and writes the copy
// out to the disk: a copy that the kernel wrote back while cases run would
// land in their times (0.7 GB at 1M, the first page's time above all).
void copy_to_disk(const std::filesystem::path& from, const std::filesystem::path& to);

class BenchRun {
 public:
  // Opens the data folder's database under an application state of its own.
  BenchRun(const std::filesystem::path& data_folder, Date today, BenchSettings settings);
  ~BenchRun();

  // Runs every case, printing one line each as it finishes.
  std::vector<Measured> measure_all();

  // The import case's run of one file into one book, made in a process of
  // its own so that what it holds in memory is the run's and the open
  // database's alone; prints one line for the parent process to read.
  void import_run_alone(std::int64_t book_id, const std::filesystem::path& file);

  // One command through the dispatcher, answered before this returns; a
  // failed command ends the benchmark.
  std::string call(const std::string& name, const std::string& args);

  // The cases with a slope goal that measure_all ran.
  const std::vector<SlopeCase>& slope_cases() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// Each slope case of both runs, the two sizes' command and baseline timed in
// rounds in turn: a slope from costs measured minutes apart carries the
// machine's drift between them (a 1.5x drift moves a slope by 0.18 from
// 100k to 1M), and these costs are a few milliseconds.
std::vector<InTurnCosts> time_in_turn(const BenchRun& small, const BenchRun& large);

}  // namespace ov::bench
