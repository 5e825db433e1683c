// The logging interface: levelled records with ordered named fields, handed
// to one process-wide sink that the application shell installs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov {

enum class LogLevel : std::uint8_t { Error, Warn, Info, Debug };

// "ERROR", "WARN", "INFO" or "DEBUG".
std::string_view log_level_name(LogLevel level);

struct LogField {
  std::string key;
  std::string value;
  // Plain text is written quoted with escapes; displayed values (codes,
  // versions, error texts, numbers) are written as they stand.
  bool quoted = false;
  bool operator==(const LogField&) const = default;
};

struct LogRecord {
  LogLevel level = LogLevel::Info;
  std::string module;   // the subsystem that wrote it, such as "storage"
  std::string message;  // the fixed message text
  std::vector<LogField> fields;  // in the order the writer gave them

  // The value of the first field named `key`, or empty when there is none.
  std::string field(std::string_view key) const;
};

// Receives every record; called from whichever thread logs, so it must be
// safe to call concurrently.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogRecord& record) = 0;
};

// Installs the process-wide sink (nullptr removes it) and returns the one it
// replaces. The sink must stay alive until no thread can still be logging.
LogSink* set_log_sink(LogSink* sink);
// Installs the sink only when none is installed; false leaves the old one.
bool install_log_sink(LogSink* sink);

// One named field as a caller writes it: {"code", code} or {"command", name, true}.
struct LogArg {
  std::string_view key;
  std::string_view value;
  bool quoted = false;
};
using LogFields = std::initializer_list<LogArg>;

// Builds a record and hands it to the sink; does nothing when none is set.
// Never throws: a record that cannot be built or written (memory ran out) is
// dropped, so that logging is safe in destructors, catch blocks and threads.
void log_write(LogLevel level, std::string_view module, std::string_view message, LogFields fields = {}) noexcept;

inline void log_error(std::string_view module, std::string_view message, LogFields fields = {}) noexcept {
  log_write(LogLevel::Error, module, message, fields);
}
inline void log_warn(std::string_view module, std::string_view message, LogFields fields = {}) noexcept {
  log_write(LogLevel::Warn, module, message, fields);
}
inline void log_info(std::string_view module, std::string_view message, LogFields fields = {}) noexcept {
  log_write(LogLevel::Info, module, message, fields);
}
inline void log_debug(std::string_view module, std::string_view message, LogFields fields = {}) noexcept {
  log_write(LogLevel::Debug, module, message, fields);
}

// The text of the exception being handled ("unknown exception" for one that
// is no std::exception); only inside a catch block. Allocates nothing, so it
// also serves after std::bad_alloc.
const char* current_exception_text() noexcept;

// Inside a catch block: one ERROR record with the exception's text in the
// field `error`, after `fields`. Never throws: a thread that contains a fault
// must not die of reporting it.
void log_contained_fault(std::string_view module, std::string_view message, LogFields fields = {}) noexcept;

}  // namespace ov
