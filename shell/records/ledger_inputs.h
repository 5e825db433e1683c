// Readers of the ledger commands' input records: NewTransaction, NewRefund,
// NewDebt, TransactionFilter and BackupSettings.
#pragma once

#include "services/ledger/records.h"
#include "shell/records/fields.h"
#include "storage/backup/backup_settings.h"
#include "storage/repo/filters.h"

namespace ov::records {

Read<NewTransaction> read_new_transaction(const json::Value& v, std::string_view path);
Read<NewRefund> read_new_refund(const json::Value& v, std::string_view path);
Read<NewDebt> read_new_debt(const json::Value& v, std::string_view path);
Read<TransactionFilter> read_transaction_filter(const json::Value& v, std::string_view path);
Read<BackupSettings> read_backup_settings_input(const json::Value& v, std::string_view path);
Read<VatInput> read_vat_input(const json::Value& v, std::string_view path);

}  // namespace ov::records
