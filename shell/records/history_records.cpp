// History item and period lock reply writers, keys in their fixed order.
#include "shell/records/history_records.h"

#include "core/entry_kind.h"
#include "shell/records/ledger_replies.h"
#include "shell/records/record_support.h"

namespace ov::records {

void write_history_item(json::Writer& w, const HistoryItem& item) {
  w.begin_object()
      .key("id").integer(item.id)
      .key("at").string(item.at)
      .key("action").string(item.action)
      .key("entryId").optional_integer(item.entry_id)
      .key("kind");
  if (item.kind)
    w.string(as_str(*item.kind));
  else
    w.null();
  w.key("date");
  write_optional_date(w, item.date);
  w.key("description").optional_string(item.description)
      .key("amount").optional_money(item.amount)
      .key("account").optional_string(item.account)
      .key("category").optional_string(item.category)
      .key("changes").begin_array();
  for (const HistoryChange& c : item.changes)
    w.begin_object()
        .key("field").string(c.field)
        .key("before").optional_string(c.before)
        .key("after").optional_string(c.after)
        .end_object();
  w.end_array()
      .key("fileName").optional_string(item.file_name)
      .key("rows").optional_integer(item.rows)
      .end_object();
}

std::string write_history_item(const HistoryItem& item) {
  json::Writer w;
  write_history_item(w, item);
  return w.take();
}

std::string write_history_items(const std::vector<HistoryItem>& items) {
  return write_array(items, [](json::Writer& w, const HistoryItem& i) { write_history_item(w, i); });
}

std::string write_period_lock(const PeriodLock& lock) {
  json::Writer w;
  w.begin_object().key("lockDate");
  write_optional_date(w, lock.lock_date);
  w.key("lockedEntries").integer(lock.locked_entries).end_object();
  return w.take();
}

}  // namespace ov::records
