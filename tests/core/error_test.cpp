#include "core/error.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

TEST(AppError, ConstructorsSetKindCodeAndKey) {
  struct Case {
    AppError error;
    ErrorKind kind;
    const char* one_line;
    const char* wire;
  };
  const Case cases[] = {
      {AppError::validation("invalid_date"), ErrorKind::Validation, "Validation: invalid_date", "VALIDATION"},
      {AppError::business_rule("insufficient_quantity"), ErrorKind::BusinessRule,
       "BusinessRule: insufficient_quantity", "BUSINESS_RULE"},
      {AppError::integrity("entry_unbalanced"), ErrorKind::Integrity, "Integrity: entry_unbalanced", "INTEGRITY"},
      {AppError::environment("data_dir_not_writable"), ErrorKind::Environment,
       "Environment: data_dir_not_writable", "ENVIRONMENT"},
      {AppError::unexpected("database_closed"), ErrorKind::Unexpected, "Unexpected: database_closed", "UNEXPECTED"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind, c.kind);
    EXPECT_EQ(c.error.message_key, "errors." + c.error.code);
    EXPECT_TRUE(c.error.params.empty());
    EXPECT_EQ(c.error.one_line(), c.one_line);
    EXPECT_EQ(kind_wire_name(c.error.kind), c.wire);
  }
}

TEST(AppError, ReadyMadeRecordsEqualInlineOnes) {
  AppError inline_built;
  inline_built.kind = ErrorKind::Validation;
  inline_built.code = "invalid_date";
  inline_built.message_key = "errors.invalid_date";
  EXPECT_EQ(AppError::invalid_date(), inline_built);
  EXPECT_EQ(AppError::amount_overflow(), AppError::validation("amount_overflow"));
  EXPECT_EQ(AppError::invalid_amount(), AppError::validation("invalid_amount"));
  EXPECT_EQ(AppError::validation("").message_key, "errors.");
}

TEST(AppError, WithParamReplacesAndOrdersByKey) {
  AppError e = with_param(with_param(AppError::integrity("entry_kind_violation"), "subtype", "CASH"), "kind", "INCOME");
  e = with_param(std::move(e), "subtype", "BANK");
  ASSERT_EQ(e.params.size(), 2u);
  auto it = e.params.begin();
  EXPECT_EQ(it->first, "kind");
  EXPECT_EQ((++it)->second, "BANK");
  EXPECT_EQ(e.one_line(), "Integrity: entry_kind_violation");
}

Result<int> half(int v) {
  if (v % 2) return fail(AppError::validation("odd"));
  return v / 2;
}
Result<int> quarter(int v) {
  int h = OV_TRY(half(v));
  return OV_TRY(half(h));
}

TEST(AppError, TryPropagatesTheFirstFailure) {
  EXPECT_EQ(quarter(8).value(), 2);
  EXPECT_EQ(quarter(6).error().code, "odd");
}

}  // namespace
}  // namespace ov
