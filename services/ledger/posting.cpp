// Posting, revising, voiding, restoring and undoing entries, with the checks
// that keep debts, refunds, loans and foreign-currency accounts consistent.
#include "services/ledger/posting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/entry_snapshot.h"
#include "services/ledger/links.h"
#include "services/ledger/posting_reads.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/activities_goals.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/reports.h"
#include "storage/repo/books.h"
#include "storage/repo/debts_loans.h"
#include "storage/repo/entries.h"
#include "storage/repo/ledger_volume.h"

namespace ov {
namespace {

namespace links = ledger_links;

constexpr std::string_view kUndoReason = "geri alındı";

constexpr std::string_view kInsertRevision =
    "INSERT INTO entry_revisions (entry_id, revision, snapshot_json, reason, created_at) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kReopenEntry = "UPDATE entries SET status = 'DRAFT' WHERE id = ?1";
constexpr std::string_view kDeleteLines = "DELETE FROM entry_lines WHERE entry_id = ?1";
constexpr std::string_view kPostEntry = "UPDATE entries SET status = 'POSTED' WHERE id = ?1";

constexpr std::string_view kInterbookTwin =
    "SELECT e.id, e.book_id FROM interbook_transfers t\n"
    "JOIN entries e ON e.id = CASE WHEN t.out_entry_id = ?1 THEN t.in_entry_id ELSE t.out_entry_id END\n"
    "WHERE t.out_entry_id = ?1 OR t.in_entry_id = ?1";

constexpr std::string_view kLoanOfPayment =
    "SELECT n.amount, (SELECT COALESCE(SUM(p.principal), 0) FROM loan_payments p\n"
    "                   JOIN entries e ON e.id = p.entry_id AND e.status = 'POSTED' WHERE p.loan_id = n.id)\n"
    "FROM loan_payments lp JOIN loans n ON n.id = lp.loan_id WHERE lp.entry_id = ?1";

struct Twin {
  std::int64_t entry_id = 0;
  std::int64_t book_id = 0;
};

Result<std::optional<Twin>> interbook_twin(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kInterbookTwin));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return std::optional<Twin>();
  return std::optional<Twin>(Twin{OV_TRY(statement.column_int64(0)), OV_TRY(statement.column_int64(1))});
}

// Each line must name an account of the book exactly as it is stored, so that
// a draft built from stale or foreign references cannot slip through.
Status check_account_refs(PostingReads& reads, const EntryDraft& draft) {
  std::vector<std::int64_t> checked;
  for (const Line& line : draft.lines) {
    if (std::ranges::find(checked, line.account.id) != checked.end()) continue;
    const Account stored = OV_TRY(reads.account(line.account.id));
    if (account_ref(stored) != line.account) {
      return fail(with_param(AppError::integrity("account_ref_mismatch"), "account", std::to_string(stored.id)));
    }
    checked.push_back(line.account.id);
  }
  return {};
}

// A reference the database refuses names a party, an activity or an entry
// that is not in the book; the answer says which, as a lookup of it would.
// Looked into only after a refusal, so a posting pays nothing for it.
AppError missing_reference(Connection& connection, std::int64_t book_id, const EntryDraft& draft, AppError error) {
  if (error.code != "foreign_key_violation") return error;
  std::vector<std::int64_t> parties;
  if (draft.party_id) parties.push_back(*draft.party_id);
  for (const Line& line : draft.lines)
    if (line.party_id) parties.push_back(*line.party_id);
  for (std::int64_t party : parties) {
    auto found = load_party(connection, book_id, party);
    if (!found) return std::move(found).error();
  }
  for (const Line& line : draft.lines) {
    if (!line.activity_id) continue;
    auto found = load_activity(connection, book_id, *line.activity_id, ActivityPeriod{});
    if (!found) return std::move(found).error();
  }
  if (draft.related_entry_id) {
    auto found = load_entry(connection, book_id, *draft.related_entry_id);
    if (!found) return std::move(found).error();
  }
  return error;
}

template <typename T>
Result<T> explained(Connection& connection, std::int64_t book_id, const EntryDraft& draft, Result<T> result) {
  if (!result) return fail(missing_reference(connection, book_id, draft, std::move(result).error()));
  return result;
}

Status run_on_entry(Connection& connection, std::string_view sql, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare_cached(sql));
  statement.bind_int64(1, entry_id);
  return statement.run();
}

Status write_revision(Connection& connection, const StoredEntry& entry, std::optional<std::string_view> reason,
                      const std::string& created_at) {
  Statement statement = OV_TRY(connection.prepare(kInsertRevision));
  statement.bind_int64(1, entry.id).bind_int64(2, entry.revision).bind_text(3, entry_snapshot_json(entry.draft()));
  if (reason) {
    statement.bind_text(4, *reason);
  } else {
    statement.bind_null(4);
  }
  statement.bind_text(5, created_at);
  return statement.run();
}

// The accounts of the entry's lines, each once, in line order.
std::vector<AccountRef> distinct_accounts(const EntryDraft& draft) {
  std::vector<AccountRef> accounts;
  for (const Line& line : draft.lines) {
    const bool seen = std::ranges::any_of(accounts, [&](const AccountRef& a) { return a.id == line.account.id; });
    if (!seen) accounts.push_back(line.account);
  }
  return accounts;
}

Status check_debt_after_restore(Connection& connection, std::int64_t book_id, const StoredEntry& entry) {
  const bool settles = entry.kind == EntryKind::Collection || entry.kind == EntryKind::Payment ||
                       entry.kind == EntryKind::WriteOff;
  if (!settles || !entry.related_entry_id) return {};
  if (!OV_TRY(debt_exists(connection, *entry.related_entry_id))) return {};
  auto debt = load_debt(connection, book_id, *entry.related_entry_id);
  if (!debt) return debt.error().code == "debt_not_found" ? Status() : fail(std::move(debt).error());
  if (OV_TRY(links::debt_remaining(*debt)) < 0) return fail(AppError::business_rule("payment_exceeds_remaining"));
  return {};
}

Status check_loan_after_restore(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kLoanOfPayment));
  statement.bind_int64(1, entry_id);
  if (!OV_TRY(statement.step())) return {};
  const Amount amount = OV_TRY(statement.column_int64(0));
  const Amount principal_paid = OV_TRY(statement.column_int64(1));
  if (principal_paid > amount) return fail(AppError::business_rule("loan_already_closed"));
  return {};
}

Status check_refund_after_restore(Connection& connection, std::int64_t book_id, const StoredEntry& entry) {
  if (entry.kind != EntryKind::Refund || !entry.related_entry_id) return {};
  const StoredEntry original = OV_TRY(load_entry(connection, book_id, *entry.related_entry_id));
  const Line* money = links::money_line(original);
  if (money == nullptr) return {};
  const Amount original_amount = OV_TRY(links::entry_value(original));
  if (OV_TRY(refunded_amount(connection, book_id, original.id)) > original_amount) {
    return fail(AppError::business_rule("refund_exceeds_original"));
  }
  return {};
}

}  // namespace

Result<PostingResult> post_entry(Connection& connection, std::int64_t book_id, const EntryDraft& draft,
                                 std::optional<std::string_view> idempotency_key) {
  const Book book = OV_TRY(load_book(connection, book_id));
  PostingReads reads(connection, book_id, PostingReads::Mode::Direct);
  return post_entry(reads, book, draft, idempotency_key);
}

Result<PostingResult> post_entry(PostingReads& reads, const Book& book, const EntryDraft& draft,
                                 std::optional<std::string_view> idempotency_key, PendingLedgerVolume* run_volume) {
  Connection& connection = reads.connection();
  const std::int64_t book_id = book.id;
  OV_TRY(draft.validate(book.base_currency));
  return unit_of_work(connection, [&]() -> Result<PostingResult> {
    if (idempotency_key) {
      const std::optional<std::int64_t> earlier =
          OV_TRY(find_entry_by_idempotency_key(connection, book_id, *idempotency_key));
      if (earlier) {
        // The key may have been reused by another form; its entry is no
        // answer to this request.
        const StoredEntry existing = OV_TRY(load_entry(connection, book_id, *earlier));
        if (existing.kind != draft.kind) return fail(AppError::business_rule("duplicate_request"));
        return PostingResult{.entry_id = *earlier, .duplicate = true};
      }
    }
    OV_TRY(check_account_refs(reads, draft));
    const std::int64_t id = OV_TRY(explained(connection, book_id, draft,
                                             run_volume ? insert_entry(connection, book_id, draft, idempotency_key,
                                                                       *run_volume)
                                                        : insert_entry(connection, book_id, draft, idempotency_key)));
    return PostingResult{.entry_id = id, .duplicate = false};
  });
}

Status revise_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id, const EntryDraft& draft,
                    std::optional<std::string_view> reason) {
  const Book book = OV_TRY(load_book(connection, book_id));
  OV_TRY(draft.validate(book.base_currency));
  return unit_of_work(connection, [&]() -> Status {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
    if (entry.status != EntryStatus::Posted) return fail(AppError::business_rule("entry_not_editable"));
    if (entry.kind != draft.kind) return fail(AppError::business_rule("entry_kind_is_fixed"));
    PostingReads reads(connection, book_id, PostingReads::Mode::Direct);
    OV_TRY(check_account_refs(reads, draft));
    OV_TRY(change_ledger_volume(connection, OV_TRY(volume_of(connection, book_id, draft.lines)),
                               OV_TRY(volume_of(connection, book_id, entry.lines))));

    const std::string now = OV_TRY(now_timestamp());
    OV_TRY(write_revision(connection, entry, reason, now));
    OV_TRY(run_on_entry(connection, kReopenEntry, entry_id));
    OV_TRY(run_on_entry(connection, kDeleteLines, entry_id));
    EntryHeaderUpdate header;
    header.entry_id = entry_id;
    header.date = date_text(draft.date);
    header.description = draft.description;
    header.party_id = draft.party_id;
    header.related_entry_id = draft.related_entry_id;
    header.document_no = draft.document_no;
    header.revision = entry.revision + 1;
    header.search_text = entry_search_text(draft);
    header.updated_at = now;
    if (OV_TRY(explained(connection, book_id, draft, update_entry_header(connection, header))) != 1)
      return fail(AppError::business_rule("entry_not_found"));
    OV_TRY(explained(connection, book_id, draft, insert_entry_lines(connection, book_id, entry_id, draft.date, draft.lines)));
    return run_on_entry(connection, kPostEntry, entry_id);
  });
}

Status void_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id, std::string_view reason) {
  return unit_of_work(connection, [&]() -> Status {
    OV_TRY(mark_entry_void(connection, book_id, entry_id, reason));
    const std::optional<Twin> twin = OV_TRY(interbook_twin(connection, entry_id));
    if (!twin) return {};
    const StoredEntry other = OV_TRY(load_entry(connection, twin->book_id, twin->entry_id));
    if (other.status != EntryStatus::Posted) return {};
    return mark_entry_void(connection, twin->book_id, twin->entry_id, reason);
  });
}

Status restore_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Status {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
    if (entry.status != EntryStatus::Void) return fail(AppError::business_rule("entry_not_editable"));
    if (entry.related_entry_id) {
      const StoredEntry original = OV_TRY(load_entry(connection, book_id, *entry.related_entry_id));
      if (original.status != EntryStatus::Posted) return fail(AppError::business_rule("restore_needs_original"));
    }
    OV_TRY(unvoid_entry(connection, book_id, entry_id));
    if (const std::optional<Twin> twin = OV_TRY(interbook_twin(connection, entry_id))) {
      const StoredEntry other = OV_TRY(load_entry(connection, twin->book_id, twin->entry_id));
      if (other.status == EntryStatus::Void) OV_TRY(unvoid_entry(connection, twin->book_id, twin->entry_id));
    }
    // The figures are read with the entry back in force: what it would
    // over-pay or over-refund shows as a negative remainder.
    OV_TRY(check_debt_after_restore(connection, book_id, entry));
    OV_TRY(check_loan_after_restore(connection, entry_id));
    OV_TRY(check_refund_after_restore(connection, book_id, entry));
    if (entry.related_entry_id) OV_TRY(check_debt_refunds(connection, book_id, *entry.related_entry_id));
    const std::vector<AccountRef> accounts = distinct_accounts(entry);
    return check_foreign_balances(connection, book, accounts);
  });
}

Status undo_entry(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  return unit_of_work(connection, [&]() -> Status {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
    constexpr EntryKind kSettling[] = {EntryKind::Collection, EntryKind::Payment, EntryKind::WriteOff};
    constexpr EntryKind kRefunds[] = {EntryKind::Refund};
    const std::int64_t settlements = OV_TRY(related_entry_kinds(connection, book_id, entry_id, kSettling));
    if (settlements > 0) return fail(AppError::business_rule("debt_has_payments"));
    if (OV_TRY(related_entry_kinds(connection, book_id, entry_id, kRefunds)) > 0) {
      return fail(AppError::business_rule("entry_has_refunds"));
    }
    if (const std::optional<std::int64_t> loan = OV_TRY(loan_id_by_open_entry(connection, entry_id))) {
      if (!OV_TRY(list_loan_payments(connection, *loan)).empty()) {
        return fail(AppError::business_rule("loan_has_payments"));
      }
    }
    OV_TRY(void_entry(connection, book_id, entry_id, kUndoReason));
    if (entry.related_entry_id) OV_TRY(check_debt_refunds(connection, book_id, *entry.related_entry_id));
    const std::vector<AccountRef> accounts = distinct_accounts(entry);
    return check_foreign_balances(connection, book, accounts);
  });
}

Status check_debt_refunds(Connection& connection, std::int64_t book_id, std::int64_t entry_id) {
  if (!OV_TRY(debt_exists(connection, entry_id))) return {};
  auto debt = load_debt(connection, book_id, entry_id);
  // A debt that can no longer be read (its entry voided) has nothing to cover.
  if (!debt) return {};
  const Amount refunded = OV_TRY(refunded_amount(connection, book_id, entry_id));
  const Amount refunded_debt = OV_TRY(refunded_debt_amount(connection, book_id, entry_id));
  const Amount money_refunds = OV_TRY(links::sub(refunded, refunded_debt));
  if (money_refunds > debt->paid || OV_TRY(links::debt_remaining(*debt)) < 0) {
    return fail(AppError::business_rule("debt_has_refunds"));
  }
  return {};
}

Status check_foreign_balances(Connection& connection, const Book& book, std::span<const AccountRef> accounts) {
  for (const AccountRef& account : accounts) {
    if (account.currency == book.base_currency) continue;
    if (account.subtype != AccountSubtype::Cash && account.subtype != AccountSubtype::Bank) continue;
    const AccountSums sums = OV_TRY(account_balance_excluding(connection, book.id, account.id, std::nullopt));
    if (sums.amount < 0 || sums.foreign_amount < 0 || (sums.amount != 0 && sums.foreign_amount == 0)) {
      return fail(AppError::business_rule("foreign_history_conflict"));
    }
  }
  return {};
}

}  // namespace ov
