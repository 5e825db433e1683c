// Writers of the history and period-lock replies: audit items with their
// field changes, and a book's lock date with the entries it freezes.
#pragma once

#include <string>
#include <vector>

#include "services/ledger/history.h"
#include "services/ledger/period_lock.h"
#include "storage/json/writer.h"

namespace ov::records {

void write_history_item(json::Writer& w, const HistoryItem& item);
std::string write_history_item(const HistoryItem& item);
std::string write_history_items(const std::vector<HistoryItem>& items);
std::string write_period_lock(const PeriodLock& lock);

}  // namespace ov::records
