// Card statement cycles: a statement keeps the days that were in force when
// it closed, so older statements survive a change of the card's days.
#include "core/card_cycle.h"

#include "core/money.h"

namespace ov {
namespace {

AppError invalid_statement_day() { return AppError::validation("invalid_statement_day"); }
AppError invalid_installment_count() { return AppError::validation("invalid_installment_count"); }

bool valid_day(std::uint8_t day) { return day >= 1 && day <= 31; }

}  // namespace

Result<Date> next_day_of_month_from(Date date, std::uint8_t day) {
  if (!valid_day(day)) return fail(invalid_statement_day());
  const Date this_month = OV_TRY(add_months(date, 0, day));
  if (this_month >= date) return this_month;
  return add_months(date, 1, day);
}

Result<Date> statement_date_on_or_before(std::span<const CardCycle> cycles, Date date) {
  if (cycles.empty()) return fail(AppError::invalid_date());
  std::size_t k = cycles.size() - 1;
  while (k > 0 && cycles[k - 1].valid_until && *cycles[k - 1].valid_until >= date) --k;
  for (;;) {
    const CardCycle& c = cycles[k];
    const Date reference = c.valid_until && *c.valid_until < date ? *c.valid_until : date;
    if (!valid_day(c.statement_day)) return fail(invalid_statement_day());
    Date s = OV_TRY(add_months(reference, 0, c.statement_day));
    if (s > reference) s = OV_TRY(add_months(reference, -1, c.statement_day));
    // A closing on or before the older cycle's end belongs to the older days,
    // whose own last statement is then the answer.
    if (k > 0 && cycles[k - 1].valid_until && s <= *cycles[k - 1].valid_until) {
      --k;
      continue;
    }
    return s;
  }
}

Result<Date> statement_date_before(std::span<const CardCycle> cycles, Date date) {
  const Date day_before = OV_TRY(add_days(date, -1));
  return statement_date_on_or_before(cycles, day_before);
}

Result<Date> next_statement_date_from(std::span<const CardCycle> cycles, Date date) {
  if (cycles.empty()) return fail(AppError::invalid_date());
  for (std::size_t k = 0; k < cycles.size(); ++k) {
    const CardCycle& c = cycles[k];
    if (c.valid_until && *c.valid_until < date) continue;
    // The new days can first close the day after the older cycle ended.
    Date first = date;
    if (k > 0 && cycles[k - 1].valid_until && *cycles[k - 1].valid_until >= date)
      first = OV_TRY(add_days(*cycles[k - 1].valid_until, 1));
    const Date s = OV_TRY(next_day_of_month_from(first, c.statement_day));
    if (!c.valid_until || s <= *c.valid_until) return s;
  }
  return fail(AppError::invalid_date());
}

Result<Date> next_statement_date_after(std::span<const CardCycle> cycles, Date date) {
  const Date day_after = OV_TRY(add_days(date, 1));
  return next_statement_date_from(cycles, day_after);
}

Result<std::optional<Date>> due_date_after(std::span<const CardCycle> cycles, Date statement_date) {
  const CardCycle* in_force = nullptr;
  for (const CardCycle& c : cycles) {
    if (!c.valid_until || *c.valid_until >= statement_date) {
      in_force = &c;
      break;
    }
  }
  if (in_force == nullptr) return fail(AppError::invalid_date());
  if (!in_force->due_day) return std::optional<Date>{};
  const std::uint8_t due_day = *in_force->due_day;
  if (!valid_day(due_day)) return fail(invalid_statement_day());
  const Date this_month = OV_TRY(add_months(statement_date, 0, due_day));
  if (this_month > statement_date) return std::optional<Date>{this_month};
  const Date next_month = OV_TRY(add_months(statement_date, 1, due_day));
  return std::optional<Date>{next_month};
}

Result<std::vector<InstallmentRow>> installment_schedule(std::span<const CardCycle> cycles,
                                                         const InstallmentPurchase& purchase) {
  if (purchase.count > kMaxInstallments || purchase.amount < 1) return fail(invalid_installment_count());
  const std::uint32_t n = purchase.count == 0 ? 1 : purchase.count;
  // A purchase on a statement day is billed on that very statement.
  Date statement = OV_TRY(next_statement_date_from(cycles, purchase.date));
  const std::vector<Amount> parts = OV_TRY(split_by_weights(purchase.amount, n));
  std::vector<InstallmentRow> rows;
  rows.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i > 0) statement = OV_TRY(next_statement_date_after(cycles, statement));
    rows.push_back(InstallmentRow{statement, parts[i]});
  }
  return rows;
}

Result<InstallmentsLeft> installments_after(std::span<const CardCycle> cycles, const InstallmentPurchase& purchase,
                                            Date date) {
  const std::vector<InstallmentRow> rows = OV_TRY(installment_schedule(cycles, purchase));
  InstallmentsLeft left;
  for (const InstallmentRow& row : rows) {
    if (row.statement_date <= date) continue;
    ++left.count;
    if (__builtin_add_overflow(left.amount, row.amount, &left.amount)) return fail(AppError::amount_overflow());
  }
  return left;
}

Result<Amount> installments_due_by(std::span<const CardCycle> cycles, const InstallmentPurchase& purchase, Date date) {
  const std::vector<InstallmentRow> rows = OV_TRY(installment_schedule(cycles, purchase));
  Amount due = 0;
  for (const InstallmentRow& row : rows) {
    if (row.statement_date > date) continue;
    if (__builtin_add_overflow(due, row.amount, &due)) return fail(AppError::amount_overflow());
  }
  return due;
}

}  // namespace ov
