// ImportSpec reading and the import reply writers.
#include "shell/records/import_run_records.h"

#include <array>
#include <optional>
#include <string_view>

#include "shell/records/ledger_replies.h"
#include "shell/records/record_support.h"

namespace ov::records {
namespace {

constexpr std::array<std::string_view, 14> kSpecKeys = {
    "path",
    "sheet",
    "headerRow",
    "mapping",
    "amountMode",
    "dateOrder",
    "decimal",
    "defaultAccountId",
    "defaultIncomeCategoryId",
    "defaultExpenseCategoryId",
    "unknownAccountsToDefault",
    "createMissing",
    "includeDuplicates",
    "includeAllDuplicates",
};
constexpr std::size_t kSpecRequiredInArray = 4;

// The spec's values by key, where a null is kept apart from a missing key:
// several fields accept one and refuse the other.
class SpecValues {
 public:
  static Read<SpecValues> of(const json::Value& v, const std::string& path) {
    SpecValues s;
    s.path_ = path;
    if (v.is_object()) {
      for (std::size_t i = 0; i < kSpecKeys.size(); ++i) {
        for (const auto& [k, item] : v.members()) {
          if (k == kSpecKeys[i]) {
            s.values_[i] = &item;
            break;
          }
        }
      }
      return s;
    }
    if (!v.is_array()) return std::unexpected(ReadError{path, "expected an object or an array"});
    if (v.items().size() < kSpecRequiredInArray || v.items().size() > kSpecKeys.size())
      return std::unexpected(ReadError{path, "expected 4 to 14 values"});
    for (std::size_t i = 0; i < v.items().size(); ++i) s.values_[i] = &v.items()[i];
    return s;
  }

  const json::Value* raw(std::string_view key) const {
    for (std::size_t i = 0; i < kSpecKeys.size(); ++i)
      if (kSpecKeys[i] == key) return values_[i];
    return nullptr;
  }
  ReadError error(std::string_view key, std::string reason) const {
    return ReadError{path_ + "." + std::string(key), std::move(reason)};
  }

  Read<std::string> text(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v) return std::unexpected(error(key, "missing required key"));
    if (!v->is_string()) return std::unexpected(error(key, "expected a string"));
    return v->as_string();
  }
  Read<std::optional<std::string>> opt_text(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) return std::unexpected(error(key, "expected a string or null"));
    return std::optional(v->as_string());
  }
  Read<std::optional<std::int64_t>> opt_i64(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_integer()) return std::unexpected(error(key, "expected a 64-bit integer or null"));
    return std::optional(v->as_int());
  }
  Read<std::optional<std::uint64_t>> opt_count(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_integer() || v->as_int() < 0) return std::unexpected(error(key, "expected a non-negative integer or null"));
    return std::optional(static_cast<std::uint64_t>(v->as_int()));
  }
  Read<bool> flag(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v) return false;
    if (!v->is_bool()) return std::unexpected(error(key, "expected true or false"));
    return v->as_bool();
  }
  Read<ImportMappingList> mapping(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v) return std::unexpected(error(key, "missing required key"));
    if (!v->is_array()) return std::unexpected(error(key, "expected an array"));
    ImportMappingList out;
    for (const json::Value& item : v->items()) {
      if (item.is_null()) {
        out.emplace_back();
      } else if (item.is_string()) {
        out.emplace_back(item.as_string());
      } else {
        return std::unexpected(error(key, "expected strings or null"));
      }
    }
    return out;
  }
  Read<std::vector<std::uint64_t>> rows(std::string_view key) const {
    const json::Value* v = raw(key);
    if (!v) return std::vector<std::uint64_t>{};
    if (!v->is_array()) return std::unexpected(error(key, "expected an array"));
    std::vector<std::uint64_t> out;
    for (const json::Value& item : v->items()) {
      if (!item.is_integer() || item.as_int() < 0)
        return std::unexpected(error(key, "expected non-negative integers"));
      out.push_back(static_cast<std::uint64_t>(item.as_int()));
    }
    return out;
  }

 private:
  std::array<const json::Value*, kSpecKeys.size()> values_{};
  std::string path_;
};

std::string_view status_text(ImportRowStatus s) {
  switch (s) {
    case ImportRowStatus::Ready: return "ready";
    case ImportRowStatus::Error: return "error";
    case ImportRowStatus::Duplicate: return "duplicate";
  }
  return "error";
}

json::Writer& count(json::Writer& w, std::uint64_t n) { return w.integer(static_cast<std::int64_t>(n)); }

void write_texts(json::Writer& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& t : texts) w.string(t);
  w.end_array();
}

}  // namespace

Read<ImportSpec> read_import_spec(const json::Value& v, const std::string& path) {
  auto values = SpecValues::of(v, path);
  if (!values) return std::unexpected(std::move(values).error());
  const SpecValues& s = *values;
  ImportSpec spec;
  OV_RECORD_FIELD(spec.path, s.text("path"));
  OV_RECORD_FIELD(spec.sheet, s.opt_text("sheet"));
  OV_RECORD_FIELD(spec.header_row, s.opt_count("headerRow"));
  OV_RECORD_FIELD(spec.mapping, s.mapping("mapping"));
  OV_RECORD_FIELD(spec.amount_mode, s.opt_text("amountMode"));
  OV_RECORD_FIELD(spec.date_order, s.opt_text("dateOrder"));
  OV_RECORD_FIELD(spec.decimal, s.opt_text("decimal"));
  OV_RECORD_FIELD(spec.default_account_id, s.opt_i64("defaultAccountId"));
  OV_RECORD_FIELD(spec.default_income_category_id, s.opt_i64("defaultIncomeCategoryId"));
  OV_RECORD_FIELD(spec.default_expense_category_id, s.opt_i64("defaultExpenseCategoryId"));
  OV_RECORD_FIELD(spec.unknown_accounts_to_default, s.flag("unknownAccountsToDefault"));
  OV_RECORD_FIELD(spec.create_missing, s.flag("createMissing"));
  OV_RECORD_FIELD(spec.include_duplicates, s.rows("includeDuplicates"));
  OV_RECORD_FIELD(spec.include_all_duplicates, s.flag("includeAllDuplicates"));
  return spec;
}

void write_import_preview_row(json::Writer& w, const ImportPreviewRow& row) {
  w.begin_object();
  count(w.key("row"), row.row);
  w.key("status").string(status_text(row.status));
  w.key("problems").begin_array();
  for (std::string_view p : row.problems) w.string(p);
  w.end_array();
  w.key("date");
  write_optional_date(w, row.date);
  w.key("income");
  if (row.income == ImportRowKind::Unknown) {
    w.null();
  } else {
    w.boolean(row.income == ImportRowKind::Income);
  }
  w.key("amount").optional_money(row.amount);
  w.key("description").string(row.description);
  w.key("category").string(row.category);
  w.key("account").string(row.account);
  w.key("party").string(row.party);
  w.key("included").boolean(row.included);
  w.key("repeated").boolean(row.repeated);
  w.end_object();
}

std::string write_import_preview(const ImportPreview& p) {
  json::Writer w;
  w.begin_object();
  w.key("currency").string(p.currency);
  w.key("needs").begin_object();
  w.key("dateOrder").boolean(p.needs.date_order);
  w.key("decimal").boolean(p.needs.decimal);
  w.key("amountMode").boolean(p.needs.amount_mode);
  w.end_object();
  w.key("dateOrder").optional_string(p.date_order);
  w.key("decimal").optional_string(p.decimal);
  count(w.key("totalRows"), p.total_rows);
  count(w.key("emptyRows"), p.empty_rows);
  count(w.key("readyRows"), p.ready_rows);
  count(w.key("errorRows"), p.error_rows);
  count(w.key("duplicateRows"), p.duplicate_rows);
  count(w.key("importRows"), p.import_rows);
  w.key("incomeTotal").money(p.income_total);
  w.key("expenseTotal").money(p.expense_total);
  w.key("newCategories");
  write_texts(w, p.new_categories);
  w.key("newParties");
  write_texts(w, p.new_parties);
  w.key("unknownAccounts");
  write_texts(w, p.unknown_accounts);
  w.key("rows").begin_array();
  for (const ImportPreviewRow& row : p.rows) write_import_preview_row(w, row);
  w.end_array();
  w.key("canImport").boolean(p.can_import);
  w.end_object();
  return w.take();
}

std::string write_import_run_result(const ImportRunResult& r) {
  json::Writer w;
  w.begin_object();
  w.key("batchId").integer(r.batch_id);
  count(w.key("imported"), r.imported);
  w.key("incomeTotal").money(r.income_total);
  w.key("expenseTotal").money(r.expense_total);
  count(w.key("skippedErrors"), r.skipped_errors);
  count(w.key("skippedDuplicates"), r.skipped_duplicates);
  w.key("backupFile").string(r.backup_file);
  w.end_object();
  return w.take();
}

std::string write_import_batches(const std::vector<ImportBatchSummary>& batches) {
  return write_array(batches, [](json::Writer& w, const ImportBatchSummary& b) {
    w.begin_object();
    w.key("id").integer(b.id);
    w.key("fileName").string(b.file_name);
    w.key("sheet").optional_string(b.sheet);
    w.key("date").string(b.date);
    w.key("rows").integer(b.row_count);
    w.key("incomeTotal").money(b.income_total);
    w.key("expenseTotal").money(b.expense_total);
    w.key("undone").boolean(b.undone);
    w.end_object();
  });
}

std::string write_import_undo_result(const ImportUndoResult& r) {
  json::Writer w;
  w.begin_object();
  count(w.key("removed"), r.removed);
  count(w.key("keptEdited"), r.kept_edited);
  count(w.key("keptLinked"), r.kept_linked);
  count(w.key("alreadyCancelled"), r.already_cancelled);
  w.end_object();
  return w.take();
}

std::string write_progress_view(const ProgressReading& p) {
  json::Writer w;
  w.begin_object();
  w.key("active").boolean(p.active);
  w.key("kind");
  if (p.active && p.kind == 1) {
    w.string("import");
  } else if (p.active && p.kind == 2) {
    w.string("undo");
  } else {
    w.null();
  }
  w.key("stage");
  constexpr std::array<std::string_view, 3> kStages = {"reading", "backup", "writing"};
  if (p.active && p.stage >= 1 && p.stage <= 3) {
    w.string(kStages[p.stage - 1]);
  } else {
    w.null();
  }
  count(w.key("done"), p.active ? p.done : 0);
  count(w.key("total"), p.active ? p.total : 0);
  w.key("autoBackup").boolean(p.auto_backup);
  w.end_object();
  return w.take();
}

}  // namespace ov::records
