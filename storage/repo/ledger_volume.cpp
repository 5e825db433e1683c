// The stored ledger volume: read, summed when absent, and changed with every
// posting, voiding, restoring, revision, plan, price, output and book
// deletion.
#include "storage/repo/ledger_volume.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/log.h"
#include "storage/db.h"
#include "storage/repo/plan_volume.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kLogModule = "ov_storage::ledger_volume";
constexpr std::string_view kRead = "SELECT value FROM settings WHERE key = 'ledger.volume'";
constexpr std::string_view kWrite =
    "INSERT INTO settings (key, value) VALUES ('ledger.volume', ?1)\n"
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr std::string_view kBooks = "SELECT id FROM books ORDER BY id";
constexpr std::string_view kEntryLines =
    "SELECT l.book_id, a.currency, l.amount, l.foreign_amount\n"
    "  FROM entry_lines l JOIN accounts a ON a.id = l.account_id\n"
    " WHERE l.entry_id = ?1";
// Reads the covering line index; the currency of each account is looked up once.
constexpr std::string_view kBookLines =
    "SELECT account_id, amount, foreign_amount FROM entry_lines WHERE book_id = ?1 AND posted = 1";
constexpr std::string_view kAccountCurrency = "SELECT currency FROM accounts WHERE id = ?1";
constexpr std::string_view kUnitLines =
    "SELECT foreign_amount FROM entry_lines\n"
    " WHERE book_id = ?1 AND posted = 1\n"
    "   AND account_id IN (SELECT id FROM accounts WHERE book_id = ?1 AND currency = ?2)";
// How one minor unit of a currency or unit counts: its kind and digits, the
// book's base digits and the book's highest price for it.
constexpr std::string_view kWeights =
    "SELECT u.kind, u.minor_digits, base.minor_digits,\n"
    "       (SELECT MAX(p.price_micro) FROM unit_prices p WHERE p.book_id = ?1 AND p.unit_code = ?2)\n"
    "  FROM currencies u\n"
    "  JOIN books b ON b.id = ?1\n"
    "  JOIN currencies base ON base.code = b.base_currency\n"
    " WHERE u.code = ?2";
constexpr std::string_view kSmallestPercentDivisor =
    "SELECT MIN(m) FROM (SELECT MIN(target) AS m FROM savings_goals\n"
    "                    UNION ALL SELECT MIN(amount) FROM budget_months)";
constexpr std::string_view kSmallestMeasure = "SELECT MIN(measure_micro) FROM activities";
constexpr std::string_view kSmallestOutput = "SELECT MIN(quantity_micro) FROM activity_outputs";

constexpr __int128 kBound = std::numeric_limits<std::int64_t>::max();
constexpr __int128 kMicro = 1'000'000;
constexpr __int128 kPercent = 100;
constexpr int kMicroDigits = 6;
// Far beyond any bound and far below the 128-bit range, so that saturated
// sums of many lines cannot wrap.
constexpr __int128 kSaturated = static_cast<__int128>(1) << 100;

__int128 magnitude(std::int64_t value) { return value < 0 ? -static_cast<__int128>(value) : value; }
__int128 saturated_sum(__int128 a, __int128 b) { return std::min(a + b, kSaturated); }
__int128 saturated_product(__int128 a, __int128 b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : std::min(a * b, kSaturated);
}
__int128 power_of_ten(int digits) {
  __int128 power = 1;
  for (int i = 0; i < digits; ++i) power *= 10;
  return power;
}

// How a foreign amount of one currency or unit in one book counts.
struct Weights {
  __int128 foreign = 1;  // a holding unit's quantity text scales its amount to millionths
  __int128 valued = 0;   // millionths of a base minor unit per minor unit, at the highest price, rounded up
};

Result<Weights> weights_of(Connection& connection, std::int64_t book_id, std::string_view currency) {
  Statement statement = OV_TRY(connection.prepare_cached(kWeights));
  statement.bind_int64(1, book_id).bind_text(2, currency);
  Weights weights;
  if (!OV_TRY(statement.step())) return weights;
  const std::string kind = OV_TRY(statement.column_text(0));
  const int digits = static_cast<int>(std::clamp<std::int64_t>(OV_TRY(statement.column_int64(1)), 0, kMicroDigits));
  const int base_digits =
      static_cast<int>(std::clamp<std::int64_t>(OV_TRY(statement.column_int64(2)), 0, kMicroDigits));
  if (kind != "FIAT") weights.foreign = power_of_ten(kMicroDigits - digits);
  if (const std::optional<std::int64_t> price = OV_TRY(statement.column_optional_int64(3)); price && *price > 0) {
    const __int128 numerator = static_cast<__int128>(*price) * power_of_ten(base_digits);
    const __int128 denominator = power_of_ten(digits);
    weights.valued = (numerator + denominator - 1) / denominator;
  }
  return weights;
}

// The weights of each currency met, looked up once per volume.
class WeightCache {
 public:
  WeightCache(Connection& connection, std::int64_t book_id) : connection_(connection), book_id_(book_id) {}
  Result<Weights> of(const std::string& currency) {
    if (const auto found = by_currency_.find(currency); found != by_currency_.end()) return found->second;
    const Weights weights = OV_TRY(weights_of(connection_, book_id_, currency));
    by_currency_.emplace(currency, weights);
    return weights;
  }

 private:
  Connection& connection_;
  std::int64_t book_id_;
  std::unordered_map<std::string, Weights> by_currency_;
};

void add_line(LedgerVolume& volume, std::int64_t amount, std::optional<std::int64_t> foreign, const Weights& weights) {
  if (amount > 0) volume.debit = saturated_sum(volume.debit, amount);
  if (!foreign) return;
  volume.foreign = saturated_sum(volume.foreign, saturated_product(magnitude(*foreign), weights.foreign));
  volume.valued = saturated_sum(volume.valued, saturated_product(magnitude(*foreign), weights.valued));
}

// Five decimal numbers; a volume can exceed 64 bits only in a database that
// an earlier version filled beyond the bound.
std::string volume_text(const LedgerVolume& volume) {
  const auto decimal = [](__int128 value) {
    if (value <= 0) return std::string("0");
    std::string digits;
    for (; value > 0; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    return digits;
  };
  return decimal(volume.debit) + " " + decimal(volume.foreign) + " " + decimal(volume.planned) + " " +
         decimal(volume.valued) + " " + decimal(volume.output);
}

std::optional<__int128> parse_decimal(std::string_view text) {
  if (text.empty() || text.size() > 38) return std::nullopt;
  __int128 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A row of another shape (the two numbers an earlier version kept, whose
// foreign sum counted holdings otherwise), or with a number no sum reaches,
// is no row: it is summed afresh.
std::optional<LedgerVolume> parse_volume(std::string_view text) {
  std::array<__int128, 5> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t blank = text.find(' ');
    if ((blank == std::string_view::npos) != (i + 1 == parts.size())) return std::nullopt;
    const auto part = parse_decimal(text.substr(0, blank));
    if (!part) return std::nullopt;
    // Beyond where the sums saturate no program wrote it; the bound's
    // products of such a number would leave 128 bits.
    if (*part > kSaturated) return std::nullopt;
    parts[i] = *part;
    if (blank != std::string_view::npos) text.remove_prefix(blank + 1);
  }
  return LedgerVolume{parts[0], parts[1], parts[2], parts[3], parts[4]};
}

Result<std::optional<std::int64_t>> smallest(Connection& connection, std::string_view sql) {
  Statement statement = OV_TRY(connection.prepare_cached(sql));
  OV_TRY(statement.step());
  return statement.column_optional_int64(0);
}

// Whether `numerator` over every stored divisor of the query stays inside.
Result<bool> divisors_hold(Connection& connection, __int128 numerator, std::string_view divisors) {
  // Every divisor is 1 or more, so a numerator within the bound needs no look.
  if (numerator <= kBound) return true;
  const std::optional<std::int64_t> divisor = OV_TRY(smallest(connection, divisors));
  return !divisor || numerator <= kBound * std::max<std::int64_t>(*divisor, 1);
}

}  // namespace

LedgerVolume& LedgerVolume::operator+=(const LedgerVolume& other) {
  debit = saturated_sum(debit, other.debit);
  foreign = saturated_sum(foreign, other.foreign);
  planned = saturated_sum(planned, other.planned);
  valued = saturated_sum(valued, other.valued);
  output = saturated_sum(output, other.output);
  return *this;
}

Result<LedgerVolume> volume_of(Connection& connection, std::int64_t book_id, std::span<const Line> lines) {
  LedgerVolume volume;
  WeightCache weights(connection, book_id);
  for (const Line& line : lines)
    add_line(volume, line.amount, line.foreign_amount,
             line.foreign_amount ? OV_TRY(weights.of(line.account.currency)) : Weights{});
  return volume;
}

Result<bool> volume_fits(Connection& connection, const LedgerVolume& volume) {
  if (volume.foreign > kBound || volume.output > kBound) return false;
  const __int128 valued_minor = (volume.valued + kMicro - 1) / kMicro;
  if (volume.debit + volume.planned + valued_minor > kBound) return false;
  if (!OV_TRY(divisors_hold(connection, volume.debit * kPercent, kSmallestPercentDivisor))) return false;
  if (!OV_TRY(divisors_hold(connection, volume.debit * kMicro, kSmallestOutput))) return false;
  return divisors_hold(connection, std::max(volume.debit, volume.output) * kMicro, kSmallestMeasure);
}

namespace {

// The stored row; nothing without a row of the current shape.
Result<std::optional<LedgerVolume>> stored_volume(Connection& connection) {
  Statement read = OV_TRY(connection.prepare_cached(kRead));
  if (!OV_TRY(read.step())) return std::optional<LedgerVolume>();
  return parse_volume(OV_TRY(read.column_text(0)));
}

Result<LedgerVolume> summed_volume(Connection& connection) {
  std::vector<std::int64_t> books;
  {
    Statement statement = OV_TRY(connection.prepare(kBooks));
    while (OV_TRY(statement.step())) books.push_back(OV_TRY(statement.column_int64(0)));
  }
  LedgerVolume volume;
  for (const std::int64_t book : books) volume += OV_TRY(book_volume(connection, book));
  return volume;
}

__int128 changed_part(__int128 value, __int128 plus, __int128 minus) {
  return saturated_sum(std::max<__int128>(0, value - minus), plus);
}

LedgerVolume with_change(const LedgerVolume& before, const LedgerVolume& added, const LedgerVolume& removed) {
  return LedgerVolume{changed_part(before.debit, added.debit, removed.debit),
                      changed_part(before.foreign, added.foreign, removed.foreign),
                      changed_part(before.planned, added.planned, removed.planned),
                      changed_part(before.valued, added.valued, removed.valued),
                      changed_part(before.output, added.output, removed.output)};
}

// What the tables held before a change they hold already.
LedgerVolume without_change(const LedgerVolume& after, const LedgerVolume& added, const LedgerVolume& removed) {
  return with_change(after, removed, added);
}

// Beyond the bound only a change that shrinks a volume is let through.
Result<bool> change_fits(Connection& connection, const LedgerVolume& before, const LedgerVolume& after) {
  const bool grows = after.debit > before.debit || after.foreign > before.foreign ||
                     after.planned > before.planned || after.valued > before.valued || after.output > before.output;
  if (!grows) return true;
  return volume_fits(connection, after);
}

Status store_volume(Connection& connection, const LedgerVolume& volume) {
  Statement write = OV_TRY(connection.prepare_cached(kWrite));
  write.bind_text(1, volume_text(volume));
  return write.run();
}

}  // namespace

Result<LedgerVolume> changed_ledger_volume(Connection& connection, LedgerVolume& before, const LedgerVolume& added,
                                           const LedgerVolume& removed, const VolumeTruth& truth, bool& recounted) {
  LedgerVolume after = with_change(before, added, removed);
  if (OV_TRY(change_fits(connection, before, after))) return after;
  if (recounted) return fail(AppError::amount_overflow());
  recounted = true;
  const std::optional<LedgerVolume> counted = OV_TRY(recount_ledger_volume(connection, before, truth));
  if (!counted) return fail(AppError::amount_overflow());
  before = *counted;
  after = with_change(before, added, removed);
  if (!OV_TRY(change_fits(connection, before, after))) return fail(AppError::amount_overflow());
  return after;
}

Result<LedgerVolume> ledger_volume(Connection& connection) {
  if (const std::optional<LedgerVolume> stored = OV_TRY(stored_volume(connection))) return *stored;
  return summed_volume(connection);
}

Result<std::optional<LedgerVolume>> recount_ledger_volume(Connection& connection, const LedgerVolume& trusted,
                                                          const VolumeTruth& truth) {
  const LedgerVolume summed = OV_TRY(summed_volume(connection));
  const LedgerVolume counted = truth ? truth(summed) : summed;
  if (counted == trusted) return std::optional<LedgerVolume>();
  log_warn(kLogModule, "defter hacmi kaydı tablolarla uyuşmuyordu; tablolardan sayılan kullanıldı",
           {{"stored", volume_text(trusted)}, {"summed", volume_text(counted)}});
  return std::optional<LedgerVolume>(counted);
}

Status change_ledger_volume(Connection& connection, const LedgerVolume& added, const LedgerVolume& removed,
                            TablesHold tables) {
  const auto before_change = [&](const LedgerVolume& summed) {
    return tables == TablesHold::Before ? summed : without_change(summed, added, removed);
  };
  const std::optional<LedgerVolume> stored = OV_TRY(stored_volume(connection));
  // Without a row the volume is summed already, and a refusal needs no second sum.
  bool recounted = !stored;
  LedgerVolume before = stored ? *stored : before_change(OV_TRY(summed_volume(connection)));
  return store_volume(connection,
                      OV_TRY(changed_ledger_volume(connection, before, added, removed, before_change, recounted)));
}

Result<PendingLedgerVolume> PendingLedgerVolume::read(Connection& connection) {
  const std::optional<LedgerVolume> stored = OV_TRY(stored_volume(connection));
  PendingLedgerVolume pending(stored ? *stored : OV_TRY(summed_volume(connection)));
  pending.recounted_ = !stored;
  return pending;
}

Status PendingLedgerVolume::add(Connection& connection, const LedgerVolume& added) {
  // The run's earlier postings are in the tables already: their sum is what
  // the carried volume stands for.
  volume_ = OV_TRY(changed_ledger_volume(connection, volume_, added, {}, {}, recounted_));
  changed_ = true;
  return {};
}

Status PendingLedgerVolume::write(Connection& connection) const {
  if (!changed_) return {};
  return store_volume(connection, volume_);
}

Result<LedgerVolume> entry_volume(Connection& connection, std::int64_t entry_id) {
  Statement statement = OV_TRY(connection.prepare(kEntryLines));
  statement.bind_int64(1, entry_id);
  LedgerVolume volume;
  while (OV_TRY(statement.step())) {
    const std::optional<std::int64_t> foreign = OV_TRY(statement.column_optional_int64(3));
    const Weights weights =
        foreign ? OV_TRY(weights_of(connection, OV_TRY(statement.column_int64(0)), OV_TRY(statement.column_text(1))))
                : Weights{};
    add_line(volume, OV_TRY(statement.column_int64(2)), foreign, weights);
  }
  return volume;
}

Result<LedgerVolume> book_volume(Connection& connection, std::int64_t book_id) {
  LedgerVolume volume = OV_TRY(book_plan_volume(connection, book_id));
  WeightCache weights(connection, book_id);
  std::unordered_map<std::int64_t, Weights> by_account;
  Statement lines = OV_TRY(connection.prepare(kBookLines));
  lines.bind_int64(1, book_id);
  while (OV_TRY(lines.step())) {
    const std::optional<std::int64_t> foreign = OV_TRY(lines.column_optional_int64(2));
    Weights line_weights;
    if (foreign) {
      const std::int64_t account = OV_TRY(lines.column_int64(0));
      auto found = by_account.find(account);
      if (found == by_account.end()) {
        Statement currency = OV_TRY(connection.prepare_cached(kAccountCurrency));
        currency.bind_int64(1, account);
        OV_TRY(currency.step_row());
        found = by_account.emplace(account, OV_TRY(weights.of(OV_TRY(currency.column_text(0))))).first;
      }
      line_weights = found->second;
    }
    add_line(volume, OV_TRY(lines.column_int64(1)), foreign, line_weights);
  }
  return volume;
}

Status check_divisor(Connection& connection, Divisor divisor, std::int64_t value) {
  const auto fits = [&](const LedgerVolume& volume) {
    const __int128 numerator = divisor == Divisor::Percent  ? volume.debit * kPercent
                               : divisor == Divisor::Output ? volume.debit * kMicro
                                                            : std::max(volume.debit, volume.output) * kMicro;
    return numerator <= kBound * std::max<std::int64_t>(value, 1);
  };
  const LedgerVolume volume = OV_TRY(ledger_volume(connection));
  if (fits(volume)) return {};
  // The divisor is checked before its write, while the tables hold what the row stands for.
  const std::optional<LedgerVolume> recounted = OV_TRY(recount_ledger_volume(connection, volume, {}));
  if (!recounted || !fits(*recounted)) return fail(AppError::amount_overflow());
  return store_volume(connection, *recounted);
}

Result<LedgerVolume> unit_value_volume(Connection& connection, std::int64_t book_id, std::string_view unit_code) {
  const Weights weights = OV_TRY(weights_of(connection, book_id, unit_code));
  LedgerVolume volume;
  if (weights.valued == 0) return volume;
  Statement lines = OV_TRY(connection.prepare(kUnitLines));
  lines.bind_int64(1, book_id).bind_text(2, unit_code);
  __int128 held = 0;
  while (OV_TRY(lines.step())) {
    if (const auto foreign = OV_TRY(lines.column_optional_int64(0))) held = saturated_sum(held, magnitude(*foreign));
  }
  volume.valued = saturated_product(held, weights.valued);
  return volume;
}

}  // namespace ov
