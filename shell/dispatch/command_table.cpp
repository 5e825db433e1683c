// The command table, in the order the front end's registry and the window's
// permissions list the names.
#include "shell/dispatch/command_table.h"

namespace ov {

const std::array<CommandName, kCommandCount> kCommandNames = {{
    CommandName{"get_app_info", CommandMode::Sync},
    CommandName{"get_workspace", CommandMode::Sync},
    CommandName{"list_profiles", CommandMode::Sync},
    CommandName{"complete_setup", CommandMode::Sync},
    CommandName{"create_book", CommandMode::Sync},
    CommandName{"rename_book", CommandMode::Sync},
    CommandName{"set_active_book", CommandMode::Sync},
    CommandName{"set_book_archived", CommandMode::Sync},
    CommandName{"delete_book", CommandMode::Async},
    CommandName{"change_profiles", CommandMode::Sync},
    CommandName{"set_module_visible", CommandMode::Sync},
    CommandName{"create_demo", CommandMode::Sync},
    CommandName{"remove_demo", CommandMode::Sync},
    CommandName{"get_dashboard", CommandMode::Sync},
    CommandName{"get_all_books", CommandMode::Sync},
    CommandName{"list_transactions", CommandMode::Sync},
    CommandName{"add_transaction", CommandMode::Sync},
    CommandName{"undo_transaction", CommandMode::Sync},
    CommandName{"list_accounts", CommandMode::Sync},
    CommandName{"add_account", CommandMode::Sync},
    CommandName{"list_categories", CommandMode::Sync},
    CommandName{"add_category", CommandMode::Sync},
    CommandName{"preview_amount", CommandMode::Sync},
    CommandName{"get_backup_status", CommandMode::Sync},
    CommandName{"save_backup_settings", CommandMode::Sync},
    CommandName{"backup_now", CommandMode::Async},
    CommandName{"pick_backup_folder", CommandMode::Async},
    CommandName{"pick_backup_file", CommandMode::Async},
    CommandName{"restore_backup", CommandMode::Async},
    CommandName{"set_vat_enabled", CommandMode::Sync},
    CommandName{"list_currencies", CommandMode::Sync},
    CommandName{"get_transaction", CommandMode::Sync},
    CommandName{"update_transaction", CommandMode::Sync},
    CommandName{"restore_transaction", CommandMode::Sync},
    CommandName{"get_account", CommandMode::Sync},
    CommandName{"update_account", CommandMode::Sync},
    CommandName{"set_account_archived", CommandMode::Sync},
    CommandName{"rename_category", CommandMode::Sync},
    CommandName{"set_category_archived", CommandMode::Sync},
    CommandName{"merge_category", CommandMode::Sync},
    CommandName{"list_transfers", CommandMode::Sync},
    CommandName{"get_transfer", CommandMode::Sync},
    CommandName{"add_transfer", CommandMode::Sync},
    CommandName{"update_transfer", CommandMode::Sync},
    CommandName{"preview_exchange", CommandMode::Sync},
    CommandName{"list_vat_rates", CommandMode::Sync},
    CommandName{"add_vat_rate", CommandMode::Sync},
    CommandName{"remove_vat_rate", CommandMode::Sync},
    CommandName{"refund_transaction", CommandMode::Sync},
    CommandName{"list_parties", CommandMode::Sync},
    CommandName{"add_party", CommandMode::Sync},
    CommandName{"update_party", CommandMode::Sync},
    CommandName{"set_party_archived", CommandMode::Sync},
    CommandName{"get_party", CommandMode::Sync},
    CommandName{"list_debts", CommandMode::Sync},
    CommandName{"add_debt", CommandMode::Sync},
    CommandName{"get_debt", CommandMode::Sync},
    CommandName{"update_debt", CommandMode::Sync},
    CommandName{"settle_debt", CommandMode::Sync},
    CommandName{"list_loans", CommandMode::Sync},
    CommandName{"preview_loan", CommandMode::Sync},
    CommandName{"add_loan", CommandMode::Sync},
    CommandName{"get_loan", CommandMode::Sync},
    CommandName{"pay_loan_installment", CommandMode::Sync},
    CommandName{"pay_off_loan", CommandMode::Sync},
    CommandName{"get_card", CommandMode::Sync},
    CommandName{"add_interbook_transfer", CommandMode::Sync},
    CommandName{"list_interbook_transfers", CommandMode::Sync},
    CommandName{"list_recurring", CommandMode::Sync},
    CommandName{"get_recurring", CommandMode::Sync},
    CommandName{"get_occurrence", CommandMode::Sync},
    CommandName{"add_recurring", CommandMode::Sync},
    CommandName{"update_recurring", CommandMode::Sync},
    CommandName{"set_recurring_status", CommandMode::Sync},
    CommandName{"skip_occurrence", CommandMode::Sync},
    CommandName{"reopen_occurrence", CommandMode::Sync},
    CommandName{"set_occurrence_amount", CommandMode::Sync},
    CommandName{"confirm_occurrence", CommandMode::Sync},
    CommandName{"run_recurring", CommandMode::Sync},
    CommandName{"get_calendar", CommandMode::Sync},
    CommandName{"get_forecast", CommandMode::Sync},
    CommandName{"get_budget", CommandMode::Sync},
    CommandName{"set_budget", CommandMode::Sync},
    CommandName{"update_loan_installment", CommandMode::Sync},
    CommandName{"write_off_debt", CommandMode::Sync},
    CommandName{"list_activities", CommandMode::Sync},
    CommandName{"get_activity", CommandMode::Sync},
    CommandName{"list_activity_options", CommandMode::Sync},
    CommandName{"add_activity", CommandMode::Sync},
    CommandName{"update_activity", CommandMode::Sync},
    CommandName{"set_activity_archived", CommandMode::Sync},
    CommandName{"list_goals", CommandMode::Sync},
    CommandName{"add_goal", CommandMode::Sync},
    CommandName{"update_goal", CommandMode::Sync},
    CommandName{"remove_goal", CommandMode::Sync},
    CommandName{"get_gold", CommandMode::Sync},
    CommandName{"buy_gold", CommandMode::Sync},
    CommandName{"sell_gold", CommandMode::Sync},
    CommandName{"cancel_gold_move", CommandMode::Sync},
    CommandName{"set_gold_price", CommandMode::Sync},
    CommandName{"add_gold_type", CommandMode::Sync},
    CommandName{"add_activity_output", CommandMode::Sync},
    CommandName{"remove_activity_output", CommandMode::Sync},
    CommandName{"list_reports", CommandMode::Sync},
    CommandName{"get_report", CommandMode::Async},
    CommandName{"export_report", CommandMode::Async},
    CommandName{"set_currency_rate", CommandMode::Sync},
    CommandName{"pick_import_file", CommandMode::Async},
    CommandName{"get_import_columns", CommandMode::Async},
    CommandName{"preview_import", CommandMode::Async},
    CommandName{"run_import", CommandMode::Async},
    CommandName{"list_imports", CommandMode::Sync},
    CommandName{"preview_import_undo", CommandMode::Async},
    CommandName{"undo_import", CommandMode::Async},
    CommandName{"save_import_template", CommandMode::Async},
    CommandName{"get_lock_status", CommandMode::Sync},
    CommandName{"unlock_app", CommandMode::Async},
    CommandName{"lock_app", CommandMode::Sync},
    CommandName{"enable_app_lock", CommandMode::Async},
    CommandName{"change_app_lock_password", CommandMode::Async},
    CommandName{"disable_app_lock", CommandMode::Async},
    CommandName{"reset_app_lock", CommandMode::Async},
    CommandName{"get_progress", CommandMode::Sync},
    CommandName{"get_history", CommandMode::Async},
    CommandName{"get_entry_history", CommandMode::Sync},
    CommandName{"list_cancelled", CommandMode::Sync},
    CommandName{"get_period_lock", CommandMode::Sync},
    CommandName{"set_period_lock", CommandMode::Sync},
    CommandName{"check_data", CommandMode::Async},
    CommandName{"open_promotion", CommandMode::Sync},
}};

namespace {

constexpr std::size_t kMinName = 8;
constexpr std::size_t kMaxName = 24;

// Table indexes grouped by name length, built once so routing compares only
// the names of the call's length.
struct ByLength {
  std::array<std::array<std::int16_t, kCommandCount>, kMaxName + 1> index{};
  std::array<std::uint8_t, kMaxName + 1> count{};
  ByLength() {
    for (std::size_t i = 0; i < kCommandCount; ++i) {
      std::size_t n = kCommandNames[i].name.size();
      index[n][count[n]++] = static_cast<std::int16_t>(i);
    }
  }
};

const ByLength& by_length() {
  static const ByLength table;
  return table;
}

}  // namespace

int find_command(std::string_view name) {
  if (name.size() < kMinName || name.size() > kMaxName) return -1;
  const ByLength& t = by_length();
  for (std::size_t k = 0; k < t.count[name.size()]; ++k) {
    int i = t.index[name.size()][k];
    if (kCommandNames[i].name == name) return i;
  }
  return -1;
}

}  // namespace ov
