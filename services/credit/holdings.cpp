// Holding units and their prices: which units can be held, the units users
// add, the price a trade implies, valuing holdings, and their texts.
#include "services/credit/holdings.h"

#include <cstddef>
#include <string>

#include "core/amount_text.h"
#include "core/search_text.h"
#include "core/unicode_text.h"
#include "storage/db.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/reports.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kListGoldTypes =
    "SELECT code, name, symbol, is_system FROM currencies "
    "WHERE (kind = 'METAL' AND code LIKE 'XAU-%') OR kind = 'CUSTOM' "
    "ORDER BY is_system DESC, rowid";

constexpr std::size_t kMaxUnitNameLength = 30;
constexpr MinorDigits kMicroDigits = 6;
constexpr std::int64_t kStaleAfterDays = 31;

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_scalar(text, pos);
  return count;
}

}  // namespace

Result<Currency> resolve_gold_type(Connection& connection, std::string_view code) {
  const std::string checked = OV_TRY(parse_currency_code(code));
  Currency unit = OV_TRY(load_currency(connection, checked));
  if (unit.kind == "FIAT") return fail(AppError::validation("unknown_gold_type"));
  return unit;
}

Result<std::vector<CurrencyView>> list_gold_types(Connection& connection) {
  Statement statement = OV_TRY(connection.prepare_cached(kListGoldTypes));
  std::vector<CurrencyView> types;
  while (OV_TRY(statement.step())) {
    CurrencyView view;
    view.code = OV_TRY(statement.column_text(0));
    view.name = OV_TRY(statement.column_text(1));
    view.symbol = OV_TRY(statement.column_text(2));
    view.custom = OV_TRY(statement.column_int64(3)) == 0;
    types.push_back(std::move(view));
  }
  return types;
}

Result<CurrencyView> create_gold_type(Connection& connection, std::string_view name, bool by_weight) {
  const std::string_view trimmed = trim_white_space(name);
  if (trimmed.empty()) return fail(AppError::validation("name_required"));
  if (scalar_count(trimmed) > kMaxUnitNameLength) return fail(AppError::validation("name_too_long"));

  const std::vector<CurrencyView> types = OV_TRY(list_gold_types(connection));
  const std::string folded = fold_search_text(trimmed);
  std::size_t custom_units = 0;
  for (const CurrencyView& type : types) {
    if (fold_search_text(type.name) == folded) return fail(AppError::business_rule("already_exists"));
    if (type.custom) ++custom_units;
  }

  CurrencyView view;
  view.code = "OZEL-" + std::to_string(custom_units + 1);
  view.name = std::string(trimmed);
  view.symbol = by_weight ? "g" : "adet";
  view.custom = true;
  OV_TRY(insert_currency(connection, view.code, view.name, view.symbol, by_weight ? 3 : 0));
  return view;
}

Result<Micro> trade_unit_price(Connection& connection, std::int64_t book_id, std::string_view unit_code, Amount total,
                               std::int64_t quantity) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Currency base = OV_TRY(load_currency(connection, book.base_currency));
  const Currency unit = OV_TRY(load_currency(connection, unit_code));
  return rate_from_amounts(total, quantity, unit.minor_digits, base.minor_digits);
}

Result<std::vector<HoldingValuation>> gold_holding_value(Connection& connection, std::int64_t book_id, Date date) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const MinorDigits base_digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  std::vector<HoldingValuation> out;
  for (const AccountBalance& balance : OV_TRY(account_balances(connection, book_id, date))) {
    if (balance.type != AccountType::Asset || balance.currency == book.base_currency) continue;
    const Currency unit = OV_TRY(load_currency(connection, balance.currency));
    const std::optional<UnitPrice> price = OV_TRY(unit_price_at(connection, book_id, unit.code, date));
    HoldingValuation row;
    row.account_id = balance.account_id;
    row.name = balance.name;
    row.currency = balance.currency;
    row.quantity = balance.foreign_amount;
    row.cost = balance.amount;
    if (price) {
      row.price_date = price->date;
      if (row.quantity > 0) {
        row.value = OV_TRY(convert_at_rate(row.quantity, price->price_micro, unit.minor_digits, base_digits));
        row.unrealized = OV_TRY(
            conversion_difference(row.quantity, row.cost, price->price_micro, unit.minor_digits, base_digits));
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

Result<std::string> quantity_text(MinorDigits minor_digits, std::int64_t quantity) {
  std::int64_t micro = quantity;
  for (MinorDigits d = minor_digits; d < kMicroDigits; ++d)
    if (__builtin_mul_overflow(micro, std::int64_t{10}, &micro)) return fail(AppError::amount_overflow());
  return trim_decimal_zeros(format_amount(micro, kMicroDigits));
}

std::string price_text(Micro price_micro) { return trim_decimal_zeros(format_amount(price_micro, kMicroDigits)); }

bool price_is_stale(Date price_date, Date today) {
  return days_from_date(today) - days_from_date(price_date) >= kStaleAfterDays;
}

}  // namespace ov
