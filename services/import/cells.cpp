// Cell readers of the import: amounts, dates, kind words, hints and folded-name matching.
#include "services/import/cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/search_text.h"
#include "core/unicode_text.h"
#include "services/ledger/categories.h"

namespace ov {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::size_t count_of(std::string_view s, char c) { return static_cast<std::size_t>(std::ranges::count(s, c)); }

// Drops blanks and money signs, turns the minus sign into '-'.
std::string clean_amount_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = next_scalar(text, pos);
    if (is_white_space(c) || c == U'$' || c == U'\u00A3' || c == U'\u20AC' || c == U'\u20BA') continue;
    append_utf8(out, c == U'\u2212' ? U'-' : c);
  }
  return out;
}

void strip_currency_words(std::string& text) {
  static constexpr std::array<std::string_view, 6> kWords{"TL", "TRY", "tl", "try", "USD", "EUR"};
  for (std::string_view word : kWords) {
    if (ends_with(text, word)) {
      text.erase(text.size() - word.size());
    } else if (starts_with(text, word)) {
      text.erase(0, word.size());
    }
  }
}

// Removes the sign notation and says whether the amount is negative; false
// when nothing but signs was left.
bool strip_sign(std::string& t, bool& negative) {
  negative = false;
  if (t.size() >= 3 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = t.substr(1, t.size() - 2);
    if (starts_with(t, "-")) {
      t.erase(0, 1);
      negative = false;
    } else if (ends_with(t, "-")) {
      t.pop_back();
      negative = false;
    } else if (starts_with(t, "+")) {
      t.erase(0, 1);
    }
  } else if (!t.empty() && t.front() == '(' && t.back() == '-') {
    negative = true;
    t.pop_back();
  } else if (starts_with(t, "-")) {
    negative = true;
    t.erase(0, 1);
  } else if (ends_with(t, "-")) {
    negative = true;
    t.pop_back();
  } else if (starts_with(t, "+")) {
    t.erase(0, 1);
  }
  return !t.empty();
}

// Steps 3 to 8 of a text amount cell.
std::optional<std::int64_t> read_amount_text(std::string_view raw, const AmountContext& context,
                                             ImportProblems& problems) {
  std::string t = clean_amount_text(raw);
  strip_currency_words(t);
  bool negative = false;
  if (t.empty() || !strip_sign(t, negative)) {
    add_import_problem(problems, kRowInvalidAmount);
    return std::nullopt;
  }
  if (!std::ranges::all_of(t, [](char c) { return is_digit(c) || c == ',' || c == '.'; })) {
    add_import_problem(problems, kRowInvalidAmount);
    return std::nullopt;
  }
  const std::size_t dots = count_of(t, '.');
  const std::size_t commas = count_of(t, ',');
  std::optional<std::int64_t> amount;
  if (dots > 0 && commas > 0) {
    const char mark = t.rfind('.') > t.rfind(',') ? '.' : ',';
    if (count_of(t, mark) == 1) amount = parse_amount_digits(t, mark, context.minor_digits, negative);
  } else if (dots + commas == 1) {
    const char mark = dots == 1 ? '.' : ',';
    const std::size_t at = t.find(mark);
    const std::size_t before = at;
    const std::size_t after = t.size() - at - 1;
    if (before >= 1 && before <= 3 && after == 3) {
      if (!context.decimal_mark) {
        add_import_problem(problems, kRowAmbiguousAmount);
        context.needs_decimal = true;
        return std::nullopt;
      }
      const char decimal = *context.decimal_mark == DecimalMark::Comma ? ',' : '.';
      amount = mark == decimal ? parse_amount_digits(t, mark, context.minor_digits, negative)
                               : parse_amount_digits(t, std::nullopt, context.minor_digits, negative);
    } else {
      amount = parse_amount_digits(t, mark, context.minor_digits, negative);
    }
  } else {
    amount = parse_amount_digits(t, std::nullopt, context.minor_digits, negative);
  }
  if (!amount) add_import_problem(problems, kRowInvalidAmount);
  return amount;
}

std::optional<std::int64_t> read_amount_number(double value, unsigned minor_digits, ImportProblems& problems) {
  if (!std::isfinite(value) || std::fabs(value) > 9e15) {
    add_import_problem(problems, kRowInvalidAmount);
    return std::nullopt;
  }
  std::array<char, 64> buf{};
  const int n = std::snprintf(buf.data(), buf.size(), "%.6f", value);
  std::string_view text(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
  bool negative = false;
  if (starts_with(text, "-")) {
    negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view integer = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  auto amount = digits_to_minor(integer, fraction, minor_digits, negative);
  if (!amount) add_import_problem(problems, kRowInvalidAmount);
  return amount;
}

struct MonthName {
  std::string_view folded;
  std::uint32_t number;
};
constexpr std::array<MonthName, 12> kMonths{{{"ocak", 1},
                                             {"subat", 2},
                                             {"mart", 3},
                                             {"nisan", 4},
                                             {"mayis", 5},
                                             {"haziran", 6},
                                             {"temmuz", 7},
                                             {"agustos", 8},
                                             {"eylul", 9},
                                             {"ekim", 10},
                                             {"kasim", 11},
                                             {"aralik", 12}}};

std::optional<std::uint32_t> month_number(std::string_view word) {
  const std::string folded = fold_search_text(word);
  for (const auto& m : kMonths)
    if (m.folded == folded) return m.number;
  return std::nullopt;
}

// Splits at White_Space runs.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = next_scalar(text, pos);
    if (is_white_space(c)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::vector<std::string_view> split_at(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

void add_import_problem(ImportProblems& problems, std::string_view code) {
  if (!has_import_problem(problems, code)) problems.push_back(code);
}

bool has_import_problem(const ImportProblems& problems, std::string_view code) {
  return std::ranges::find(problems, code) != problems.end();
}

std::optional<std::int64_t> parse_import_amount(const AmountContext& context, ImportField field,
                                                ImportProblems& problems) {
  const auto column = context.columns.find(field);
  if (column == context.columns.end() || column->second >= context.cells.size()) return std::nullopt;
  const ImportCell& cell = context.cells[column->second];
  switch (cell.type()) {
    case ImportCell::Type::Empty:
      return std::nullopt;
    case ImportCell::Type::Text:
      if (trim_white_space(cell.text()).empty()) return std::nullopt;
      return read_amount_text(cell.text(), context, problems);
    case ImportCell::Type::Number:
      return read_amount_number(cell.number(), context.minor_digits, problems);
    case ImportCell::Type::Date:
      add_import_problem(problems, kRowInvalidAmount);
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_amount_digits(std::string_view text, std::optional<char> mark,
                                                unsigned minor_digits, bool negative) {
  std::string_view integer = text;
  std::string_view fraction;
  if (mark) {
    const std::size_t at = text.rfind(*mark);
    if (at == std::string_view::npos) return std::nullopt;
    integer = text.substr(0, at);
    fraction = text.substr(at + 1);
  }
  std::string digits;
  const std::size_t first_sep = integer.find_first_of(",.");
  if (first_sep != std::string_view::npos) {
    if (first_sep < 1 || first_sep > 3) return std::nullopt;
    std::size_t start = first_sep + 1;
    for (;;) {
      const std::size_t next = integer.find_first_of(",.", start);
      const std::size_t end = next == std::string_view::npos ? integer.size() : next;
      if (end - start != 3) return std::nullopt;
      if (next == std::string_view::npos) break;
      start = next + 1;
    }
    for (char c : integer)
      if (c != ',' && c != '.') digits += c;
    integer = digits;
  }
  return digits_to_minor(integer, fraction, minor_digits, negative);
}

std::optional<std::int64_t> digits_to_minor(std::string_view integer_digits, std::string_view fraction_digits,
                                            unsigned minor_digits, bool negative) {
  if (integer_digits.empty() && fraction_digits.empty()) return std::nullopt;
  if (!std::ranges::all_of(integer_digits, is_digit) || !std::ranges::all_of(fraction_digits, is_digit))
    return std::nullopt;
  if (fraction_digits.size() > minor_digits &&
      !std::ranges::all_of(fraction_digits.substr(minor_digits), [](char c) { return c == '0'; }))
    return std::nullopt;
  std::int64_t value = 0;
  auto push_digit = [&](char c) {
    return !__builtin_mul_overflow(value, 10, &value) && !__builtin_add_overflow(value, c - '0', &value);
  };
  for (char c : integer_digits)
    if (!push_digit(c)) return std::nullopt;
  for (unsigned i = 0; i < minor_digits; ++i)
    if (!push_digit(i < fraction_digits.size() ? fraction_digits[i] : '0')) return std::nullopt;
  return negative ? -value : value;
}

std::optional<DecimalMark> decimal_mark_hint(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (is_digit(c) || c == ',' || c == '.') kept += c;
  const std::size_t last = kept.find_last_of(",.");
  if (last == std::string::npos) return std::nullopt;
  const char m = kept[last];
  const char other = m == ',' ? '.' : ',';
  const DecimalMark mark = m == ',' ? DecimalMark::Comma : DecimalMark::Dot;
  if (kept.find(other) != std::string::npos) return mark;
  const std::size_t following = kept.size() - last - 1;
  if (count_of(kept, m) == 1 && (following == 1 || following == 2)) return mark;
  return std::nullopt;
}

DateParse parse_import_date(std::string_view raw) {
  std::string_view text = trim_white_space(raw);
  if (const std::size_t cut = text.find_first_of("T "); cut != std::string_view::npos) {
    if (cut + 1 < text.size() && is_digit(text[cut + 1]) && text.find(':', cut + 1) != std::string_view::npos)
      text = text.substr(0, cut);
  }
  if (const auto words = words_of(text); words.size() == 3) {
    if (const auto month = month_number(words[1])) {
      const auto day = parse_small_number(words[0]);
      const auto year = parse_small_number(words[2]);
      if (!day || !year) return DateParse::invalid();
      const auto date = date_from_parts(*year, *month, *day);
      return date ? DateParse::exact(*date) : DateParse::invalid();
    }
  }
  const std::size_t sep_at = text.find_first_of("-./");
  if (sep_at == std::string_view::npos) return DateParse::invalid();
  const char sep = text[sep_at];
  auto pieces = split_at(text, sep);
  if (pieces.size() != 3) return DateParse::invalid();
  std::array<std::uint32_t, 3> n{};
  for (std::size_t i = 0; i < 3; ++i) {
    pieces[i] = trim_white_space(pieces[i]);
    const auto v = parse_small_number(pieces[i]);
    if (!v) return DateParse::invalid();
    n[i] = *v;
  }
  auto exact_or_invalid = [](std::optional<Date> d) { return d ? DateParse::exact(*d) : DateParse::invalid(); };
  if (pieces[0].size() == 4) return exact_or_invalid(date_from_parts(n[0], n[1], n[2]));
  if (pieces[2].size() != 4) return DateParse::invalid();
  if (sep == '.') return exact_or_invalid(date_from_parts(n[2], n[1], n[0]));
  const auto day_first = date_from_parts(n[2], n[1], n[0]);
  const auto month_first = date_from_parts(n[2], n[0], n[1]);
  if (day_first && month_first && *day_first != *month_first) return DateParse::ambiguous(*day_first, *month_first);
  if (day_first) return DateParse::exact(*day_first);
  if (month_first) return DateParse::exact(*month_first);
  return DateParse::invalid();
}

std::optional<DateOrder> date_order_hint(std::string_view raw) {
  std::string_view text = trim_white_space(raw);
  text = text.substr(0, text.find_first_of("T "));
  const std::size_t sep_at = text.find_first_of("-/");
  if (sep_at == std::string_view::npos) return std::nullopt;
  const auto pieces = split_at(text, text[sep_at]);
  if (pieces.size() != 3 || pieces[0].size() == 4 || pieces[2].size() != 4) return std::nullopt;
  const auto first = parse_small_number(pieces[0]);
  const auto second = parse_small_number(pieces[1]);
  if (!first || !second) return std::nullopt;
  if (*first > 12 && *second <= 12) return DateOrder::DMY;
  if (*first <= 12 && *second > 12) return DateOrder::MDY;
  return std::nullopt;
}

std::optional<DateOrder> parse_date_order(std::string_view text) {
  if (text == "DMY") return DateOrder::DMY;
  if (text == "MDY") return DateOrder::MDY;
  return std::nullopt;
}

std::optional<Date> date_from_serial(double serial) {
  if (std::isnan(serial) || serial < 18264.0 || serial > 91677.0) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(std::floor(serial));
  auto date = add_days(Date{2000, 1, 1}, whole - 36526);
  return date ? std::optional<Date>(*date) : std::nullopt;
}

std::optional<Date> date_from_parts(std::uint32_t year, std::uint32_t month, std::uint32_t day) {
  if (year < 1900 || year > 2200 || month > 255 || day > 255) return std::nullopt;
  auto date = Date::make(static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                         static_cast<std::uint8_t>(day));
  return date ? std::optional<Date>(*date) : std::nullopt;
}

std::optional<std::uint32_t> parse_small_number(std::string_view text) {
  if (text.empty() || text.size() > 4 || !std::ranges::all_of(text, is_digit)) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

ImportRowKind parse_kind_word(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kIncome{"+", "gelir", "giris", "gelen", "income", "tahsilat"};
  static constexpr std::array<std::string_view, 7> kExpense{"-",     "gider",   "cikis",  "odeme",
                                                            "giden", "harcama", "expense"};
  const std::string folded = fold_search_text(trim_white_space(text));
  if (std::ranges::find(kIncome, folded) != kIncome.end()) return ImportRowKind::Income;
  if (std::ranges::find(kExpense, folded) != kExpense.end()) return ImportRowKind::Expense;
  return ImportRowKind::Unknown;
}

std::string kind_cell_text(const ImportColumnMap& columns, std::span<const ImportCell> cells) {
  const auto column = columns.find(ImportField::Kind);
  if (column == columns.end() || column->second >= cells.size()) return {};
  return cell_text(cells[column->second]);
}

Result<std::optional<ImportCategoryRef>> resolve_default_category(Connection& connection, std::int64_t book_id,
                                                                  bool income,
                                                                  std::optional<std::int64_t> category_id) {
  if (!category_id) return std::optional<ImportCategoryRef>();
  const auto categories = OV_TRY(load_category_tree(connection, book_id, income, false));
  for (const auto& c : categories)
    if (c.id == *category_id && !c.archived) return std::optional<ImportCategoryRef>(ImportCategoryRef{c.id, c.name});
  return fail(AppError::validation("category_mismatch"));
}

bool has_amount_problem(const ImportProblems& problems) {
  static constexpr std::array<std::string_view, 6> kAmountProblems{kRowZeroAmount,    kRowBothAmounts,
                                                                   kRowUnknownKind,   kRowInvalidAmount,
                                                                   kRowNegativeAmount, kRowAmbiguousAmount};
  return std::ranges::any_of(kAmountProblems, [&](std::string_view code) { return has_import_problem(problems, code); });
}

bool has_unknown_account_problem(const ImportProblems& problems) {
  return has_import_problem(problems, kRowUnknownAccount);
}

bool folded_equal(std::string_view a, std::string_view b) { return fold_search_text(a) == fold_search_text(b); }

bool optional_folded_equal(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return folded_equal(*a, *b);
}

bool any_folded_name_equal(std::span<const std::string> names, std::string_view text) {
  const std::string folded = fold_search_text(text);
  return std::ranges::any_of(names, [&](const std::string& n) { return fold_search_text(n) == folded; });
}

std::string category_label(std::string_view category, const std::optional<std::string>& subcategory) {
  std::string label(category);
  if (subcategory) {
    label += " \u203A ";
    label += *subcategory;
  }
  return label;
}

}  // namespace ov
