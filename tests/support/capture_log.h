// A log sink for tests: installs itself for its lifetime and keeps every record.
#pragma once

#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/log.h"

namespace ov::testing {

class CaptureLog : public LogSink {
 public:
  CaptureLog();  // becomes the process-wide sink
  ~CaptureLog() override;  // puts the previous sink back
  CaptureLog(const CaptureLog&) = delete;
  CaptureLog& operator=(const CaptureLog&) = delete;

  void write(const LogRecord& record) override;

  std::vector<LogRecord> records() const;
  // Records with this level and message.
  std::vector<LogRecord> matching(LogLevel level, std::string_view message) const;
  std::size_t count(LogLevel level, std::string_view message) const { return matching(level, message).size(); }
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
  LogSink* previous_ = nullptr;
};

}  // namespace ov::testing
