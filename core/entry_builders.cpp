// Entry draft builders: fixed line order and signs for each business event.
#include "core/entry_builders.h"
#include "core/money.h"

#include <utility>

namespace ov {
namespace {

AppError must_be_positive() { return AppError::validation("amount_must_be_positive"); }
AppError no_cost() { return AppError::validation("holding_has_no_cost"); }

bool carries_party(const AccountRef& account) {
  return account.subtype == AccountSubtype::Receivable || account.subtype == AccountSubtype::Payable;
}

Line line_on(const AccountRef& account, Amount amount) {
  Line line;
  line.account = account;
  line.amount = amount;
  return line;
}

Line foreign_line(const AccountRef& account, Amount amount, Amount foreign_amount, Micro rate_micro) {
  Line line = line_on(account, amount);
  line.foreign_amount = foreign_amount;
  line.rate_micro = rate_micro;
  return line;
}

EntryDraft new_draft(EntryKind kind, Date date, OptionalText description = std::nullopt) {
  EntryDraft draft;
  draft.kind = kind;
  draft.date = date;
  return EntryDraft::with_description(std::move(draft), description);
}

Result<Amount> add(Amount a, Amount b) { return checked_add(a, b); }
Result<Amount> sub(Amount a, Amount b) { return checked_sub(a, b); }

// The line that books a sale's gain (a credit) or loss (a debit); none for 0.
Result<std::optional<Line>> gain_line(Amount gain, const AccountRef& gain_account, const AccountRef& loss_account) {
  if (gain > 0) return line_on(gain_account, -gain);
  if (gain < 0) {
    Amount loss = OV_TRY(sub(0, gain));
    return line_on(loss_account, loss);
  }
  return std::optional<Line>{};
}

}  // namespace

Result<EntryDraft> two_line_draft(EntryKind kind, Date date, const AccountRef& debit, const AccountRef& credit,
                                  Amount amount, std::optional<std::int64_t> party_id, OptionalText description) {
  if (amount <= 0) return fail(must_be_positive());
  EntryDraft draft = new_draft(kind, date, description);
  draft.party_id = party_id;
  draft.lines = {line_on(debit, amount), line_on(credit, -amount)};
  for (Line& line : draft.lines)
    if (carries_party(line.account)) line.party_id = party_id;
  return draft;
}

Result<EntryDraft> transfer_draft(Date date, const AccountRef& from, const AccountRef& to, Amount amount,
                                  const std::optional<AccountRef>& fee_account, Amount fee,
                                  OptionalText description) {
  if (amount < 1) return fail(must_be_positive());
  if (from.id == to.id) return fail(AppError::validation("transfer_same_account"));
  if (from.currency != to.currency) return fail(AppError::validation("transfer_currency_mismatch"));
  EntryDraft draft = new_draft(EntryKind::Transfer, date, description);
  draft.lines = {line_on(to, amount), line_on(from, -amount)};
  if (fee_account) {
    if (fee <= 0) return fail(must_be_positive());
    draft.lines.push_back(line_on(*fee_account, fee));
    draft.lines.push_back(line_on(from, -fee));
  }
  return draft;
}

Result<EntryDraft> foreign_transfer_draft(Date date, const AccountRef& from, const AccountRef& to,
                                          Amount foreign_amount, Amount base_amount, Micro rate_micro,
                                          OptionalText description) {
  if (foreign_amount < 1) return fail(must_be_positive());
  if (from.id == to.id) return fail(AppError::validation("transfer_same_account"));
  if (from.currency != to.currency) return fail(AppError::validation("transfer_currency_mismatch"));
  if (base_amount <= 0) return fail(no_cost());
  EntryDraft draft = new_draft(EntryKind::Transfer, date, description);
  draft.lines = {foreign_line(to, base_amount, foreign_amount, rate_micro),
                 foreign_line(from, -base_amount, -foreign_amount, rate_micro)};
  return draft;
}

Result<EntryDraft> holding_purchase_draft(Date date, const AccountRef& holding, const AccountRef& paying,
                                          std::int64_t quantity, Amount amount, Micro rate_micro,
                                          OptionalText description) {
  if (quantity < 1 || amount <= 0) return fail(must_be_positive());
  EntryDraft draft = new_draft(EntryKind::Exchange, date, description);
  draft.lines = {foreign_line(holding, amount, quantity, rate_micro), line_on(paying, -amount)};
  return draft;
}

Result<EntryDraft> holding_sale_draft(Date date, const AccountRef& holding, const AccountRef& proceeds_account,
                                      std::int64_t quantity, Amount proceeds, Micro rate_micro, Amount cost,
                                      Amount gain, const AccountRef& gain_account, const AccountRef& loss_account,
                                      OptionalText description) {
  if (quantity < 1 || proceeds <= 0) return fail(must_be_positive());
  if (cost <= 0) return fail(no_cost());
  EntryDraft draft = new_draft(EntryKind::Exchange, date, description);
  draft.lines = {line_on(proceeds_account, proceeds), foreign_line(holding, -cost, -quantity, rate_micro)};
  if (auto extra = OV_TRY(gain_line(gain, gain_account, loss_account))) draft.lines.push_back(std::move(*extra));
  return draft;
}

Result<EntryDraft> attach_holding_cost(EntryDraft draft, std::int64_t account_id, std::int64_t quantity,
                                       Micro rate_micro, const std::optional<HoldingSale>& sale,
                                       const AccountRef& gain_account, const AccountRef& loss_account) {
  if (quantity < 1) return fail(must_be_positive());
  Line* target = nullptr;
  for (Line& line : draft.lines) {
    if (line.account.id != account_id) continue;
    if (target) return fail(AppError::integrity("entry_currency_violation"));
    target = &line;
  }
  if (!target) return fail(AppError::integrity("entry_currency_violation"));

  if (target->amount >= 1) {
    target->foreign_amount = quantity;
    target->rate_micro = rate_micro;
    return draft;
  }
  if (!sale || sale->cost_of_sold < 1) return fail(no_cost());
  auto extra = OV_TRY(gain_line(sale->gain, gain_account, loss_account));
  target->amount = -sale->cost_of_sold;
  target->foreign_amount = -quantity;
  target->rate_micro = rate_micro;
  if (extra) draft.lines.push_back(std::move(*extra));
  return draft;
}

Result<EntryDraft> loan_drawdown_draft(Date date, const AccountRef& receiving, const AccountRef& loan, Amount amount,
                                       const std::optional<AccountRef>& fee_account, Amount fee) {
  if (amount <= 0) return fail(must_be_positive());
  EntryDraft draft = new_draft(EntryKind::LoanDrawdown, date);
  draft.lines = {line_on(receiving, amount), line_on(loan, -amount)};
  if (fee_account) {
    if (fee < 1) return fail(must_be_positive());
    draft.lines.push_back(line_on(*fee_account, fee));
    draft.lines.push_back(line_on(receiving, -fee));
  }
  return draft;
}

Result<EntryDraft> loan_installment_draft(Date date, const AccountRef& paying, const AccountRef& loan,
                                          const AccountRef& interest_account, const AccountRef& fee_account,
                                          Amount principal, Amount interest, Amount tax) {
  if (principal < 0 || interest < 0 || tax < 0) return fail(must_be_positive());
  const Amount charges = OV_TRY(add(principal, interest));
  const Amount total = OV_TRY(add(charges, tax));
  if (total <= 0) return fail(must_be_positive());
  EntryDraft draft = new_draft(EntryKind::LoanInstallment, date);
  if (principal > 0) draft.lines.push_back(line_on(loan, principal));
  if (interest > 0) draft.lines.push_back(line_on(interest_account, interest));
  if (tax > 0) draft.lines.push_back(line_on(fee_account, tax));
  draft.lines.push_back(line_on(paying, -total));
  return draft;
}

Result<EntryDraft> loan_payoff_draft(Date date, const AccountRef& paying, const AccountRef& loan,
                                     const AccountRef& interest_account, const AccountRef& fee_account,
                                     const AccountRef& adjustment_account, Amount principal, Amount total,
                                     Amount fee) {
  if (total < 1) return fail(must_be_positive());
  if (fee < 0 || fee > total) return fail(must_be_positive());
  const Amount beyond_principal = OV_TRY(sub(total, principal));
  const Amount difference = OV_TRY(sub(beyond_principal, fee));
  EntryDraft draft = new_draft(EntryKind::LoanInstallment, date);
  draft.lines.push_back(line_on(loan, principal));
  if (difference > 0) draft.lines.push_back(line_on(interest_account, difference));
  if (fee != 0) draft.lines.push_back(line_on(fee_account, fee));
  draft.lines.push_back(line_on(paying, -total));
  if (difference < 0) draft.lines.push_back(line_on(adjustment_account, difference));
  return draft;
}

Result<EntryDraft> opening_entry_draft(Date date, const OpeningBalanceInput& input, const AccountRef& opening_account) {
  if (input.amount < 1) return fail(must_be_positive());
  if (input.foreign && input.foreign->amount <= 0) return fail(must_be_positive());
  const bool liability = account_type(input.account.subtype) == AccountType::Liability;
  const Amount sign = liability ? -1 : 1;
  Line first = line_on(input.account, sign * input.amount);
  if (input.foreign) {
    first.foreign_amount = sign * input.foreign->amount;
    first.rate_micro = input.foreign->rate_micro;
  }
  first.party_id = input.party_id;
  EntryDraft draft = new_draft(EntryKind::Opening, date);
  draft.lines = {first, line_on(opening_account, -first.amount)};
  return draft;
}

Result<EntryDraft> category_entry_draft(EntryKind kind, const CategoryEntryInput& input, bool expense_side,
                                        bool output_vat) {
  if (input.lines.empty()) return fail(AppError::validation("entry_needs_a_category"));
  const Amount s = expense_side ? 1 : -1;
  Amount total = 0;
  EntryDraft draft = new_draft(kind, input.date, input.description);
  draft.party_id = input.party_id;

  for (const CategoryLineInput& in : input.lines) {
    if (in.amount < 1) return fail(must_be_positive());
    Amount line_amount = in.amount;
    Amount vat_line_amount = 0;
    Line line = line_on(in.account, 0);
    line.activity_id = in.activity_id;
    line.quantity_micro = in.quantity_micro;
    line.memo = in.memo;

    if (in.vat) {
      const Micro r = in.vat->rate_micro;
      Amount net = 0;
      Amount vat = 0;
      Amount gross = 0;
      if (in.vat->included) {
        Micro divisor = 0;
        if (__builtin_add_overflow(kMicroPerUnit, r, &divisor)) return fail(AppError::amount_overflow());
        net = OV_TRY(mul_div_round(in.amount, kMicroPerUnit, divisor));
        // The rounding remainder stays with the VAT.
        vat = OV_TRY(sub(in.amount, net));
        gross = in.amount;
      } else {
        vat = OV_TRY(mul_div_round(in.amount, r, kMicroPerUnit));
        gross = OV_TRY(add(in.amount, vat));
        net = in.amount;
      }
      const bool own_line = output_vat || in.vat->deductible;
      if (own_line) {
        line_amount = net;
        vat_line_amount = vat;
      } else {
        line_amount = gross;
      }
      const TaxTreatment treatment = output_vat           ? TaxTreatment::Output
                                     : in.vat->deductible ? TaxTreatment::Deductible
                                                          : TaxTreatment::NonDeductible;
      if (line_amount <= 0) return fail(must_be_positive());
      line.tax = LineTax{r, s * vat, treatment};
    }
    line.amount = s * line_amount;
    draft.lines.push_back(std::move(line));

    if (vat_line_amount != 0) {
      if (!input.vat_account) return fail(AppError::validation("vat_account_required"));
      Line vat_line = line_on(*input.vat_account, s * vat_line_amount);
      vat_line.activity_id = in.activity_id;
      draft.lines.push_back(std::move(vat_line));
    }
    total = OV_TRY(add(total, line_amount));
    total = OV_TRY(add(total, vat_line_amount));
  }

  Line money = line_on(input.account, -s * total);
  if (carries_party(input.account)) money.party_id = input.party_id;
  draft.lines.push_back(std::move(money));
  return draft;
}

Result<EntryDraft> income_refund_draft(const CategoryEntryInput& input, std::int64_t refunded_entry_id) {
  EntryDraft draft = OV_TRY(category_entry_draft(EntryKind::Refund, input, true, true));
  draft.related_entry_id = refunded_entry_id;
  return draft;
}

Result<EntryDraft> expense_refund_draft(const CategoryEntryInput& input, std::int64_t refunded_entry_id) {
  EntryDraft draft = OV_TRY(category_entry_draft(EntryKind::Refund, input, false, false));
  draft.related_entry_id = refunded_entry_id;
  return draft;
}

}  // namespace ov
