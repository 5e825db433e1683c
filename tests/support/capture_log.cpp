// The capturing log sink used by tests that check what was logged.
#include "support/capture_log.h"

namespace ov::testing {

CaptureLog::CaptureLog() { previous_ = set_log_sink(this); }

CaptureLog::~CaptureLog() { set_log_sink(previous_); }

void CaptureLog::write(const LogRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<LogRecord> CaptureLog::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<LogRecord> CaptureLog::matching(LogLevel level, std::string_view message) const {
  std::lock_guard lock(mutex_);
  std::vector<LogRecord> out;
  for (const auto& r : records_) {
    if (r.level == level && r.message == message) out.push_back(r);
  }
  return out;
}

void CaptureLog::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace ov::testing
