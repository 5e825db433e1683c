// Credit-card statement and due dates from a card's history of statement and
// due days, and the billing plan of a purchase paid in instalments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/amount.h"
#include "core/date.h"
#include "core/error.h"

namespace ov {

// One pair of statement and due days with the period it governed. The list a
// card's operations take holds the remembered pairs ordered by valid_until,
// then the card's current pair, undated, last.
struct CardCycle {
  std::optional<Date> valid_until;  // governs statements closing on or before it
  std::uint8_t statement_day = 1;   // 1..31, clamped to shorter months
  std::optional<std::uint8_t> due_day;

  bool operator==(const CardCycle&) const = default;
};

inline constexpr std::uint32_t kMaxInstallments = 120;

struct InstallmentPurchase {
  Date date;
  Amount amount = 0;       // the purchase total, at least 1
  std::uint32_t count = 1;  // 0..120; 0 counts as 1
};

struct InstallmentRow {
  Date statement_date;
  Amount amount = 0;

  bool operator==(const InstallmentRow&) const = default;
};

// The instalments still to be billed after a date.
struct InstallmentsLeft {
  std::uint32_t count = 0;
  Amount amount = 0;

  bool operator==(const InstallmentsLeft&) const = default;
};

// The first date on or after `date` falling on `day`, clamped to its month;
// invalid_statement_day when the day lies outside 1..31.
Result<Date> next_day_of_month_from(Date date, std::uint8_t day);

Result<Date> statement_date_on_or_before(std::span<const CardCycle> cycles, Date date);
Result<Date> statement_date_before(std::span<const CardCycle> cycles, Date date);
Result<Date> next_statement_date_from(std::span<const CardCycle> cycles, Date date);
Result<Date> next_statement_date_after(std::span<const CardCycle> cycles, Date date);

// Always strictly after the statement; none when the cycle in force for the
// statement has no due day.
Result<std::optional<Date>> due_date_after(std::span<const CardCycle> cycles, Date statement_date);

// One row per instalment in billing order, the first on the statement that
// closes on or after the purchase date. invalid_installment_count for a count
// above 120 or an amount below 1.
Result<std::vector<InstallmentRow>> installment_schedule(std::span<const CardCycle> cycles,
                                                         const InstallmentPurchase& purchase);

// The instalments billed strictly after `date`.
Result<InstallmentsLeft> installments_after(std::span<const CardCycle> cycles, const InstallmentPurchase& purchase,
                                            Date date);

// The sum of the instalments billed on or before `date`.
Result<Amount> installments_due_by(std::span<const CardCycle> cycles, const InstallmentPurchase& purchase, Date date);

}  // namespace ov
