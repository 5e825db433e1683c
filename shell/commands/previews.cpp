// Amount and exchange previews: the same parsing and conversion the writing
// commands use, answered while the user types and never logged on failure.
#include "shell/commands/registry_parts.h"

#include "core/amount_text.h"
#include "core/money.h"
#include "core/unicode_text.h"
#include "services/ledger/rate_text.h"
#include "shell/dispatch/frame.h"
#include "storage/json/writer.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"

namespace ov {
namespace {

constexpr FrameOptions kPreview{.guarded = true, .log_failure = false};

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t(trim_white_space(*text));
  if (t.empty()) return std::nullopt;
  return t;
}

void preview_amount(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(text, args->text("text"));
  OV_ARG(currency, args->opt_text("currency"));
  run_with_database(
      call,
      [&](Connection& c) -> Result<std::string> {
        Book book = OV_TRY(load_book(c, book_id));
        std::string code = book.base_currency;
        if (auto t = trimmed_or_none(currency)) code = OV_TRY(parse_currency_code(*t));
        MinorDigits digits = OV_TRY(currency_minor_digits(c, code));
        ParsedAmount parsed = OV_TRY(parse_amount(text, digits));
        json::Writer w;
        w.begin_object().key("minor").money(parsed.minor).key("ambiguous").boolean(parsed.ambiguous).end_object();
        return w.take();
      },
      kPreview);
}

void preview_exchange(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(currency, args->text("currency"));
  OV_ARG(amount, args->text("amount"));
  OV_ARG(rate, args->opt_text("rate"));
  OV_ARG(base_amount, args->opt_text("baseAmount"));
  run_with_database(
      call,
      [&](Connection& c) -> Result<std::string> {
        Book book = OV_TRY(load_book(c, book_id));
        std::string code = OV_TRY(parse_currency_code(currency));
        MinorDigits foreign_digits = OV_TRY(currency_minor_digits(c, code));
        Amount foreign = OV_TRY(parse_amount(amount, foreign_digits)).minor;
        if (foreign < 1) return fail(AppError::validation("amount_must_be_positive"));
        MinorDigits base_digits = OV_TRY(currency_minor_digits(c, book.base_currency));
        auto rate_text = trimmed_or_none(rate);
        auto base_text = trimmed_or_none(base_amount);
        Amount base = 0;
        Micro used_rate = 0;
        if (rate_text) {
          used_rate = OV_TRY(parse_exchange_rate(*rate_text));
          base = OV_TRY(convert_at_rate(foreign, used_rate, foreign_digits, base_digits));
        } else if (base_text) {
          base = OV_TRY(parse_positive_amount(c, book.base_currency, *base_text));
          used_rate = OV_TRY(rate_from_amounts(base, foreign, foreign_digits, base_digits));
        } else {
          return fail(AppError::validation("exchange_rate_required"));
        }
        json::Writer w;
        w.begin_object()
            .key("baseMinor").money(base)
            .key("baseCurrency").string(book.base_currency)
            .key("rateText").string(micro_text(used_rate))
            .end_object();
        return w.take();
      },
      kPreview);
}

}  // namespace

void register_preview_commands(CommandRegistry& r) {
  r.add("preview_amount", &preview_amount);
  r.add("preview_exchange", &preview_exchange);
}

}  // namespace ov
