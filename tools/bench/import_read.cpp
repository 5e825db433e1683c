// Import reading benchmark, run on demand: build/bin/orvanta-import-bench [rows] [samples],
// or build/bin/orvanta-import-bench --file PATH... for the time and peak memory of
// describing and of reading each file as the import steps do.
// Writes a delimited file and a workbook of `rows` bank-statement rows, then
// reads each the way a preview does (description and sheet from one read)
// and compares with the cheapest direct way to get the same cells: the
// bytes split at delimiters and line ends, and the sheet part inflated
// through the XML parser with no handler. Each sample runs in a child of
// its own, so the peak resident memory it reports is that read's alone.
#include <expat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/import/read.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
  double seconds = 0;
  long peak_kb = 0;
  std::size_t rows = 0;
};

// Runs `work` in a child process; its time, peak resident memory and row count.
Sample in_child(const std::function<std::size_t()>& work) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const auto t = Clock::now();
    Sample s;
    s.rows = work();
    s.seconds = std::chrono::duration<double>(Clock::now() - t).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    s.peak_kb = usage.ru_maxrss;
    std::fflush(stdout);
    if (write(fds[1], &s, sizeof s) != sizeof s) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Sample s;
  if (read(fds[0], &s, sizeof s) != sizeof s) std::exit(1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return s;
}

Sample median(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  return samples[samples.size() / 2];
}

std::string row_text(std::size_t i, char sep) {
  const std::string s(1, sep);
  return std::to_string(1 + i % 28) + "." + std::to_string(1 + i % 12) + ".2024" + s + "Market alışverişi " +
         std::to_string(i) + s + "-" + std::to_string(100 + i % 9000) + "," + std::to_string(i % 100) + s + "Kasa" +
         s + "Gıda" + s + "Mahalle Bakkalı";
}

void write_csv(const std::filesystem::path& path, std::size_t rows) {
  std::ofstream out(path, std::ios::binary);
  out << "Tarih;Açıklama;Tutar;Hesap;Kategori;Kişi\n";
  for (std::size_t i = 0; i < rows; ++i) out << row_text(i, ';') << "\n";
}

void write_xlsx(const std::filesystem::path& path, std::size_t rows) {
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Ekstre");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd.mm.yyyy");
  const char* headers[] = {"Tarih", "Açıklama", "Tutar", "Hesap", "Kategori", "Kişi"};
  for (int c = 0; c < 6; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), headers[c], nullptr);
  for (std::size_t i = 0; i < rows; ++i) {
    const auto r = static_cast<lxw_row_t>(i + 1);
    worksheet_write_number(ws, r, 0, 45000 + static_cast<double>(i % 365), date);
    worksheet_write_string(ws, r, 1, ("Market alışverişi " + std::to_string(i)).c_str(), nullptr);
    worksheet_write_number(ws, r, 2, -(100 + static_cast<double>(i % 9000)) - static_cast<double>(i % 100) / 100, nullptr);
    worksheet_write_string(ws, r, 3, "Kasa", nullptr);
    worksheet_write_string(ws, r, 4, "Gıda", nullptr);
    worksheet_write_string(ws, r, 5, "Mahalle Bakkalı", nullptr);
  }
  workbook_close(wb);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The baseline of delimited text: the bytes read and cut into fields.
std::size_t split_directly(const std::filesystem::path& path) {
  const std::string bytes = read_file(path);
  std::vector<std::string_view> fields;
  std::size_t rows = 0, start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != ';' && bytes[i] != '\n') continue;
    fields.emplace_back(bytes.data() + start, i - start);
    start = i + 1;
    if (bytes[i] == '\n') ++rows;
  }
  return rows;
}

// The baseline of a workbook: its sheet part inflated through the parser.
std::size_t parse_directly(const std::filesystem::path& path) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
  zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
  XML_Parser p = XML_ParserCreate("UTF-8");
  std::vector<char> buf(64 * 1024);
  std::size_t rows = 0;
  XML_SetUserData(p, &rows);
  XML_SetStartElementHandler(p, [](void* data, const XML_Char* name, const XML_Char**) {
    if (name[0] == 'r' && name[1] == 'o') ++*static_cast<std::size_t*>(data);
  });
  for (zip_int64_t n; (n = zip_fread(f, buf.data(), buf.size())) > 0;) XML_Parse(p, buf.data(), static_cast<int>(n), 0);
  XML_Parse(p, nullptr, 0, 1);
  XML_ParserFree(p);
  zip_fclose(f);
  zip_discard(z);
  return rows;
}

std::size_t read_for_preview(const std::filesystem::path& path) {
  auto read = ov::read_import_file(path, std::nullopt);
  if (!read) {
    std::fprintf(stderr, "read failed: %s\n", read.error().code.c_str());
    std::exit(1);
  }
  return read->sheet.rows.size();
}

void report(const char* what, std::size_t rows, const Sample& reader, const Sample& direct) {
  std::printf("%s: %zu rows in %.3f s = %.0f rows/s, peak %.1f MB; direct %.3f s, peak %.1f MB; ratio %.2f\n", what,
              reader.rows, reader.seconds, static_cast<double>(rows) / reader.seconds,
              static_cast<double>(reader.peak_kb) / 1024, direct.seconds, static_cast<double>(direct.peak_kb) / 1024,
              reader.seconds / direct.seconds);
}

}  // namespace

int files(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    for (const char* step : {"inspect", "read"}) {
      std::string code;
      const Sample s = in_child([&] {
        const bool inspect = std::string_view(step) == "inspect";
        const auto info = inspect ? ov::inspect_import_file(path) : ov::Result<ov::ImportFileInfo>(ov::ImportFileInfo{});
        const auto read = inspect ? ov::Result<ov::ImportFileRead>(ov::ImportFileRead{}) : ov::read_import_file(path, std::nullopt);
        const std::string c = !info ? info.error().code : !read ? read.error().code : "ok";
        std::fprintf(stdout, "%s %s: %s", path.filename().c_str(), step, c.c_str());
        return read ? read->sheet.rows.size() : 0;
      });
      std::printf(" in %.3f s, peak %.1f MB\n", s.seconds, static_cast<double>(s.peak_kb) / 1024);
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--file") return files(argc, argv);
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100'000;
  const int samples = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto dir = std::filesystem::temp_directory_path() / ("orvanta-import-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto csv = dir / "ekstre.csv";
  const auto xlsx = dir / "ekstre.xlsx";
  write_csv(csv, rows);
  write_xlsx(xlsx, rows);
  std::printf("files: csv %.1f MB, xlsx %.1f MB\n", static_cast<double>(std::filesystem::file_size(csv)) / 1e6,
              static_cast<double>(std::filesystem::file_size(xlsx)) / 1e6);

  for (const auto& [what, path, direct] :
       {std::tuple{"csv", csv, &split_directly}, std::tuple{"xlsx", xlsx, &parse_directly}}) {
    std::vector<Sample> reader, bare;
    for (int i = 0; i < samples; ++i) {
      reader.push_back(in_child([&] { return read_for_preview(path); }));
      bare.push_back(in_child([&] { return direct(path); }));
    }
    report(what, rows, median(reader), median(bare));
  }
  std::filesystem::remove_all(dir);
  return 0;
}
