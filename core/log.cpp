// The process-wide log sink and the building of records for it.
#include "core/log.h"

#include <atomic>

namespace ov {
namespace {

std::atomic<LogSink*> g_sink{nullptr};

}  // namespace

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
  }
  return "INFO";
}

std::string LogRecord::field(std::string_view key) const {
  for (const auto& f : fields) {
    if (f.key == key) return f.value;
  }
  return {};
}

LogSink* set_log_sink(LogSink* sink) { return g_sink.exchange(sink, std::memory_order_acq_rel); }

bool install_log_sink(LogSink* sink) {
  LogSink* none = nullptr;
  return g_sink.compare_exchange_strong(none, sink, std::memory_order_acq_rel);
}

void log_write(LogLevel level, std::string_view module, std::string_view message, LogFields fields) {
  LogSink* sink = g_sink.load(std::memory_order_acquire);
  if (sink == nullptr) return;  // nothing installed: not even the record is built
  LogRecord record;
  record.level = level;
  record.module = std::string(module);
  record.message = std::string(message);
  record.fields.reserve(fields.size());
  for (const auto& f : fields) record.fields.push_back({std::string(f.key), std::string(f.value), f.quoted});
  sink->write(record);
}

}  // namespace ov
