// The quick and integrity checks spread over connections that only read answer
// "sound" exactly when their single pragma answers "ok", for a sound file and
// for each kind of damage the pragmas find: a broken CHECK constraint, a wrong
// free-page count, a damaged page of a big table, and (the integrity check
// alone) an index that no longer holds what its table does.
#include "storage/quick_check_spread.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "storage/integrity.h"
#include "storage/statement.h"
#include "tests/storage/ledger_fixture.h"

namespace ov {
namespace {

using testing::FreshDatabase;
using testing::Ledger;
using testing::must;
using testing::open_ok;

// Overwrites `bytes` at `offset` of the closed file.
void write_at(const std::filesystem::path& file, std::streamoff offset, std::string_view bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Damage {
  const char* what;
  // Applied to the open connection, then to the closed file.
  std::function<void(Connection&)> in_sql;
  std::function<void(const std::filesystem::path&, std::int64_t entries_root, std::int64_t page_size)> on_disk;
  bool integrity_only = false;  // damage the quick check does not look for
};

TEST(QuickCheckSpread, SoundExactlyWhenTheSinglePragmaSaysOk) {
  const Damage damages[] = {
      {"nothing", nullptr, nullptr},
      {"a CHECK constraint broken",
       [](Connection& c) {
         must(c, "PRAGMA ignore_check_constraints = ON");
         must(c, "UPDATE currencies SET minor_digits = 9 WHERE code = 'GBP'");
         must(c, "PRAGMA ignore_check_constraints = OFF");
       },
       nullptr},
      {"one free page more counted than the file holds", nullptr,
       [](const std::filesystem::path& file, std::int64_t, std::int64_t) {
         std::ifstream in(file, std::ios::binary);
         in.seekg(36);
         unsigned char count[4];
         in.read(reinterpret_cast<char*>(count), 4);
         in.close();
         const std::uint32_t n = (count[0] << 24 | count[1] << 16 | count[2] << 8 | count[3]) + 1;
         const char bytes[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                                static_cast<char>(n)};
         write_at(file, 36, std::string_view(bytes, 4));
       }},
      {"the root page of the entries tree garbled", nullptr,
       [](const std::filesystem::path& file, std::int64_t root, std::int64_t page_size) {
         write_at(file, (root - 1) * page_size + 3, std::string(8, '\xff'));
       }},
      {"an index declared over other columns than it holds",
       [](Connection& c) {
         must(c, "PRAGMA writable_schema = ON");
         must(c,
              "UPDATE sqlite_schema SET sql = 'CREATE INDEX lines_by_date ON entry_lines "
              "(book_id, posted, entry_date, amount, account_id)' WHERE name = 'lines_by_date'");
         must(c, "PRAGMA writable_schema = OFF");
       },
       nullptr, true},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    FreshDatabase f;
    const Ledger l = Ledger::make(f.db);
    must(f.db, "BEGIN");
    for (int i = 0; i < 400; ++i) l.expense_entry(f.db, "2026-03-01", 100 + i);
    must(f.db, "COMMIT");
    // Free pages for the free list to hold.
    must(f.db, "CREATE TABLE scratch (t TEXT)");
    must(f.db, "INSERT INTO scratch SELECT hex(randomblob(500)) FROM entries");
    must(f.db, "DROP TABLE scratch");
    if (d.in_sql) d.in_sql(f.db);
    const std::int64_t root = *f.db.query_int64("SELECT rootpage FROM sqlite_schema WHERE name = 'entries'");
    const std::int64_t page_size = *f.db.query_int64("PRAGMA page_size");
    const std::filesystem::path file = f.dir / "orvanta.db";
    must(f.db, "PRAGMA wal_checkpoint(TRUNCATE)");
    f.db = open_ok(file);  // nothing of the old state stays cached
    if (d.on_disk) {
      f.db = Connection(open_ok(f.dir / "elsewhere.db"));
      d.on_disk(file, root, page_size);
      f.db = open_ok(file);
    }

    auto single = quick_check(f.db);
    const bool single_ok = single && single->empty();
    EXPECT_EQ(quick_structure_ok_spread(file, 4), single_ok);
    EXPECT_EQ(quick_structure_ok_spread(file, 2), single_ok);
    EXPECT_EQ(single_ok, d.integrity_only || (d.on_disk == nullptr && d.in_sql == nullptr));

    Statement integrity = *f.db.prepare("PRAGMA integrity_check(1)");
    ASSERT_TRUE(*integrity.step());
    const bool integrity_ok = *integrity.column_text(0) == "ok";
    integrity.reset();
    EXPECT_EQ(integrity_structure_ok_spread(file, 4), integrity_ok);
    EXPECT_EQ(integrity_structure_ok_spread(file, 2), integrity_ok);
    EXPECT_EQ(integrity_ok, d.on_disk == nullptr && d.in_sql == nullptr);

    // Start-up's form of the check gives the very same outcome.
    auto plain = quick_check_database(f.db);
    auto spread = quick_check_database(f.db, [&] { return quick_structure_ok_spread(file, 4); });
    ASSERT_EQ(plain.has_value(), spread.has_value());
    if (!plain) {
      EXPECT_EQ(plain.error().code, spread.error().code);
      EXPECT_EQ(plain.error().params, spread.error().params);
    }
  }
}

TEST(QuickCheckSpread, MissingFileIsNotSound) {
  testing::TempDir dir;
  EXPECT_FALSE(quick_structure_ok_spread(dir / "none.db", 4));
  EXPECT_FALSE(integrity_structure_ok_spread(dir / "none.db", 4));
}

}  // namespace
}  // namespace ov
