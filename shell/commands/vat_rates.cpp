// VAT rate commands: a book's rate list with the built-in rates, adding and
// removing the user's own; each answers the whole list.
#include "shell/commands/registry_parts.h"

#include "services/ledger/vat_rates.h"
#include "shell/dispatch/frame.h"
#include "shell/records/book_records.h"

namespace ov {
namespace {

using namespace records;

void list_vat_rates(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_vat_rates(OV_TRY(load_vat_rates(c, book_id)));
  });
}

template <Result<std::vector<VatRateView>> (*Op)(Connection&, std::int64_t, std::string_view)>
void vat_rate_change(CommandCall& call) {
  auto args = command_args(call);
  if (!args) return;
  OV_ARG(book_id, args->i64("bookId"));
  OV_ARG(percent, args->text("percent"));
  run_with_database(call, [&](Connection& c) -> Result<std::string> {
    return write_vat_rates(OV_TRY(Op(c, book_id, percent)));
  });
}

}  // namespace

void register_vat_rate_commands(CommandRegistry& r) {
  r.add("list_vat_rates", &list_vat_rates);
  r.add("add_vat_rate", &vat_rate_change<&create_vat_rate>);
  r.add("remove_vat_rate", &vat_rate_change<&delete_vat_rate>);
}

}  // namespace ov
