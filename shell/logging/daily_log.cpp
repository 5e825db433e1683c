// Daily log file writer. Threads that log only format and enqueue; the
// worker alone touches files, so a slow disk never delays a command.
#include "shell/logging/daily_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/folder_entries.h"
#include "storage/private_files.h"
#include "storage/utf8.h"

namespace ov {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

std::int64_t unix_micros(FileTime at) {
  if (at < kUnixEpochFileTime) return 0;
  return (at - kUnixEpochFileTime) / 10;
}

Date day_of(std::int64_t unix_seconds) {
  auto d = date_from_days(unix_seconds / kSecondsPerDay);
  return d ? *d : Date{};
}

std::string_view level_text(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return " WARN";
    case LogLevel::Info: return " INFO";
    case LogLevel::Debug: return "DEBUG";
  }
  return " INFO";
}

void append_quoted_value(std::string& out, std::string_view v) {
  out.push_back('"');
  for (unsigned char c : v) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// The file's creation time where the file system records one, else its
// modification time, so that retention still works without birth times.
std::optional<std::int64_t> age_key(const std::filesystem::path& p) {
  struct statx sx {};
  if (statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    if (sx.stx_mask & STATX_BTIME) return sx.stx_btime.tv_sec * 1'000'000'000LL + sx.stx_btime.tv_nsec;
    if (sx.stx_mask & STATX_MTIME) return sx.stx_mtime.tv_sec * 1'000'000'000LL + sx.stx_mtime.tv_nsec;
  }
  return std::nullopt;
}

}  // namespace

std::string log_file_name(Date day) { return "orvanta." + date_text(day) + ".log"; }

std::string format_log_line(const LogRecord& record, FileTime at) {
  std::int64_t micros = unix_micros(at);
  std::int64_t secs = micros / 1'000'000;
  std::int64_t sod = secs % kSecondsPerDay;
  char head[64];
  std::snprintf(head, sizeof head, "%sT%02d:%02d:%02d.%06dZ ", date_text(day_of(secs)).c_str(),
                static_cast<int>(sod / 3600), static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60),
                static_cast<int>(micros % 1'000'000));
  std::string line = head;
  line += level_text(record.level);
  line += ' ';
  line += record.module;
  line += ": ";
  line += record.message;
  for (const auto& f : record.fields) {
    line += ' ';
    line += f.key;
    line += '=';
    if (f.quoted)
      append_quoted_value(line, f.value);
    else
      line += f.value;
  }
  line += '\n';
  return line;
}

void apply_log_retention(const std::filesystem::path& folder, std::size_t max_files) {
  std::vector<std::pair<std::int64_t, std::filesystem::path>> files;
  auto entries = folder_entries(folder);
  if (!entries) {
    std::cerr << "günlük klasörü okunamadı: " << entries.error().message() << "\n";
    return;
  }
  for (const FolderEntry& entry : *entries) {
    const std::string& name = entry.name;
    if (!is_valid_utf8(name) || !name.starts_with("orvanta") || !name.ends_with("log")) continue;
    const std::filesystem::path p = folder / name;
    std::error_code sec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(p, sec))) continue;
    auto key = age_key(p);
    if (!key) continue;
    files.emplace_back(*key, p);
  }
  if (files.size() < max_files) return;
  std::sort(files.begin(), files.end());
  std::size_t excess = files.size() - (max_files - 1);
  for (std::size_t i = 0; i < excess; ++i) {
    std::error_code rec;
    if (!std::filesystem::remove(files[i].second, rec) && rec)
      std::cerr << "eski günlük silinemedi: " << rec.message() << "\n";
  }
}

// Shared by the sink and its worker, so a worker that outlives a bounded stop
// never touches freed memory.
struct LogQueueState {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable written;
  std::deque<std::string> lines;
  std::size_t capacity = kLogQueueCapacity;
  std::uint64_t pushed = 0;
  std::uint64_t done = 0;
  bool stop = false;
  bool finished = false;
  std::atomic<std::uint64_t> dropped{0};

  std::filesystem::path folder;
  const Clock* clock = nullptr;
  int fd = -1;
  std::int64_t next_midnight = 0;  // unix seconds

  bool open_for(std::int64_t unix_seconds, std::string* error) {
    (void)create_private_folders(folder);  // a failure shows when the file cannot be opened
    apply_log_retention(folder, kMaxLogFiles);
    Date day = day_of(unix_seconds);
    auto path = folder / log_file_name(day);
    int nfd = open_private(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (nfd < 0) {
      if (error) *error = path.string() + ": " + std::strerror(errno);
      return false;
    }
    if (fd >= 0) ::close(fd);
    fd = nfd;
    next_midnight = (unix_seconds / kSecondsPerDay + 1) * kSecondsPerDay;
    return true;
  }

  void write_line(const std::string& line) {
    std::int64_t now = unix_micros(clock->now()) / 1'000'000;
    if (now >= next_midnight) {
      std::string error;
      if (!open_for(now, &error)) std::cerr << "günlük dosyası açılamadı: " << error << "\n";
    }
    std::size_t off = 0;
    while (off < line.size()) {
      ssize_t n = ::write(fd, line.data() + off, line.size() - off);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      off += static_cast<std::size_t>(n);
    }
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stop || !lines.empty(); });
      while (!lines.empty()) {
        std::string line = std::move(lines.front());
        lines.pop_front();
        lock.unlock();
        try {
          write_line(line);
        } catch (...) {
          // The line is lost, the writer is not: the process goes on logging.
          std::fputs("günlük satırı yazılamadı\n", stderr);
        }
        lock.lock();
        ++done;
        written.notify_all();
      }
      if (stop) break;
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
    finished = true;
    written.notify_all();
  }
};

std::unique_ptr<FileLog> FileLog::open(const std::filesystem::path& folder, std::string* error, const Clock& clock,
                                       std::size_t capacity) {
  auto state = std::make_shared<LogQueueState>();
  state->folder = folder;
  state->clock = &clock;
  state->capacity = capacity;
  if (!state->open_for(unix_micros(clock.now()) / 1'000'000, error)) return nullptr;
  std::unique_ptr<FileLog> log(new FileLog());
  log->state_ = state;
  log->clock_ = &clock;
  std::thread([state] { state->run(); }).detach();
  return log;
}

FileLog::~FileLog() {
  if (!state_) return;
  std::unique_lock lock(state_->mutex);
  state_->stop = true;
  state_->wake.notify_all();
  state_->written.wait_for(lock, std::chrono::seconds(1), [&] { return state_->finished; });
}

void FileLog::write(const LogRecord& record) {
  if (record.level == LogLevel::Debug) return;
  std::string line = format_log_line(record, clock_->now());
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stop || state_->lines.size() >= state_->capacity) {
      state_->dropped.fetch_add(1);
      return;
    }
    state_->lines.push_back(std::move(line));
    ++state_->pushed;
  }
  state_->wake.notify_one();
}

bool FileLog::flush(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  std::uint64_t target = state_->pushed;
  return state_->written.wait_for(lock, timeout, [&] { return state_->done >= target || state_->finished; });
}

std::uint64_t FileLog::dropped() const { return state_->dropped.load(); }

namespace {

std::atomic<FileLog*> g_file_log{nullptr};

class FileLogGuard final : public LogGuard {
 public:
  explicit FileLogGuard(std::unique_ptr<FileLog> log) : log_(std::move(log)) {}
  ~FileLogGuard() override {
    FileLog* expected = log_.get();
    g_file_log.compare_exchange_strong(expected, nullptr);
    LogSink* mine = log_.get();
    // Only take the sink out if it is still ours.
    if (LogSink* current = set_log_sink(nullptr); current != mine) set_log_sink(current);
  }

 private:
  std::unique_ptr<FileLog> log_;
};

}  // namespace

std::unique_ptr<LogGuard> start_logging(const std::filesystem::path& folder, const Clock& clock) {
  std::string error;
  auto log = FileLog::open(folder, &error, clock);
  if (!log) {
    std::cerr << "günlük dosyası açılamadı: " << error << "\n";
    return nullptr;
  }
  if (!install_log_sink(log.get())) {
    std::cerr << "günlük zaten başlatılmış\n";
    return nullptr;
  }
  g_file_log.store(log.get());
  return std::make_unique<FileLogGuard>(std::move(log));
}

bool flush_log(std::chrono::milliseconds timeout) {
  FileLog* log = g_file_log.load();
  return log ? log->flush(timeout) : true;
}

}  // namespace ov
