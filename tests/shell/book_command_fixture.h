// Books and accounts arranged through the commands themselves, for the tests
// of the book, account, category, transfer, people and VAT commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "command_harness.h"
#include "storage/json/value.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

inline constexpr std::string_view kLockedReply =
    R"({"code":"app_locked","kind":"BUSINESS_RULE","messageKey":"errors.app_locked","params":{}})";

inline json::Value parsed(const Reply& r) {
  auto v = json::parse(r.json);
  EXPECT_TRUE(v.has_value()) << r.json;
  return v ? std::move(*v) : json::Value();
}

// {"bookId":7,<rest>}
inline std::string with_book(std::int64_t book_id, std::string_view rest = "") {
  std::string out = R"({"bookId":)" + std::to_string(book_id);
  if (!rest.empty()) out += "," + std::string(rest);
  return out + "}";
}

inline std::string num(std::int64_t v) { return std::to_string(v); }

// A book made by create_book (it becomes the active book); its id.
inline std::int64_t make_book(CommandHarness& h, std::string_view name, std::string_view profiles = R"(["personal"])",
                              std::string_view currency = "null") {
  auto r = h.call("create_book", R"({"profiles":)" + std::string(profiles) + R"(,"name":")" + std::string(name) +
                                     R"(","currency":)" + std::string(currency) + "}");
  EXPECT_TRUE(r.ok) << r.json;
  const json::Value v = parsed(r);
  const json::Value* active = v.find("activeBook");
  return active && active->is_object() ? active->find("id")->as_int() : 0;
}

// An account made by add_account from its `input` object; its id.
inline std::int64_t make_account(CommandHarness& h, std::int64_t book_id, std::string_view input,
                                 std::string_view today = "2025-03-01") {
  auto r = h.call("add_account", with_book(book_id, R"("input":)" + std::string(input) + R"(,"today":")" +
                                                        std::string(today) + "\""));
  EXPECT_TRUE(r.ok) << input << " " << r.json;
  return r.ok ? parsed(r).find("id")->as_int() : 0;
}

// The id of the book's account of that name.
inline std::int64_t account_id(CommandHarness& h, std::int64_t book_id, std::string_view name) {
  return query_int(h.db(), "SELECT id FROM accounts WHERE book_id = " + num(book_id) + " AND name = '" +
                               std::string(name) + "'");
}

}  // namespace ov::testing
