// A library preloaded into a process (LD_PRELOAD) that makes it meet faults
// on demand. Allocations fail: operator new throws std::bad_alloc (and its
// nothrow form returns null), and, when asked, malloc, calloc and realloc
// return null. The disk fills: a write that would make a regular file
// longer fails with ENOSPC, as growing a file, while writing inside it still
// works. Only for tests that run a program under such faults; the sanitizer
// builds replace the allocator themselves and do not use it.
//
// The environment sets it up when the process starts:
//   OV_FAULT_EVERY       one allocation in this many fails while armed (0: none)
//   OV_FAULT_MIN_SIZE    only allocations of at least this many bytes (default 0)
//   OV_FAULT_MAX_SIZE    and at most this many (default: no limit)
//   OV_FAULT_SEED        which allocations fail (default 1)
//   OV_FAULT_MALLOC      "1": the C allocation functions fail too
//   OV_FAULT_DISK_FULL   "1": while armed, the disk is full for the files under
//   OV_FAULT_DISK_UNDER  this folder (a path prefix; default: every file),
//   OV_FAULT_DISK_ROOM   once this many more bytes were written there after arming (default 0)
//   OV_FAULT_ARM_AT_MS   armed this many milliseconds after the start (absent: not armed)
//   OV_FAULT_ARM_FOR_MS  once armed, disarmed again after this many milliseconds (absent: stays armed)
// While it runs, SIGUSR1 arms it (for OV_FAULT_ARM_FOR_MS if set) and SIGUSR2 disarms it.
// At exit it writes the number of failures it made to the file OV_FAULT_REPORT, if set.
//
// A test in the same process can instead number the allocations of one
// thread, its own (ov_fault_number_begin and the functions after it, found
// with dlsym): every allocation that thread makes, through operator new or the
// C functions alike, takes the next number, and the chosen ones fail. Nothing
// other threads do moves the numbers, so a number names the same allocation
// on every run of the same work.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::uint64_t g_every = 0;
std::size_t g_min = 0;
std::size_t g_max = SIZE_MAX;
std::uint64_t g_seed = 1;
bool g_malloc = false;
bool g_disk_full = false;
std::int64_t g_disk_room = 0;
std::atomic<std::int64_t> g_room_left{0};
char g_disk_under[4096] = "";
std::int64_t g_arm_for_ns = -1;
const char* g_report = nullptr;

std::atomic<std::int64_t> g_armed_from{INT64_MAX};  // monotonic ns; INT64_MAX: not armed
std::atomic<std::int64_t> g_armed_until{INT64_MAX};
std::atomic<std::uint64_t> g_counter{0};
std::atomic<std::uint64_t> g_failed{0};

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return std::strtoull(text, nullptr, 10);
}

void arm(std::int64_t from) {
  g_room_left.store(g_disk_room);
  g_armed_until.store(g_arm_for_ns < 0 ? INT64_MAX : from + g_arm_for_ns);
  g_armed_from.store(from);
}

void on_arm(int) { arm(now_ns()); }
void on_disarm(int) { g_armed_from.store(INT64_MAX); }

// splitmix64: the n-th allocation fails or not by its number alone.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

bool armed_now() {
  const std::int64_t from = g_armed_from.load(std::memory_order_relaxed);
  if (from == INT64_MAX) return false;
  const std::int64_t now = now_ns();
  return now >= from && now < g_armed_until.load(std::memory_order_relaxed);
}

// The numbering of one thread's allocations (initial-exec: reading it never allocates).
struct ThreadNumbering {
  bool on = false;
  std::uint64_t count = 0;      // numbered so far
  std::uint64_t fail_at = 0;    // this one fails (0: none)
  std::uint64_t fail_from = 0;  // and every one from this on (0: none)
};
__attribute__((tls_model("initial-exec"))) thread_local ThreadNumbering t_numbering;

// `c_function`: malloc, calloc or realloc, which fail only when asked.
bool should_fail(std::size_t size, bool c_function) {
  ThreadNumbering& t = t_numbering;
  if (t.on) {
    const std::uint64_t n = ++t.count;
    const bool fails = n == t.fail_at || (t.fail_from != 0 && n >= t.fail_from);
    if (fails) g_failed.fetch_add(1, std::memory_order_relaxed);
    return fails;
  }
  if (c_function && !g_malloc) return false;
  if (g_every == 0 || size < g_min || size > g_max) return false;
  if (!armed_now()) return false;
  const std::uint64_t n = g_counter.fetch_add(1, std::memory_order_relaxed);
  if (mix(n ^ g_seed) % g_every != 0) return false;
  g_failed.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void write_report() {
  if (!g_report) return;
  if (FILE* f = std::fopen(g_report, "w")) {
    std::fprintf(f, "%llu\n", static_cast<unsigned long long>(g_failed.load()));
    std::fclose(f);
  }
}

__attribute__((constructor)) void set_up() {
  g_every = env_number("OV_FAULT_EVERY", 0);
  g_min = env_number("OV_FAULT_MIN_SIZE", 0);
  g_max = env_number("OV_FAULT_MAX_SIZE", SIZE_MAX);
  g_seed = env_number("OV_FAULT_SEED", 1);
  const char* c = std::getenv("OV_FAULT_MALLOC");
  g_malloc = c && std::strcmp(c, "1") == 0;
  if (std::getenv("OV_FAULT_ARM_FOR_MS")) g_arm_for_ns = static_cast<std::int64_t>(env_number("OV_FAULT_ARM_FOR_MS", 0)) * 1'000'000;
  g_report = std::getenv("OV_FAULT_REPORT");
  const char* disk = std::getenv("OV_FAULT_DISK_FULL");
  g_disk_full = disk && std::strcmp(disk, "1") == 0;
  g_disk_room = static_cast<std::int64_t>(env_number("OV_FAULT_DISK_ROOM", 0));
  if (const char* under = std::getenv("OV_FAULT_DISK_UNDER"))
    std::snprintf(g_disk_under, sizeof g_disk_under, "%s", under);
  ::signal(SIGUSR1, on_arm);
  ::signal(SIGUSR2, on_disarm);
  if (std::getenv("OV_FAULT_ARM_AT_MS")) arm(now_ns() + static_cast<std::int64_t>(env_number("OV_FAULT_ARM_AT_MS", 0)) * 1'000'000);
  std::atexit(write_report);
}

void* no_memory() {
  errno = ENOMEM;
  return nullptr;
}

void* allocate(std::size_t size) {
  if (should_fail(size, false)) return nullptr;
  return __libc_malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  if (should_fail(size, false)) return nullptr;
  return __libc_memalign(static_cast<std::size_t>(align), size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = allocate_aligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, align);
}

void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }

extern "C" {

// A C allocation that fails says so in errno, as glibc's own does (its
// thread creation asserts that it did).
void* malloc(std::size_t size) {
  if (should_fail(size, true)) return no_memory();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  if (should_fail(count * size, true)) return no_memory();
  return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
  if (size != 0 && should_fail(size, true)) return no_memory();
  return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }

// The numbering of the calling thread's allocations: from now on they are
// numbered from 1; the one numbered `fail_at` fails (0: none), and, when
// `fail_from` is not 0, every one numbered from it on.
__attribute__((visibility("default"))) void ov_fault_number_begin(std::uint64_t fail_at, std::uint64_t fail_from) {
  t_numbering = ThreadNumbering{false, 0, fail_at, fail_from};
  t_numbering.on = true;
}

// How many of the calling thread's allocations were numbered so far.
__attribute__((visibility("default"))) std::uint64_t ov_fault_numbered() { return t_numbering.count; }

// Ends the numbering; how many were numbered.
__attribute__((visibility("default"))) std::uint64_t ov_fault_number_end() {
  t_numbering.on = false;
  return t_numbering.count;
}

}  // extern "C"

// The full disk. The system calls are made directly: the library's own
// entry points are the ones taken over here.
namespace {

// Whether writing `length` bytes at `offset` (-1: where the file is now, or
// its end for O_APPEND) would make the file longer than the room left allows;
// growth that fits is taken from the room.
bool grows_on_full_disk(int fd, off_t offset, std::size_t length) {
  if (!g_disk_full || length == 0 || !armed_now()) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (g_disk_under[0] != '\0') {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    if (std::strncmp(target, g_disk_under, std::strlen(g_disk_under)) != 0) return false;
  }
  if (offset < 0) offset = (::fcntl(fd, F_GETFL) & O_APPEND) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  const std::int64_t growth = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(length) - st.st_size;
  if (growth <= 0) return false;
  for (std::int64_t left = g_room_left.load(); left >= growth;) {
    if (g_room_left.compare_exchange_weak(left, left - growth)) return false;
  }
  return true;
}

bool grows_to(int fd, off_t length) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && length > st.st_size &&
         grows_on_full_disk(fd, st.st_size, static_cast<std::size_t>(length - st.st_size));
}

long no_space() {
  errno = ENOSPC;
  return -1;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, std::size_t length) {
  if (grows_on_full_disk(fd, -1, length)) return no_space();
  return ::syscall(SYS_write, fd, data, length);
}

ssize_t pwrite(int fd, const void* data, std::size_t length, off_t offset) {
  if (grows_on_full_disk(fd, offset, length)) return no_space();
  return ::syscall(SYS_pwrite64, fd, data, length, offset);
}

ssize_t pwrite64(int fd, const void* data, std::size_t length, off64_t offset) {
  if (grows_on_full_disk(fd, offset, length)) return no_space();
  return ::syscall(SYS_pwrite64, fd, data, length, offset);
}

ssize_t writev(int fd, const iovec* pieces, int count) {
  std::size_t length = 0;
  for (int i = 0; i < count; ++i) length += pieces[i].iov_len;
  if (grows_on_full_disk(fd, -1, length)) return no_space();
  return ::syscall(SYS_writev, fd, pieces, count);
}

int ftruncate(int fd, off_t length) {
  if (grows_to(fd, length)) return static_cast<int>(no_space());
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

int ftruncate64(int fd, off64_t length) {
  if (grows_to(fd, length)) return static_cast<int>(no_space());
  return static_cast<int>(::syscall(SYS_ftruncate, fd, length));
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
  if (grows_on_full_disk(fd, offset, static_cast<std::size_t>(length))) return static_cast<int>(no_space());
  return static_cast<int>(::syscall(SYS_fallocate, fd, mode, offset, length));
}

int posix_fallocate(int fd, off_t offset, off_t length) {
  if (grows_on_full_disk(fd, offset, static_cast<std::size_t>(length))) return ENOSPC;
  return ::syscall(SYS_fallocate, fd, 0, offset, length) == 0 ? 0 : errno;
}

}  // extern "C"
