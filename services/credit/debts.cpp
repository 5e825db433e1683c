// Debts and receivables: views computed from the posted entries of each
// debt, and the entries that open, settle, correct and write one off.
#include "services/credit/debts.h"

#include <algorithm>
#include <utility>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "core/unicode_text.h"
#include "services/credit/checked_math.h"
#include "services/credit/earlier_request.h"
#include "services/ledger/refs.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/entries.h"

namespace ov {
namespace {

using credit::add_checked;
using credit::earlier_entry;
using credit::sub_checked;

AppError must_be_positive() { return AppError::validation("amount_must_be_positive"); }

Result<AccountRef> receivable_account(Connection& connection, std::int64_t book_id) {
  return ensure_system_account(connection, book_id, AccountSubtype::Receivable, kReceivableAccountName);
}

Result<AccountRef> payable_account(Connection& connection, std::int64_t book_id) {
  return ensure_system_account(connection, book_id, AccountSubtype::Payable, kPayableAccountName);
}

// The amount typed on a debt form, in the digits of the book's currency.
Result<Amount> parse_debt_amount(Connection& connection, const Book& book, std::string_view text) {
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, book.base_currency));
  const Amount amount = OV_TRY(parse_amount(text, digits)).minor;
  if (amount <= 0) return fail(must_be_positive());
  return amount;
}

Result<EntryDraft> old_debt_opening_draft(Connection& connection, const Book& book, bool receivable,
                                          std::int64_t party_id, Amount amount, Date date,
                                          std::optional<std::string_view> description) {
  const AccountRef opening = OV_TRY(load_system_account_ref(connection, book.id, AccountSubtype::Opening));
  OpeningBalanceInput input;
  input.account = receivable ? OV_TRY(receivable_account(connection, book.id))
                             : OV_TRY(payable_account(connection, book.id));
  input.amount = amount;
  input.party_id = party_id;
  EntryDraft draft = OV_TRY(opening_entry_draft(date, input, opening));
  draft = EntryDraft::with_description(std::move(draft), description);
  draft.party_id = party_id;
  return draft;
}

// Class 0: open with a due date; 1: open without; 2: done.
int display_class(const DebtView& view) {
  if (view.done) return 2;
  return view.due_date ? 0 : 1;
}

bool shown_before(const DebtView& a, const DebtView& b) {
  const int class_a = display_class(a);
  const int class_b = display_class(b);
  if (class_a != class_b) return class_a < class_b;
  if (class_a == 0) {
    if (*a.due_date != *b.due_date) return *a.due_date < *b.due_date;
  } else if (a.date != b.date) {
    return a.date > b.date;
  }
  return a.id > b.id;
}

std::string write_off_description(const std::optional<std::string>& typed, std::string_view party_name) {
  if (typed) {
    const std::string_view trimmed = trim_white_space(*typed);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::string(party_name) + " · tahsil edilemedi";
}

}  // namespace

std::string_view as_str(DebtOrigin origin) {
  switch (origin) {
    case DebtOrigin::Sale: return "SALE";
    case DebtOrigin::Purchase: return "PURCHASE";
    case DebtOrigin::Lent: return "LENT";
    case DebtOrigin::Borrowed: return "BORROWED";
    case DebtOrigin::OldReceivable: return "OLD_RECEIVABLE";
    case DebtOrigin::OldPayable: return "OLD_PAYABLE";
  }
  return "OLD_PAYABLE";
}

DebtOrigin debt_origin(EntryKind opening_kind, bool receivable) {
  switch (opening_kind) {
    case EntryKind::Income: return DebtOrigin::Sale;
    case EntryKind::Expense: return DebtOrigin::Purchase;
    case EntryKind::ReceivableNew: return DebtOrigin::Lent;
    case EntryKind::PayableNew: return DebtOrigin::Borrowed;
    default: return receivable ? DebtOrigin::OldReceivable : DebtOrigin::OldPayable;
  }
}

Result<Amount> debt_remaining(const Debt& debt) {
  Amount remaining = OV_TRY(sub_checked(debt.amount, debt.paid));
  remaining = OV_TRY(sub_checked(remaining, debt.written_off));
  return sub_checked(remaining, debt.refunded);
}

Result<DebtView> debt_item_from_row(Debt row, Date today) {
  DebtView view;
  view.remaining = OV_TRY(debt_remaining(row));
  view.done = view.remaining <= 0;
  if (!view.done && row.due_date) view.days_left = days_from_date(*row.due_date) - days_from_date(today);
  view.overdue = view.days_left && *view.days_left < 0;
  view.origin = std::string(as_str(debt_origin(row.kind, row.receivable)));
  view.id = row.id;
  view.receivable = row.receivable;
  view.party_id = row.party_id;
  view.party_name = std::move(row.party_name);
  view.date = row.date;
  view.due_date = row.due_date;
  view.description = std::move(row.description);
  view.amount = row.amount;
  view.paid = row.paid;
  view.written_off = row.written_off;
  view.refunded = row.refunded;
  return view;
}

Result<std::vector<DebtView>> build_debt_items(std::vector<Debt> rows, Date today) {
  std::vector<DebtView> views;
  views.reserve(rows.size());
  for (Debt& row : rows) views.push_back(OV_TRY(debt_item_from_row(std::move(row), today)));
  std::stable_sort(views.begin(), views.end(), shown_before);
  return views;
}

Result<DebtList> load_debt_list(Connection& connection, std::int64_t book_id, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  DebtList list;
  list.debts = OV_TRY(build_debt_items(OV_TRY(query_debts(connection, book_id, std::nullopt)), today));
  list.currency = book.base_currency;
  for (const DebtView& view : list.debts) {
    if (view.done) continue;
    if (view.receivable) {
      list.receivable_total = OV_TRY(add_checked(list.receivable_total, view.amount));
      list.receivable_remaining = OV_TRY(add_checked(list.receivable_remaining, view.remaining));
    } else {
      list.payable_total = OV_TRY(add_checked(list.payable_total, view.amount));
      list.payable_remaining = OV_TRY(add_checked(list.payable_remaining, view.remaining));
    }
  }
  return list;
}

Result<AccountRef> require_base_account(Connection& connection, const Book& book,
                                        std::optional<std::int64_t> account_id) {
  if (!account_id) return fail(AppError::validation("account_required"));
  const Account account = OV_TRY(load_account(connection, book.id, *account_id));
  const bool money = account.subtype == AccountSubtype::Cash || account.subtype == AccountSubtype::Bank;
  if (!money || account.is_system) return fail(AppError::validation("invalid_account_kind"));
  if (account.currency != book.base_currency) return fail(AppError::validation("debt_needs_base_account"));
  return account_ref(account);
}

Result<EntryDraft> debt_entry_draft(Connection& connection, const Book& book, std::string_view origin,
                                    std::int64_t party_id, Amount amount, Date date,
                                    std::optional<std::string_view> description,
                                    std::optional<std::int64_t> account_id) {
  if (origin == "LENT") {
    const AccountRef receivable = OV_TRY(receivable_account(connection, book.id));
    const AccountRef money = OV_TRY(require_base_account(connection, book, account_id));
    return two_line_draft(EntryKind::ReceivableNew, date, receivable, money, amount, party_id, description);
  }
  if (origin == "BORROWED") {
    const AccountRef money = OV_TRY(require_base_account(connection, book, account_id));
    const AccountRef payable = OV_TRY(payable_account(connection, book.id));
    return two_line_draft(EntryKind::PayableNew, date, money, payable, amount, party_id, description);
  }
  if (origin == "OLD_RECEIVABLE" || origin == "OLD_PAYABLE")
    return old_debt_opening_draft(connection, book, origin == "OLD_RECEIVABLE", party_id, amount, date,
                                  description);
  return fail(AppError::validation("invalid_debt_origin"));
}

Status edit_debt(Connection& connection, std::int64_t book_id, std::int64_t debt_id, const DebtUpdate& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Amount amount = OV_TRY(parse_debt_amount(connection, book, input.amount));
  return unit_of_work(connection, [&]() -> Status {
    const Debt debt = OV_TRY(load_debt(connection, book_id, debt_id));
    const DebtOrigin origin = debt_origin(debt.kind, debt.receivable);
    if (origin == DebtOrigin::Sale || origin == DebtOrigin::Purchase)
      return fail(AppError::business_rule("debt_edit_in_transaction_form"));
    Amount settled = OV_TRY(add_checked(debt.paid, debt.written_off));
    settled = OV_TRY(add_checked(settled, debt.refunded));
    if (amount < settled) return fail(AppError::business_rule("debt_below_paid"));
    const EntryDraft draft = OV_TRY(debt_entry_draft(connection, book, as_str(origin), debt.party_id, amount,
                                                     input.date, input.description, input.account_id));
    OV_TRY(revise_entry(connection, book_id, debt_id, draft, std::nullopt));
    return upsert_debt_due_date(connection, book_id, debt_id, input.due_date);
  });
}

Result<PostingResult> post_debt_settlement(Connection& connection, std::int64_t book_id, std::int64_t debt_id,
                                           const NewSettlement& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Amount amount = OV_TRY(parse_debt_amount(connection, book, input.amount));
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    if (const auto earlier = OV_TRY(earlier_entry(connection, book_id, input.idempotency_key)))
      return PostingResult{.entry_id = *earlier, .duplicate = true};
    const Debt debt = OV_TRY(load_debt(connection, book_id, debt_id));
    if (OV_TRY(debt_remaining(debt)) < amount) return fail(AppError::business_rule("payment_exceeds_remaining"));
    const AccountRef money = OV_TRY(require_base_account(connection, book, input.account_id));
    EntryDraft draft;
    if (debt.receivable) {
      const AccountRef receivable = OV_TRY(receivable_account(connection, book_id));
      draft = OV_TRY(two_line_draft(EntryKind::Collection, input.date, money, receivable, amount, debt.party_id,
                                    input.description));
    } else {
      const AccountRef payable = OV_TRY(payable_account(connection, book_id));
      draft = OV_TRY(two_line_draft(EntryKind::Payment, input.date, payable, money, amount, debt.party_id,
                                    input.description));
    }
    draft.related_entry_id = debt.id;
    return post_entry(connection, book_id, draft, input.idempotency_key);
  });
}

Result<PostingResult> post_debt_write_off(Connection& connection, std::int64_t book_id, std::int64_t debt_id,
                                          const WriteOffInput& input) {
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    if (const auto earlier = OV_TRY(earlier_entry(connection, book_id, input.idempotency_key)))
      return PostingResult{.entry_id = *earlier, .duplicate = true};
    const Debt debt = OV_TRY(load_debt(connection, book_id, debt_id));
    if (!debt.receivable) return fail(AppError::business_rule("write_off_needs_receivable"));
    const Amount remaining = OV_TRY(debt_remaining(debt));
    if (remaining < 1) return fail(AppError::business_rule("debt_already_closed"));
    const AccountRef bad_debt =
        OV_TRY(ensure_system_account(connection, book_id, AccountSubtype::BadDebt, kBadDebtAccountName));
    const AccountRef receivable = OV_TRY(receivable_account(connection, book_id));
    const std::string description = write_off_description(input.description, debt.party_name);
    EntryDraft draft = OV_TRY(two_line_draft(EntryKind::WriteOff, input.date, bad_debt, receivable, remaining,
                                             debt.party_id, description));
    draft.related_entry_id = debt.id;
    return post_entry(connection, book_id, draft, input.idempotency_key);
  });
}

}  // namespace ov
