// People and companies on a real database: the input rules in their order,
// folded-name uniqueness, kinds, balances with their archive rule, and the
// party's recent entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ledger/parties.h"
#include "storage/db.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::FixtureBook;
using testing::TestDatabase;
using testing::create_fixture_book;
using testing::exec_or_throw;
using testing::query_int;
using testing::query_text;

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

PartyInput named(std::string name) {
  PartyInput input;
  input.name = std::move(name);
  return input;
}

TEST(PartyInputTest, RulesApplyInOrderAndBlankOptionalTextsBecomeAbsent) {
  struct Case {
    PartyInput input;
    std::string code;
  };
  const Case cases[] = {
      {{" \t", std::nullopt, std::nullopt, std::nullopt, std::string("lower")}, "name_required"},
      {{repeat("ş", 61), std::nullopt, std::nullopt, std::nullopt, std::string("x")}, "name_too_long"},
      {{"Ali", std::string(repeat("1", 31)), std::nullopt, std::nullopt, std::string("customer")},
       "invalid_party_role"},
      {{"Ali", std::string(repeat("1", 31)), std::nullopt, std::nullopt, std::nullopt}, "text_too_long"},
      {{"Ali", std::nullopt, std::string(repeat("ç", 81)), std::nullopt, std::nullopt}, "text_too_long"},
      {{"Ali", std::nullopt, std::nullopt, std::string(repeat("n", 201)), std::nullopt}, "text_too_long"},
  };
  for (const Case& k : cases) {
    auto checked = validate_party_input(k.input);
    ASSERT_FALSE(checked.has_value()) << k.code;
    EXPECT_EQ(checked.error().code, k.code);
    EXPECT_EQ(checked.error().kind, ErrorKind::Validation);
  }
  auto ok = validate_party_input({"  " + repeat("ğ", 60) + " ", std::string("  "), std::string(repeat("ç", 80)),
                                  std::string(repeat("n", 200)), std::string(" SUPPLIER ")});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->name, repeat("ğ", 60));
  EXPECT_FALSE(ok->phone.has_value());
  EXPECT_EQ(ok->role, "SUPPLIER");
  EXPECT_FALSE(validate_party_input({"Ali", std::nullopt, std::nullopt, std::nullopt, std::string("   ")})
                   .value()
                   .role.has_value());
}

class PartiesTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  FixtureBook book = create_fixture_book(c);
  std::int64_t receivable =
      testing::insert_test_account(c, book.id, AccountSubtype::Receivable, "Alacaklar", "TRY", true).id;
  std::int64_t payable =
      testing::insert_test_account(c, book.id, AccountSubtype::Payable, "Borçlar", "TRY", true).id;

  PartyView add(PartyInput input) {
    auto view = insert_party(c, book.id, input);
    EXPECT_TRUE(view.has_value()) << (view ? "" : view.error().one_line());
    return view.value_or(PartyView{});
  }

  // An entry naming the party, with its debt line on `account`.
  void post_debt(std::int64_t party, std::int64_t account, Amount amount, std::string_view date = "2026-02-01") {
    const std::string p = std::to_string(party);
    exec_or_throw(c, "INSERT INTO entries (book_id, date, kind, status, party_id, created_at, updated_at) VALUES (" +
                         std::to_string(book.id) + ", '" + std::string(date) + "', 'ADJUSTMENT', 'DRAFT', " + p +
                         ", 'x', 'x')");
    const std::string e = std::to_string(c.last_insert_rowid());
    const std::string a = std::to_string(amount);
    exec_or_throw(c, "INSERT INTO entry_lines (entry_id, book_id, line_no, entry_date, account_id, amount, currency, "
                     "party_id) VALUES (" + e + ", " + std::to_string(book.id) + ", 1, '" + std::string(date) +
                         "', " + std::to_string(account) + ", " + a + ", 'TRY', " + p + ")");
    exec_or_throw(c, "INSERT INTO entry_lines (entry_id, book_id, line_no, entry_date, account_id, amount, currency) "
                     "VALUES (" + e + ", " + std::to_string(book.id) + ", 2, '" + std::string(date) + "', " +
                         std::to_string(book.cash.id) + ", " + std::to_string(-amount) + ", 'TRY')");
    exec_or_throw(c, "UPDATE entries SET status = 'POSTED' WHERE id = " + e);
  }
};

TEST_F(PartiesTest, AddStoresTrimmedTextsKindAndSearchText) {
  PartyView person = add({"  Ayşe Yılmaz ", std::string(" "), std::nullopt, std::string(" not "), std::nullopt});
  EXPECT_EQ(person.name, "Ayşe Yılmaz");
  EXPECT_FALSE(person.phone.has_value());
  EXPECT_EQ(person.note, "not");
  EXPECT_EQ(person.entry_count, 0);
  const std::string id = std::to_string(person.id);
  EXPECT_EQ(query_text(c, "SELECT kind FROM parties WHERE id = " + id), "PERSON");
  EXPECT_EQ(query_text(c, "SELECT search_text FROM parties WHERE id = " + id), "ayse yilmaz");

  PartyView firm = add({"Demir", std::string("0555"), std::string("Demir Ltd."), std::nullopt, std::nullopt});
  EXPECT_EQ(query_text(c, "SELECT kind FROM parties WHERE id = " + std::to_string(firm.id)), "COMPANY");
  EXPECT_EQ(query_text(c, "SELECT search_text FROM parties WHERE id = " + std::to_string(firm.id)),
            "demir demir ltd. 0555");
  // Clearing the company makes it a person again.
  ASSERT_TRUE(save_party(c, book.id, firm.id, named("Demir")).has_value());
  EXPECT_EQ(query_text(c, "SELECT kind FROM parties WHERE id = " + std::to_string(firm.id)), "PERSON");

  EXPECT_EQ(insert_party(c, 999, named("Ali")).error().code, "not_found");
}

TEST_F(PartiesTest, FoldedNamesAreUniqueAcrossArchivedPartiesToo) {
  const PartyView ayse = add(named("Ayşe  Yılmaz"));
  const PartyView other = add(named("Mehmet"));
  ASSERT_TRUE(set_party_archived(c, book.id, ayse.id, true).has_value());
  for (const char* clash : {"ayşe yılmaz", "AYSE YILMAZ", "Ayse   Yilmaz", " ayşe yılmaz "}) {
    auto added = insert_party(c, book.id, named(clash));
    ASSERT_FALSE(added.has_value()) << clash;
    EXPECT_EQ(added.error().code, "already_exists");
  }
  EXPECT_TRUE(save_party(c, book.id, ayse.id, named("AYŞE YILMAZ")).has_value());  // its own name
  EXPECT_EQ(save_party(c, book.id, other.id, named("Ayse Yilmaz")).error().code, "already_exists");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM parties"), 2);
}

TEST_F(PartiesTest, SaveOfAnotherBooksPartyIsNotFoundAndChangesNothing) {
  const FixtureBook second = create_fixture_book(c, "İkinci");
  const PartyView stranger = insert_party(c, second.id, named("Yabancı")).value();
  EXPECT_EQ(save_party(c, book.id, stranger.id, named("Yeni Ad")).error().code, "party_not_found");
  EXPECT_EQ(load_party_with_usage(c, second.id, stranger.id).value().name, "Yabancı");
  EXPECT_EQ(load_party_with_usage(c, book.id, stranger.id).error().code, "party_not_found");
  EXPECT_EQ(set_party_archived(c, book.id, stranger.id, true).error().code, "party_not_found");
}

TEST_F(PartiesTest, BalancesCountsAndTheArchiveRule) {
  const PartyView owes = add(named("Borçlu"));
  const PartyView even = add(named("Denk"));
  post_debt(owes.id, receivable, 10000);
  post_debt(even.id, receivable, 10000);
  post_debt(even.id, payable, -10000);

  const PartyView loaded = load_party_with_usage(c, book.id, owes.id).value();
  EXPECT_EQ(loaded.receivable, 10000);
  EXPECT_EQ(loaded.payable, 0);
  EXPECT_EQ(loaded.entry_count, 1);
  EXPECT_EQ(set_party_archived(c, book.id, owes.id, true).error().code, "party_has_balance");
  EXPECT_FALSE(load_party_with_usage(c, book.id, owes.id).value().archived);

  // A receivable and a payable that cancel show zero and allow archiving.
  const PartyView cancelled = load_party_with_usage(c, book.id, even.id).value();
  EXPECT_EQ(cancelled.receivable, 0);
  EXPECT_EQ(cancelled.payable, 0);
  EXPECT_EQ(cancelled.entry_count, 2);
  auto archived = set_party_archived(c, book.id, even.id, true);
  ASSERT_TRUE(archived.has_value());
  EXPECT_TRUE(archived->archived);

  auto active = load_parties(c, book.id, false).value();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].receivable, 10000);
  EXPECT_EQ(load_parties(c, book.id, true).value().size(), 2u);
  EXPECT_TRUE(load_parties(c, 999, true).value().empty());
  EXPECT_FALSE(set_party_archived(c, book.id, even.id, false).value().archived);
}

TEST_F(PartiesTest, DetailListsTheThirtyLatestPostedEntriesNewestFirst) {
  const PartyView party = add(named("Müşteri"));
  for (int day = 1; day <= 28; ++day) {
    char date[11];
    std::snprintf(date, sizeof date, "2026-02-%02d", day);
    post_debt(party.id, receivable, 100 * day, date);
  }
  for (int i = 0; i < 4; ++i) post_debt(party.id, receivable, 7, "2026-03-01");
  auto detail = load_party_detail(c, book.id, party.id, testing::date_of("2026-03-02"));
  ASSERT_TRUE(detail.has_value());
  ASSERT_EQ(detail->history.size(), 30u);
  EXPECT_EQ(date_text(detail->history[0].date), "2026-03-01");
  EXPECT_GT(detail->history[0].id, detail->history[1].id);
  EXPECT_EQ(detail->history[0].amount, 7);
  EXPECT_EQ(date_text(detail->history[29].date), "2026-02-03");
  EXPECT_EQ(detail->party.entry_count, 32);
  EXPECT_EQ(load_party_detail(c, book.id, 999, testing::date_of("2026-03-02")).error().code, "party_not_found");
}

}  // namespace
}  // namespace ov
