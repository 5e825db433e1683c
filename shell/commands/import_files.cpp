// Import file commands: picking a file, reading its columns, and saving template workbooks.
#include "shell/commands/registry_parts.h"

#include <limits>

#include "services/import/columns.h"
#include "services/import/read.h"
#include "services/import/templates.h"
#include "shell/dialogs.h"
#include "shell/dispatch/frame.h"
#include "shell/records/import_file_records.h"
#include "storage/json/writer.h"
#include "storage/repo/books.h"
#include "storage/repo/import_mappings.h"

namespace ov {
namespace {

using namespace records;

void fail_call(CommandCall& call, const AppError& e) {
  log_command_failure(call.name, e);
  call.reply.reject(error_to_reply(e));
}

void pick_import_file(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(title, args->text("title"));
  OV_ARG(filter_name, args->text("filterName"));
  // The dialog comes first and without the database: the user may take long.
  auto path = choose_file(OpenFileRequest{title, FileFilter{filter_name, {"xlsx", "xls", "csv"}}});
  if (!path) {
    call.state->import_files.drop();  // the import of the file picked before is over
    return run_without_database(call, [] { return Result<std::string>(std::string("null")); },
                                FrameOptions{.guarded = false, .log_failure = false});
  }
  // Registered before any check, so a refusal below still leaves the file usable later.
  call.state->picked_files.add(*path);
  const std::string chosen = *path;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(load_book(c, book_id));
    const ImportFileInfo info = OV_TRY(call.state->import_files.describe(chosen));
    const auto earlier = OV_TRY(latest_standing_import(c, book_id, info.file_hash));
    std::optional<std::string> imported_on;
    if (earlier) imported_on = earlier->created_at.substr(0, 10);
    return write_picked_import_file(chosen, info, imported_on);
  });
}

void get_import_columns(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(path, args->text("path"));
  OV_ARG(sheet, args->opt_text("sheet"));
  OV_ARG(header_row, args->opt_i64("headerRow"));
  if (header_row && *header_row < 0)
    return refuse_arguments(call, ReadError{"headerRow", "expected a non-negative integer"});
  if (!call.state->picked_files.contains(path)) return fail_call(call, AppError::validation("file_not_selected"));
  std::optional<std::size_t> wanted_row;
  if (header_row) wanted_row = static_cast<std::size_t>(*header_row);
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_import_columns(
        OV_TRY(read_import_columns(c, book_id, path, sheet, wanted_row, call.state->import_files)));
  });
}

// "Orvanta şablonu - Çiftçi (örnekli).xlsx"
std::string template_file_name(std::string_view label, bool with_samples) {
  return "Orvanta \u015Fablonu - " + std::string(label) + (with_samples ? " (\u00F6rnekli).xlsx" : " (bo\u015F).xlsx");
}

void save_import_template(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(kind, args->text("kind"));
  OV_ARG(with_samples, args->boolean("withSamples"));
  OV_ARG(today, args->date("today"));
  OV_ARG(dialog_title, args->text("dialogTitle"));
  run_without_database(
      call,
      [&]() -> Result<std::string> {
        const std::string bytes = OV_TRY(build_import_template_workbook(kind, with_samples, today));
        const std::string_view label = OV_TRY(find_import_template(kind));
        const SaveFileRequest request{dialog_title, template_file_name(label, with_samples), {"Excel", {"xlsx"}}};
        const auto saved = OV_TRY(save_to_chosen_file(request, bytes));
        if (!saved) return std::string("null");
        std::string out;
        json::append_quoted(out, *saved);
        return out;
      },
      FrameOptions{.guarded = false, .log_failure = true});
}

}  // namespace

void register_import_file_commands(CommandRegistry& r) {
  r.add("pick_import_file", &pick_import_file);
  r.add("get_import_columns", &get_import_columns);
  r.add("save_import_template", &save_import_template);
}

}  // namespace ov
