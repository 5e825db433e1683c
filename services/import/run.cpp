// The import run, step by step; after the backup every failure rolls the
// whole unit of work back, so only the backup file remains.
#include "services/import/run.h"

#include <unordered_map>

#include "core/amount_text.h"
#include "core/search_text.h"
#include "core/unicode_text.h"
#include "services/import/plan_digest.h"
#include "services/import/summary.h"
#include "services/ledger/categories.h"
#include "services/ledger/parties.h"
#include "services/ledger/transactions.h"
#include "storage/backup/backup_settings.h"
#include "storage/error.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/entries.h"
#include "storage/repo/history_import.h"

namespace ov {
namespace {

constexpr std::uint64_t kProgressStep = 100;

// A path for the reply: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path) {
  const std::string raw = path.string();
  std::string out;
  out.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) append_utf8(out, next_scalar(raw, pos));
  return out;
}

// Category and party identifiers by folded name, as the run creates them.
struct RunNames {
  std::unordered_map<std::string, std::int64_t> income;
  std::unordered_map<std::string, std::int64_t> expense;
  std::unordered_map<std::string, std::int64_t> subcategories;  // subcategory_key
  std::unordered_map<std::string, std::int64_t> parties;

  std::unordered_map<std::string, std::int64_t>& top(bool is_income) { return is_income ? income : expense; }
};

Status create_planned_categories(Connection& connection, std::int64_t book_id, const ImportPlan& plan,
                                 RunNames& names) {
  for (const bool income : {true, false}) {
    for (const CategoryView& c : OV_TRY(load_category_tree(connection, book_id, income, false))) {
      if (c.parent_id) {
        names.subcategories.insert_or_assign(subcategory_key(*c.parent_id, c.name), c.id);
      } else {
        names.top(income).insert_or_assign(fold_search_text(c.name), c.id);
      }
    }
  }
  for (const NewCategory& wanted : plan.new_categories) {
    auto& top = names.top(wanted.income);
    const std::string key = fold_search_text(wanted.name);
    auto it = top.find(key);
    if (it == top.end()) {
      const CategoryView made = OV_TRY(create_category(connection, book_id, wanted.income, wanted.name, std::nullopt));
      it = top.emplace(key, made.id).first;
    }
    if (!wanted.subcategory) continue;
    const std::string sub_key = subcategory_key(it->second, *wanted.subcategory);
    if (names.subcategories.contains(sub_key)) continue;
    const CategoryView made =
        OV_TRY(create_category(connection, book_id, wanted.income, *wanted.subcategory, it->second));
    names.subcategories.emplace(sub_key, made.id);
  }
  return {};
}

Status create_planned_parties(Connection& connection, std::int64_t book_id, const ImportPlan& plan, RunNames& names) {
  for (const Party& p : OV_TRY(query_parties(connection, book_id)))
    names.parties.insert_or_assign(fold_search_text(p.name), p.id);
  for (const std::string& name : plan.new_parties) {
    PartyInput input;
    input.name = name;
    const PartyView made = OV_TRY(insert_party(connection, book_id, input));
    names.parties.insert_or_assign(fold_search_text(name), made.id);
  }
  return {};
}

Result<std::int64_t> row_category(const ImportRow& row, RunNames& names) {
  if (row.category_id) return *row.category_id;
  const auto& top = names.top(row.income);
  auto it = top.find(fold_search_text(row.category));
  if (it == top.end()) return fail(AppError::business_rule("category_not_found"));
  if (!row.subcategory) return it->second;
  auto sub = names.subcategories.find(subcategory_key(it->second, *row.subcategory));
  if (sub == names.subcategories.end()) return fail(AppError::business_rule("category_not_found"));
  return sub->second;
}

Result<NewTransaction> row_transaction(TransactionRun& posting, const ImportRow& row, RunNames& names) {
  NewTransaction t;
  t.category_id = OV_TRY(row_category(row, names));
  if (row.party) {
    auto it = names.parties.find(fold_search_text(*row.party));
    if (it == names.parties.end()) return fail(AppError::business_rule("party_not_found"));
    t.party_id = it->second;
  }
  t.amount = format_amount(row.amount, OV_TRY(posting.minor_digits(row.currency)));
  t.account_id = row.account_id;
  t.date = row.date;
  t.description = row.description;
  t.rate = row.rate;
  t.activity_id = row.activity_id;
  return t;
}

// Steps inside the unit of work: creations, the batch, every row, the
// remembered mapping and the audit row.
Result<std::int64_t> write_import(Connection& connection, std::int64_t book_id, const ImportSpec& spec,
                                  const ImportPlan& plan, const ImportTotals& totals,
                                  const ProgressCounters& progress, const Clock& clock) {
  // Any failure below ends the whole run, so the rows need no savepoint each.
  OneSavepointScope one_savepoint(connection);
  RunNames names;
  OV_TRY(create_planned_categories(connection, book_id, plan, names));
  OV_TRY(create_planned_parties(connection, book_id, plan, names));
  const std::optional<std::string> sheet = spec.sheet && !spec.sheet->empty() ? spec.sheet : std::nullopt;
  const std::int64_t batch_id = OV_TRY(insert_import_batch(connection, book_id, plan.file.name, plan.file.file_hash,
                                                           sheet, static_cast<std::int64_t>(plan.rows.size()),
                                                           totals.income, totals.expense, clock));
  // The rows post as post_transaction posts each, reading the book, the
  // accounts and the currencies once for the run.
  TransactionRun posting = OV_TRY(TransactionRun::start(connection, book_id));
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    if (i % kProgressStep == 0) progress.set_done(i);
    const ImportRow& row = plan.rows[i];
    const NewTransaction transaction = OV_TRY(row_transaction(posting, row, names));
    auto posted = posting.post(row.income, transaction);
    if (!posted) return fail(with_row_param(std::move(posted).error(), row.row));
    OV_TRY(add_import_batch_entry(connection, batch_id, posted->entry_id, static_cast<std::int64_t>(row.row)));
  }
  OV_TRY(posting.finish());
  OV_TRY(save_import_mapping(connection, book_id, header_signature(plan.headers), import_mapping_text(spec.mapping),
                             clock));
  OV_TRY(insert_audit_log(connection, book_id, "import_batch", batch_id, "IMPORT", plan.file.name, clock));
  progress.set_done(plan.rows.size());
  return batch_id;
}

}  // namespace

AppError with_row_param(AppError error, std::uint64_t row) {
  return with_param(std::move(error), "row", std::to_string(row));
}

Result<ImportRunResult> execute_import(Connection& connection, const BackupContext& backup, std::int64_t book_id,
                                       const ImportSpec& spec, const ProgressCounters& progress,
                                       const Clock& clock, ImportFileSource& files,
                                       std::optional<std::string_view> confirmed_plan) {
  const Book book = OV_TRY(load_book(connection, book_id));
  progress.enter(ImportStage::Reading, 0);
  const ImportPlan plan = OV_TRY(plan_import(connection, book, spec, files));
  files.release();  // the plan holds what the run needs; the sheet's memory goes before the backup and the posting
  if (confirmed_plan && import_plan_digest(plan) != *confirmed_plan)
    return fail(AppError::business_rule("import_changed_since_preview"));
  if (plan.needs_date_order || plan.needs_decimal || plan.needs_amount_mode)
    return fail(AppError::validation("import_needs_choice"));
  if (plan.rows.empty()) return fail(AppError::validation("import_nothing"));

  progress.enter(ImportStage::Backup, 0);
  const CreatedBackup created =
      OV_TRY(run_backup(connection, backup.data_folder, backup.app_version, "import", clock));
  const ImportTotals totals = OV_TRY(import_totals(plan.rows));
  progress.enter(ImportStage::Writing, plan.rows.size());

  const std::int64_t batch_id = OV_TRY(unit_of_work(
      connection, [&] { return write_import(connection, book.id, spec, plan, totals, progress, clock); }));

  ImportRunResult result;
  result.batch_id = batch_id;
  result.imported = plan.rows.size();
  result.income_total = totals.income;
  result.expense_total = totals.expense;
  for (const ImportPreviewRow& row : plan.preview_rows) {
    if (row.included) continue;
    if (row.status == ImportRowStatus::Error) ++result.skipped_errors;
    if (row.status == ImportRowStatus::Duplicate) ++result.skipped_duplicates;
  }
  result.backup_file = path_text(created.path);
  return result;
}

}  // namespace ov
