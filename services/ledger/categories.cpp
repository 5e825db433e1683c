// Categories are accounts of two subtypes; these rules keep them a shallow
// tree and move entries between them only through revisions.
#include "services/ledger/categories.h"

#include <map>
#include <set>

#include "services/ledger/accounts.h"
#include "services/ledger/names.h"
#include "services/ledger/posting.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kMergeReason = "kategori birleştirildi";

AccountSubtype category_subtype(bool income) {
  return income ? AccountSubtype::IncomeCategory : AccountSubtype::ExpenseCategory;
}

CategoryView view_of(const Account& account, std::int64_t entry_count) {
  return CategoryView{account.id, account.name, account.parent_id, account.archived_at.has_value(), entry_count};
}

// The posted entries of each listed category only, each read from the
// category's own slice of the ledger index.
Result<std::map<std::int64_t, std::int64_t>> category_entry_counts(Connection& connection, std::int64_t book_id,
                                                                   bool income) {
  Statement counts = OV_TRY(connection.prepare(
      "SELECT a.id, (SELECT COUNT(DISTINCT l.entry_id) FROM entry_lines l\n"
      "WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id)\n"
      "FROM accounts a WHERE a.book_id = ?1 AND a.subtype = ?2"));
  counts.bind_int64(1, book_id).bind_text(2, as_str(category_subtype(income)));
  std::map<std::int64_t, std::int64_t> entry_counts;
  while (OV_TRY(counts.step())) entry_counts[OV_TRY(counts.column_int64(0))] = OV_TRY(counts.column_int64(1));
  return entry_counts;
}

Result<std::vector<CategoryView>> list_categories(Connection& connection, std::int64_t book_id, bool income,
                                                  bool include_archived, bool count_entries) {
  std::map<std::int64_t, std::int64_t> entry_counts;
  if (count_entries) entry_counts = OV_TRY(category_entry_counts(connection, book_id, income));

  std::map<std::int64_t, Account> kept;  // ordered by id
  for (Account& account : OV_TRY(query_accounts(connection, book_id))) {
    if (account.is_system || account.subtype != category_subtype(income)) continue;
    if (account.archived_at && !include_archived) continue;
    kept.emplace(account.id, std::move(account));
  }
  auto count_of = [&](std::int64_t id) {
    auto found = entry_counts.find(id);
    return found == entry_counts.end() ? 0 : found->second;
  };
  std::vector<CategoryView> out;
  for (const auto& [id, account] : kept) {
    if (account.parent_id) continue;
    out.push_back(view_of(account, count_of(id)));
    for (const auto& [child_id, child] : kept)
      if (child.parent_id == id) out.push_back(view_of(child, count_of(child_id)));
  }
  for (const auto& [id, account] : kept)
    if (account.parent_id && !kept.contains(*account.parent_id)) out.push_back(view_of(account, count_of(id)));
  return out;
}

}  // namespace

Result<std::vector<CategoryView>> load_categories(Connection& connection, std::int64_t book_id, bool income,
                                                  bool include_archived) {
  return list_categories(connection, book_id, income, include_archived, true);
}

Result<std::vector<CategoryView>> load_category_tree(Connection& connection, std::int64_t book_id, bool income,
                                                     bool include_archived) {
  return list_categories(connection, book_id, income, include_archived, false);
}

Result<Account> load_category(Connection& connection, std::int64_t book_id, std::int64_t category_id) {
  Account account = OV_TRY(load_account(connection, book_id, category_id));
  if (account.is_system || (account.subtype != AccountSubtype::IncomeCategory &&
                            account.subtype != AccountSubtype::ExpenseCategory))
    return fail(AppError::validation("category_mismatch"));
  return account;
}

Result<CategoryView> create_category(Connection& connection, std::int64_t book_id, bool income,
                                     std::string_view name, std::optional<std::int64_t> parent_id,
                                     const Clock& clock) {
  const AccountSubtype subtype = category_subtype(income);
  if (parent_id) {
    const Account parent = OV_TRY(load_category(connection, book_id, *parent_id));
    if (parent.subtype != subtype) return fail(AppError::validation("category_mismatch"));
    if (parent.parent_id) return fail(AppError::validation("category_too_deep"));
    if (parent.archived_at) return fail(AppError::business_rule("account_archived"));
  }
  AccountOptions options;
  options.parent_id = parent_id;
  const RegisteredAccount account = OV_TRY(register_account(connection, book_id, subtype, name, options, clock));
  const Account stored = OV_TRY(load_account(connection, book_id, account.id));
  return view_of(stored, 0);
}

Status rename_category(Connection& connection, std::int64_t book_id, std::int64_t category_id,
                       std::string_view name) {
  OV_TRY(load_category(connection, book_id, category_id));
  const std::string checked = OV_TRY(checked_name(name));
  return rename_account(connection, book_id, category_id, checked);
}

Status set_category_archived(Connection& connection, std::int64_t book_id, std::int64_t category_id, bool archived,
                             const Clock& clock) {
  const Account category = OV_TRY(load_category(connection, book_id, category_id));
  return unit_of_work(connection, [&]() -> Status {
    OV_TRY(archive_account(connection, book_id, category_id, archived, clock));
    if (archived) {
      for (const Account& child : OV_TRY(list_child_accounts(connection, book_id, category_id)))
        OV_TRY(archive_account(connection, book_id, child.id, true, clock));
    } else if (category.parent_id) {
      OV_TRY(archive_account(connection, book_id, *category.parent_id, false, clock));
    }
    return {};
  });
}

Result<std::int64_t> merge_categories(Connection& connection, std::int64_t book_id, std::int64_t source_id,
                                      const AccountRef& target, const Clock& clock) {
  return unit_of_work(connection, [&]() -> Result<std::int64_t> {
    std::int64_t revised = 0;
    for (std::int64_t entry_id : OV_TRY(entry_ids_for_account(connection, book_id, source_id, std::nullopt))) {
      const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
      EntryDraft draft = entry.draft();
      for (Line& line : draft.lines)
        if (line.account.id == source_id) line.account = target;
      OV_TRY(revise_entry(connection, book_id, entry_id, draft, kMergeReason));
      ++revised;
    }
    OV_TRY(archive_account(connection, book_id, source_id, true, clock));
    return revised;
  });
}

Result<std::int64_t> merge_category(Connection& connection, std::int64_t book_id, std::int64_t from_id,
                                    std::int64_t into_id, const Clock& clock) {
  if (from_id == into_id) return fail(AppError::validation("category_merge_same"));
  const Account source = OV_TRY(load_category(connection, book_id, from_id));
  const Account target = OV_TRY(load_category(connection, book_id, into_id));
  if (source.subtype != target.subtype || source.currency != target.currency)
    return fail(AppError::validation("category_mismatch"));
  if (target.archived_at) return fail(AppError::business_rule("account_archived"));
  if (!OV_TRY(list_child_accounts(connection, book_id, from_id)).empty())
    return fail(AppError::business_rule("category_has_children"));
  return merge_categories(connection, book_id, from_id, account_ref(target), clock);
}

}  // namespace ov
