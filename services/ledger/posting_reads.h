// The stored rows a posting reads besides its own entry: the book's accounts
// and the currencies' minor digits. A single posting reads them from the
// database each time; a run of postings inside one unit of work (an import's
// rows) remembers each row it read for the rest of the run, because nothing
// but the run writes to the database meanwhile and the run's postings change
// no account or currency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/amount.h"
#include "core/error.h"
#include "storage/repo/accounts.h"

namespace ov {

class Connection;

class PostingReads {
 public:
  enum class Mode : std::uint8_t { Direct, Remembered };

  PostingReads(Connection& connection, std::int64_t book_id, Mode mode)
      : connection_(&connection), book_id_(book_id), mode_(mode) {}

  Connection& connection() const { return *connection_; }
  std::int64_t book_id() const { return book_id_; }

  // load_account of the book, with its errors.
  Result<Account> account(std::int64_t id);
  // currency_minor_digits, with its errors.
  Result<MinorDigits> minor_digits(std::string_view currency_code);
  // parse_positive_amount in the currency's digits.
  Result<Amount> positive_amount(std::string_view currency_code, std::string_view text);

 private:
  Connection* connection_;
  std::int64_t book_id_;
  Mode mode_;
  std::unordered_map<std::int64_t, Account> accounts_;
  std::unordered_map<std::string, MinorDigits> digits_;
};

}  // namespace ov
