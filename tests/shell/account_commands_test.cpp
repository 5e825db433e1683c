// The money account commands through the real dispatcher: the account view
// with card limits, kinds and opening balances, corrections of the opening
// balance, the archive rules and the currency list.
#include <gtest/gtest.h>

#include "book_command_fixture.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class AccountCommands : public ::testing::Test {
 protected:
  AccountCommands() { book = make_book(h, "Ev"); }

  std::string view(std::int64_t id, const std::string& name, const char* kind, const char* variant,
                   const char* currency, const char* balance, const char* base, bool archived = false,
                   const char* limit = "null", const char* available = "null") {
    return R"({"id":)" + num(id) + R"(,"name":")" + name + R"(","kind":")" + kind + R"(","variant":)" + variant +
           R"(,"currency":")" + currency + R"(","balance":")" + balance + R"(","baseValue":")" + base +
           R"(","archived":)" + (archived ? "true" : "false") + R"(,"creditLimit":)" + limit +
           R"(,"available":)" + available + "}";
  }
  Reply add(const std::string& input, const char* today = "2025-03-01") {
    return h.call("add_account", with_book(book, R"("input":)" + input + R"(,"today":")" + today + "\""));
  }
  Reply update(std::int64_t id, const std::string& input, const char* today = "2025-03-01") {
    return h.call("update_account", with_book(book, R"("accountId":)" + num(id) + R"(,"input":)" + input +
                                                        R"(,"today":")" + today + "\""));
  }
  Reply archive(std::int64_t id, bool on) {
    return h.call("set_account_archived",
                  with_book(book, R"("accountId":)" + num(id) + R"(,"archived":)" + (on ? "true" : "false")));
  }
  std::int64_t count(const std::string& sql) { return query_int(h.db(), sql); }
  std::int64_t opening_entries(const char* status = "POSTED") {
    return count("SELECT COUNT(*) FROM entries WHERE book_id = " + num(book) + " AND kind = 'OPENING' AND status = '" +
                 status + "'");
  }
  void spend_on(std::int64_t account, const char* amount, const char* key) {
    auto r = h.call("add_transaction",
                    with_book(book, R"("income":false,"input":{"amount":")" + std::string(amount) + R"(","categoryId":)" +
                                        num(account_id(h, book, "Market")) + R"(,"accountId":)" + num(account) +
                                        R"(,"date":"2025-03-02","idempotencyKey":")" + key + R"("})"));
    ASSERT_TRUE(r.ok) << r.json;
  }

  CommandHarness h;
  std::int64_t book = 0;
};

TEST_F(AccountCommands, AddAnswersTheViewAndPostsTheOpeningDatedToday) {
  auto r = add(R"({"kind":"CASH","name":"  Kasa  ","openingAmount":"1.500,00","openingRate":"garbage"})", "2025-02-14");
  ASSERT_TRUE(r.ok) << r.json;
  const std::int64_t id = account_id(h, book, "Kasa");
  EXPECT_EQ(r.json, view(id, "Kasa", "CASH", "null", "TRY", "150000", "150000"));
  EXPECT_EQ(query_text(h.db(), "SELECT date FROM entries WHERE kind = 'OPENING'"), "2025-02-14");

  auto other = add(R"(["OTHER","Yemek Kartı"])");
  ASSERT_TRUE(other.ok) << other.json;
  EXPECT_EQ(other.json, view(account_id(h, book, "Yemek Kartı"), "Yemek Kartı", "BANK", R"("OTHER")", "TRY", "0", "0"));
  EXPECT_EQ(opening_entries(), 1);
}

TEST_F(AccountCommands, KindAndOpeningRefusalsLeaveNoAccount) {
  const struct {
    const char* input;
    const char* code;
  } cases[] = {
      {R"({"kind":"FOREIGN","name":"A","currency":"TRY"})", "currency_required"},
      {R"({"kind":"FOREIGN","name":"A","currency":"XAU-GRAM"})", "currency_required"},
      {R"({"kind":"FOREIGN","name":"A","currency":"  "})", "currency_required"},
      {R"({"kind":"FOREIGN","name":"A","currency":null})", "currency_required"},
      {R"({"kind":"FOREIGN","name":"A","currency":"ZZZ"})", "unknown_currency"},
      {R"({"kind":"FOREIGN","name":"A","currency":"US$"})", "invalid_currency"},
      {R"({"kind":"FOREIGN","name":"A","currency":"USD","openingAmount":"100"})", "exchange_rate_required"},
      {R"({"kind":"FOREIGN","name":"A","currency":"USD","openingAmount":"100","openingRate":"0"})",
       "invalid_exchange_rate"},
      {R"({"kind":"LOAN","name":"A"})", "invalid_account_kind"},
      {R"({"kind":"cash","name":"A"})", "invalid_account_kind"},
      {R"({"kind":"CASH","name":" "})", "name_required"},
      {R"({"kind":"CASH","name":"A","openingAmount":"-5"})", "amount_must_be_positive"},
      {R"({"kind":"CASH","name":"A","openingAmount":"1,234"})", "too_many_decimals"},
      {R"({"kind":"CASH","name":"A","openingAmount":"abc"})", "invalid_amount"},
      {R"({"kind":"CREDIT_CARD","name":"A","card":{"statementDay":0}})", "invalid_statement_day"},
      {R"({"kind":"BANK","name":" Kasa "})", "already_exists"},  // one asset name, whatever the subtype
  };
  make_account(h, book, R"({"kind":"CASH","name":"Kasa"})");
  const std::int64_t before = count("SELECT COUNT(*) FROM accounts");
  for (const auto& c : cases) EXPECT_EQ(add(c.input).code(), c.code) << c.input;
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(h.call("add_account", with_book(999, R"("input":{"kind":"CASH","name":"A"},"today":"2025-03-01")")).code(),
            "not_found");
}

TEST_F(AccountCommands, ZeroOrEmptyOpeningPostsNothingAndACardOnCashIsIgnored) {
  for (const char* input : {R"({"kind":"CASH","name":"A","openingAmount":"0"})",
                            R"({"kind":"BANK","name":"B","openingAmount":"  "})",
                            R"({"kind":"CASH","name":"C","card":{"limit":"100","statementDay":5,"dueDay":15}})"})
    ASSERT_TRUE(add(input).ok) << input;
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_settings"), 0);
}

TEST_F(AccountCommands, CardDebtReadsPositiveWithLimitAndAvailable) {
  const std::int64_t card =
      make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart","card":{"limit":"10.000,00","statementDay":5,"dueDay":15}})");
  const std::int64_t bare = make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Limitsiz"})");
  spend_on(card, "1.500,00", "k1");
  auto list = h.call("list_accounts", with_book(book));
  ASSERT_TRUE(list.ok) << list.json;
  EXPECT_EQ(list.json, "[" + view(card, "Kart", "CREDIT_CARD", "null", "TRY", "150000", "150000", false,
                                  R"("1000000")", R"("850000")") +
                           "," + view(bare, "Limitsiz", "CREDIT_CARD", "null", "TRY", "0", "0") + "]");
  auto detail = h.call("get_account", with_book(book, R"("accountId":)" + num(card)));
  ASSERT_TRUE(detail.ok) << detail.json;
  EXPECT_EQ(json::write(*parsed(detail).find("card")), R"({"limitText":"10.000,00","statementDay":5,"dueDay":15})");
}

TEST_F(AccountCommands, ListLeavesOutArchivedSystemAndCategoryAccountsInIdOrder) {
  const std::int64_t a = make_account(h, book, R"({"kind":"CASH","name":"A"})");
  const std::int64_t b = make_account(h, book, R"({"kind":"BANK","name":"B"})");
  const std::int64_t c = make_account(h, book, R"({"kind":"FOREIGN","name":"C","currency":"EUR"})");
  insert_test_account(h.db(), book, AccountSubtype::Receivable, "Alacak");
  ASSERT_TRUE(archive(b, true).ok);
  const auto ids = [&](const std::string& extra) {
    std::vector<std::int64_t> out;
    const json::Value v = parsed(h.call("list_accounts", with_book(book, extra)));
    for (const auto& item : v.items()) out.push_back(item.find("id")->as_int());
    return out;
  };
  EXPECT_EQ(ids(""), (std::vector<std::int64_t>{a, c}));
  EXPECT_EQ(ids(R"("includeArchived":null)"), (std::vector<std::int64_t>{a, c}));
  EXPECT_EQ(ids(R"("includeArchived":true)"), (std::vector<std::int64_t>{a, b, c}));
  auto all = parsed(h.call("list_accounts", with_book(book, R"("includeArchived":true)")));
  EXPECT_TRUE(all.items()[1].find("archived")->as_bool());
  EXPECT_EQ(all.items()[2].find("currency")->as_string(), "EUR");
}

TEST_F(AccountCommands, ForeignOpeningDetailShowsTheTypedAmountAndRate) {
  const std::int64_t usd = make_account(
      h, book, R"({"kind":"FOREIGN","name":"Dolar","currency":" USD ","openingAmount":"1.000,00","openingRate":"34,5"})");
  auto r = h.call("get_account", with_book(book, R"("accountId":)" + num(usd)));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"({"account":)" + view(usd, "Dolar", "BANK", "null", "USD", "100000", "3450000") +
                        R"(,"openingText":"1.000,00","openingRateText":"34,5","card":null})");
  const std::int64_t cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa"})");
  EXPECT_EQ(h.call("get_account", with_book(book, R"("accountId":)" + num(cash))).json,
            R"({"account":)" + view(cash, "Kasa", "CASH", "null", "TRY", "0", "0") +
                R"(,"openingText":"","openingRateText":"","card":null})");
  const struct {
    std::int64_t id;
    const char* code;
  } refusals[] = {{999, "account_not_found"}, {account_id(h, book, "Market"), "invalid_account_kind"},
                  {account_id(h, book, "Açılış Bakiyeleri"), "invalid_account_kind"}};
  for (const auto& c : refusals)
    EXPECT_EQ(h.call("get_account", with_book(book, R"("accountId":)" + num(c.id))).code(), c.code);
}

TEST_F(AccountCommands, UpdateWithStoredValuesOrANullAmountChangesNothing) {
  const std::int64_t cash =
      make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"250"})", "2025-01-10");
  const std::string unchanged = view(cash, "Kasa", "CASH", "null", "TRY", "25000", "25000");
  EXPECT_EQ(update(cash, R"({"name":"Kasa","openingAmount":"250,00"})").json, unchanged);
  EXPECT_EQ(update(cash, R"({"name":"Kasa","openingAmount":null,"openingRate":"99"})").json, unchanged);
  EXPECT_EQ(update(cash, R"(["  Kasa  "])").json, unchanged);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 1);
  EXPECT_EQ(opening_entries("VOID"), 0);
}

TEST_F(AccountCommands, OpeningCorrections) {
  const std::int64_t cash =
      make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"100"})", "2025-01-10");
  // A different amount voids the old entry and posts the new one on its date.
  auto changed = update(cash, R"({"name":"Kasa","openingAmount":"175"})", "2025-03-05");
  ASSERT_TRUE(changed.ok) << changed.json;
  EXPECT_EQ(changed.json, view(cash, "Kasa", "CASH", "null", "TRY", "17500", "17500"));
  EXPECT_EQ(query_text(h.db(), "SELECT date FROM entries WHERE kind = 'OPENING' AND status = 'POSTED'"), "2025-01-10");
  EXPECT_EQ(query_text(h.db(), "SELECT void_reason FROM entries WHERE status = 'VOID'"), "başlangıç parası düzeltildi");
  // A blank amount removes the opening balance.
  ASSERT_TRUE(update(cash, R"({"name":"Kasa","openingAmount":" "})").ok);
  EXPECT_EQ(opening_entries(), 0);
  EXPECT_EQ(opening_entries("VOID"), 2);
  // On an account without opening entries: blank changes nothing, an amount posts one dated today.
  ASSERT_TRUE(update(cash, R"({"name":"Kasa","openingAmount":""})").ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries"), 2);
  auto fresh = update(cash, R"({"name":"Kasa","openingAmount":"40"})", "2025-03-07");
  EXPECT_EQ(fresh.json, view(cash, "Kasa", "CASH", "null", "TRY", "4000", "4000"));
  EXPECT_EQ(query_text(h.db(), "SELECT date FROM entries WHERE kind = 'OPENING' AND status = 'POSTED'"), "2025-03-07");
}

TEST_F(AccountCommands, UpdateRefusalsWriteNothing) {
  const std::int64_t cash =
      make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"100"})", "2025-01-10");
  const std::string sixty(60, 'k');
  ASSERT_TRUE(update(cash, R"({"name":"  )" + sixty + R"(  "})").ok);
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM accounts WHERE id = " + num(cash)), sixty);
  const struct {
    std::int64_t id;
    std::string input;
    const char* code;
  } cases[] = {
      {cash, R"({"name":")" + sixty + R"(k"})", "name_too_long"},
      {cash, R"({"name":""})", "name_required"},
      {cash, R"({"name":"Market2","openingAmount":"-1"})", "amount_must_be_positive"},
      {account_id(h, book, "Market"), R"({"name":"X"})", "invalid_account_kind"},
      {999, R"({"name":"X"})", "account_not_found"},
  };
  for (const auto& c : cases) EXPECT_EQ(update(c.id, c.input).code(), c.code) << c.input;
  // A correction refused by the period lock keeps the old name too.
  exec_or_throw(h.db(), "UPDATE books SET lock_date = '2025-02-01' WHERE id = " + num(book));
  EXPECT_EQ(update(cash, R"({"name":"Yeni Kasa","openingAmount":"300"})").code(), "period_locked");
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM accounts WHERE id = " + num(cash)), sixty);
  EXPECT_EQ(opening_entries(), 1);
  EXPECT_EQ(opening_entries("VOID"), 0);
}

TEST_F(AccountCommands, ForeignCorrectionThatWouldLeaveTheHistoryNegativeIsRefused) {
  const std::int64_t usd = make_account(
      h, book, R"({"kind":"FOREIGN","name":"Dolar","currency":"USD","openingAmount":"100","openingRate":"30"})");
  const std::int64_t cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa"})");
  auto sent = h.call("add_transfer", with_book(book, R"("input":{"fromId":)" + num(usd) + R"(,"toId":)" + num(cash) +
                                                         R"(,"amount":"80","receivedAmount":"2.560","date":"2025-03-02"})"));
  ASSERT_TRUE(sent.ok) << sent.json;
  EXPECT_EQ(update(usd, R"({"name":"Dolar","openingAmount":"50","openingRate":"30"})").code(), "foreign_history_conflict");
  EXPECT_EQ(opening_entries(), 1);
}

TEST_F(AccountCommands, ArchiveRules) {
  const std::int64_t cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"10"})");
  const std::int64_t bank = make_account(h, book, R"({"kind":"BANK","name":"Banka"})");
  const std::int64_t card = make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart"})");
  EXPECT_EQ(archive(cash, true).code(), "account_has_balance");
  auto card_gone = archive(card, true);
  EXPECT_EQ(card_gone.json, view(card, "Kart", "CREDIT_CARD", "null", "TRY", "0", "0", true));
  EXPECT_EQ(archive(999, true).code(), "account_not_found");
  EXPECT_EQ(archive(account_id(h, book, "Market"), true).code(), "invalid_account_kind");
  // The cash account holds a balance, so the bank account is the last one that could go.
  ASSERT_TRUE(update(cash, R"({"name":"Kasa","openingAmount":""})").ok);
  ASSERT_TRUE(archive(bank, true).ok);
  EXPECT_EQ(archive(cash, true).code(), "last_account");
  EXPECT_EQ(archive(bank, false).json, view(bank, "Banka", "BANK", "null", "TRY", "0", "0"));
  EXPECT_EQ(archive(card, false).json, view(card, "Kart", "CREDIT_CARD", "null", "TRY", "0", "0"));
}

TEST_F(AccountCommands, CurrenciesListTheFiatOnesLiraFirst) {
  EXPECT_EQ(h.call("list_currencies", "{}").json,
            R"([{"code":"TRY","name":"Türk lirası","symbol":"₺"},{"code":"EUR","name":"Euro","symbol":"€"},)"
            R"({"code":"GBP","name":"İngiliz sterlini","symbol":"£"},{"code":"USD","name":"ABD doları","symbol":"$"}])");
}

}  // namespace
}  // namespace ov
