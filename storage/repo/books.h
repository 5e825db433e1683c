// The shared statements on books: reading one or all of them, storing a
// book's purposes, and removing a book with everything that belongs to it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

class Connection;

struct Book {
  std::string name;
  std::string base_currency;
  std::vector<std::string> profiles;  // purpose identifiers in stored order
  std::int64_t id = 0;
  std::optional<Date> lock_date;  // entries on or before it are frozen
  bool vat_enabled = false;
  bool is_sample = false;  // the demo book
  bool archived = false;

  bool operator==(const Book&) const = default;
};

// not_found when the book has no row.
Result<Book> load_book(Connection& connection, std::int64_t book_id);

// Real books by name (byte order), then the demo book; one unreadable row
// fails the whole list.
Result<std::vector<Book>> list_books(Connection& connection);

// Stores the identifiers as a compact JSON array; not_found for a missing book.
Status set_book_profiles(Connection& connection, std::int64_t book_id, std::span<const std::string> profiles,
                         const Clock& clock = system_clock());

// Removes the book and every row that belongs to it, leaving one book-less
// audit row (entity "book", action DELETE, the old name as reason). Must run
// inside the caller's unit of work: the deletion mark it sets is only ever
// undone by rolling back.
Status delete_book_data(Connection& connection, std::int64_t book_id, const Clock& clock = system_clock());

}  // namespace ov
