// The stored ledger volume: read, summed when absent, and changed with every
// posting, voiding, restoring, revision and book deletion.
#include "storage/repo/ledger_volume.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "storage/db.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kRead = "SELECT value FROM settings WHERE key = 'ledger.volume'";
constexpr std::string_view kWrite =
    "INSERT INTO settings (key, value) VALUES ('ledger.volume', ?1)\n"
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// Read once for a database written before the stored volume existed; it
// reads every line, from the covering line index.
constexpr std::string_view kAllLines = "SELECT amount, foreign_amount FROM entry_lines WHERE posted = 1";
constexpr std::string_view kEntryLines = "SELECT amount, foreign_amount FROM entry_lines WHERE entry_id = ?1";
constexpr std::string_view kBookLines =
    "SELECT amount, foreign_amount FROM entry_lines WHERE book_id = ?1 AND posted = 1";

constexpr __int128 kBound = std::numeric_limits<std::int64_t>::max();

__int128 magnitude(std::int64_t value) { return value < 0 ? -static_cast<__int128>(value) : value; }

void add_line(LedgerVolume& volume, std::int64_t amount, std::optional<std::int64_t> foreign) {
  if (amount > 0) volume.debit += amount;
  if (foreign) volume.foreign += magnitude(*foreign);
}

Result<LedgerVolume> sum_rows(Statement& statement) {
  LedgerVolume volume;
  while (OV_TRY(statement.step()))
    add_line(volume, OV_TRY(statement.column_int64(0)), OV_TRY(statement.column_optional_int64(1)));
  return volume;
}

// Two decimal numbers; the volume can exceed 64 bits only in a database that
// an earlier version filled beyond the bound.
std::string volume_text(const LedgerVolume& volume) {
  const auto decimal = [](__int128 value) {
    if (value <= 0) return std::string("0");
    std::string digits;
    for (; value > 0; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    return digits;
  };
  return decimal(volume.debit) + " " + decimal(volume.foreign);
}

std::optional<__int128> parse_decimal(std::string_view text) {
  if (text.empty() || text.size() > 38) return std::nullopt;
  __int128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<LedgerVolume> parse_volume(std::string_view text) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto debit = parse_decimal(text.substr(0, blank));
  const auto foreign = parse_decimal(text.substr(blank + 1));
  if (!debit || !foreign) return std::nullopt;
  return LedgerVolume{*debit, *foreign};
}

}  // namespace

LedgerVolume& LedgerVolume::operator+=(const LedgerVolume& other) {
  debit += other.debit;
  foreign += other.foreign;
  return *this;
}

LedgerVolume volume_of(std::span<const Line> lines) {
  LedgerVolume volume;
  for (const Line& line : lines) add_line(volume, line.amount, line.foreign_amount);
  return volume;
}

bool within_bound(const LedgerVolume& volume) { return volume.debit <= kBound && volume.foreign <= kBound; }

Result<LedgerVolume> ledger_volume(Connection& connection) {
  {
    Statement read = OV_TRY(connection.prepare_cached(kRead));
    if (OV_TRY(read.step())) {
      if (auto stored = parse_volume(OV_TRY(read.column_text(0)))) return *stored;
    }
  }
  Statement all = OV_TRY(connection.prepare(kAllLines));
  return sum_rows(all);
}

Status change_ledger_volume(Connection& connection, const LedgerVolume& added, const LedgerVolume& removed) {
  const LedgerVolume before = OV_TRY(ledger_volume(connection));
  LedgerVolume volume = before;
  volume.debit = std::max<__int128>(0, volume.debit - removed.debit);
  volume.foreign = std::max<__int128>(0, volume.foreign - removed.foreign);
  volume += added;
  // Beyond the bound only a change that shrinks a volume is let through.
  const bool grows = volume.debit > before.debit || volume.foreign > before.foreign;
  if (grows && !within_bound(volume)) return fail(AppError::validation("amount_overflow"));
  Statement write = OV_TRY(connection.prepare_cached(kWrite));
  write.bind_text(1, volume_text(volume));
  return write.run();
}

Result<LedgerVolume> entry_volume(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kEntryLines));
  statement.bind_int64(1, entry_id);
  return sum_rows(statement);
}

Result<LedgerVolume> book_volume(Connection& connection, std::int64_t book_id) {
  Statement statement = OV_TRY(connection.prepare(kBookLines));
  statement.bind_int64(1, book_id);
  return sum_rows(statement);
}

}  // namespace ov
