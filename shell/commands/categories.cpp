// Category commands: the income or expense tree of a book, adding, renaming,
// archiving with the tree, and merging one category into another.
#include "shell/commands/registry_parts.h"

#include "services/ledger/categories.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"

namespace ov {
namespace {

using namespace records;

void list_categories(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(income, args->boolean("income"));
  OV_ARG(include_archived, args->opt_bool("includeArchived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_category_views(OV_TRY(load_categories(c, book_id, income, include_archived.value_or(false))));
  });
}

void add_category(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(income, args->boolean("income"));
  OV_ARG(name, args->text("name"));
  OV_ARG(parent_id, args->opt_i64("parentId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_category_view(OV_TRY(create_category(c, book_id, income, name, parent_id)));
  });
}

void rename_category_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(category_id, args->i64("categoryId"));
  OV_ARG(name, args->text("name"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(rename_category(c, book_id, category_id, name));
    return std::string("null");
  });
}

void set_category_archived_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(category_id, args->i64("categoryId"));
  OV_ARG(archived, args->boolean("archived"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    OV_TRY(set_category_archived(c, book_id, category_id, archived));
    return std::string("null");
  });
}

void merge_category_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(from_id, args->i64("fromId"));
  OV_ARG(into_id, args->i64("intoId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return std::to_string(OV_TRY(merge_category(c, book_id, from_id, into_id)));
  });
}

}  // namespace

void register_category_commands(CommandRegistry& r) {
  r.add("list_categories", &list_categories);
  r.add("add_category", &add_category);
  r.add("rename_category", &rename_category_command);
  r.add("set_category_archived", &set_category_archived_command);
  r.add("merge_category", &merge_category_command);
}

}  // namespace ov
