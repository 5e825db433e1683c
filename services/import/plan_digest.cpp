// Every field of the plan goes into one SHA-256 stream, each with its length
// or its presence, so that no two different plans run into the same bytes.
#include "services/import/plan_digest.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "storage/backup/manifest.h"

namespace ov {
namespace {

class DigestFeed {
 public:
  void number(std::uint64_t value) {
    std::array<char, 8> bytes;
    for (char& b : bytes) {
      b = static_cast<char>(value & 0xFF);
      value >>= 8;
    }
    append(std::string_view(bytes.data(), bytes.size()));
  }
  void signed_number(std::int64_t value) { number(static_cast<std::uint64_t>(value)); }
  void flag(bool value) { number(value ? 1 : 0); }
  void text(std::string_view value) {
    number(value.size());
    append(value);
  }
  void date(const Date& value) { signed_number(days_from_date(value)); }
  template <class T, class Feed>
  void optional(const std::optional<T>& value, Feed feed) {
    flag(value.has_value());
    if (value) feed(*value);
  }
  template <class List, class Feed>
  void list(const List& values, Feed feed) {
    number(values.size());
    for (const auto& value : values) feed(value);
  }

  std::string hex() {
    flush();
    return sha_.hex();
  }

 private:
  // Many short fields: hashed in blocks rather than one call each.
  static constexpr std::size_t kBlock = 64 * 1024;

  void append(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBlock) flush();
  }
  void flush() {
    sha_.update(std::as_bytes(std::span(buffer_.data(), buffer_.size())));
    buffer_.clear();
  }

  Sha256 sha_;
  std::string buffer_;
};

void feed_preview_row(DigestFeed& feed, const ImportPreviewRow& row) {
  feed.number(row.row);
  feed.number(static_cast<std::uint64_t>(row.status));
  feed.list(row.problems, [&](std::string_view code) { feed.text(code); });
  feed.optional(row.date, [&](const Date& d) { feed.date(d); });
  feed.number(static_cast<std::uint64_t>(row.income));
  feed.optional(row.amount, [&](std::int64_t a) { feed.signed_number(a); });
  feed.text(row.description);
  feed.text(row.category);
  feed.text(row.account);
  feed.text(row.party);
  feed.flag(row.included);
  feed.flag(row.repeated);
}

void feed_row(DigestFeed& feed, const ImportRow& row) {
  const auto text = [&](const std::string& t) { feed.text(t); };
  const auto id = [&](std::int64_t v) { feed.signed_number(v); };
  feed.number(row.row);
  feed.date(row.date);
  feed.flag(row.income);
  feed.signed_number(row.account_id);
  feed.text(row.currency);
  feed.signed_number(row.amount);
  feed.signed_number(row.base_amount);
  feed.optional(row.rate, text);
  feed.text(row.category);
  feed.optional(row.subcategory, text);
  feed.optional(row.category_id, id);
  feed.optional(row.party, text);
  feed.optional(row.activity_id, id);
  feed.optional(row.description, text);
}

}  // namespace

std::string import_plan_digest(const ImportPlan& plan) {
  DigestFeed feed;
  const auto text = [&](const std::string& t) { feed.text(t); };
  feed.text(plan.file.name);
  feed.text(plan.file.file_hash);
  feed.list(plan.headers, text);
  feed.list(plan.preview_rows, [&](const ImportPreviewRow& row) { feed_preview_row(feed, row); });
  feed.list(plan.rows, [&](const ImportRow& row) { feed_row(feed, row); });
  feed.list(plan.new_categories, [&](const NewCategory& c) {
    feed.text(c.name);
    feed.flag(c.income);
    feed.optional(c.subcategory, text);
  });
  feed.list(plan.new_parties, text);
  feed.list(plan.unknown_accounts, text);
  feed.number(plan.empty_rows);
  feed.optional(plan.date_order, [&](DateOrder o) { feed.number(static_cast<std::uint64_t>(o)); });
  feed.optional(plan.decimal_mark, [&](DecimalMark m) { feed.number(static_cast<std::uint64_t>(m)); });
  feed.flag(plan.needs_date_order);
  feed.flag(plan.needs_decimal);
  feed.flag(plan.needs_amount_mode);
  return feed.hex();
}

}  // namespace ov
