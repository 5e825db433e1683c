// Validation of entry drafts against the shape every stored entry must have.
#include "core/entry_draft.h"

#include <utility>

#include "core/unicode_text.h"

namespace ov {
namespace {

AppError kind_violation(EntryKind kind, std::string_view subtype) {
  return with_param(with_param(AppError::integrity("entry_kind_violation"), "kind", as_str(kind)), "subtype",
                    subtype);
}

bool same_sign(std::int64_t a, std::int64_t b) { return (a < 0) == (b < 0); }

Status check_line(EntryKind kind, const Line& line, std::string_view base_currency) {
  if (line.amount == 0) return fail(AppError::integrity("entry_zero_line"));
  if (!allows(kind, line.account.subtype)) return fail(kind_violation(kind, as_str(line.account.subtype)));

  const AppError currency_violation = AppError::integrity("entry_currency_violation");
  if (line.account.currency == base_currency) {
    if (line.foreign_amount || line.rate_micro) return fail(currency_violation);
  } else {
    if (!line.foreign_amount || *line.foreign_amount == 0 || !same_sign(*line.foreign_amount, line.amount))
      return fail(currency_violation);
    if (!line.rate_micro || *line.rate_micro < 1) return fail(currency_violation);
  }

  if (line.tax) {
    if (line.tax->rate_micro < 0) return fail(AppError::integrity("entry_tax_violation"));
    if (line.tax->amount != 0 && !same_sign(line.tax->amount, line.amount))
      return fail(AppError::integrity("entry_tax_violation"));
  }
  return {};
}

}  // namespace

Status EntryDraft::validate(std::string_view base_currency) const {
  if (lines.size() < 2) return fail(AppError::integrity("entry_too_few_lines"));
  for (const Line& line : lines) OV_TRY(check_line(kind, line, base_currency));

  Amount sum = 0;
  for (const Line& line : lines)
    if (__builtin_add_overflow(sum, line.amount, &sum)) return fail(AppError::amount_overflow());
  if (sum != 0) return fail(AppError::integrity("entry_unbalanced"));

  auto required = required_subtypes(kind);
  if (required.empty()) return {};
  for (const Line& line : lines)
    for (AccountSubtype s : required)
      if (line.account.subtype == s) return {};
  return fail(kind_violation(kind, kMissingRequiredLine));
}

EntryDraft EntryDraft::with_description(EntryDraft draft, std::optional<std::string_view> text) {
  if (text && !trim_white_space(*text).empty())
    draft.description = std::string(*text);
  else
    draft.description.reset();
  return draft;
}

}  // namespace ov
