// The process-wide log sink and the building of records for it.
#include "core/log.h"

#include <atomic>
#include <exception>
#include <span>

namespace ov {
namespace {

std::atomic<LogSink*> g_sink{nullptr};

void write_record(LogLevel level, std::string_view module, std::string_view message, std::span<const LogArg> fields,
                  const LogArg* last = nullptr) {
  LogSink* sink = g_sink.load(std::memory_order_acquire);
  if (sink == nullptr) return;  // nothing installed: not even the record is built
  LogRecord record;
  record.level = level;
  record.module = std::string(module);
  record.message = std::string(message);
  record.fields.reserve(fields.size() + (last ? 1 : 0));
  for (const auto& f : fields) record.fields.push_back({std::string(f.key), std::string(f.value), f.quoted});
  if (last) record.fields.push_back({std::string(last->key), std::string(last->value), last->quoted});
  sink->write(record);
}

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

void log_write(LogLevel level, std::string_view module, std::string_view message, LogFields fields) noexcept {
  try {
    write_record(level, module, message, std::span<const LogArg>(fields.begin(), fields.size()));
  } catch (...) {
    // Out of memory for the record: the line is lost, the caller goes on.
  }
}

const char* current_exception_text() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void log_contained_fault(std::string_view module, std::string_view message, LogFields fields) noexcept {
  try {
    const LogArg error{"error", current_exception_text(), true};
    write_record(LogLevel::Error, module, message, std::span<const LogArg>(fields.begin(), fields.size()), &error);
  } catch (...) {
    // Out of memory for the record itself: the fault stays contained, unlogged.
  }
}

}  // namespace ov
