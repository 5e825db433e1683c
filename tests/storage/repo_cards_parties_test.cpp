// Card and party repository tests: a card's posted lines with instalment
// counts and categories, card settings, instalment rows, party search text
// and reads, the two ledger row readers, and the book's VAT rates.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/search_text.h"
#include "storage/db.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo_ledger_helpers.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::allow_damage;
using testing::date_of;
using testing::exec_or_throw;
using testing::id_text;
using testing::insert_test_account;
using testing::insert_test_party;
using testing::leave_draft;
using testing::post;
using testing::query_int;
using testing::void_entry;

template <class T>
T ok(Result<T> result) {
  EXPECT_TRUE(result.has_value()) << result.error().one_line();
  return std::move(result).value();
}

struct CardBook {
  testing::TestDatabase db;
  Connection& c = db.connection();
  testing::FixtureBook b = testing::create_fixture_book(c);
  AccountRef fuel = insert_test_account(c, b.id, AccountSubtype::ExpenseCategory, "Yakıt");
  AccountRef other_card = insert_test_account(c, b.id, AccountSubtype::CreditCard, "İkinci Kart");

  std::int64_t card_purchase(std::string_view date, Amount amount, std::string description = "alışveriş") {
    return post(c, b.id,
                {.kind = EntryKind::Expense,
                 .date = date,
                 .lines = {{b.expense, amount}, {b.card, -amount}},
                 .description = std::move(description)});
  }
};

TEST(CardStatementTest, PostedCardLinesWithCountsAndCategories) {
  CardBook t;
  const std::int64_t payment = post(t.c, t.b.id,
                                    {.kind = EntryKind::CardPayment,
                                     .date = "2026-03-05",
                                     .lines = {{t.b.card, 500}, {t.b.bank, -500}}});
  const std::int64_t instalments = t.card_purchase("2026-03-01", 1200, "telefon");
  ASSERT_TRUE(set_card_installments(t.c, t.b.id, instalments, 6).has_value());
  // Two categories: the one on the lower line number names the movement.
  // Two lines on the card: two rows, in line order.
  const std::int64_t split = post(t.c, t.b.id,
                                  {.kind = EntryKind::Expense,
                                   .date = "2026-03-05",
                                   .lines = {{t.fuel, 300}, {t.b.expense, 100}, {t.b.card, -150}, {t.b.card, -250}}});
  void_entry(t.c, t.b.id, t.card_purchase("2026-03-02", 70));
  leave_draft(t.c, t.b.id,
              {.kind = EntryKind::Expense, .date = "2026-03-03", .lines = {{t.b.expense, 9}, {t.b.card, -9}}});
  post(t.c, t.b.id,
       {.kind = EntryKind::Expense, .date = "2026-03-04", .lines = {{t.b.expense, 8}, {t.other_card, -8}}});

  EXPECT_EQ(ok(list_card_statement_lines(t.c, t.b.id, t.b.card.id)),
            (std::vector<CardMovement>{
                {instalments, date_of("2026-03-01"), "telefon", -1200, 6, "Market"},
                {payment, date_of("2026-03-05"), std::nullopt, 500, 1, std::nullopt},
                {split, date_of("2026-03-05"), std::nullopt, -150, 1, "Yakıt"},
                {split, date_of("2026-03-05"), std::nullopt, -250, 1, "Yakıt"},
            }));
  EXPECT_TRUE(ok(list_card_statement_lines(t.c, t.b.id + 1, t.b.card.id)).empty());
}

TEST(CardStatementTest, DamagedDateFailsTheWholeList) {
  CardBook t;
  t.card_purchase("2026-03-01", 10);
  const std::int64_t bad = t.card_purchase("2026-03-02", 20);
  allow_damage(t.c);
  exec_or_throw(t.c, "UPDATE entries SET date = '2026-02-31' WHERE id = " + id_text(bad));
  EXPECT_EQ(list_card_statement_lines(t.c, t.b.id, t.b.card.id).error(), AppError::invalid_date());
}

TEST(CardInstallmentTest, RowKeptOnlyForTwoOrMorePayments) {
  CardBook t;
  const std::int64_t entry = t.card_purchase("2026-03-01", 1200);
  auto rows = [&] { return query_int(t.c, "SELECT COUNT(*) FROM card_installments"); };
  EXPECT_EQ(ok(card_installment_count(t.c, entry)), 1u);

  struct Step {
    std::uint32_t count;
    std::uint32_t reads;
    std::int64_t rows;
  };
  for (const Step& s : {Step{3, 3, 1}, Step{6, 6, 1}, Step{1, 1, 0}, Step{1, 1, 0}, Step{120, 120, 1},
                        Step{0, 1, 0}, Step{2, 2, 1}}) {
    ASSERT_TRUE(set_card_installments(t.c, t.b.id, entry, s.count).has_value()) << s.count;
    EXPECT_EQ(ok(card_installment_count(t.c, entry)), s.reads) << s.count;
    EXPECT_EQ(rows(), s.rows) << s.count;
  }
  auto refused = set_card_installments(t.c, t.b.id, entry, 121);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "constraint_violation");
  EXPECT_EQ(ok(card_installment_count(t.c, entry)), 2u);
  // Replacing the count never moves the row to another book.
  const std::int64_t other_book = testing::insert_test_book(t.c, "Başka");
  ASSERT_TRUE(set_card_installments(t.c, other_book, entry, 4).has_value());
  EXPECT_EQ(query_int(t.c, "SELECT book_id FROM card_installments"), t.b.id);
}

TEST(CardSettingsTest, AbsentRowEmptyRowAndFullRow) {
  CardBook t;
  EXPECT_EQ(ok(load_card_settings(t.c, t.b.card.id)), std::nullopt);
  exec_or_throw(t.c, "INSERT INTO card_settings (account_id, book_id) VALUES (" + id_text(t.b.card.id) + ", " +
                         id_text(t.b.id) + ")");
  EXPECT_EQ(ok(load_card_settings(t.c, t.b.card.id)), CardSettings{});
  exec_or_throw(t.c, "INSERT INTO card_settings VALUES (" + id_text(t.other_card.id) + ", " + id_text(t.b.id) +
                         ", 5000000, 31, 1)");
  EXPECT_EQ(ok(load_card_settings(t.c, t.other_card.id)), (CardSettings{5'000'000, 31, 1}));
}

TEST(CardSettingsTest, DaysOutsideAnUnsignedByteFailTheRead) {
  struct Case {
    const char* values;
    const char* code;
  };
  for (const Case& k : {Case{"NULL, 256, NULL", "database_error"}, Case{"NULL, NULL, -1", "database_error"},
                        Case{"NULL, 255, 0", nullptr}}) {
    CardBook t;
    exec_or_throw(t.c, "PRAGMA ignore_check_constraints = ON");
    exec_or_throw(t.c, "INSERT INTO card_settings VALUES (" + id_text(t.b.card.id) + ", " + id_text(t.b.id) + ", " +
                           k.values + ")");
    auto loaded = load_card_settings(t.c, t.b.card.id);
    if (k.code == nullptr) {
      ASSERT_TRUE(loaded.has_value()) << k.values;
      EXPECT_EQ(loaded.value(), (CardSettings{std::nullopt, 255, 0})) << k.values;
    } else {
      ASSERT_FALSE(loaded.has_value()) << k.values;
      EXPECT_EQ(loaded.error().code, k.code) << k.values;
    }
  }
}

// --- parties ------------------------------------------------------------------

TEST(PartySearchTextTest, FoldsNameCompanyAndPhoneInOrder) {
  struct Case {
    std::string_view name;
    std::optional<std::string_view> company;
    std::optional<std::string_view> phone;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"Ayşe Çelik", std::nullopt, std::nullopt, "ayse celik"},
      {"Ayşe Çelik", "Işık Ltd.", std::nullopt, "ayse celik isik ltd."},
      {"Ayşe Çelik", std::nullopt, "0532 111", "ayse celik 0532 111"},
      {"Ayşe Çelik", "Işık Ltd.", "0532 111", "ayse celik isik ltd. 0532 111"},
      {"  İLKER  ", "", std::nullopt, fold_search_text("  İLKER   ")},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(party_search_text(k.name, k.company, k.phone), k.expected) << k.name;
  }
}

TEST(PartyTest, LoadReadsEveryFieldAndOnlyInItsBook) {
  CardBook t;
  const std::int64_t id = insert_test_party(t.c, t.b.id, "Ali Usta", "ali usta", /*archived=*/true);
  exec_or_throw(t.c, "UPDATE parties SET phone = '0555', company = 'Usta Yapı', note = 'not', role = 'SUPPLIER'"
                     " WHERE id = " + id_text(id));
  const std::int64_t plain = insert_test_party(t.c, t.b.id, "Veli");

  EXPECT_EQ(ok(load_party(t.c, t.b.id, id)), (Party{id, "Ali Usta", "0555", "Usta Yapı", "not", "SUPPLIER", true}));
  EXPECT_EQ(ok(load_party(t.c, t.b.id, plain)),
            (Party{plain, "Veli", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}));
  const std::int64_t other_book = testing::insert_test_book(t.c, "Başka");
  EXPECT_EQ(load_party(t.c, other_book, id).error(), AppError::business_rule("party_not_found"));
  EXPECT_EQ(load_party(t.c, t.b.id, 9999).error(), AppError::business_rule("party_not_found"));
}

TEST(PartyTest, QueryListsArchivedTooBySearchTextThenId) {
  CardBook t;
  const std::int64_t zeki = insert_test_party(t.c, t.b.id, "Zeki", "zeki");
  const std::int64_t ayse2 = insert_test_party(t.c, t.b.id, "AYŞE", "ayse", /*archived=*/true);
  const std::int64_t ayse1 = insert_test_party(t.c, t.b.id, "Ayşe", "ayse");
  const std::int64_t can = insert_test_party(t.c, t.b.id, "Can", "can");
  insert_test_party(t.c, testing::insert_test_book(t.c, "Başka"), "Aaa", "aaa");

  std::vector<std::pair<std::int64_t, bool>> listed;
  for (const Party& p : ok(query_parties(t.c, t.b.id))) listed.emplace_back(p.id, p.archived);
  EXPECT_EQ(listed, (std::vector<std::pair<std::int64_t, bool>>{
                        {ayse2, true}, {ayse1, false}, {can, false}, {zeki, false}}));

  exec_or_throw(t.c, "UPDATE parties SET name = CAST(x'E2' AS TEXT) WHERE id = " + id_text(can));
  EXPECT_EQ(query_parties(t.c, t.b.id).error().code, "database_error");
}

// --- row readers of the ledger's own statements ----------------------------------

// Runs a SELECT of literal values and hands its row to the reader.
template <class Reader>
auto read_literal_row(Connection& c, const std::string& select, Reader reader) {
  Statement statement = std::move(c.prepare(select)).value();
  EXPECT_TRUE(statement.step().value_or(false)) << select;
  return reader(statement);
}

TEST(LedgerRowReaderTest, PartyEntryRow) {
  testing::TestDatabase db;
  struct Case {
    std::string values;
    const char* code;  // nullptr: reads
  };
  const std::vector<Case> cases = {
      {"7, '2026-05-01', 'INCOME', 'satış', 300", nullptr},
      {"7, '2026-05-01', 'INCOME', NULL, 0", nullptr},
      {"7, '2026-05-32', 'INCOME', NULL, 0", "invalid_date"},
      {"7, '2026-05-01', 'income', NULL, 0", "invalid_entry_kind"},
      {"7, '2026-05-32', 'income', NULL, 0", "invalid_date"},
      {"7, '2026-05-01', 'INCOME', NULL, NULL", "database_error"},
      {"7, '2026-05-01', 'INCOME', NULL, '300'", "database_error"},
      {"7, 20260501, 'INCOME', NULL, 300", "database_error"},
  };
  for (const Case& k : cases) {
    auto row = read_literal_row(db.connection(), "SELECT " + k.values, read_party_entry_row);
    if (k.code == nullptr) {
      ASSERT_TRUE(row.has_value()) << k.values << ": " << row.error().one_line();
      EXPECT_EQ(row->id, 7);
      EXPECT_EQ(row->date, date_of("2026-05-01"));
      EXPECT_EQ(row->kind, EntryKind::Income);
    } else {
      ASSERT_FALSE(row.has_value()) << k.values;
      EXPECT_EQ(row.error().code, k.code) << k.values;
    }
  }
  auto full = read_literal_row(db.connection(), "SELECT " + cases[0].values, read_party_entry_row);
  EXPECT_EQ(full.value(), (PartyEntry{7, date_of("2026-05-01"), EntryKind::Income, "satış", 300}));
}

TEST(LedgerRowReaderTest, InterbookRow) {
  testing::TestDatabase db;
  struct Case {
    std::string values;
    const char* code;
    bool outgoing;
  };
  const std::vector<Case> cases = {
      {"3, '2026-05-01', 'aktarım', 1, 'Kasa', 250, 'İş', 'Banka'", nullptr, true},
      {"3, '2026-05-01', NULL, 0, 'Kasa', 250, 'İş', 'Banka'", nullptr, false},
      {"3, '2026-05-01', NULL, -4, 'Kasa', 250, 'İş', 'Banka'", nullptr, true},
      // An entry without a cash or bank line yields NULL names and amount.
      {"3, '2026-05-01', NULL, 1, NULL, NULL, 'İş', NULL", "database_error", false},
      {"3, '2026-05-01', NULL, 1, 'Kasa', 250, 'İş', NULL", "database_error", false},
      {"3, '2026-02-29', NULL, 1, 'Kasa', 250, 'İş', 'Banka'", "invalid_date", false},
  };
  for (const Case& k : cases) {
    auto row = read_literal_row(db.connection(), "SELECT " + k.values, read_interbook_row);
    if (k.code == nullptr) {
      ASSERT_TRUE(row.has_value()) << k.values << ": " << row.error().one_line();
      EXPECT_EQ(row->outgoing, k.outgoing) << k.values;
      EXPECT_EQ(row->account_name, "Kasa");
      EXPECT_EQ(row->amount, 250);
      EXPECT_EQ(row->other_book_name, "İş");
      EXPECT_EQ(row->other_account_name, "Banka");
    } else {
      ASSERT_FALSE(row.has_value()) << k.values;
      EXPECT_EQ(row.error().code, k.code) << k.values;
    }
  }
}

// --- VAT rates ---------------------------------------------------------------------

TEST(TaxRateListTest, ActiveRatesAscendingWithZeroFirst) {
  CardBook t;
  const std::string book = id_text(t.b.id);
  exec_or_throw(t.c, "INSERT INTO tax_rates (book_id, name, rate_micro, archived_at) VALUES"
                     " (" + book + ", 'KDV 20', 200000, NULL), (" + book + ", 'Eski 18', 180000, '2026-01-01T00:00:00Z'),"
                     " (" + book + ", 'KDV 1', 10000, NULL), (" + book + ", 'İstisna', 0, NULL),"
                     " (" + book + ", 'Yine 20', 200000, NULL)");
  const std::int64_t other = testing::insert_test_book(t.c, "Başka");
  exec_or_throw(t.c, "INSERT INTO tax_rates (book_id, name, rate_micro) VALUES (" + id_text(other) + ", 'X', 5)");
  EXPECT_EQ(ok(list_tax_rates(t.c, t.b.id)), (std::vector<std::int64_t>{0, 10'000, 200'000, 200'000}));
  EXPECT_TRUE(ok(list_tax_rates(t.c, other + 1)).empty());
}

TEST(CardPartyCacheTest, OftenRunStatementsStayPrepared) {
  CardBook t;
  const std::int64_t entry = t.card_purchase("2026-03-01", 10);
  const std::int64_t party = insert_test_party(t.c, t.b.id, "Ali");
  const std::int64_t book = t.b.id;
  const std::int64_t card = t.b.card.id;
  struct Case {
    const char* name;
    bool cached;
    std::function<bool(Connection&)> run;
  };
  const std::vector<Case> cases = {
      {"list_card_statement_lines", true,
       [&](Connection& c) { return list_card_statement_lines(c, book, card).has_value(); }},
      {"load_card_settings", true, [&](Connection& c) { return load_card_settings(c, card).has_value(); }},
      {"card_installment_count", true, [&](Connection& c) { return card_installment_count(c, entry).has_value(); }},
      {"query_parties", true, [&](Connection& c) { return query_parties(c, book).has_value(); }},
      {"list_tax_rates", true, [&](Connection& c) { return list_tax_rates(c, book).has_value(); }},
      {"load_party", false, [&](Connection& c) { return load_party(c, book, party).has_value(); }},
      {"set_card_installments", false,
       [&](Connection& c) { return set_card_installments(c, book, entry, 3).has_value(); }},
  };
  for (const Case& k : cases) {
    Connection fresh = std::move(open_database(t.db.path())).value();
    ASSERT_TRUE(k.run(fresh)) << k.name;
    ASSERT_TRUE(k.run(fresh)) << k.name;
    EXPECT_EQ(fresh.cached_count(), k.cached ? 1u : 0u) << k.name;
  }
}

}  // namespace
}  // namespace ov
