// A fixture book on a fresh database for the report tests, with requests
// built from date texts.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "services/reports/engine.h"
#include "support_storage/fixture_book.h"

namespace ov::testing {

inline ReportRequest report_request(std::string_view kind, std::optional<std::string_view> from = std::nullopt,
                                    std::optional<std::string_view> to = std::nullopt,
                                    std::string_view today = "2025-06-30") {
  ReportRequest request;
  request.kind = std::string(kind);
  if (from) request.from = date_of(*from);
  if (to) request.to = date_of(*to);
  request.today = date_of(today);
  return request;
}

class ReportBookTest : public ::testing::Test {
 protected:
  Connection& db() { return database_.connection(); }

  // An entry of `kind` debiting `debit` and crediting `credit`.
  std::int64_t post(EntryKind kind, std::string_view date, const AccountRef& debit, const AccountRef& credit,
                    Amount amount) {
    return post_test_entry(db(), book_.id, two_line_draft(kind, date_of(date), debit, credit, amount));
  }
  std::int64_t income(std::string_view date, Amount amount) {
    return post(EntryKind::Income, date, book_.cash, book_.income, amount);
  }
  std::int64_t expense(std::string_view date, Amount amount) { return post_test_expense(db(), book_, date, amount); }

  Result<ReportView> build(const ReportRequest& request, bool preview = true) {
    return build_report(db(), book_.id, request, preview);
  }

  TestDatabase database_;
  FixtureBook book_ = create_fixture_book(database_.connection());
};

}  // namespace ov::testing
