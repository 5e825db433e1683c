// Income and expense transactions, their refunds and debts, built as entry
// drafts and posted through the posting core inside one unit of work.
#include "services/ledger/transactions.h"

#include "services/credit/debts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "core/money.h"
#include "services/ledger/foreign_cost.h"
#include "services/ledger/links.h"
#include "services/ledger/posting_reads.h"
#include "services/ledger/rate_text.h"
#include "services/ledger/refs.h"
#include "services/planning/recurring_input.h"
#include "storage/repo/currency_amounts.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/debts_loans.h"
#include "storage/repo/entries.h"
#include "storage/repo/ledger_volume.h"

namespace ov {
namespace {

namespace links = ledger_links;

constexpr std::int64_t kMaxInstallments = 120;

bool is_category(AccountSubtype subtype) {
  return subtype == AccountSubtype::IncomeCategory || subtype == AccountSubtype::ExpenseCategory;
}

bool is_vat(AccountSubtype subtype) {
  return subtype == AccountSubtype::VatInput || subtype == AccountSubtype::VatOutput;
}

bool blank(const std::optional<std::string>& text) { return !non_empty_trimmed(text).has_value(); }

// --- seams to services that other parts of the system provide --------------

// The repeat option's recurring item, written inside the transaction's unit
// of work so that its refusal takes the transaction back too.
Status write_repeat_rule(Connection& connection, const Book& book, bool income, const NewTransaction& input,
                         const RepeatInput& repeat, std::int64_t entry_id) {
  return create_recurring_from_transaction(connection, book, income, input, repeat, entry_id);
}

Result<EntryDraft> draft_debt_entry(Connection& connection, const Book& book, const NewDebt& input, Amount amount) {
  std::optional<std::string_view> description;
  if (input.description) description = *input.description;
  return debt_entry_draft(connection, book, input.origin, input.party_id, amount, input.date, description,
                          input.account_id);
}

// --- building the draft -----------------------------------------------------

struct BuiltTransaction {
  EntryDraft draft;
  AccountRef money;
  Amount base_amount = 0;
};

Result<AccountRef> category_ref(PostingReads& reads, bool income, std::int64_t id) {
  const Account category = OV_TRY(reads.account(id));
  const AccountSubtype wanted = income ? AccountSubtype::IncomeCategory : AccountSubtype::ExpenseCategory;
  if (category.is_system || category.subtype != wanted) return fail(AppError::validation("category_mismatch"));
  return account_ref(category);
}

Result<AccountRef> money_ref(PostingReads& reads, bool income, std::int64_t id) {
  const Account account = OV_TRY(reads.account(id));
  const bool kind_ok = account.subtype == AccountSubtype::Cash || account.subtype == AccountSubtype::Bank ||
                       (!income && account.subtype == AccountSubtype::CreditCard);
  if (account.is_system || !kind_ok) return fail(AppError::validation("invalid_account_kind"));
  return account_ref(account);
}

Result<AccountRef> deferred_ref(Connection& connection, std::int64_t book_id, bool income) {
  return income ? ensure_system_account(connection, book_id, AccountSubtype::Receivable, "Alacaklar")
                : ensure_system_account(connection, book_id, AccountSubtype::Payable, "Borçlar");
}

// `excluded` is the entry being edited, left out of the holding its money
// account had before.
Result<BuiltTransaction> build_transaction(PostingReads& reads, const Book& book, bool income,
                                           const NewTransaction& input, std::optional<std::int64_t> excluded) {
  Connection& connection = reads.connection();
  BuiltTransaction built;
  const AccountRef category = OV_TRY(category_ref(reads, income, input.category_id));
  if (input.deferred) {
    if (!input.party_id) return fail(AppError::validation("party_required"));
    built.money = OV_TRY(deferred_ref(connection, book.id, income));
  } else {
    built.money = OV_TRY(money_ref(reads, income, input.account_id));
  }

  const Amount amount = OV_TRY(reads.positive_amount(built.money.currency, input.amount));
  const bool foreign = built.money.currency != book.base_currency;
  std::optional<Micro> rate;
  if (foreign) {
    if (blank(input.rate)) return fail(AppError::validation("exchange_rate_required"));
    if (input.vat) return fail(AppError::validation("vat_not_supported_for_foreign"));
    rate = OV_TRY(parse_exchange_rate(*input.rate));
    const MinorDigits from = OV_TRY(reads.minor_digits(built.money.currency));
    const MinorDigits to = OV_TRY(reads.minor_digits(book.base_currency));
    built.base_amount = OV_TRY(convert_at_rate(amount, *rate, from, to));
    if (built.base_amount < 1) return fail(AppError::validation("amount_must_be_positive"));
  } else {
    if (!blank(input.rate)) return fail(AppError::validation("exchange_rate_not_expected"));
    built.base_amount = amount;
  }

  CategoryEntryInput entry;
  entry.date = input.date;
  entry.account = built.money;
  entry.party_id = input.party_id;
  entry.description = input.description;
  CategoryLineInput line;
  line.account = category;
  line.amount = built.base_amount;
  line.activity_id = input.activity_id;
  if (input.vat) {
    const Micro vat_rate = OV_TRY(parse_vat_percent(input.vat->rate_percent));
    const bool deductible = !income && input.vat->deductible;
    line.vat = LineVat{.rate_micro = vat_rate, .included = input.vat->included, .deductible = deductible};
    if (income) {
      entry.vat_account = OV_TRY(ensure_system_account(connection, book.id, AccountSubtype::VatOutput, "Hesaplanan KDV"));
    } else if (deductible) {
      entry.vat_account = OV_TRY(ensure_system_account(connection, book.id, AccountSubtype::VatInput, "İndirilecek KDV"));
    }
  }
  entry.lines.push_back(std::move(line));
  built.draft = OV_TRY(category_entry_draft(income ? EntryKind::Income : EntryKind::Expense, entry, !income, income));
  // The base amount posted is the money line's, VAT added on top included.
  built.base_amount = OV_TRY(links::abs(built.draft.lines.back().amount));
  if (foreign) {
    built.draft = OV_TRY(with_foreign_cost(connection, book, std::move(built.draft), built.money, amount, *rate,
                                           excluded));
  }
  return built;
}

Status check_installments(const NewTransaction& input, const AccountRef& money) {
  const std::int64_t count = input.installments.value_or(0);
  if (count < 0 || count > kMaxInstallments) return fail(AppError::validation("invalid_installment_count"));
  if (count > 1 && money.subtype != AccountSubtype::CreditCard) {
    return fail(AppError::validation("installments_need_card"));
  }
  return {};
}

std::int64_t category_line_count(const EntryDraft& draft) {
  return std::ranges::count_if(draft.lines, [](const Line& line) { return is_category(line.account.subtype); });
}

const Line* first_line(const EntryDraft& draft, bool (*wanted)(AccountSubtype)) {
  const auto it = std::ranges::find_if(draft.lines, [&](const Line& line) { return wanted(line.account.subtype); });
  return it == draft.lines.end() ? nullptr : &*it;
}

std::optional<std::string_view> key_of(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  return std::string_view(*key);
}

// --- refunds ----------------------------------------------------------------

// How much of an entry can still be refunded, in base and, for a money line
// in a foreign currency, in that currency.
struct Refundable {
  Amount base = 0;
  std::optional<Amount> foreign;
};

Result<Refundable> refundable_of(Connection& connection, std::int64_t book_id, const StoredEntry& entry,
                                 const Line& money) {
  Refundable left;
  const Amount refunded = OV_TRY(refunded_amount(connection, book_id, entry.id));
  left.base = std::max<Amount>(0, OV_TRY(links::sub(OV_TRY(links::entry_value(entry)), refunded)));
  if (money.foreign_amount) {
    const Amount refunded_foreign =
        OV_TRY(refunded_foreign_amount(connection, book_id, entry.id, money.account.id));
    left.foreign = std::max<Amount>(0, OV_TRY(links::sub(OV_TRY(links::abs(*money.foreign_amount)), refunded_foreign)));
  }
  return left;
}

Result<const StoredEntry*> refundable_original(const StoredEntry& entry) {
  const bool kind_ok = entry.kind == EntryKind::Income || entry.kind == EntryKind::Expense;
  if (entry.status != EntryStatus::Posted || !kind_ok || category_line_count(entry) != 1 ||
      links::money_line(entry) == nullptr) {
    return fail(AppError::business_rule("refund_original_invalid"));
  }
  return &entry;
}

}  // namespace

namespace {

Result<PostingResult> post_built_transaction(PostingReads& reads, const Book& book, bool income,
                                             const NewTransaction& input, PendingLedgerVolume* run_volume) {
  Connection& connection = reads.connection();
  const std::int64_t book_id = book.id;
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    const BuiltTransaction built = OV_TRY(build_transaction(reads, book, income, input, std::nullopt));
    OV_TRY(check_installments(input, built.money));
    const PostingResult posted =
        OV_TRY(post_entry(reads, book, built.draft, key_of(input.idempotency_key), run_volume));
    if (posted.duplicate) return posted;
    if (input.deferred) OV_TRY(upsert_debt_due_date(connection, book_id, posted.entry_id, input.deferred->due_date));
    const std::int64_t count = input.installments.value_or(0);
    if (count > 1) OV_TRY(set_card_installments(connection, book_id, posted.entry_id, static_cast<std::uint32_t>(count)));
    if (input.repeat) OV_TRY(write_repeat_rule(connection, book, income, input, *input.repeat, posted.entry_id));
    return posted;
  });
}

}  // namespace

Result<PostingResult> post_transaction(Connection& connection, std::int64_t book_id, bool income,
                                       const NewTransaction& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  PostingReads reads(connection, book_id, PostingReads::Mode::Direct);
  return post_built_transaction(reads, book, income, input, nullptr);
}

Result<TransactionRun> TransactionRun::start(Connection& connection, std::int64_t book_id) {
  Book book = OV_TRY(load_book(connection, book_id));
  PendingLedgerVolume volume = OV_TRY(PendingLedgerVolume::read(connection));
  return TransactionRun(std::move(book), PostingReads(connection, book_id, PostingReads::Mode::Remembered),
                        std::move(volume));
}

TransactionRun::TransactionRun(Book book, PostingReads reads, PendingLedgerVolume volume)
    : book_(std::move(book)), reads_(std::move(reads)), volume_(std::move(volume)) {}
TransactionRun::TransactionRun(TransactionRun&&) noexcept = default;
TransactionRun::~TransactionRun() = default;

Result<PostingResult> TransactionRun::post(bool income, const NewTransaction& input) {
  return post_built_transaction(reads_, book_, income, input, &volume_);
}

Result<MinorDigits> TransactionRun::minor_digits(std::string_view currency_code) {
  return reads_.minor_digits(currency_code);
}

Status TransactionRun::finish() { return volume_.write(reads_.connection()); }

Result<TransactionDetail> load_transaction(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
  if (entry.kind != EntryKind::Income && entry.kind != EntryKind::Expense) {
    return fail(AppError::business_rule("entry_kind_is_fixed"));
  }
  const Line* category = first_line(entry, is_category);
  const Line* money = links::money_line(entry);
  if (category == nullptr || money == nullptr) return fail(AppError::integrity("entry_lines_incomplete"));

  TransactionDetail detail;
  detail.id = entry.id;
  detail.income = entry.kind == EntryKind::Income;
  detail.date = entry.date;
  detail.description = entry.description;
  detail.category_id = category->account.id;
  detail.account_id = money->account.id;
  const bool foreign = money->foreign_amount.has_value();
  detail.refund_currency = foreign ? money->account.currency : book.base_currency;
  detail.refund_account_fixed = foreign;
  detail.amount_text = OV_TRY(format_amount_for_currency(
      connection, detail.refund_currency, OV_TRY(links::abs(foreign ? *money->foreign_amount : money->amount))));
  if (foreign && money->rate_micro) detail.rate_text = micro_text(*money->rate_micro);
  if (category->tax) {
    detail.vat = TransactionVat{.rate_percent = OV_TRY(rate_percent_text(category->tax->rate_micro)),
                                .deductible = category->tax->treatment == TaxTreatment::Deductible};
  }
  detail.revision = entry.revision;
  const bool posted = entry.status == EntryStatus::Posted;
  detail.editable = posted && category_line_count(entry) == 1;
  detail.party_id = entry.party_id;
  detail.activity_id = category->activity_id;
  detail.deferred = OV_TRY(debt_exists(connection, entry.id));
  detail.installments = OV_TRY(card_installment_count(connection, entry.id));
  detail.refunded = OV_TRY(refunded_amount(connection, book_id, entry.id));

  const Refundable left = OV_TRY(refundable_of(connection, book_id, entry, *money));
  const Amount refundable = left.foreign.value_or(left.base);
  detail.refundable_text = OV_TRY(format_amount_for_currency(connection, detail.refund_currency, refundable));
  detail.can_refund = detail.editable && refundable > 0;

  if (detail.deferred) {
    auto debt = load_debt(connection, book_id, entry.id);
    if (!debt && debt.error().code != "debt_not_found") return fail(std::move(debt).error());
    if (debt) {
      detail.due_date = debt->due_date;
      if (posted) {
        const Amount open = std::clamp<Amount>(OV_TRY(links::debt_remaining(*debt)), 0, left.base);
        const Amount paid = std::min(debt->paid, left.base);
        detail.refund_open_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, open));
        detail.refund_paid_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, paid));
      }
    }
  }
  return detail;
}

Status revise_transaction(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                          const NewTransaction& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Status {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
    if (entry.kind != EntryKind::Income && entry.kind != EntryKind::Expense) {
      return fail(AppError::business_rule("entry_kind_is_fixed"));
    }
    constexpr EntryKind kRefunds[] = {EntryKind::Refund};
    if (OV_TRY(related_entry_kinds(connection, book_id, entry_id, kRefunds)) > 0) {
      return fail(AppError::business_rule("entry_has_refunds"));
    }
    const bool was_deferred = OV_TRY(debt_exists(connection, entry_id));
    if (was_deferred != input.deferred.has_value()) return fail(AppError::business_rule("deferred_is_fixed"));
    if (was_deferred && input.party_id != entry.party_id) return fail(AppError::business_rule("debt_party_is_fixed"));

    const bool income = entry.kind == EntryKind::Income;
    PostingReads reads(connection, book_id, PostingReads::Mode::Direct);
    const BuiltTransaction built = OV_TRY(build_transaction(reads, book, income, input, entry_id));
    OV_TRY(check_installments(input, built.money));
    if (was_deferred) {
      auto debt = load_debt(connection, book_id, entry_id);
      if (!debt && debt.error().code != "debt_not_found") return fail(std::move(debt).error());
      if (debt && built.base_amount < debt->paid) return fail(AppError::business_rule("debt_below_paid"));
    }
    OV_TRY(revise_entry(connection, book_id, entry_id, built.draft, std::nullopt));
    if (was_deferred) OV_TRY(upsert_debt_due_date(connection, book_id, entry_id, input.deferred->due_date));
    const std::int64_t count = input.installments.value_or(0);
    OV_TRY(set_card_installments(connection, book_id, entry_id, static_cast<std::uint32_t>(count)));

    // Both the old and the new accounts must keep a possible history.
    std::vector<AccountRef> accounts;
    for (const EntryDraft* draft : {&entry.draft(), &built.draft}) {
      for (const Line& line : draft->lines) accounts.push_back(line.account);
    }
    return check_foreign_balances(connection, book, accounts);
  });
}

Result<PostingResult> create_refund(Connection& connection, std::int64_t book_id, std::int64_t entry_id,
                                    const NewRefund& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    const StoredEntry loaded = OV_TRY(load_entry(connection, book_id, entry_id));
    const StoredEntry& original = *OV_TRY(refundable_original(loaded));
    const bool income = original.kind == EntryKind::Income;
    const Line& category = *first_line(original, is_category);
    const Line& money = *links::money_line(original);
    const bool foreign = money.foreign_amount.has_value();
    const bool deferred = OV_TRY(debt_exists(connection, original.id));
    const bool off_debt = deferred && input.from_open_balance;

    AccountRef account;
    if (foreign) {
      if (input.account_id != money.account.id) return fail(AppError::business_rule("refund_account_is_fixed"));
      account = money.account;
    } else if (off_debt) {
      account = money.account;
    } else {
      PostingReads reads(connection, book_id, PostingReads::Mode::Direct);
      account = OV_TRY(money_ref(reads, income, input.account_id));
      if (account.currency != book.base_currency) return fail(AppError::validation("invalid_account_kind"));
    }

    const Amount amount = OV_TRY(parse_positive_amount(connection, account.currency, input.amount));
    const Refundable left = OV_TRY(refundable_of(connection, book_id, original, money));
    if (amount > left.foreign.value_or(left.base)) return fail(AppError::business_rule("refund_exceeds_original"));

    Amount base_amount = amount;
    if (foreign) {
      // The rest of the entry goes back at its own base value, so no residue
      // of rounding stays behind.
      if (amount == *left.foreign) {
        base_amount = left.base;
      } else {
        const MinorDigits from = OV_TRY(currency_minor_digits(connection, account.currency));
        const MinorDigits to = OV_TRY(currency_minor_digits(connection, book.base_currency));
        base_amount = std::min(left.base, OV_TRY(convert_at_rate(amount, *money.rate_micro, from, to)));
      }
      if (base_amount < 1) return fail(AppError::validation("amount_must_be_positive"));
    }

    if (deferred) {
      const Debt debt = OV_TRY(load_debt(connection, book_id, original.id));
      if (off_debt) {
        if (base_amount > OV_TRY(links::debt_remaining(debt))) {
          return fail(AppError::business_rule("refund_exceeds_open_balance"));
        }
      } else {
        const Amount refunded = OV_TRY(refunded_amount(connection, book_id, original.id));
        const Amount refunded_debt = OV_TRY(refunded_debt_amount(connection, book_id, original.id));
        const Amount paid_back = OV_TRY(links::sub(refunded, refunded_debt));
        if (base_amount > OV_TRY(links::sub(debt.paid, paid_back))) {
          return fail(AppError::business_rule("refund_exceeds_paid"));
        }
      }
    }

    CategoryEntryInput refund;
    refund.date = input.date;
    refund.account = account;
    refund.party_id = original.party_id;
    refund.description = input.description;
    CategoryLineInput line;
    line.account = category.account;
    line.amount = base_amount;
    line.activity_id = category.activity_id;
    if (category.tax) {
      line.vat = LineVat{.rate_micro = category.tax->rate_micro,
                         .included = true,
                         .deductible = category.tax->treatment == TaxTreatment::Deductible};
      const Line* vat_line = first_line(original, is_vat);
      if (vat_line != nullptr) refund.vat_account = vat_line->account;
    }
    refund.lines.push_back(std::move(line));
    EntryDraft draft = OV_TRY(income ? income_refund_draft(refund, original.id) : expense_refund_draft(refund, original.id));
    // The refunded part keeps the original's rate; currency paid back leaves
    // the account at its average cost.
    if (foreign)
      draft = OV_TRY(with_foreign_cost(connection, book, std::move(draft), account, amount, *money.rate_micro,
                                       std::nullopt));
    return post_entry(connection, book_id, draft, key_of(input.idempotency_key));
  });
}

Result<PostingResult> create_debt(Connection& connection, std::int64_t book_id, const NewDebt& input) {
  if (input.origin == "SALE" || input.origin == "PURCHASE") {
    if (!input.category_id) return fail(AppError::validation("category_required"));
    NewTransaction transaction;
    transaction.amount = input.amount;
    transaction.category_id = *input.category_id;
    transaction.date = input.date;
    transaction.description = input.description;
    transaction.idempotency_key = input.idempotency_key;
    transaction.party_id = input.party_id;
    transaction.deferred = DeferredInput{.due_date = input.due_date};
    return post_transaction(connection, book_id, input.origin == "SALE", transaction);
  }
  const Book book = OV_TRY(load_book(connection, book_id));
  const Amount amount = OV_TRY(parse_positive_amount(connection, book.base_currency, input.amount));
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    const EntryDraft draft = OV_TRY(draft_debt_entry(connection, book, input, amount));
    const PostingResult posted = OV_TRY(post_entry(connection, book_id, draft, key_of(input.idempotency_key)));
    if (!posted.duplicate) OV_TRY(upsert_debt_due_date(connection, book_id, posted.entry_id, input.due_date));
    return posted;
  });
}

}  // namespace ov
