// History, cancelled entries, the data check, the period lock, today's
// currency rate and the promotion link.
#include "shell/commands/registry_parts.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <thread>
#include <vector>

#include "core/money.h"
#include "services/ledger/history.h"
#include "services/ledger/period_lock.h"
#include "services/ledger/rate_text.h"
#include "shell/dispatch/frame.h"
#include "shell/process_language.h"
#include "shell/records/history_records.h"
#include "shell/records/ledger_replies.h"
#include "shell/records/record_support.h"
#include "storage/error.h"
#include "storage/repo/accounts.h"
#include "storage/repo/books.h"
#include "storage/whole_file.h"

extern char** environ;

namespace ov {
namespace {

using namespace records;

void write_cancelled_row(json::Writer& w, const CancelledEntryRow& r) {
  w.begin_object().key("id").integer(r.id).key("date");
  write_date(w, r.date);
  w.key("kind").string(as_str(r.kind))
      .key("description").optional_string(r.description)
      .key("amount").money(r.amount)
      .key("account").optional_string(r.account)
      .key("category").optional_string(r.category)
      .key("voidedAt").string(r.voided_at)
      .key("locked").boolean(r.locked)
      .end_object();
}

void get_entry_history(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(entry_id, args->i64("entryId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_history_items(OV_TRY(load_entry_history(c, book_id, entry_id)));
  });
}

void get_history(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(group, args->text("group"));
  OV_ARG(offset, args->i64("offset"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    HistoryPage page = OV_TRY(load_history(c, book_id, group, offset));
    json::Writer w;
    w.begin_object().key("items").begin_array();
    for (const auto& item : page.items) write_history_item(w, item);
    w.end_array().key("count").integer(page.count).end_object();
    return w.take();
  });
}

void list_cancelled(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(offset, args->i64("offset"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    CancelledPage page = OV_TRY(load_cancelled_entries(c, book_id, offset));
    json::Writer w;
    w.begin_object().key("rows").begin_array();
    for (const auto& row : page.rows) write_cancelled_row(w, row);
    w.end_array().key("count").integer(page.count).end_object();
    return w.take();
  });
}

void check_data(CommandCall& call) {
  if (!command_args(call)) return;
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    DataCheckResult r = OV_TRY(run_data_check(c));
    json::Writer w;
    w.begin_object().key("ok").boolean(r.ok).key("problems").begin_array();
    for (const auto& p : r.problems) w.string(p);
    w.end_array().key("entries").integer(r.entries).end_object();
    return w.take();
  });
}

void get_period_lock(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_period_lock(OV_TRY(load_period_lock(c, book_id)));
  });
}

void set_period_lock_command(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(lock_date, args->opt_date("lockDate"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_period_lock(OV_TRY(set_period_lock(c, book_id, lock_date, today)));
  });
}

void set_currency_rate(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(currency, args->text("currency"));
  OV_ARG(rate, args->text("rate"));
  OV_ARG(today, args->date("today"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    Book book = OV_TRY(load_book(c, book_id));
    std::string code = OV_TRY(parse_currency_code(currency));
    if (code == book.base_currency) return fail(AppError::validation("currency_required"));
    Currency found = OV_TRY(load_currency(c, code));
    if (found.kind != "FIAT") return fail(AppError::validation("currency_required"));
    Micro micro = OV_TRY(parse_exchange_rate(rate));
    OV_TRY(unit_of_work(c, [&] { return set_unit_price(c, book_id, code, today, micro); }));
    return std::string("null");
  });
}

struct Promotion {
  std::string_view id;
  std::string_view url;
};
constexpr Promotion kPromotions[] = {
    {"orvanta-cep", "https://orvanta.com.tr/cep"},
    {"orvanta-stok", "https://orvanta.com.tr/stok"},
};

// Hands the address to the desktop's URL handler without waiting for it.
Status open_in_browser(std::string_view url) {
  if (const char* folder = std::getenv("ORVANTA_DENEME_KAYIT"); folder && *folder) {
    const std::span<const char> text(url.data(), url.size());
    if (replace_file_whole(std::filesystem::path(folder) / "acilan-adres.txt", std::as_bytes(text)))
      return fail(AppError::environment("browser_open_failed"));
    return {};
  }
  std::string address(url);
  char* argv[] = {const_cast<char*>("xdg-open"), address.data(), nullptr};
  // The browser speaks the desktop's language, not the one the window took.
  std::vector<std::string> environment = user_program_environment();
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, envp.data()) != 0)
    return fail(AppError::environment("browser_open_failed"));
  // Reap it in the background so no zombie is left; the result is not awaited.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return {};
}

void open_promotion(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(id, args->text("id"));
  run_without_database(
      call,
      [&]() -> Result<std::string> {
        for (const auto& p : kPromotions)
          if (p.id == id) {
            OV_TRY(open_in_browser(p.url));
            return std::string("null");
          }
        return fail(AppError::validation("promotion_unknown"));
      },
      FrameOptions{.guarded = false, .log_failure = true});
}

}  // namespace

void register_history_commands(CommandRegistry& r) {
  r.add("get_entry_history", &get_entry_history);
  r.add("get_history", &get_history);
  r.add("list_cancelled", &list_cancelled);
  r.add("check_data", &check_data);
  r.add("get_period_lock", &get_period_lock);
  r.add("set_period_lock", &set_period_lock_command);
  r.add("set_currency_rate", &set_currency_rate);
  r.add("open_promotion", &open_promotion, Placement::DispatchingThread);
}

}  // namespace ov
