// The backup archive writer: a small ZIP writer on zlib's raw Deflate, so that
// every header field is the one backups promise (libzip adds ZIP64 records to
// local headers only when an entry needs them).
#include "storage/backup/zip_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <mutex>
#include <system_error>
#include <thread>

#include "storage/private_files.h"
#include "storage/whole_file.h"

namespace ov {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kVersionNeeded = 45;              // 4.5: ZIP64
constexpr std::uint16_t kVersionMadeBy = (3u << 8) | 45;  // Unix, so the mode below counts
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
constexpr std::uint32_t kExternalAttributes = 0100644u << 16;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr int kDeflateLevel = 6;
// A database is deflated in pieces of 1 MiB on up to eight threads: a backup
// of a large book takes a fraction of the time, and a little more space.
constexpr std::size_t kDeflatePiece = 1 << 20;
constexpr std::size_t kDeflateWindow = 32 * 1024;
constexpr std::size_t kDeflateThreads = 8;

class Bytes {
 public:
  void u16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
  }
  void text(std::string_view s) {
    for (char c : s) out_.push_back(static_cast<std::byte>(c));
  }
  std::span<const std::byte> view() const { return out_; }
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::byte> out_;
};

std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::system_category().message(errno);
}

class OutFile {
 public:
  ~OutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open(const std::filesystem::path& path, std::string& error) {
    fd_ = open_private(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) error = errno_text("arşiv dosyası oluşturulamadı");
    return fd_ >= 0;
  }
  bool write(std::span<const std::byte> data, std::string& error) {
    if (!write_all(fd_, data)) {
      error = errno_text("arşiv dosyasına yazılamadı");
      return false;
    }
    offset_ += data.size();
    return true;
  }
  bool write_at(std::uint64_t at, std::span<const std::byte> data, std::string& error) {
    while (!data.empty()) {
      ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = errno_text("arşiv başlığı güncellenemedi");
        return false;
      }
      data = data.subspan(static_cast<std::size_t>(n));
      at += static_cast<std::uint64_t>(n);
    }
    return true;
  }
  bool sync_and_close(std::string& error) {
    if (::fsync(fd_) != 0) {
      error = errno_text("arşiv diske yazılamadı");
      return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      error = errno_text("arşiv dosyası kapatılamadı");
      return false;
    }
    return true;
  }
  std::uint64_t offset() const { return offset_; }

 private:
  int fd_ = -1;
  std::uint64_t offset_ = 0;
};

struct WrittenEntry {
  std::string name;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t local_offset = 0;
};

// One piece of a parallel deflate: raw Deflate of its bytes primed with the
// 32 KiB before them, ended by a sync flush (byte-aligned, not final) or, for
// the last piece, by the final block. Laid end to end the pieces are one
// valid Deflate stream, as pigz writes it.
struct Piece {
  std::vector<std::byte> input;  // its bytes with the window before them, when read from a file
  std::size_t window = 0;        // how many of those come before the piece
  std::vector<Bytef> out;
  uLong crc = 0;
  bool ok = false;
};

// `bytes` holds `window` bytes of dictionary, then the piece's own.
bool deflate_piece(std::span<const std::byte> bytes, std::size_t window, bool last, std::vector<Bytef>& scratch,
                   Piece& piece) {
  z_stream zs{};
  if (deflateInit2(&zs, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
  const std::size_t length = bytes.size() - window;
  bool ok = true;
  if (window > 0) ok = deflateSetDictionary(&zs, data, static_cast<uInt>(window)) == Z_OK;
  // deflateBound covers the final block; a sync flush adds at most a few bytes.
  scratch.resize(deflateBound(&zs, static_cast<uLong>(length)) + 16);
  zs.next_in = const_cast<Bytef*>(data + window);
  zs.avail_in = static_cast<uInt>(length);
  zs.next_out = scratch.data();
  zs.avail_out = static_cast<uInt>(scratch.size());
  const int rc = ok ? deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
  ok = ok && (last ? rc == Z_STREAM_END : rc == Z_OK) && zs.avail_in == 0 && zs.avail_out > 0;
  // Only what was produced is kept until it is written.
  piece.out.assign(scratch.begin(), scratch.end() - zs.avail_out);
  deflateEnd(&zs);
  piece.crc = crc32_z(0L, data + window, length);
  piece.ok = ok;
  return ok;
}

// The bytes to deflate: held in memory, or read from a file a piece at a time.
struct DeflateSource {
  std::uint64_t size = 0;
  std::span<const std::byte> memory;
  int fd = -1;

  // The piece [begin, end) with up to kDeflateWindow bytes before it; the
  // window's length goes to `window`.
  bool read(std::uint64_t begin, std::uint64_t end, Piece& piece, std::span<const std::byte>& bytes,
            std::size_t& window) const {
    window = static_cast<std::size_t>(std::min<std::uint64_t>(begin, kDeflateWindow));
    const std::uint64_t from = begin - window;
    const auto length = static_cast<std::size_t>(end - from);
    if (fd < 0) {
      bytes = memory.subspan(static_cast<std::size_t>(from), length);
      return true;
    }
    piece.input.resize(length);
    for (std::size_t got = 0; got < length;) {
      const ssize_t n = ::pread(fd, piece.input.data() + got, length - got, static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    bytes = piece.input;
    return true;
  }
};

struct Deflated {
  bool ok = false;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
};

// Deflates the source in pieces, on several threads when there is more than
// one, and hands each piece's output and its own input bytes to `take` in
// order as they come; a machine that cannot start a thread gets it all done
// on this one. No thread runs more than a few pieces ahead of `take`, so
// what is held at once is bounded whatever the size. Stops at the first
// piece that failed or that `take` refused.
Deflated deflate_in_pieces(
    const DeflateSource& source,
    const std::function<bool(std::span<const std::byte> compressed, std::span<const std::byte> input)>& take) {
  const std::size_t count =
      std::max<std::size_t>(1, static_cast<std::size_t>((source.size + kDeflatePiece - 1) / kDeflatePiece));
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::min({count - 1, kDeflateThreads - 1, cores - 1});
  const std::size_t ahead = 2 * (wanted + 1);
  std::vector<Piece> pieces(count);
  std::vector<char> done(count, 0);
  std::atomic<std::size_t> next{0};
  std::size_t taken = 0;  // guarded by mutex
  bool stopped = false;   // guarded by mutex
  std::mutex mutex;
  std::condition_variable changed;
  auto deflate_one = [&](std::size_t i, std::vector<Bytef>& scratch) noexcept {
    Piece& piece = pieces[i];
    try {
      const std::uint64_t begin = static_cast<std::uint64_t>(i) * kDeflatePiece;
      const std::uint64_t end = std::min<std::uint64_t>(source.size, begin + kDeflatePiece);
      std::span<const std::byte> bytes;
      if (source.read(begin, end, piece, bytes, piece.window))
        deflate_piece(bytes, piece.window, end == source.size, scratch, piece);
    } catch (...) {
      piece.ok = false;  // out of memory: reported as a failed deflate
    }
  };
  auto work = [&]() noexcept {
    std::vector<Bytef> scratch;
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      bool skip = false;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopped || i < taken + ahead; });
        skip = stopped;
      }
      if (!skip) deflate_one(i, scratch);
      std::lock_guard lock(mutex);
      done[i] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::jthread> helpers;
  try {
    for (std::size_t t = 0; t < wanted; ++t) helpers.emplace_back(work);
  } catch (...) {
    // No thread or no memory for one: whatever threads started share the
    // work out between them.
  }
  // Without a helper each piece is deflated here just before it is handed
  // on, so that this thread never waits on itself and holds one piece.
  const bool alone = helpers.empty();
  std::vector<Bytef> alone_scratch;

  Deflated result{true, 0, 0};
  uLong crc = crc32_z(0L, Z_NULL, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (alone) {
      if (result.ok) deflate_one(i, alone_scratch);
    } else {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done[i] != 0; });
    }
    Piece& piece = pieces[i];
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.size, (static_cast<std::uint64_t>(i) + 1) * kDeflatePiece) -
                                 static_cast<std::uint64_t>(i) * kDeflatePiece);
    if (result.ok) {
      const std::span<const std::byte> input = source.fd < 0 ? source.memory.subspan(i * kDeflatePiece, length)
                                                             : std::span<const std::byte>(piece.input).subspan(piece.window);
      // A taker that throws must not leave the helpers waiting for a
      // piece to be taken while they are joined: it stops them like a refusal.
      try {
        result.ok = piece.ok && take(std::as_bytes(std::span(piece.out)), input);
      } catch (...) {
        result.ok = false;
      }
    }
    if (result.ok) {
      result.compressed += piece.out.size();
      crc = crc32_combine(crc, piece.crc, static_cast<z_off_t>(length));
    }
    // Handed on: the memory goes back now.
    std::vector<Bytef>().swap(piece.out);
    std::vector<std::byte>().swap(piece.input);
    std::lock_guard lock(mutex);
    taken = i + 1;
    stopped = !result.ok;
    changed.notify_all();
  }
  result.crc = static_cast<std::uint32_t>(crc);
  return result;
}

// The deflated stream of a file deflated beforehand, copied in as it stands.
bool copy_deflated(OutFile& file, const DeflatedFile& deflated, std::string& error) {
  const int fd = ::open(deflated.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno_text("sıkıştırılmış kopya açılamadı");
    return false;
  }
  std::vector<std::byte> buffer(kDeflatePiece);
  std::uint64_t copied = 0;
  bool ok = true;
  while (ok && copied < deflated.compressed) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || copied + static_cast<std::uint64_t>(n) > deflated.compressed) {
      error = n < 0 ? errno_text("sıkıştırılmış kopya okunamadı") : "sıkıştırılmış kopyanın boyu değişti";
      ok = false;
      break;
    }
    ok = file.write(std::span(buffer).first(static_cast<std::size_t>(n)), error);
    copied += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  return ok;
}

bool write_entry(OutFile& file, const ZipEntrySource& entry, WrittenEntry& written, std::string& error) {
  written.name = std::string(entry.name);
  written.local_offset = file.offset();
  written.uncompressed = entry.deflated_file ? entry.deflated_file->uncompressed : entry.data.size();

  Bytes header;
  header.u32(kLocalSignature);
  header.u16(kVersionNeeded);
  header.u16(0);  // flags: sizes are known up front, names are plain ASCII
  header.u16(kMethodDeflate);
  header.u16(kDosTime);
  header.u16(kDosDate);
  const std::uint64_t crc_at = written.local_offset + header.size();
  header.u32(0);       // CRC-32, patched once known
  header.u32(kMax32);  // both sizes live in the ZIP64 record
  header.u32(kMax32);
  header.u16(static_cast<std::uint16_t>(entry.name.size()));
  header.u16(20);
  header.text(entry.name);
  header.u16(kZip64ExtraId);
  header.u16(16);
  const std::uint64_t sizes_at = written.local_offset + header.size();
  header.u64(written.uncompressed);
  header.u64(0);  // compressed size, patched once known
  if (!file.write(header.view(), error)) return false;

  if (entry.deflated_file) {
    if (!entry.deflated_file->ok) {
      error = "deflate başarısız";
      return false;
    }
    if (!copy_deflated(file, *entry.deflated_file, error)) return false;
    written.crc = entry.deflated_file->crc;
    written.compressed = entry.deflated_file->compressed;
  } else if (entry.deflated) {
    if (!entry.deflated->ok || entry.deflated->uncompressed != entry.data.size()) {
      error = "deflate başarısız";
      return false;
    }
    if (!file.write(entry.deflated->compressed, error)) return false;
    written.crc = entry.deflated->crc;
    written.compressed = entry.deflated->compressed.size();
  } else {
    bool write_failed = false;
    const Deflated deflated = deflate_in_pieces(
        DeflateSource{.size = entry.data.size(), .memory = entry.data, .fd = -1},
        [&](std::span<const std::byte> piece, std::span<const std::byte>) {
          write_failed = !file.write(piece, error);
          return !write_failed;
        });
    if (!deflated.ok) {
      if (!write_failed) error = "deflate başarısız";
      return false;
    }
    written.crc = deflated.crc;
    written.compressed = deflated.compressed;
  }

  Bytes crc;
  crc.u32(written.crc);
  Bytes sizes;
  sizes.u64(written.uncompressed);
  sizes.u64(written.compressed);
  return file.write_at(crc_at, crc.view(), error) && file.write_at(sizes_at, sizes.view(), error);
}

void central_entry(Bytes& cd, const WrittenEntry& e) {
  const bool big_u = e.uncompressed >= kMax32;
  const bool big_c = e.compressed >= kMax32;
  const bool big_o = e.local_offset >= kMax32;
  const std::uint16_t extra = static_cast<std::uint16_t>((big_u + big_c + big_o) * 8);
  cd.u32(kCentralSignature);
  cd.u16(kVersionMadeBy);
  cd.u16(kVersionNeeded);
  cd.u16(0);
  cd.u16(kMethodDeflate);
  cd.u16(kDosTime);
  cd.u16(kDosDate);
  cd.u32(e.crc);
  cd.u32(big_c ? kMax32 : static_cast<std::uint32_t>(e.compressed));
  cd.u32(big_u ? kMax32 : static_cast<std::uint32_t>(e.uncompressed));
  cd.u16(static_cast<std::uint16_t>(e.name.size()));
  cd.u16(extra ? static_cast<std::uint16_t>(extra + 4) : 0);
  cd.u16(0);  // comment
  cd.u16(0);  // disk
  cd.u16(0);  // internal attributes
  cd.u32(kExternalAttributes);
  cd.u32(big_o ? kMax32 : static_cast<std::uint32_t>(e.local_offset));
  cd.text(e.name);
  if (extra) {
    cd.u16(kZip64ExtraId);
    cd.u16(extra);
    if (big_u) cd.u64(e.uncompressed);
    if (big_c) cd.u64(e.compressed);
    if (big_o) cd.u64(e.local_offset);
  }
}

bool write_directory(OutFile& file, const std::vector<WrittenEntry>& entries, std::string& error) {
  const std::uint64_t cd_offset = file.offset();
  Bytes cd;
  for (const auto& e : entries) central_entry(cd, e);
  const std::uint64_t cd_size = cd.size();
  const std::uint64_t count = entries.size();
  const bool zip64 = cd_offset >= kMax32 || cd_size >= kMax32 || count >= 0xFFFF;

  Bytes end;
  if (zip64) {
    const std::uint64_t zip64_end_offset = cd_offset + cd_size;
    end.u32(kZip64EndSignature);
    end.u64(44);
    end.u16(kVersionMadeBy);
    end.u16(kVersionNeeded);
    end.u32(0);
    end.u32(0);
    end.u64(count);
    end.u64(count);
    end.u64(cd_size);
    end.u64(cd_offset);
    end.u32(kZip64LocatorSignature);
    end.u32(0);
    end.u64(zip64_end_offset);
    end.u32(1);
  }
  end.u32(kEndSignature);
  end.u16(0);
  end.u16(0);
  end.u16(zip64 ? 0xFFFF : static_cast<std::uint16_t>(count));
  end.u16(zip64 ? 0xFFFF : static_cast<std::uint16_t>(count));
  end.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(cd_size));
  end.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(cd_offset));
  end.u16(0);  // comment
  return file.write(cd.view(), error) && file.write(end.view(), error);
}

}  // namespace

DeflatedEntry deflate_entry(std::span<const std::byte> data) {
  DeflatedEntry entry;
  entry.uncompressed = data.size();
  const Deflated deflated = deflate_in_pieces(DeflateSource{.size = data.size(), .memory = data, .fd = -1},
                                              [&](std::span<const std::byte> piece, std::span<const std::byte>) {
                                                entry.compressed.insert(entry.compressed.end(), piece.begin(),
                                                                        piece.end());
                                                return true;
                                              });
  entry.ok = deflated.ok;
  entry.crc = deflated.crc;
  return entry;
}

DeflatedFile deflate_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                          const std::function<void(std::span<const std::byte>)>& on_input) {
  DeflatedFile result;
  result.path = destination;
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    result.error = errno_text("anlık kopya açılamadı");
    return result;
  }
  struct stat info {};
  OutFile out;
  if (::fstat(in, &info) != 0) {
    result.error = errno_text("anlık kopya okunamadı");
  } else if (out.open(destination, result.error)) {
    result.uncompressed = static_cast<std::uint64_t>(info.st_size);
    bool write_failed = false;
    const Deflated deflated = deflate_in_pieces(
        DeflateSource{.size = result.uncompressed, .memory = {}, .fd = in},
        [&](std::span<const std::byte> piece, std::span<const std::byte> input) {
          on_input(input);
          write_failed = !out.write(piece, result.error);
          return !write_failed;
        });
    if (!deflated.ok && !write_failed) result.error = "deflate başarısız";
    result.ok = deflated.ok;
    result.crc = deflated.crc;
    result.compressed = deflated.compressed;
    // What the archive copies later comes back through the page cache; a
    // crash before the archive is synced leaves only leftovers to sweep.
  }
  ::close(in);
  return result;
}

Status write_zip_archive(const std::filesystem::path& path, std::span<const ZipEntrySource> entries,
                         std::string& error_text) {
  OutFile file;
  std::vector<WrittenEntry> written(entries.size());
  bool ok = file.open(path, error_text);
  for (std::size_t i = 0; ok && i < entries.size(); ++i) ok = write_entry(file, entries[i], written[i], error_text);
  ok = ok && write_directory(file, written, error_text) && file.sync_and_close(error_text);
  if (!ok) return fail(AppError::environment("backup_failed"));
  return {};
}

}  // namespace ov
