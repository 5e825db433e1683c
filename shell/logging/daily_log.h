// The daily log file: line format, retention, the bounded queue that drops
// rather than blocks, and the one worker thread that writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/date.h"
#include "core/log.h"
#include "shell/state.h"

namespace ov {

inline constexpr std::size_t kLogQueueCapacity = 128'000;
inline constexpr std::size_t kMaxLogFiles = 14;

// "2025-03-07T09:05:03.123456Z  INFO orvanta_lib: uygulama başladı version=1.0.0\n"
std::string format_log_line(const LogRecord& record, FileTime at);
// "orvanta.2025-03-07.log"
std::string log_file_name(Date day);
// Deletes the oldest log files by creation time (modification time where the
// file system keeps none) until max_files - 1 remain; failures go to stderr.
void apply_log_retention(const std::filesystem::path& folder, std::size_t max_files = kMaxLogFiles);

struct LogQueueState;

// The process-wide sink: filters below INFO, formats on the logging thread and
// queues the line for the writer thread; a full queue drops the line.
class FileLog final : public LogSink {
 public:
  ~FileLog() override;
  void write(const LogRecord& record) override;
  // Waits at most `timeout` until every line queued so far is written.
  bool flush(std::chrono::milliseconds timeout);
  std::uint64_t dropped() const;

  // Opens today's file in `folder` (retention first); nullptr and the
  // writer's error text when it cannot be opened.
  static std::unique_ptr<FileLog> open(const std::filesystem::path& folder, std::string* error,
                                       const Clock& clock = system_clock(),
                                       std::size_t capacity = kLogQueueCapacity);

 private:
  FileLog() = default;
  std::shared_ptr<LogQueueState> state_;
  const Clock* clock_ = nullptr;
};

// Starts logging for the process: the guard keeps the sink and its worker;
// none (with the message on stderr) when the file cannot be opened or a sink
// is already installed.
std::unique_ptr<LogGuard> start_logging(const std::filesystem::path& folder, const Clock& clock = system_clock());

// Waits (bounded) until the installed file log has written what is queued.
bool flush_log(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

}  // namespace ov
