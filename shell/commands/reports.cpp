// Report commands: the catalogue of a book, a report for the screen, and its
// export to a file. The export renders under the database lock and only then,
// with the lock released, asks for the target and writes the bytes.
#include "shell/commands/registry_parts.h"

#include <span>

#include "services/reports/engine.h"
#include "services/reports/export/export.h"
#include "shell/database_opening.h"
#include "shell/dialogs.h"
#include "shell/dispatch/frame.h"
#include "shell/records/planning_records.h"
#include "shell/records/report_records.h"

namespace ov {
namespace {

using namespace records;

void list_reports(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_report_catalog(OV_TRY(load_report_list(c, book_id)));
  });
}

void get_report(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(request, args->record("request", read_report_request));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_report_view(OV_TRY(build_report(c, book_id, request, true)));
  });
}

struct RenderedReport {
  FileBytes bytes;
  std::string file_name;
};

// Everything that needs the database; the document and the lock are gone
// when it returns, so no dialog opens while the lock is held.
Result<RenderedReport> render_under_lock(AppState& state, std::int64_t book_id, const ReportRequest& request,
                                         ExportFormat format) {
  auto guard = state.database.lock();
  Connection* c = OV_TRY(command_connection(state, guard, true));
  // The long tables' rows are read while the file is written, still under the lock.
  const ReportView view = OV_TRY(build_report_for_file(*c, book_id, request));
  FileBytes bytes = OV_TRY(render_report_file(*c, view, format));
  return RenderedReport{std::move(bytes), export_file_name(view, format)};
}

void export_report(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(request, args->record("request", read_report_request));
  OV_ARG(format_text, args->text("format"));
  OV_ARG(dialog_title, args->text("dialogTitle"));
  // Answered before the lock check, so also while the application is locked.
  const std::optional<ExportFormat> format = parse_export_format(format_text);
  if (!format) {
    const AppError error = AppError::validation("unknown_export_format");
    log_command_failure(call.name, error);
    return call.reply.reject(error_to_reply(error));
  }
  AppState& state = *call.state;
  run_without_database(call, [&]() -> Result<std::string> {
    RenderedReport rendered = OV_TRY(render_under_lock(state, book_id, request, *format));
    const std::string extension(export_format_word(*format));
    const SaveFileRequest save{dialog_title, rendered.file_name, FileFilter{extension, {extension}}};
    const std::span<const char> bytes(reinterpret_cast<const char*>(rendered.bytes.data()), rendered.bytes.size());
    const std::optional<std::string> path = OV_TRY(save_to_chosen_file(save, bytes));
    if (!path) return std::string("null");
    std::string reply;
    json::append_quoted(reply, *path);
    return reply;
  });
}

}  // namespace

void register_report_commands(CommandRegistry& r) {
  r.add("list_reports", &list_reports);
  r.add("get_report", &get_report);
  r.add("export_report", &export_report);
}

}  // namespace ov
