// Workspace and book commands: the application's description, the purpose
// list, the workspace, and creating and changing books.
#include "shell/commands/registry_parts.h"

#include "services/ledger/books.h"
#include "services/ledger/profiles.h"
#include "services/ledger/workspace.h"
#include "shell/app/identity.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "storage/migrations.h"

namespace ov {
namespace {

using namespace records;

// The lock screen and the about page show the version, so this one answers
// while the application is locked.
void get_app_info(CommandCall& call) {
  if (!command_args(call)) return;
  const auto data_dir = call.state->data_dir;
  run_with_database(
      call,
      [&](Connection& c) -> Result<std::string> {
        const std::int64_t schema = OV_TRY(read_user_version(c));
        return write_app_info(OV_TRY(app_info(data_dir, kAppVersionText, schema)));
      },
      {.guarded = false});
}

// Needs neither the application state nor the database, so the setup screen
// can offer the purposes even while a restore holds the database.
void list_profiles(CommandCall& call) {
  run_without_database(
      call, []() -> Result<std::string> { return write_profile_options(*OV_TRY(profile_catalog())); },
      {.guarded = false});
}

void get_workspace(CommandCall& call) {
  if (!command_args(call)) return;
  run_with_database(call, [](Connection& c) -> Result<std::string> { return write_workspace(OV_TRY(load_workspace(c))); });
}

void complete_setup(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(profiles, args->record("profiles", read_text_list));
  OV_ARG(name, args->text("name"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(create_and_activate_book(c, profiles, name, std::nullopt)));
  });
}

void create_book(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(profiles, args->record("profiles", read_text_list));
  OV_ARG(name, args->text("name"));
  OV_ARG(currency, args->opt_text("currency"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    std::optional<std::string_view> code;
    if (currency) code = *currency;
    Workspace workspace = OV_TRY(create_and_activate_book(c, profiles, name, code));
    call.state->import_files.drop();  // the new book is the active one: an import under way ends
    return write_workspace(workspace);
  });
}

void rename_book(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(name, args->text("name"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(set_book_name(c, book_id, name)));
  });
}

void set_active_book(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    Workspace workspace = OV_TRY(activate_book(c, book_id));
    call.state->import_files.drop();  // an import under way ends with the book it was for
    return write_workspace(workspace);
  });
}

void set_book_archived(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(archived, args->boolean("archived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(archive_book(c, book_id, archived)));
  });
}

void change_profiles(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(profiles, args->record("profiles", read_text_list));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(change_book_profiles(c, book_id, profiles)));
  });
}

void set_module_visible_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(module, args->text("module"));
  OV_ARG(visible, args->boolean("visible"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(set_module_visible(c, book_id, module, visible)));
  });
}

void set_vat_enabled(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(enabled, args->boolean("enabled"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(set_book_vat(c, book_id, enabled)));
  });
}

}  // namespace

void register_workspace_commands(CommandRegistry& r) {
  r.add("get_app_info", &get_app_info);
  r.add("list_profiles", &list_profiles, Placement::DispatchingThread);
  r.add("get_workspace", &get_workspace);
  r.add("complete_setup", &complete_setup);
  r.add("create_book", &create_book);
  r.add("rename_book", &rename_book);
  r.add("set_active_book", &set_active_book);
  r.add("set_book_archived", &set_book_archived);
  r.add("change_profiles", &change_profiles);
  r.add("set_module_visible", &set_module_visible_command);
  r.add("set_vat_enabled", &set_vat_enabled);
}

}  // namespace ov
