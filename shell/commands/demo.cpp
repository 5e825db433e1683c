// Commands that change which books exist: the sample book of a purpose, the
// removal of every sample book, and the deletion of one book behind a backup.
#include "shell/commands/registry_parts.h"

#include "services/ledger/books.h"
#include "services/ledger/demo.h"
#include "services/ledger/workspace.h"
#include "shell/app/identity.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"
#include "storage/error.h"
#include "storage/repo/books.h"

namespace ov {
namespace {

using namespace records;

void create_demo(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(profile, args->text("profile"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(create_demo_book(c, profile, today)));
  });
}

// No backup and no typed name: sample books hold nothing of the user's. The
// active book setting is left alone; the workspace falls back by itself.
Result<Workspace> remove_sample_books(Connection& c) {
  return unit_of_work(c, [&]() -> Result<Workspace> {
    for (const Book& book : OV_TRY(list_books(c)))
      if (book.is_sample) OV_TRY(delete_book_data(c, book.id));
    return load_workspace(c);
  });
}

void remove_demo(CommandCall& call) {
  if (!command_args(call)) return;
  run_with_database(call, [](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(remove_sample_books(c)));
  });
}

// Runs on a worker thread: the backup copies the whole database first.
void delete_book(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(typed_name, args->text("typedName"));
  const std::string_view version = kAppVersionText;
  const auto data_dir = call.state->data_dir;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_workspace(OV_TRY(remove_book(c, data_dir, version, book_id, typed_name)));
  });
}

}  // namespace

void register_demo_commands(CommandRegistry& r) {
  r.add("create_demo", &create_demo);
  r.add("remove_demo", &remove_demo);
  r.add("delete_book", &delete_book);
}

}  // namespace ov
