// Helpers of the recurring item, goal and budget tests: a migrated database
// with a fixture book, recurring items made through the service, and direct
// writes of the occurrence rows that the occurrence commands would make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/ledger_fixture.h"
#include "services/planning/recurring_input.h"
#include "storage/db.h"
#include "storage/repo/books.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

inline std::string repeat_text(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class PlanningTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }
  Book book() { return load_book(db(), book_.id).value(); }

  // A monthly expense of 1.000,00 from the cash account.
  RecurringInput item_input(std::string_view start, std::string unit = "MONTH", std::int64_t every = 1) {
    RecurringInput input;
    input.name = "Kira";
    input.amount = "1.000,00";
    input.category_id = book_.expense.id;
    input.account_id = book_.cash.id;
    input.unit = std::move(unit);
    input.every = every;
    input.start_date = date_of(start);
    return input;
  }

  std::int64_t create_item(const RecurringInput& input, std::string_view today = "2026-05-15") {
    const auto created = create_recurring_item(db(), book_.id, input, date_of(today));
    if (!created) throw std::runtime_error("create_recurring_item: " + created.error().one_line());
    return created->id;
  }

  void set_status(std::int64_t item, std::string_view status) {
    exec_or_throw(db(), "UPDATE recurring_items SET status = '" + std::string(status) + "' WHERE id = " +
                            std::to_string(item));
  }
  void skip(std::int64_t item, std::string_view due) {
    exec_or_throw(db(), "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, skipped) VALUES (" +
                            std::to_string(book_.id) + ", " + std::to_string(item) + ", '" + std::string(due) +
                            "', 1)");
  }
  void set_one_off(std::int64_t item, std::string_view due, std::int64_t amount) {
    exec_or_throw(db(), "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, amount) VALUES (" +
                            std::to_string(book_.id) + ", " + std::to_string(item) + ", '" + std::string(due) +
                            "', " + std::to_string(amount) + ")");
  }
  void archive(std::int64_t account_id) {
    exec_or_throw(db(), "UPDATE accounts SET archived_at = '2026-01-01T00:00:00Z' WHERE id = " +
                            std::to_string(account_id));
  }
  std::int64_t insert_activity(std::string_view name) {
    exec_or_throw(db(), "INSERT INTO activities (book_id, kind, name, created_at) VALUES (" +
                            std::to_string(book_.id) + ", 'PROJECT', '" + std::string(name) +
                            "', '2026-01-01T00:00:00Z')");
    return db().last_insert_rowid();
  }
  std::int64_t count(std::string_view table) { return query_int(db(), "SELECT COUNT(*) FROM " + std::string(table)); }

  TestDatabase database_;
  FixtureBook book_ = create_fixture_book(db());
};

}  // namespace ov::testing
