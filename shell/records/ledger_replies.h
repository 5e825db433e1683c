// Reply writers of the ledger commands: compact JSON, fields in their fixed order.
#pragma once

#include <string>
#include <vector>

#include "services/ledger/posting.h"
#include "services/ledger/transactions.h"
#include "storage/backup/backup_settings.h"
#include "storage/json/writer.h"
#include "storage/repo/reports.h"

namespace ov::records {

std::string write_posting_result(const PostingResult& r);
void write_transaction_row(json::Writer& w, const TransactionRow& row);
std::string write_transaction_page(const std::vector<TransactionRow>& rows, const TransactionTotals& totals);
std::string write_transaction_detail(const TransactionDetail& d);
std::string write_backup_status(const BackupStatus& s);
void write_backup_settings(json::Writer& w, const BackupSettings& s);
void write_date(json::Writer& w, const Date& d);
void write_optional_date(json::Writer& w, const std::optional<Date>& d);

}  // namespace ov::records
