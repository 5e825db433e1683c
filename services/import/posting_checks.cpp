// The run's postings played through on the drafts the ledger builds, with the
// foreign holdings and the ledger volume carried from row to row.
#include "services/import/posting_checks.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/entry_builders.h"
#include "services/ledger/rate_text.h"
#include "storage/repo/books.h"
#include "storage/repo/ledger_volume.h"
#include "storage/repo/reports.h"

namespace ov {
namespace {

struct Holding {
  Amount quantity = 0;
  Amount cost = 0;
};

class RowPostings {
 public:
  RowPostings(Connection& connection, const Book& book) : connection_(connection), book_(book) {}

  // The code that refuses the row, or none when it posts; a posted row
  // changes the holding and the volume as its entry would.
  Result<std::optional<std::string_view>> post(const ImportRow& row) {
    const AccountRef money{row.account_id, AccountSubtype::Bank, row.currency};
    CategoryEntryInput input;
    input.date = row.date;
    input.account = money;
    CategoryLineInput line;
    line.account = AccountRef{0, row.income ? AccountSubtype::IncomeCategory : AccountSubtype::ExpenseCategory,
                              book_.base_currency};
    line.amount = row.base_amount;
    input.lines.push_back(std::move(line));
    auto draft = category_entry_draft(row.income ? EntryKind::Income : EntryKind::Expense, input, !row.income,
                                      row.income);
    if (!draft) return refusal(draft.error());

    Holding* held = nullptr;
    if (row.currency != book_.base_currency) {
      held = OV_TRY(holding(row.account_id));
      const Micro rate = OV_TRY(parse_exchange_rate(row.rate.value_or("")));
      std::optional<HoldingSale> sale;
      if (!row.income) {
        if (row.amount > held->quantity) return std::optional<std::string_view>(kRowInsufficientQuantity);
        auto split = split_holding_sale(held->quantity, held->cost, row.amount, row.base_amount);
        if (!split) return refusal(split.error());
        sale = *split;
      }
      const AccountRef gain{0, AccountSubtype::RealizedGain, book_.base_currency};
      const AccountRef loss{0, AccountSubtype::RealizedLoss, book_.base_currency};
      draft = attach_holding_cost(std::move(*draft), row.account_id, row.amount, rate, sale, gain, loss);
      if (!draft) return refusal(draft.error());
    }

    // The rows before this one are counted but in no table yet: a refusal
    // is decided again on what the tables hold with them. Nothing is written.
    const LedgerVolume added = OV_TRY(volume_of(connection_, book_.id, draft->lines));
    if (!volume_) volume_ = OV_TRY(ledger_volume(connection_));
    const auto truth = [&](const LedgerVolume& summed) {
      LedgerVolume counted = summed;
      counted += rows_;
      return counted;
    };
    auto after = changed_ledger_volume(connection_, *volume_, added, {}, truth, recounted_);
    if (!after && after.error() == AppError::amount_overflow())
      return std::optional<std::string_view>(kRowAmountOverflow);
    volume_ = OV_TRY(std::move(after));
    rows_ += added;
    if (held) {
      const Line& moved = *std::ranges::find_if(draft->lines, [&](const Line& l) { return l.account.id == row.account_id; });
      held->quantity += *moved.foreign_amount;
      held->cost += moved.amount;
    }
    return std::optional<std::string_view>();
  }

 private:
  static std::optional<std::string_view> refusal(const AppError& error) {
    if (error.code == "holding_has_no_cost") return kRowHoldingHasNoCost;
    return kRowAmountOverflow;
  }

  Result<Holding*> holding(std::int64_t account_id) {
    auto found = holdings_.find(account_id);
    if (found == holdings_.end()) {
      const AccountSums sums = OV_TRY(account_balance_at(connection_, book_.id, account_id));
      found = holdings_.emplace(account_id, Holding{sums.foreign_amount, sums.amount}).first;
    }
    return &found->second;
  }

  Connection& connection_;
  const Book& book_;
  std::unordered_map<std::int64_t, Holding> holdings_;
  std::optional<LedgerVolume> volume_;
  LedgerVolume rows_;  // what the rows posted so far add to the stored volume
  bool recounted_ = false;
};

}  // namespace

Status check_row_postings(Connection& connection, const Book& book, std::vector<ImportRow>& rows,
                          std::vector<ImportPreviewRow>& previews) {
  std::unordered_map<std::uint64_t, std::size_t> preview_of;
  for (std::size_t i = 0; i < previews.size(); ++i) preview_of.emplace(previews[i].row, i);
  RowPostings postings(connection, book);
  std::vector<ImportRow> kept;
  kept.reserve(rows.size());
  for (ImportRow& row : rows) {
    if (const std::optional<std::string_view> refused = OV_TRY(postings.post(row))) {
      ImportPreviewRow& preview = previews[preview_of.at(row.row)];
      add_import_problem(preview.problems, *refused);
      preview.status = ImportRowStatus::Error;
      preview.included = false;
      continue;
    }
    kept.push_back(std::move(row));
  }
  rows = std::move(kept);
  return {};
}

}  // namespace ov
