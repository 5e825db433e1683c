// Tests of the schema itself: seeded rows, the rule table against the domain
// rules, the set of tables, indexes and triggers, and the constraints.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/entry_kind.h"
#include "tests/storage/ledger_fixture.h"

namespace ov {
namespace {

using testing::add_account;
using testing::add_book;
using testing::add_draft;
using testing::build_to_version;
using testing::count;
using testing::FreshDatabase;
using testing::Ledger;
using testing::must;
using testing::open_ok;
using testing::run_sql;
using testing::TempDir;
using testing::text;

std::set<std::string> column_set(Connection& c, std::string_view sql) {
  std::set<std::string> out;
  auto statement = c.prepare(sql);
  EXPECT_TRUE(statement.has_value()) << sql;
  while (statement && statement->step().value_or(false)) out.insert(statement->column_text(0).value_or("?"));
  return out;
}

std::set<std::string> rule_pairs(Connection& c) {
  return column_set(c, "SELECT kind || '/' || subtype FROM entry_kind_rules");
}

TEST(Schema, FreshDatabaseHoldsTheSeededCurrencies) {
  FreshDatabase fresh;
  EXPECT_EQ(read_user_version(fresh.db), 8);
  const std::vector<std::string> want = {
      "EUR|Euro|€|2|FIAT|1",
      "GBP|İngiliz sterlini|£|2|FIAT|1",
      "TRY|Türk lirası|₺|2|FIAT|1",
      "USD|ABD doları|$|2|FIAT|1",
      "XAG-GRAM|Gram gümüş|g|3|METAL|1",
      "XAU-CEYREK|Çeyrek altın|adet|0|METAL|1",
      "XAU-CUMHURIYET|Cumhuriyet altını|adet|0|METAL|1",
      "XAU-GRAM|Gram altın|g|3|METAL|1",
      "XAU-TAM|Tam altın|adet|0|METAL|1",
      "XAU-YARIM|Yarım altın|adet|0|METAL|1",
  };
  const auto got = column_set(fresh.db,
                              "SELECT code || '|' || name || '|' || symbol || '|' || minor_digits || '|' || kind ||"
                              " '|' || is_system FROM currencies");
  EXPECT_EQ(got, std::set<std::string>(want.begin(), want.end()));
}

TEST(Schema, RuleTableAtTheLatestVersionIsTheDomainRuleTable) {
  FreshDatabase fresh;
  std::set<std::string> want;
  for (int k = 0; k < kEntryKindCount; ++k) {
    for (int s = 0; s < kAccountSubtypeCount; ++s) {
      const auto kind = static_cast<EntryKind>(k);
      const auto subtype = static_cast<AccountSubtype>(s);
      if (allows(kind, subtype)) want.insert(std::string(as_str(kind)) + "/" + std::string(as_str(subtype)));
    }
  }
  EXPECT_EQ(want.size(), 108u);
  EXPECT_EQ(rule_pairs(fresh.db), want);
}

TEST(Schema, RulePairsGrowWithTheVersions) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  build_to_version(c, 1);
  const std::vector<std::pair<const char*, std::int64_t>> per_kind = {
      {"OPENING", 12}, {"INCOME", 5}, {"EXPENSE", 6}, {"ASSET_PURCHASE", 7}, {"TRANSFER", 3},
      {"CARD_PAYMENT", 3}, {"RECEIVABLE_NEW", 3}, {"COLLECTION", 3}, {"PAYABLE_NEW", 3}, {"PAYMENT", 3},
      {"LOAN_DRAWDOWN", 4}, {"LOAN_INSTALLMENT", 5}, {"REFUND", 11}, {"INTERBOOK", 3}, {"COGS", 2},
      {"EXCHANGE", 5}, {"WRITE_OFF", 2}, {"ADJUSTMENT", 23}};
  for (const auto& [kind, n] : per_kind) {
    EXPECT_EQ(count(c, std::string("SELECT COUNT(*) FROM entry_kind_rules WHERE kind = '") + kind + "'"), n) << kind;
  }
  std::set<std::string> seen = rule_pairs(c);
  EXPECT_EQ(seen.size(), 103u);

  // What each later step adds, exactly.
  const std::vector<std::set<std::string>> added = {
      {}, {"EXPENSE/REALIZED_GAIN", "EXPENSE/REALIZED_LOSS"}, {"LOAN_INSTALLMENT/ADJUSTMENT"}, {}, {}, {},
      {"REFUND/REALIZED_GAIN", "REFUND/REALIZED_LOSS"}};
  for (std::size_t i = 0; i < added.size(); ++i) {
    const MigrationStep& step = migration_steps()[i + 1];
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(c.exec_unmapped(step.sql).has_value());
    std::set<std::string> now = rule_pairs(c);
    std::set<std::string> fresh_pairs;
    for (const auto& pair : now) {
      if (!seen.contains(pair)) fresh_pairs.insert(pair);
    }
    EXPECT_EQ(fresh_pairs, added[i]);
    seen = std::move(now);
  }
}

TEST(Schema, AccountTypeAndSubtypeMustPairAsTheDomainSays) {
  FreshDatabase fresh;
  const std::int64_t book = add_book(fresh.db, "Ev");
  const std::vector<AccountType> types = {AccountType::Asset, AccountType::Liability, AccountType::Equity,
                                          AccountType::Income, AccountType::Expense};
  int n = 0;
  for (AccountType type : types) {
    for (int s = 0; s < kAccountSubtypeCount; ++s) {
      const auto subtype = static_cast<AccountSubtype>(s);
      SCOPED_TRACE(std::string(as_str(type)) + "/" + std::string(as_str(subtype)));
      auto inserted = run_sql(fresh.db,
                              "INSERT INTO accounts (book_id, type, subtype, name, currency, created_at)"
                              " VALUES (?1, ?2, ?3, ?4, 'TRY', 'x')",
                              {book, std::string(as_str(type)), std::string(as_str(subtype)), "h" + std::to_string(++n)});
      if (account_type(subtype) == type) {
        EXPECT_TRUE(inserted.has_value());
      } else {
        ASSERT_FALSE(inserted.has_value());
        EXPECT_EQ(inserted.error().code, "constraint_violation");
      }
    }
  }
}

TEST(Schema, LatestVersionHasExactlyTheseObjects) {
  FreshDatabase fresh;
  const std::set<std::string> tables = {
      "accounts", "activities", "activity_outputs", "audit_log", "book_settings", "books", "budget_months",
      "card_cycles", "card_installments", "card_settings", "currencies", "debts", "entries", "entry_kind_rules",
      "entry_lines", "entry_revisions", "import_batch_entries", "import_batches", "import_mappings",
      "interbook_transfers", "loan_installments", "loan_payments", "loans", "parties", "recurring_items",
      "recurring_occurrences", "savings_goals", "settings", "tax_rates", "unit_prices"};
  EXPECT_EQ(column_set(fresh.db, "SELECT name FROM sqlite_master WHERE type = 'table'"), tables);
  // Every table is STRICT, so a value of the wrong type is refused rather than stored.
  EXPECT_EQ(count(fresh.db, "SELECT COUNT(*) FROM pragma_table_list WHERE schema = 'main' AND type = 'table'"
                            " AND strict = 0 AND name NOT LIKE 'sqlite_%'"),
            0);
  const std::set<std::string> indexes = {
      "accounts_by_book_type", "accounts_by_parent", "accounts_unique_name", "activities_by_book",
      "activity_outputs_by_activity", "audit_by_entity", "budget_months_one", "debts_by_book",
      "entries_by_date", "entries_by_kind", "entries_by_party", "entries_by_related", "entries_by_related_posted",
      "entries_idempotency", "import_batches_by_hash", "lines_by_activity", "lines_by_date", "lines_by_party",
      "lines_ledger", "loan_payments_by_loan", "loans_by_book", "parties_by_book", "recurring_items_by_book",
      "recurring_occurrences_by_entry"};
  EXPECT_EQ(column_set(fresh.db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), indexes);
  EXPECT_EQ(count(fresh.db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 30);
  // Nothing but the shared reference rows is seeded.
  EXPECT_EQ(count(fresh.db, "SELECT (SELECT COUNT(*) FROM books) + (SELECT COUNT(*) FROM settings)"
                            " + (SELECT COUNT(*) FROM accounts) + (SELECT COUNT(*) FROM audit_log)"),
            0);
}

TEST(Schema, FirstVersionHasTheTwentyNineTriggers) {
  TempDir dir;
  Connection c = open_ok(dir / "orvanta.db");
  build_to_version(c, 1);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 29);
}

// Builds the rows a case needs and returns the statement under test.
using Setup = std::function<std::string(Connection&, const Ledger&)>;

struct ConstraintCase {
  const char* name;
  Setup setup;
  const char* code;  // "" when the statement must succeed
};

std::string s(std::int64_t v) { return std::to_string(v); }

std::string account_insert(std::int64_t book, const char* type, const char* subtype, const char* name,
                           const char* parent = "NULL") {
  return "INSERT INTO accounts (book_id, parent_id, type, subtype, name, currency, created_at) VALUES (" + s(book) +
         ", " + parent + ", '" + type + "', '" + subtype + "', '" + name + "', 'TRY', 'x')";
}

std::string entry_insert(std::int64_t book, const char* date, const char* key = "NULL") {
  return "INSERT INTO entries (book_id, date, kind, status, idempotency_key, created_at, updated_at) VALUES (" +
         s(book) + ", '" + date + "', 'EXPENSE', 'DRAFT', " + key + ", 'x', 'x')";
}

std::string line_insert(const Ledger& l, std::int64_t entry, std::int64_t account, const char* currency,
                        const char* columns, const char* values) {
  return "INSERT INTO entry_lines (entry_id, book_id, line_no, entry_date, account_id, currency" + std::string(columns) +
         ") SELECT id, book_id, 1, date, " + s(account) + ", '" + currency + "'" + values + " FROM entries WHERE id = " +
         s(entry) + " AND book_id = " + s(l.book);
}

std::string loan_insert(const Ledger& l, std::int64_t account, std::int64_t entry, const char* mode, const char* rate,
                        int terms) {
  return "INSERT INTO loans (book_id, account_id, open_entry_id, name, mode, amount, rate_micro, term_count,"
         " first_due, created_at) VALUES (" + s(l.book) + ", " + s(account) + ", " + s(entry) + ", 'Konut', '" + mode +
         "', 1000000, " + rate + ", " + std::to_string(terms) + ", '2026-03-01', 'x')";
}

std::string recurring_insert(Connection& c, const Ledger& l) {
  must(c,
       "INSERT INTO recurring_items (book_id, income, name, amount, category_id, account_id, unit, every,"
       " anchor_date, active_from, created_at) VALUES (?1, 0, 'Kira', 900000, ?2, ?3, 'MONTH', 1, '2026-01-31',"
       " '2026-01-31', 'x')",
       {l.book, l.expense, l.bank});
  return s(c.last_insert_rowid());
}

const std::vector<ConstraintCase>& constraint_cases() {
  static const std::vector<ConstraintCase> cases = {
      {"blank book name", [](Connection&, const Ledger&) {
         return std::string("INSERT INTO books (name, base_currency, created_at, updated_at) VALUES ('  ', 'TRY', 'x', 'x')");
       }, "constraint_violation"},
      {"second book of the same name", [](Connection&, const Ledger&) {
         return std::string("INSERT INTO books (name, base_currency, created_at, updated_at) VALUES ('Ev', 'TRY', 'x', 'x')");
       }, "already_exists"},
      {"book in an unknown currency", [](Connection&, const Ledger&) {
         return std::string("INSERT INTO books (name, base_currency, created_at, updated_at) VALUES ('İş', 'XYZ', 'x', 'x')");
       }, "foreign_key_violation"},
      {"ASSET account of subtype INCOME_CATEGORY",
       [](Connection&, const Ledger& l) { return account_insert(l.book, "ASSET", "INCOME_CATEGORY", "Garip"); },
       "constraint_violation"},
      {"second top-level expense category of one name",
       [](Connection& c, const Ledger& l) {
         must(c, account_insert(l.book, "EXPENSE", "EXPENSE_CATEGORY", "Çarşı"));
         return account_insert(l.book, "EXPENSE", "EXPENSE_CATEGORY", "Çarşı");
       },
       "already_exists"},
      {"second sub-category of one name under one parent",
       [](Connection& c, const Ledger& l) {
         must(c, account_insert(l.book, "EXPENSE", "EXPENSE_CATEGORY", "Sebze", s(l.expense).c_str()));
         return account_insert(l.book, "EXPENSE", "EXPENSE_CATEGORY", "Sebze", s(l.expense).c_str());
       },
       "already_exists"},
      {"income and expense category of one name",
       [](Connection& c, const Ledger& l) {
         must(c, account_insert(l.book, "EXPENSE", "EXPENSE_CATEGORY", "Çarşı"));
         return account_insert(l.book, "INCOME", "INCOME_CATEGORY", "Çarşı");
       },
       ""},
      {"one category name in two books",
       [](Connection& c, const Ledger&) {
         return account_insert(add_book(c, "İş"), "EXPENSE", "EXPENSE_CATEGORY", "Market");
       },
       ""},
      {"account variant OTHER",
       [](Connection&, const Ledger& l) {
         return "INSERT INTO accounts (book_id, type, subtype, name, currency, variant, created_at) VALUES (" +
                s(l.book) + ", 'ASSET', 'BANK', 'Yemek kartı', 'TRY', 'OTHER', 'x')";
       },
       ""},
      {"account variant of another word",
       [](Connection&, const Ledger& l) {
         return "INSERT INTO accounts (book_id, type, subtype, name, currency, variant, created_at) VALUES (" +
                s(l.book) + ", 'ASSET', 'BANK', 'Yemek kartı', 'TRY', 'CARD', 'x')";
       },
       "constraint_violation"},
      {"line on an account of another book",
       [](Connection& c, const Ledger& l) {
         const auto other = add_book(c, "İş");
         const auto foreign_cash = add_account(c, other, "ASSET", "CASH", "Kasa");
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), foreign_cash, "TRY", ", amount", ", -100");
       },
       "foreign_key_violation"},
      {"line with a foreign amount and no rate",
       [](Connection& c, const Ledger& l) {
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), l.usd_bank, "USD",
                            ", amount, foreign_amount", ", -3500, -100");
       },
       "constraint_violation"},
      {"line with a tax rate and no treatment",
       [](Connection& c, const Ledger& l) {
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), l.expense, "TRY",
                            ", amount, tax_rate_micro, tax_amount", ", 1200, 200000, 200");
       },
       "constraint_violation"},
      {"line with a tax treatment of another word",
       [](Connection& c, const Ledger& l) {
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), l.expense, "TRY",
                            ", amount, tax_rate_micro, tax_amount, tax_treatment", ", 1200, 200000, 200, 'NONDEDUCTIBLE'");
       },
       "constraint_violation"},
      {"line of amount zero",
       [](Connection& c, const Ledger& l) {
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), l.cash, "TRY", ", amount", ", 0");
       },
       "constraint_violation"},
      {"amount given as a decimal text",
       [](Connection& c, const Ledger& l) {
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), l.cash, "TRY", ", amount", ", '12,5'");
       },
       "database_error"},
      {"amount given as a text of plain digits",
       [](Connection& c, const Ledger& l) {
         return line_insert(l, add_draft(c, l.book, "EXPENSE", "2026-02-01"), l.cash, "TRY", ", amount", ", '1250'");
       },
       ""},
      {"second entry of one book with the same key",
       [](Connection& c, const Ledger& l) {
         must(c, entry_insert(l.book, "2026-02-01", "'k-1'"));
         return entry_insert(l.book, "2026-02-02", "'k-1'");
       },
       "duplicate_request"},
      {"same key in two books",
       [](Connection& c, const Ledger& l) {
         must(c, entry_insert(l.book, "2026-02-01", "'k-1'"));
         return entry_insert(add_book(c, "İş"), "2026-02-01", "'k-1'");
       },
       ""},
      {"two entries without a key",
       [](Connection& c, const Ledger& l) {
         must(c, entry_insert(l.book, "2026-02-01"));
         return entry_insert(l.book, "2026-02-01");
       },
       ""},
      {"voided entry without its time",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entries SET status = 'VOID' WHERE id = " + s(l.expense_entry(c, "2026-02-01", 100));
       },
       "constraint_violation"},
      {"posted entry with a void time",
       [](Connection& c, const Ledger& l) {
         return "UPDATE entries SET voided_at = 'x' WHERE id = " + s(l.expense_entry(c, "2026-02-01", 100));
       },
       "constraint_violation"},
      {"date without leading zeros",
       [](Connection&, const Ledger& l) { return entry_insert(l.book, "2026-2-1"); }, "constraint_violation"},
      {"date in the day-first dotted form",
       [](Connection&, const Ledger& l) { return entry_insert(l.book, "01.02.2026"); }, "constraint_violation"},
      {"well-shaped impossible date",
       [](Connection&, const Ledger& l) { return entry_insert(l.book, "2026-02-31"); }, ""},
      {"lock date of the wrong shape",
       [](Connection&, const Ledger& l) { return "UPDATE books SET lock_date = '31.03.2026' WHERE id = " + s(l.book); },
       "constraint_violation"},
      {"activity dates of any text",
       [](Connection&, const Ledger& l) {
         return "INSERT INTO activities (book_id, kind, name, start_date, end_date, created_at) VALUES (" + s(l.book) +
                ", 'SEASON', 'Yaz', 'haziran başı', 'eylül', 'x')";
       },
       ""},
      {"activity party of another book",
       [](Connection& c, const Ledger& l) {
         must(c, "INSERT INTO parties (book_id, name, created_at) VALUES (?1, 'Ali', 'x')", {add_book(c, "İş")});
         return "INSERT INTO activities (book_id, kind, name, party_id, created_at) VALUES (" + s(l.book) +
                ", 'JOB', 'Boya', " + s(c.last_insert_rowid()) + ", 'x')";
       },
       ""},
      {"calculated loan without a rate",
       [](Connection& c, const Ledger& l) {
         const auto account = add_account(c, l.book, "LIABILITY", "LOAN", "Konut kredisi");
         return loan_insert(l, account, l.expense_entry(c, "2026-02-01", 100), "CALCULATED", "NULL", 120);
       },
       "constraint_violation"},
      {"manual loan with a rate",
       [](Connection& c, const Ledger& l) {
         const auto account = add_account(c, l.book, "LIABILITY", "LOAN", "Konut kredisi");
         return loan_insert(l, account, l.expense_entry(c, "2026-02-01", 100), "MANUAL", "25000", 120);
       },
       "constraint_violation"},
      {"loan of 601 instalments",
       [](Connection& c, const Ledger& l) {
         const auto account = add_account(c, l.book, "LIABILITY", "LOAN", "Konut kredisi");
         return loan_insert(l, account, l.expense_entry(c, "2026-02-01", 100), "CALCULATED", "25000", 601);
       },
       "constraint_violation"},
      {"loan of 600 instalments",
       [](Connection& c, const Ledger& l) {
         const auto account = add_account(c, l.book, "LIABILITY", "LOAN", "Konut kredisi");
         return loan_insert(l, account, l.expense_entry(c, "2026-02-01", 100), "MANUAL", "NULL", 600);
       },
       ""},
      {"card purchase in 1 instalment",
       [](Connection& c, const Ledger& l) {
         return "INSERT INTO card_installments (entry_id, book_id, count) VALUES (" +
                s(l.expense_entry(c, "2026-02-01", 100)) + ", " + s(l.book) + ", 1)";
       },
       "constraint_violation"},
      {"card purchase in 2 instalments",
       [](Connection& c, const Ledger& l) {
         return "INSERT INTO card_installments (entry_id, book_id, count) VALUES (" +
                s(l.expense_entry(c, "2026-02-01", 100)) + ", " + s(l.book) + ", 2)";
       },
       ""},
      {"card purchase in 120 instalments",
       [](Connection& c, const Ledger& l) {
         return "INSERT INTO card_installments (entry_id, book_id, count) VALUES (" +
                s(l.expense_entry(c, "2026-02-01", 100)) + ", " + s(l.book) + ", 120)";
       },
       ""},
      {"second occurrence of one item and due date",
       [](Connection& c, const Ledger& l) {
         const std::string item = recurring_insert(c, l);
         const std::string row = "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, skipped) VALUES (" +
                                 s(l.book) + ", " + item + ", '2026-02-28', 1)";
         must(c, row);
         return row;
       },
       "already_exists"},
      {"occurrence both skipped and posted",
       [](Connection& c, const Ledger& l) {
         const std::string item = recurring_insert(c, l);
         return "INSERT INTO recurring_occurrences (book_id, recurring_id, due_date, entry_id, skipped) VALUES (" +
                s(l.book) + ", " + item + ", '2026-02-28', " + s(l.expense_entry(c, "2026-02-28", 100)) + ", 1)";
       },
       "constraint_violation"},
      {"second goal on one account",
       [](Connection& c, const Ledger& l) {
         const std::string goal = "INSERT INTO savings_goals (book_id, account_id, name, target, created_at) VALUES (" +
                                  s(l.book) + ", " + s(l.bank) + ", 'Tatil', 100000, 'x')";
         must(c, goal);
         return goal;
       },
       "already_exists"},
      {"goal on an account of another book",
       [](Connection& c, const Ledger& l) {
         const auto other = add_book(c, "İş");
         return "INSERT INTO savings_goals (book_id, account_id, name, target, created_at) VALUES (" + s(other) + ", " +
                s(l.bank) + ", 'Tatil', 100000, 'x')";
       },
       "foreign_key_violation"},
      {"monthly limit with a day in its month",
       [](Connection&, const Ledger& l) {
         return "INSERT INTO budget_months (book_id, month, amount) VALUES (" + s(l.book) + ", '2026-02-01', 500)";
       },
       "constraint_violation"},
  };
  return cases;
}

TEST(Schema, ConstraintsRefuseWhatTheLedgerForbids) {
  for (const ConstraintCase& k : constraint_cases()) {
    SCOPED_TRACE(k.name);
    FreshDatabase fresh;
    const Ledger ledger = Ledger::make(fresh.db);
    const std::string sql = k.setup(fresh.db, ledger);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    auto done = fresh.db.exec(sql);
    if (std::string_view(k.code).empty()) {
      EXPECT_TRUE(done.has_value()) << sql << ": " << done.error().one_line();
    } else {
      ASSERT_FALSE(done.has_value()) << sql;
      EXPECT_EQ(done.error().code, k.code) << sql;
    }
  }
}

TEST(Schema, DigitTextIsStoredAsAnInteger) {
  FreshDatabase fresh;
  const Ledger l = Ledger::make(fresh.db);
  const auto entry = add_draft(fresh.db, l.book, "EXPENSE", "2026-02-01");
  must(fresh.db, line_insert(l, entry, l.cash, "TRY", ", amount", ", '1250'"));
  EXPECT_EQ(text(fresh.db, "SELECT typeof(amount) || ' ' || amount FROM entry_lines"), "integer 1250");
}

}  // namespace
}  // namespace ov
