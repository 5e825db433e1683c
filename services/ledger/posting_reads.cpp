// Reads of a posting, straight or remembered for a run.
#include "services/ledger/posting_reads.h"

#include "storage/repo/currency_amounts.h"

namespace ov {

Result<Account> PostingReads::account(std::int64_t id) {
  if (mode_ == Mode::Direct) return load_account(*connection_, book_id_, id);
  if (auto it = accounts_.find(id); it != accounts_.end()) return it->second;
  Account read = OV_TRY(load_account(*connection_, book_id_, id));
  return accounts_.emplace(id, std::move(read)).first->second;
}

Result<MinorDigits> PostingReads::minor_digits(std::string_view currency_code) {
  if (mode_ == Mode::Direct) return currency_minor_digits(*connection_, currency_code);
  std::string key(currency_code);
  if (auto it = digits_.find(key); it != digits_.end()) return it->second;
  const MinorDigits digits = OV_TRY(currency_minor_digits(*connection_, currency_code));
  digits_.emplace(std::move(key), digits);
  return digits;
}

Result<Amount> PostingReads::positive_amount(std::string_view currency_code, std::string_view text) {
  return parse_positive_amount(OV_TRY(minor_digits(currency_code)), text);
}

}  // namespace ov
