// Activities (fields, seasons, herds, jobs, channels, projects): the kinds and
// what each allows, the check of the form, creating and editing, production
// outputs, and the detail of one activity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount.h"
#include "core/clock.h"
#include "core/date.h"
#include "core/entry_kind.h"
#include "core/error.h"
#include "core/money.h"
#include "services/planning/activity_views.h"
#include "storage/repo/filters.h"

namespace ov {

class Connection;
struct Book;

enum class ActivityKind : std::uint8_t { Project, Field, Season, Herd, Job, Channel, Other };

// The exact stored text, upper case; anything else is invalid_activity_kind.
Result<ActivityKind> parse_activity_kind(std::string_view text);
std::string_view as_str(ActivityKind kind);

// Only a SEASON may have a parent, and only a FIELD may be one.
bool may_have_parent(ActivityKind kind);
bool may_be_parent(ActivityKind kind);
bool may_have_ownership(ActivityKind kind);
bool takes_outputs(ActivityKind kind);

inline constexpr std::size_t kMaxActivityNameChars = 60;
inline constexpr std::size_t kMaxSeasonChars = 30;
inline constexpr std::size_t kMaxActivityNoteChars = 300;
inline constexpr std::size_t kMaxOutputUnitChars = 20;
inline constexpr std::size_t kMaxOutputNoteChars = 200;

// The activity form as typed; a blank text counts as absent.
struct ActivityInput {
  std::string kind;  // read on creation only
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::optional<Date> start_date;
  std::optional<Date> end_date;
  std::optional<std::string> note;
  std::optional<std::int64_t> party_id;
  std::optional<std::string> measure;  // a quantity, Turkish notation
  std::optional<std::string> ownership;
  std::optional<std::string> season;
  std::optional<std::string> output;  // a first output, recorded on creation only
  std::optional<std::string> output_unit;
  std::optional<Date> output_date;
  std::optional<std::string> agreed;  // an amount in the book's currency

  bool operator==(const ActivityInput&) const = default;
};

// The form once checked: texts trimmed, numbers read.
struct ActivityFields {
  std::optional<Micro> measure_micro;
  std::optional<Micro> output_quantity;
  std::optional<Amount> agreed_amount;
  std::string name;
  std::optional<std::string> note;
  std::optional<std::string> season;
  std::optional<std::string> output_unit;
  std::optional<std::string> ownership;

  bool operator==(const ActivityFields&) const = default;
};

struct OutputInput {
  Date date;
  std::string quantity;  // as typed
  std::optional<std::string> note = std::nullopt;
};

struct ActivityOutputView {
  std::int64_t id = 0;
  Date date;
  std::string quantity_text;
  std::optional<std::string> note;

  bool operator==(const ActivityOutputView&) const = default;
};

// One posted entry's income or expense effect on the activity or a child.
struct ActivityEntry {
  std::int64_t id = 0;
  Date date;
  EntryKind kind = EntryKind::Income;
  std::optional<std::string> description;
  std::string category;
  bool income = false;
  Amount amount = 0;               // ordinary income and expense both positive
  std::optional<std::string> via;  // the child it was found through

  bool operator==(const ActivityEntry&) const = default;
};

inline constexpr std::size_t kActivityDetailEntries = 200;

struct ActivityDetail {
  ActivityView activity;
  std::vector<ActivityView> children;
  std::vector<ActivityOutputView> outputs;  // newest first
  std::vector<ActivityEntry> entries;       // newest first, at most 200

  bool operator==(const ActivityDetail&) const = default;
};

// Millionths above 0; every other outcome is invalid_quantity.
Result<Micro> parse_quantity(std::string_view text);

// Trimmed, or none when absent or blank; name_too_long beyond `max_chars`
// characters, whatever the field.
Result<std::optional<std::string>> optional_text_within(const std::optional<std::string>& text, std::size_t max_chars);

// `kind_text` is the input's kind on creation and the stored one on an edit;
// `editing` is the edited activity, which never collides with itself.
Result<ActivityFields> check_activity_input(Connection& connection, const Book& book, std::string_view kind_text,
                                            const ActivityInput& input, std::optional<std::int64_t> editing);

// The activity and its first output are written together or not at all.
Result<ActivityView> create_activity(Connection& connection, std::int64_t book_id, const ActivityInput& input,
                                     const Clock& clock = system_clock());

// Replaces every editable field; the kind stays and no output is recorded.
// The change is kept only when the reply can be built too.
Result<ActivityView> edit_activity(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                   const ActivityInput& input);

// Only a HERD or a SEASON takes outputs, archived or not. The output is kept
// only when the reply can be built too, so that a retried call never records
// the production twice.
Result<ActivityDetail> record_activity_output(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                              const OutputInput& input, const Clock& clock = system_clock());

// Reads only; invalid_date_range when `to` is before `from`.
Result<ActivityDetail> load_activity_detail(Connection& connection, std::int64_t book_id, std::int64_t activity_id,
                                            const ActivityPeriod& period);

// invalid_date_range (Validation) when both ends are given and `to` is before `from`.
Status check_activity_period(const ActivityPeriod& period);

}  // namespace ov
