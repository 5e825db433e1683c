// The one place that lists the command families the application has.
#include "shell/commands/registry_parts.h"

namespace ov {

void register_all_commands(CommandRegistry& registry) {
  register_transaction_commands(registry);
  register_preview_commands(registry);
  register_backup_settings_commands(registry);
  register_app_lock_commands(registry);
  register_dashboard_commands(registry);
  register_history_commands(registry);
  register_backup_commands(registry);
  register_workspace_commands(registry);
  register_account_commands(registry);
  register_category_commands(registry);
  register_transfer_commands(registry);
  register_party_commands(registry);
  register_vat_rate_commands(registry);
  register_demo_commands(registry);
  register_debt_commands(registry);
  register_loan_commands(registry);
  register_card_commands(registry);
  register_gold_commands(registry);
  register_recurring_commands(registry);
  register_goal_commands(registry);
  register_calendar_commands(registry);
  register_budget_commands(registry);
  register_activity_commands(registry);
  register_report_commands(registry);
  register_import_file_commands(registry);
  register_import_run_commands(registry);
}

}  // namespace ov
