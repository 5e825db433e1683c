// libzip behind the backup reader: the archive is opened read-only from a
// stdio stream so that "cannot open" and "not an archive" stay apart.
#include "storage/backup/zip_reader.h"

#include <zip.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <new>
#include <system_error>

#include "storage/connection_files.h"

namespace ov {

struct ZipReader::Archive {
  zip_t* za = nullptr;
  ~Archive() {
    if (za) zip_discard(za);
  }
};

namespace {

AppError corrupt() { return AppError::integrity("backup_corrupt"); }

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// libzip out of memory is the process out of memory: thrown like any
// allocation, never read as a damaged or unreadable archive.
void throw_if_out_of_memory(zip_error_t* error) {
  if (error == nullptr) return;
  const int code = zip_error_code_zip(error);
  if (code == ZIP_ER_MEMORY || (code == ZIP_ER_ZLIB && zip_error_code_system(error) == Z_MEM_ERROR))
    throw std::bad_alloc();
}

std::optional<zip_uint64_t> locate(zip_t* za, std::string_view name) {
  std::string key(name);
  zip_int64_t idx = zip_name_locate(za, key.c_str(), ZIP_FL_ENC_RAW);
  if (idx < 0) return std::nullopt;
  return static_cast<zip_uint64_t>(idx);
}

}  // namespace

ZipReader::ZipReader(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::expected<ZipReader, ZipReader::OpenError> ZipReader::open(const std::filesystem::path& path) {
  // A database a connection has open (a picked orvanta.db, say) is no
  // archive, and closing a stream of it would drop the connection's locks.
  if (opened_by_a_connection(path))
    return std::unexpected(OpenError{OpenFailure::not_an_archive, "the file is a database open in this program"});
  std::FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return std::unexpected(OpenError{OpenFailure::not_readable, std::system_category().message(errno)});
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_filep_create(fp, 0, -1, &error);
  if (!src) {
    std::fclose(fp);
    if (zip_error_code_zip(&error) == ZIP_ER_MEMORY) {
      zip_error_fini(&error);
      throw std::bad_alloc();
    }
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(OpenError{OpenFailure::not_readable, text});
  }
  // From here the source owns the stream.
  auto archive = std::make_unique<Archive>();
  archive->za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive->za) {
    zip_source_free(src);
    if (zip_error_code_zip(&error) == ZIP_ER_MEMORY) {
      zip_error_fini(&error);
      throw std::bad_alloc();
    }
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::unexpected(OpenError{OpenFailure::not_an_archive, text});
  }
  zip_error_fini(&error);
  return ZipReader(std::move(archive));
}

std::optional<std::uint64_t> ZipReader::entry_size(std::string_view name) const {
  auto idx = locate(archive_->za, name);
  if (!idx) return std::nullopt;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_->za, *idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
  return st.size;
}

Status ZipReader::read_entry(std::string_view name, std::uint64_t limit, const Sink& sink) const {
  auto idx = locate(archive_->za, name);
  auto recorded = entry_size(name);
  if (!idx || !recorded || *recorded > limit) return fail(corrupt());
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_->za, *idx, 0));
  if (!file) {
    throw_if_out_of_memory(zip_get_error(archive_->za));
    return fail(corrupt());
  }

  // One byte past the recorded size is enough to see an entry that inflates
  // to more than it claims; the rest of it is never produced.
  std::array<std::byte, 64 * 1024> buf{};
  std::uint64_t total = 0;
  for (;;) {
    std::uint64_t room = *recorded + 1 - total;
    std::size_t want = room < buf.size() ? static_cast<std::size_t>(room) : buf.size();
    zip_int64_t n = zip_fread(file.get(), buf.data(), want);
    if (n < 0) {
      throw_if_out_of_memory(zip_file_get_error(file.get()));
      return fail(corrupt());  // Deflate error or CRC-32 mismatch
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > *recorded) return fail(corrupt());
    OV_TRY(sink(std::span<const std::byte>(buf.data(), static_cast<std::size_t>(n))));
  }
  if (total != *recorded) return fail(corrupt());
  return {};
}

}  // namespace ov
