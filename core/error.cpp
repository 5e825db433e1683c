// Constructors and text forms of AppError.
#include "core/error.h"

namespace ov {

std::string_view kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Validation: return "Validation";
    case ErrorKind::BusinessRule: return "BusinessRule";
    case ErrorKind::Integrity: return "Integrity";
    case ErrorKind::Environment: return "Environment";
    case ErrorKind::Unexpected: return "Unexpected";
  }
  return "Unexpected";
}

std::string_view kind_wire_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Validation: return "VALIDATION";
    case ErrorKind::BusinessRule: return "BUSINESS_RULE";
    case ErrorKind::Integrity: return "INTEGRITY";
    case ErrorKind::Environment: return "ENVIRONMENT";
    case ErrorKind::Unexpected: return "UNEXPECTED";
  }
  return "UNEXPECTED";
}

AppError AppError::make(ErrorKind kind, std::string_view code) {
  AppError e;
  e.kind = kind;
  e.code = std::string(code);
  e.message_key = "errors." + e.code;
  return e;
}

std::string AppError::one_line() const {
  std::string out(kind_name(kind));
  out += ": ";
  out += code;
  return out;
}

AppError with_param(AppError error, std::string_view key, std::string_view value) {
  error.params.insert_or_assign(std::string(key), std::string(value));
  return error;
}

}  // namespace ov
