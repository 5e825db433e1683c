// Each command family registers its commands; register_all_commands calls them all.
#pragma once

#include "shell/dispatch/dispatcher.h"

namespace ov {

void register_transaction_commands(CommandRegistry& r);
void register_preview_commands(CommandRegistry& r);
void register_backup_settings_commands(CommandRegistry& r);
void register_app_lock_commands(CommandRegistry& r);
void register_dashboard_commands(CommandRegistry& r);
void register_history_commands(CommandRegistry& r);
void register_backup_commands(CommandRegistry& r);
void register_workspace_commands(CommandRegistry& r);
void register_account_commands(CommandRegistry& r);
void register_category_commands(CommandRegistry& r);
void register_transfer_commands(CommandRegistry& r);
void register_party_commands(CommandRegistry& r);
void register_vat_rate_commands(CommandRegistry& r);
void register_demo_commands(CommandRegistry& r);
void register_debt_commands(CommandRegistry& r);
void register_loan_commands(CommandRegistry& r);
void register_card_commands(CommandRegistry& r);
void register_gold_commands(CommandRegistry& r);
void register_recurring_commands(CommandRegistry& r);
void register_goal_commands(CommandRegistry& r);
void register_calendar_commands(CommandRegistry& r);
void register_budget_commands(CommandRegistry& r);
void register_activity_commands(CommandRegistry& r);
void register_report_commands(CommandRegistry& r);
void register_import_file_commands(CommandRegistry& r);
void register_import_run_commands(CommandRegistry& r);

}  // namespace ov
