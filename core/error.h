// The error record that every fallible operation returns, and the helpers
// that carry it up through std::expected.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace ov {

enum class ErrorKind : std::uint8_t {
  Validation = 0,
  BusinessRule = 1,
  Integrity = 2,
  Environment = 3,
  Unexpected = 4,
};

// "Validation", "BusinessRule", ... as used in the one-line text.
std::string_view kind_name(ErrorKind kind);
// "VALIDATION", "BUSINESS_RULE", ... as written in a command's error reply.
std::string_view kind_wire_name(ErrorKind kind);

struct AppError {
  ErrorKind kind = ErrorKind::Unexpected;
  std::string code;
  std::string message_key;
  std::map<std::string, std::string> params;

  static AppError make(ErrorKind kind, std::string_view code);
  static AppError validation(std::string_view code) { return make(ErrorKind::Validation, code); }
  static AppError business_rule(std::string_view code) { return make(ErrorKind::BusinessRule, code); }
  static AppError integrity(std::string_view code) { return make(ErrorKind::Integrity, code); }
  static AppError environment(std::string_view code) { return make(ErrorKind::Environment, code); }
  static AppError unexpected(std::string_view code) { return make(ErrorKind::Unexpected, code); }

  static AppError invalid_date() { return validation("invalid_date"); }
  static AppError amount_overflow() { return validation("amount_overflow"); }
  static AppError invalid_amount() { return validation("invalid_amount"); }

  // "Validation: invalid_date": the kind's name and the code, nothing else.
  std::string one_line() const;

  bool operator==(const AppError&) const = default;
};

// Inserts (or replaces) one named parameter; chained once per parameter.
AppError with_param(AppError error, std::string_view key, std::string_view value);

template <class T>
using Result = std::expected<T, AppError>;
using Status = std::expected<void, AppError>;

inline std::unexpected<AppError> fail(AppError error) { return std::unexpected<AppError>(std::move(error)); }

}  // namespace ov

// Evaluates a Result-returning expression; on failure returns its error from
// the enclosing function, otherwise yields the value (nothing for Status).
// Each use gets its own variable name so that uses may nest.
#define OV_TRY(expr) OV_TRY_IMPL_(expr, OV_TRY_CAT_(ov_try_result_, __COUNTER__))
#define OV_TRY_CAT_(a, b) OV_TRY_CAT2_(a, b)
#define OV_TRY_CAT2_(a, b) a##b
#define OV_TRY_IMPL_(expr, var)                                            \
  ({                                                                       \
    auto var = (expr);                                                     \
    if (!var.has_value()) return ::std::unexpected<::ov::AppError>(std::move(var).error()); \
    std::move(var).value();                                                \
  })
