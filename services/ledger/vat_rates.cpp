// VAT rates merged from the built-in constants and the book's tax_rates rows.
#include "services/ledger/vat_rates.h"

#include <algorithm>

#include "services/ledger/rate_text.h"
#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/statement.h"

namespace ov {
namespace {

bool is_builtin(Micro rate) {
  return std::find(std::begin(kBuiltinVatRates), std::end(kBuiltinVatRates), rate) != std::end(kBuiltinVatRates);
}

}  // namespace

Result<std::vector<VatRateView>> load_vat_rates(Connection& connection, std::int64_t book_id) {
  std::vector<VatRateView> out;
  for (Micro rate : kBuiltinVatRates) out.push_back(VatRateView{rate, OV_TRY(rate_percent_text(rate)), false});
  for (Micro rate : OV_TRY(list_tax_rates(connection, book_id)))
    if (!is_builtin(rate)) out.push_back(VatRateView{rate, OV_TRY(rate_percent_text(rate)), true});
  std::stable_sort(out.begin(), out.end(), [](const VatRateView& a, const VatRateView& b) {
    return a.rate_micro != b.rate_micro ? a.rate_micro < b.rate_micro : a.custom < b.custom;
  });
  return out;
}

Result<std::vector<VatRateView>> create_vat_rate(Connection& connection, std::int64_t book_id,
                                                 std::string_view percent) {
  OV_TRY(load_book(connection, book_id));
  const Micro rate = OV_TRY(parse_vat_percent(percent));
  const std::vector<Micro> stored = OV_TRY(list_tax_rates(connection, book_id));
  if (is_builtin(rate) || std::find(stored.begin(), stored.end(), rate) != stored.end())
    return fail(AppError::business_rule("already_exists"));
  OV_TRY(insert_tax_rate(connection, book_id, OV_TRY(rate_percent_text(rate)), rate));
  return load_vat_rates(connection, book_id);
}

Result<std::vector<VatRateView>> delete_vat_rate(Connection& connection, std::int64_t book_id,
                                                 std::string_view percent) {
  const Micro rate = OV_TRY(parse_vat_percent(percent));
  if (is_builtin(rate)) return fail(AppError::business_rule("builtin_tax_rate"));
  Statement statement = OV_TRY(connection.prepare("DELETE FROM tax_rates WHERE book_id = ?1 AND rate_micro = ?2"));
  statement.bind_int64(1, book_id).bind_int64(2, rate);
  OV_TRY(statement.run());
  return load_vat_rates(connection, book_id);
}

}  // namespace ov
