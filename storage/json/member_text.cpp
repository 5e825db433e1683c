// A scanner over the top level of one JSON object that keeps nothing but
// positions in the text it was given.
#include "storage/json/member_text.h"

#include <cstddef>

namespace ov::json {
namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool take(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::size_t pos() const { return pos_; }
  std::string_view between(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }
  char next() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  // Past one string, quotes included; false for an unended one or a raw control character.
  bool string() {
    if (!take('"')) return false;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\' && pos_++ >= text_.size()) return false;
    }
    return false;
  }

  // Past one number of JSON's own grammar.
  bool number() {
    take('-');
    if (take('0')) {
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }

  bool word(std::string_view w) {
    if (text_.substr(pos_, w.size()) != w) return false;
    pos_ += w.size();
    return true;
  }

  // Past one array or object, counting brackets outside strings.
  bool nested() {
    std::size_t depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (!string()) return false;
        continue;
      }
      ++pos_;
      if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (depth == 0 || --depth == 0) return depth == 0;
      }
    }
    return false;
  }

 private:
  bool digits() {
    const std::size_t from = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    return pos_ > from;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::string_view> scalar_member_text(std::string_view text, std::string_view key) noexcept {
  Scanner s(text);
  s.skip_blanks();
  if (!s.take('{')) return std::nullopt;
  s.skip_blanks();
  if (s.take('}')) return std::nullopt;
  for (;;) {
    s.skip_blanks();
    const std::size_t key_from = s.pos();
    if (!s.string()) return std::nullopt;
    const std::string_view name = s.between(key_from + 1, s.pos() - 1);
    s.skip_blanks();
    if (!s.take(':')) return std::nullopt;
    s.skip_blanks();
    const std::size_t from = s.pos();
    const char first = s.next();
    bool scalar = true;
    bool read = false;
    if (first == '"') {
      read = s.string();
    } else if (first == '-' || (first >= '0' && first <= '9')) {
      read = s.number();
    } else if (first == 't' || first == 'f' || first == 'n') {
      read = s.word("true") || s.word("false") || s.word("null");
    } else if (first == '[' || first == '{') {
      scalar = false;
      read = s.nested();
    }
    if (!read) return std::nullopt;
    const std::string_view value = s.between(from, s.pos());
    s.skip_blanks();
    // A value counts only where the object goes on or ends after it.
    if (s.next() != ',' && s.next() != '}') return std::nullopt;
    if (name == key) return scalar ? std::optional(value) : std::nullopt;
    if (!s.take(',')) return std::nullopt;  // the object ended without it
  }
}

}  // namespace ov::json
