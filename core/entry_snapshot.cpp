// Writer and strict reader of the entry snapshot JSON. Kept self-contained:
// the core layer depends on no JSON library.
#include "core/entry_snapshot.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "core/unicode_text.h"

namespace ov {
namespace {

// ---------------------------------------------------------------- writing

void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      // Malformed bytes become U+FFFD so that what is written always reads back.
      append_utf8(out, next_scalar(text, pos));
      continue;
    }
    ++pos;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
  out += '"';
}

void write_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

void write_int(std::string& out, std::int64_t v) { out += std::to_string(v); }

void write_opt_int(std::string& out, const std::optional<std::int64_t>& v) {
  if (v)
    write_int(out, *v);
  else
    out += "null";
}

void write_opt_string(std::string& out, const std::optional<std::string>& v) {
  if (v)
    write_string(out, *v);
  else
    out += "null";
}

void write_line(std::string& out, const Line& line) {
  out += '{';
  write_key(out, "account", true);
  out += '{';
  write_key(out, "id", true);
  write_int(out, line.account.id);
  write_key(out, "subtype");
  write_string(out, as_str(line.account.subtype));
  write_key(out, "currency");
  write_string(out, line.account.currency);
  out += '}';
  write_key(out, "amount");
  write_int(out, line.amount);
  write_key(out, "foreign_amount");
  write_opt_int(out, line.foreign_amount);
  write_key(out, "rate_micro");
  write_opt_int(out, line.rate_micro);
  write_key(out, "party_id");
  write_opt_int(out, line.party_id);
  write_key(out, "activity_id");
  write_opt_int(out, line.activity_id);
  write_key(out, "quantity_micro");
  write_opt_int(out, line.quantity_micro);
  write_key(out, "tax");
  if (line.tax) {
    out += '{';
    write_key(out, "rate_micro", true);
    write_int(out, line.tax->rate_micro);
    write_key(out, "amount");
    write_int(out, line.tax->amount);
    write_key(out, "treatment");
    write_string(out, as_str(line.tax->treatment));
    out += '}';
  } else {
    out += "null";
  }
  write_key(out, "memo");
  write_opt_string(out, line.memo);
  out += '}';
}

// ---------------------------------------------------------------- reading

// Deep enough for any real snapshot many times over, shallow enough that
// skipping a hostile value cannot exhaust the stack.
constexpr int kMaxDepth = 128;

// One field of a record: its key, whether it may be left out or null, and
// how its value is read.
struct Field {
  std::string_view key;
  bool required;
  std::function<Status()> read;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<EntryDraft> document() {
    EntryDraft draft;
    OV_TRY(draft_record(draft));
    skip_ws();
    if (pos_ != text_.size()) return fail(error("trailing characters after the snapshot"));
    return draft;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;

  AppError error(std::string_view message) const { return error_at(message, pos_); }
  AppError error_at(std::string_view message, std::size_t at) const {
    return with_param(with_param(AppError::integrity("invalid_entry_snapshot"), "message", message), "offset",
                      std::to_string(at));
  }

  void skip_ws() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // The next significant character, or '\0' at the end.
  char peek() {
    skip_ws();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  Status expect(char c, std::string_view what) {
    if (peek() != c) return fail(error(what));
    ++pos_;
    return {};
  }

  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool take_null() {
    if (peek() != 'n') return false;
    return literal("null");
  }

  Status enter() {
    if (++depth_ > kMaxDepth) return fail(error("nesting too deep"));
    return {};
  }
  void leave() { --depth_; }

  // -- tokens

  Result<unsigned> hex4() {
    if (text_.size() - pos_ < 4) return fail(error("truncated \\u escape"));
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<unsigned>(c - 'A' + 10);
      else
        return fail(error_at("invalid \\u escape", pos_ - 1));
    }
    return v;
  }

  Result<std::string> string(std::string_view what) {
    if (peek() != '"') return fail(error(what));
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) return fail(error("unterminated string"));
      const auto byte = static_cast<unsigned char>(text_[pos_]);
      if (byte == '"') {
        ++pos_;
        return out;
      }
      if (byte < 0x20) return fail(error("control character in string"));
      if (byte >= 0x80) {
        const std::size_t at = pos_;
        char32_t c = next_scalar(text_, pos_);
        // A real U+FFFD is three bytes; anything shorter was malformed input.
        if (c == kReplacementCharacter && pos_ - at != 3) return fail(error_at("invalid UTF-8 in string", at));
        out.append(text_.substr(at, pos_ - at));
        continue;
      }
      ++pos_;
      if (byte != '\\') {
        out += static_cast<char>(byte);
        continue;
      }
      if (pos_ >= text_.size()) return fail(error("unterminated string"));
      char esc = text_[pos_++];
      switch (esc) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          const std::size_t at = pos_ - 2;
          unsigned cp = OV_TRY(hex4());
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(error_at("lone surrogate in string", at));
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!literal("\\u")) return fail(error_at("lone surrogate in string", at));
            unsigned low = OV_TRY(hex4());
            if (low < 0xDC00 || low > 0xDFFF) return fail(error_at("lone surrogate in string", at));
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return fail(error_at("invalid escape in string", pos_ - 1));
      }
    }
  }

  // A JSON number without fraction or exponent, within 64 bits.
  Result<std::int64_t> integer(std::string_view key) {
    char c = peek();
    const std::size_t start = pos_;
    auto expected = [&] { return error_at("expected an integer for `" + std::string(key) + "`", start); };
    if (c != '-' && (c < '0' || c > '9')) return fail(expected());
    bool negative = c == '-';
    if (negative) ++pos_;
    if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9') return fail(expected());
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9')
      return fail(error_at("leading zero in number", start));
    std::int64_t value = 0;
    bool overflow = false;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      int digit = text_[pos_++] - '0';
      // Built on the negative side so that the most negative value fits.
      overflow = overflow || __builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value);
    }
    if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
      return fail(expected());
    if (!negative && !overflow) overflow = __builtin_mul_overflow(value, -1, &value);
    if (overflow) return fail(error_at("integer out of range for `" + std::string(key) + "`", start));
    return value;
  }

  // Reads the elements of the array or object that starts at the current
  // bracket, one `element` call each, up to the matching `close`.
  template <class F>
  Status container(char close, F element) {
    OV_TRY(enter());
    ++pos_;
    if (peek() == close) {
      ++pos_;
    } else {
      while (true) {
        OV_TRY(element());
        if (peek() != ',') break;
        ++pos_;
      }
      OV_TRY(expect(close, close == '}' ? "expected `,` or `}`" : "expected `,` or `]`"));
    }
    leave();
    return {};
  }

  // Skips any value of an unknown member, whatever it is.
  Status skip_value() {
    switch (peek()) {
      case '"': OV_TRY(string("expected a value")); return {};
      case '{':
        return container('}', [&]() -> Status {
          OV_TRY(string("expected a key"));
          OV_TRY(expect(':', "expected `:`"));
          return skip_value();
        });
      case '[': return container(']', [&] { return skip_value(); });
      case 't': if (literal("true")) return {}; break;
      case 'f': if (literal("false")) return {}; break;
      case 'n': if (literal("null")) return {}; break;
      default: {
        char c = peek();
        if (c == '-' || (c >= '0' && c <= '9')) return skip_number();
      }
    }
    return fail(error("expected a value"));
  }

  Status skip_number() {
    const std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    const std::size_t int_start = pos_;
    std::size_t n = digits();
    if (n == 0 || (n > 1 && text_[int_start] == '0')) return fail(error_at("invalid number", start));
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return fail(error_at("invalid number", start));
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail(error_at("invalid number", start));
    }
    return {};
  }

  // -- records

  // Reads a record given as an object (members by key, unknown keys skipped,
  // no key twice) or as an array of exactly one value per field in order.
  Status record(std::string_view name, std::span<const Field> fields) {
    char c = peek();
    if (c != '{' && c != '[') return fail(error("expected an object or array for " + std::string(name)));
    if (c == '[') {
      OV_TRY(enter());
      ++pos_;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool more = i == 0 ? peek() != ']' : peek() == ',';
        if (!more) return fail(error(std::string(name) + " needs " + std::to_string(fields.size()) + " values"));
        if (i > 0) ++pos_;
        OV_TRY(field_value(fields[i]));
      }
      if (peek() != ']')
        return fail(error(std::string(name) + " needs exactly " + std::to_string(fields.size()) + " values"));
      ++pos_;
      leave();
      return {};
    }

    std::vector<bool> seen(fields.size(), false);
    std::set<std::string, std::less<>> other_keys;
    auto member = [&]() -> Status {
      const std::size_t key_at = (skip_ws(), pos_);
      std::string key = OV_TRY(string("expected a key"));
      OV_TRY(expect(':', "expected `:`"));
      std::size_t i = 0;
      while (i < fields.size() && fields[i].key != key) ++i;
      if (i == fields.size()) {
        if (!other_keys.insert(key).second) return fail(error_at("duplicate key `" + key + "`", key_at));
        return skip_value();
      }
      if (seen[i]) return fail(error_at("duplicate key `" + key + "`", key_at));
      seen[i] = true;
      return field_value(fields[i]);
    };
    OV_TRY(container('}', member));
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].required && !seen[i])
        return fail(error("missing field `" + std::string(fields[i].key) + "` in " + std::string(name)));
    return {};
  }

  Status field_value(const Field& field) {
    if (peek() == 'n' && text_.substr(pos_, 4) == "null") {
      if (field.required) return fail(error("`" + std::string(field.key) + "` may not be null"));
      pos_ += 4;
      return {};
    }
    return field.read();
  }

  // An enumeration text as a string, or as an object with that text as its
  // one key and null as its value.
  template <class Enum>
  Result<Enum> enumeration(std::string_view key, int count, Result<Enum> (*parse)(std::string_view)) {
    const std::size_t start = (skip_ws(), pos_);
    std::string text;
    if (peek() == '{') {
      OV_TRY(enter());
      ++pos_;
      text = OV_TRY(string("expected a text for `" + std::string(key) + "`"));
      OV_TRY(expect(':', "expected `:`"));
      if (!take_null()) return fail(error("expected null after `" + text + "`"));
      OV_TRY(expect('}', "expected `}`"));
      leave();
    } else {
      text = OV_TRY(string("expected a text for `" + std::string(key) + "`"));
    }
    auto value = parse(text);
    if (value) return *value;
    std::string message = "unknown `" + std::string(key) + "` \"" + text + "\", expected one of ";
    for (int i = 0; i < count; ++i) {
      if (i > 0) message += ", ";
      message += as_str(static_cast<Enum>(i));
    }
    return fail(error_at(message, start));
  }

  Status opt_int(std::string_view key, std::optional<std::int64_t>& into) {
    into = OV_TRY(integer(key));
    return {};
  }

  Status opt_string(std::string_view key, std::optional<std::string>& into) {
    into = OV_TRY(string("expected a string for `" + std::string(key) + "`"));
    return {};
  }

  Status account_record(AccountRef& account) {
    const Field fields[] = {
        {"id", true, [&]() -> Status {
           account.id = OV_TRY(integer("id"));
           return {};
         }},
        {"subtype", true, [&]() -> Status {
           account.subtype = OV_TRY(enumeration<AccountSubtype>("subtype", kAccountSubtypeCount, parse_account_subtype));
           return {};
         }},
        {"currency", true, [&]() -> Status {
           const std::size_t at = (skip_ws(), pos_);
           auto text = string("");
           if (!text || !parse_currency_code(*text)) return fail(error_at("invalid currency code", at));
           account.currency = std::move(*text);
           return {};
         }},
    };
    return record("account", fields);
  }

  Status tax_record(LineTax& tax) {
    const Field fields[] = {
        {"rate_micro", true, [&]() -> Status {
           tax.rate_micro = OV_TRY(integer("rate_micro"));
           return {};
         }},
        {"amount", true, [&]() -> Status {
           tax.amount = OV_TRY(integer("amount"));
           return {};
         }},
        {"treatment", true, [&]() -> Status {
           tax.treatment = OV_TRY(enumeration<TaxTreatment>("treatment", kTaxTreatmentCount, parse_tax_treatment));
           return {};
         }},
    };
    return record("tax", fields);
  }

  Status line_record(Line& line) {
    const Field fields[] = {
        {"account", true, [&] { return account_record(line.account); }},
        {"amount", true, [&]() -> Status {
           line.amount = OV_TRY(integer("amount"));
           return {};
         }},
        {"foreign_amount", false, [&] { return opt_int("foreign_amount", line.foreign_amount); }},
        {"rate_micro", false, [&] { return opt_int("rate_micro", line.rate_micro); }},
        {"party_id", false, [&] { return opt_int("party_id", line.party_id); }},
        {"activity_id", false, [&] { return opt_int("activity_id", line.activity_id); }},
        {"quantity_micro", false, [&] { return opt_int("quantity_micro", line.quantity_micro); }},
        {"tax", false, [&]() -> Status {
           LineTax tax;
           OV_TRY(tax_record(tax));
           line.tax = tax;
           return {};
         }},
        {"memo", false, [&] { return opt_string("memo", line.memo); }},
    };
    return record("line", fields);
  }

  Status lines_array(std::vector<Line>& lines) {
    if (peek() != '[') return fail(error("expected an array for `lines`"));
    return container(']', [&]() -> Status {
      Line line;
      OV_TRY(line_record(line));
      lines.push_back(std::move(line));
      return {};
    });
  }

  Status draft_record(EntryDraft& draft) {
    const Field fields[] = {
        {"kind", true, [&]() -> Status {
           draft.kind = OV_TRY(enumeration<EntryKind>("kind", kEntryKindCount, parse_entry_kind));
           return {};
         }},
        {"date", true, [&]() -> Status {
           const std::size_t at = (skip_ws(), pos_);
           auto text = string("");
           auto date = text ? parse_date(*text) : Result<Date>(fail(AppError::invalid_date()));
           if (!date) return fail(error_at("invalid date", at));
           draft.date = *date;
           return {};
         }},
        {"description", false, [&] { return opt_string("description", draft.description); }},
        {"party_id", false, [&] { return opt_int("party_id", draft.party_id); }},
        {"related_entry_id", false, [&] { return opt_int("related_entry_id", draft.related_entry_id); }},
        {"document_no", false, [&] { return opt_string("document_no", draft.document_no); }},
        {"lines", true, [&] { return lines_array(draft.lines); }},
    };
    return record("entry", fields);
  }
};

}  // namespace

std::string entry_snapshot_json(const EntryDraft& draft) {
  std::string out;
  out.reserve(256 + 320 * draft.lines.size());
  out += '{';
  write_key(out, "kind", true);
  write_string(out, as_str(draft.kind));
  write_key(out, "date");
  write_string(out, date_text(draft.date));
  write_key(out, "description");
  write_opt_string(out, draft.description);
  write_key(out, "party_id");
  write_opt_int(out, draft.party_id);
  write_key(out, "related_entry_id");
  write_opt_int(out, draft.related_entry_id);
  write_key(out, "document_no");
  write_opt_string(out, draft.document_no);
  write_key(out, "lines");
  out += '[';
  for (std::size_t i = 0; i < draft.lines.size(); ++i) {
    if (i > 0) out += ',';
    write_line(out, draft.lines[i]);
  }
  out += "]}";
  return out;
}

Result<EntryDraft> read_entry_snapshot(std::string_view text) { return Reader(text).document(); }

}  // namespace ov
