// Activities: the kind rules, the form check with its duplicate test, creating
// and editing, recording outputs, and the detail with outputs and entries.
#include "services/planning/activities.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/amount_text.h"
#include "core/search_text.h"
#include "services/ledger/names.h"
#include "services/ledger/rate_text.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/plan_volume.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::array<std::string_view, 7> kKindTexts{"PROJECT", "FIELD", "SEASON", "HERD", "JOB", "CHANNEL", "OTHER"};

constexpr std::string_view kInsertActivity =
    "INSERT INTO activities (book_id, parent_id, kind, name, start_date, end_date,\n"
    "    measure_micro, note, party_id, ownership, season,\n"
    "    output_unit, agreed_amount, created_at)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";

constexpr std::string_view kUpdateActivity =
    "UPDATE activities\n"
    "   SET parent_id = ?3, name = ?4, start_date = ?5, end_date = ?6, measure_micro = ?7,\n"
    "       note = ?8, party_id = ?9, ownership = ?10, season = ?11,\n"
    "       output_unit = ?12, agreed_amount = ?13\n"
    " WHERE book_id = ?1 AND id = ?2";

constexpr std::string_view kActivityOutputsSql =
    "SELECT id, date, quantity_micro, note FROM activity_outputs\n"
    " WHERE activity_id = ?1\n"
    "   AND (?2 IS NULL OR date >= ?2) AND (?3 IS NULL OR date <= ?3)\n"
    " ORDER BY date DESC, id DESC";

constexpr std::string_view kActivityEntriesSql =
    "SELECT e.id, e.date, e.kind, e.description, MIN(a.name), a.type,\n"
    "       SUM(CASE WHEN a.type = 'INCOME' THEN -l.amount ELSE l.amount END)\n"
    "  FROM entry_lines l\n"
    "  JOIN entries e ON e.id = l.entry_id\n"
    "  JOIN accounts a ON a.id = l.account_id\n"
    " WHERE l.book_id = ?1 AND l.posted = 1 AND l.activity_id = ?2\n"
    "   AND a.type IN ('INCOME', 'EXPENSE')\n"
    "   AND (?4 IS NULL OR l.entry_date >= ?4) AND (?5 IS NULL OR l.entry_date <= ?5)\n"
    " GROUP BY e.id, a.type\n"
    " ORDER BY e.date DESC, e.id DESC LIMIT ?3";

constexpr MinorDigits kQuantityDigits = 6;

bool same_parent(const Activity& stored, std::optional<std::int64_t> parent_id) {
  return stored.parent_id == parent_id;
}

bool same_season(const Activity& stored, const std::optional<std::string>& season) {
  const std::optional<std::string> stored_season = non_empty_trimmed(stored.season);
  return stored_season == season;
}

// A blank quantity counts as absent; any other text must read as one.
Result<std::optional<Micro>> optional_quantity(const std::optional<std::string>& text) {
  const std::optional<std::string> trimmed = non_empty_trimmed(text);
  if (!trimmed) return std::optional<Micro>();
  return std::optional<Micro>(OV_TRY(parse_quantity(*trimmed)));
}

// ?4 to ?13 stand for the same columns in the insert and the update.
void bind_fields(Statement& statement, const ActivityInput& input, const ActivityFields& fields) {
  statement.bind_text(4, fields.name)
      .bind_optional_text(5, input.start_date ? std::optional(date_text(*input.start_date)) : std::nullopt)
      .bind_optional_text(6, input.end_date ? std::optional(date_text(*input.end_date)) : std::nullopt)
      .bind_optional_int64(7, fields.measure_micro)
      .bind_optional_text(8, fields.note)
      .bind_optional_int64(9, input.party_id)
      .bind_optional_text(10, fields.ownership)
      .bind_optional_text(11, fields.season)
      .bind_optional_text(12, fields.output_unit)
      .bind_optional_int64(13, fields.agreed_amount);
}

// The figures per unit of measure divide by the measure, and what is left
// unbilled adds the agreed amount to the income: both stay inside the
// ledger volume's bound.
Status change_activity_volume(Connection& connection, const ActivityFields& fields, const LedgerVolume& stored) {
  if (fields.measure_micro) OV_TRY(check_divisor(connection, Divisor::Measure, *fields.measure_micro));
  return change_ledger_volume(connection, planned_volume(fields.agreed_amount.value_or(0)), stored);
}

// The view as the writing operations reply with it: figures of all time.
Result<ActivityView> reply_view(Connection& connection, const Book& book, std::int64_t activity_id) {
  const ActivityTotals totals = OV_TRY(load_activity_totals(connection, book.id, ActivityPeriod{}));
  const Activity activity = OV_TRY(load_activity(connection, book.id, activity_id, ActivityPeriod{}));
  return build_activity_view(totals, connection, book, activity);
}

Result<std::vector<ActivityOutputView>> period_outputs(Connection& connection, std::int64_t activity_id,
                                                       const ActivityPeriod& period) {
  Statement statement = OV_TRY(connection.prepare_cached(kActivityOutputsSql));
  auto [from, to] = period_params(period);
  statement.bind_int64(1, activity_id).bind_optional_text(2, from).bind_optional_text(3, to);
  std::vector<ActivityOutputView> outputs;
  while (const std::optional<ActivityOutput> row = OV_TRY(read_activity_output_row(statement))) {
    outputs.push_back(ActivityOutputView{
        .id = row->id, .date = row->date, .quantity_text = micro_text(row->quantity_micro), .note = row->note});
  }
  return outputs;
}

Status append_entries(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                      const std::optional<std::string>& via, const ActivityPeriod& period,
                      std::vector<ActivityEntry>& entries) {
  Statement statement = OV_TRY(connection.prepare_cached(kActivityEntriesSql));
  auto [from, to] = period_params(period);
  statement.bind_int64(1, book_id)
      .bind_int64(2, activity_id)
      .bind_int64(3, static_cast<std::int64_t>(kActivityDetailEntries))
      .bind_optional_text(4, from)
      .bind_optional_text(5, to);
  while (const std::optional<ActivityEntryRow> row = OV_TRY(read_activity_entry_row(statement))) {
    entries.push_back(ActivityEntry{.id = row->entry_id,
                                    .date = row->date,
                                    .kind = row->kind,
                                    .description = row->description,
                                    .category = row->category,
                                    .income = row->income,
                                    .amount = row->amount,
                                    .via = via});
  }
  return {};
}

}  // namespace

Result<ActivityKind> parse_activity_kind(std::string_view text) {
  for (std::size_t i = 0; i < kKindTexts.size(); ++i) {
    if (kKindTexts[i] == text) return static_cast<ActivityKind>(i);
  }
  return fail(AppError::validation("invalid_activity_kind"));
}

std::string_view as_str(ActivityKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

bool may_have_parent(ActivityKind kind) { return kind == ActivityKind::Season; }
bool may_be_parent(ActivityKind kind) { return kind == ActivityKind::Field; }
bool may_have_ownership(ActivityKind kind) { return kind == ActivityKind::Field; }
bool takes_outputs(ActivityKind kind) { return kind == ActivityKind::Herd || kind == ActivityKind::Season; }

Status check_activity_period(const ActivityPeriod& period) {
  if (period.from && period.to && *period.to < *period.from) return fail(AppError::validation("invalid_date_range"));
  return {};
}

Result<Micro> parse_quantity(std::string_view text) {
  const Result<ParsedAmount> parsed = parse_amount(text, kQuantityDigits);
  if (!parsed || parsed->minor <= 0) return fail(AppError::validation("invalid_quantity"));
  return parsed->minor;
}

Result<std::optional<std::string>> optional_text_within(const std::optional<std::string>& text, std::size_t max_chars) {
  std::optional<std::string> trimmed = non_empty_trimmed(text);
  if (trimmed && char_count(*trimmed) > max_chars) return fail(AppError::validation("name_too_long"));
  return trimmed;
}

Result<ActivityFields> check_activity_input(Connection& connection, const Book& book, std::string_view kind_text,
                                            const ActivityInput& input, std::optional<std::int64_t> editing) {
  const ActivityKind kind = OV_TRY(parse_activity_kind(kind_text));
  ActivityFields fields;
  fields.name = OV_TRY(checked_name(input.name, kMaxActivityNameChars));

  if (input.start_date && input.end_date && *input.end_date < *input.start_date) {
    return fail(AppError::validation("invalid_date_range"));
  }

  fields.ownership = non_empty_trimmed(input.ownership);
  if (fields.ownership) {
    const bool known = *fields.ownership == "OWNED" || *fields.ownership == "RENTED";
    if (!known || !may_have_ownership(kind)) return fail(AppError::validation("invalid_activity_kind"));
  }

  if (input.parent_id) {
    const Activity parent = OV_TRY(load_activity(connection, book.id, *input.parent_id, ActivityPeriod{}));
    const Result<ActivityKind> parent_kind = parse_activity_kind(parent.kind);
    if (!may_have_parent(kind) || !parent_kind || !may_be_parent(*parent_kind)) {
      return fail(AppError::validation("invalid_activity_kind"));
    }
  }

  if (input.party_id) OV_TRY(load_party(connection, book.id, *input.party_id));

  fields.season = OV_TRY(optional_text_within(input.season, kMaxSeasonChars));

  const std::string folded_name = fold_search_text(fields.name);
  for (const Activity& other : OV_TRY(query_activities(connection, book.id, ActivityPeriod{}))) {
    if (editing && other.id == *editing) continue;
    if (other.kind == kind_text && same_parent(other, input.parent_id) && same_season(other, fields.season) &&
        fold_search_text(other.name) == folded_name) {
      return fail(AppError::business_rule("already_exists"));
    }
  }

  fields.measure_micro = OV_TRY(optional_quantity(input.measure));
  fields.output_quantity = OV_TRY(optional_quantity(input.output));
  if (const std::optional<std::string> agreed = non_empty_trimmed(input.agreed)) {
    fields.agreed_amount = OV_TRY(parse_positive_amount(connection, book.base_currency, *agreed));
  }
  fields.note = OV_TRY(optional_text_within(input.note, kMaxActivityNoteChars));
  fields.output_unit = OV_TRY(optional_text_within(input.output_unit, kMaxOutputUnitChars));
  return fields;
}

Result<ActivityView> create_activity(Connection& connection, std::int64_t book_id, const ActivityInput& input,
                                     const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const ActivityFields fields = OV_TRY(check_activity_input(connection, book, input.kind, input, std::nullopt));

  return unit_of_work(connection, [&]() -> Result<ActivityView> {
    const std::string created_at = OV_TRY(now_timestamp(clock));
    OV_TRY(change_activity_volume(connection, fields, {}));
    Statement insert = OV_TRY(connection.prepare_cached(kInsertActivity));
    insert.bind_int64(1, book.id).bind_optional_int64(2, input.parent_id).bind_text(3, input.kind);
    bind_fields(insert, input, fields);
    insert.bind_text(14, created_at);
    OV_TRY(insert.run());
    const std::int64_t activity_id = connection.last_insert_rowid();

    if (fields.output_quantity) {
      if (!takes_outputs(OV_TRY(parse_activity_kind(input.kind)))) {
        return fail(AppError::validation("invalid_activity_kind"));
      }
      std::optional<Date> date = input.output_date;
      if (!date) date = input.end_date;
      if (!date) date = input.start_date;
      if (!date) date = OV_TRY(today_local(clock));
      OV_TRY(insert_activity_output(connection, book.id, activity_id, *date, *fields.output_quantity, std::nullopt,
                                    clock));
    }
    return reply_view(connection, book, activity_id);
  });
}

Result<ActivityView> edit_activity(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                   const ActivityInput& input) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Activity stored = OV_TRY(load_activity(connection, book.id, activity_id, ActivityPeriod{}));
  const ActivityFields fields = OV_TRY(check_activity_input(connection, book, stored.kind, input, stored.id));

  // The update and the reply's reads form one unit: a reply that cannot be
  // built leaves the activity as it was, so the form can simply be sent again.
  return unit_of_work(connection, [&]() -> Result<ActivityView> {
    OV_TRY(change_activity_volume(connection, fields, OV_TRY(stored_agreed_volume(connection, book.id, activity_id))));
    Statement update = OV_TRY(connection.prepare_cached(kUpdateActivity));
    update.bind_int64(1, book.id).bind_int64(2, activity_id).bind_optional_int64(3, input.parent_id);
    bind_fields(update, input, fields);
    OV_TRY(update.run());
    if (connection.changes() == 0) return fail(AppError::business_rule("activity_not_found"));
    return reply_view(connection, book, activity_id);
  });
}

Result<ActivityDetail> record_activity_output(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                              const OutputInput& input, const Clock& clock) {
  const Activity activity = OV_TRY(load_activity(connection, book_id, activity_id, ActivityPeriod{}));
  const Result<ActivityKind> kind = parse_activity_kind(activity.kind);
  if (!kind || !takes_outputs(*kind)) return fail(AppError::validation("invalid_activity_kind"));
  const Micro quantity = OV_TRY(parse_quantity(input.quantity));
  const std::optional<std::string> note = OV_TRY(optional_text_within(input.note, kMaxOutputNoteChars));

  // One unit with the reply: an output whose reply failed would otherwise
  // stay recorded, and the user's retry would count the production twice.
  return unit_of_work(connection, [&]() -> Result<ActivityDetail> {
    OV_TRY(insert_activity_output(connection, book_id, activity.id, input.date, quantity, note, clock));
    return load_activity_detail(connection, book_id, activity.id, ActivityPeriod{});
  });
}

Result<ActivityDetail> load_activity_detail(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                            const ActivityPeriod& period) {
  const Book book = OV_TRY(load_book(connection, book_id));
  OV_TRY(check_activity_period(period));
  const ActivityTotals totals = OV_TRY(load_activity_totals(connection, book.id, period));
  const Activity activity = OV_TRY(load_activity(connection, book.id, activity_id, period));

  ActivityDetail detail;
  detail.outputs = OV_TRY(period_outputs(connection, activity.id, period));

  OV_TRY(append_entries(connection, book.id, activity.id, std::nullopt, period, detail.entries));
  for (const Activity& child : totals.activities) {
    if (child.parent_id == activity.id) {
      OV_TRY(append_entries(connection, book.id, child.id, child.name, period, detail.entries));
    }
  }
  std::stable_sort(detail.entries.begin(), detail.entries.end(), [](const ActivityEntry& a, const ActivityEntry& b) {
    if (a.date != b.date) return a.date > b.date;
    return a.id > b.id;
  });
  if (detail.entries.size() > kActivityDetailEntries) detail.entries.resize(kActivityDetailEntries);

  detail.activity = OV_TRY(build_activity_view(totals, connection, book, activity));
  detail.children = OV_TRY(build_child_views(totals, connection, book, activity.id));
  return detail;
}

}  // namespace ov
