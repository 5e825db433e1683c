// The transfer commands through the real dispatcher: the transfer view, the
// kinds by currency pair, keys and corrections, and transfers between books.
#include <gtest/gtest.h>

#include <functional>

#include "book_command_fixture.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class TransferCommands : public ::testing::Test {
 protected:
  TransferCommands() {
    book = make_book(h, "Ev");
    cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"10.000"})");
    bank = make_account(h, book, R"({"kind":"BANK","name":"Banka"})");
    card = make_account(h, book, R"({"kind":"CREDIT_CARD","name":"Kart"})");
    usd = make_account(h, book,
                       R"({"kind":"FOREIGN","name":"Dolar","currency":"USD","openingAmount":"100","openingRate":"30"})");
  }

  static std::string input(std::int64_t from, std::int64_t to, const std::string& amount, const std::string& more = "",
                           const char* date = "2025-03-04") {
    return R"({"fromId":)" + num(from) + R"(,"toId":)" + num(to) + R"(,"amount":")" + amount + R"(","date":")" +
           date + "\"" + (more.empty() ? "" : "," + more) + "}";
  }
  Reply add(const std::string& in) { return h.call("add_transfer", with_book(book, R"("input":)" + in)); }
  std::int64_t add_ok(const std::string& in) {
    auto r = add(in);
    EXPECT_TRUE(r.ok) << in << " " << r.json;
    return r.ok ? parsed(r).find("entryId")->as_int() : 0;
  }
  Reply get(std::int64_t entry) { return h.call("get_transfer", with_book(book, R"("entryId":)" + num(entry))); }
  Reply update(std::int64_t entry, const std::string& in) {
    return h.call("update_transfer", with_book(book, R"("entryId":)" + num(entry) + R"(,"input":)" + in));
  }
  std::vector<std::int64_t> listed() {
    std::vector<std::int64_t> ids;
    const json::Value v = parsed(h.call("list_transfers", with_book(book)));
    for (const auto& item : v.items()) ids.push_back(item.find("id")->as_int());
    return ids;
  }

  CommandHarness h;
  std::int64_t book = 0, cash = 0, bank = 0, card = 0, usd = 0;
};

TEST_F(TransferCommands, SameCurrencyTransferViewWithAndWithoutFee) {
  const std::int64_t plain = add_ok(input(cash, bank, "250"));
  EXPECT_EQ(get(plain).json,
            R"({"id":)" + num(plain) + R"(,"date":"2025-03-04","kind":"TRANSFER","description":null,"fromId":)" +
                num(cash) + R"(,"fromName":"Kasa","toId":)" + num(bank) +
                R"(,"toName":"Banka","amount":"25000","currency":"TRY","received":"25000","receivedCurrency":"TRY",)"
                R"("fee":"0","rateText":null,"amountText":"250,00","receivedText":"","feeText":""})");
  const std::int64_t with_fee = add_ok(input(cash, bank, "1.000", R"("fee":"7,5","description":"Havale")"));
  const json::Value v = parsed(get(with_fee));
  EXPECT_EQ(v.find("fee")->as_string(), "750");
  EXPECT_EQ(v.find("feeText")->as_string(), "7,50");
  EXPECT_EQ(v.find("description")->as_string(), "Havale");
  EXPECT_EQ(v.find("amount")->as_string(), "100000");
}

TEST_F(TransferCommands, KindFollowsTheCurrenciesAndTheCard) {
  const std::int64_t payment = add_ok(input(bank, card, "500"));
  const std::int64_t buy = add_ok(input(cash, usd, "3.100", R"("receivedAmount":"100")"));
  const std::int64_t sell = add_ok(input(usd, cash, "50", R"("receivedAmount":"1.600")", "2025-03-05"));
  EXPECT_EQ(parsed(get(payment)).find("kind")->as_string(), "CARD_PAYMENT");
  const json::Value b = parsed(get(buy));
  EXPECT_EQ(b.find("kind")->as_string(), "EXCHANGE");
  EXPECT_EQ(b.find("received")->as_string(), "10000");
  EXPECT_EQ(b.find("receivedCurrency")->as_string(), "USD");
  EXPECT_EQ(b.find("receivedText")->as_string(), "100,00");
  EXPECT_EQ(b.find("rateText")->as_string(), "31");
  const json::Value s = parsed(get(sell));
  EXPECT_EQ(s.find("kind")->as_string(), "EXCHANGE");
  EXPECT_EQ(s.find("currency")->as_string(), "USD");
  EXPECT_EQ(s.find("amount")->as_string(), "5000");
  EXPECT_EQ(s.find("amountText")->as_string(), "50,00");
}

TEST_F(TransferCommands, Refusals) {
  const std::int64_t eur = make_account(h, book, R"({"kind":"FOREIGN","name":"Avro","currency":"EUR"})");
  const std::int64_t market = account_id(h, book, "Market");
  const struct {
    std::string input;
    const char* code;
  } cases[] = {
      {input(cash, cash, "10"), "transfer_same_account"},
      {input(market, cash, "10"), "invalid_account_kind"},
      {input(cash, market, "10"), "invalid_account_kind"},
      {input(card, cash, "10"), "invalid_account_kind"},
      {input(cash, 999, "10"), "account_not_found"},
      {input(cash, bank, "0"), "amount_must_be_positive"},
      {input(cash, bank, "abc"), "invalid_amount"},
      {input(cash, bank, "1,234"), "too_many_decimals"},
      {input(cash, bank, "10", R"("fee":"0")"), "amount_must_be_positive"},
      {input(bank, card, "10", R"("fee":"1")"), "transfer_fee_not_supported"},
      {input(usd, card, "10"), "card_payment_needs_base_account"},
      {input(cash, usd, "10"), "received_amount_required"},
      {input(cash, usd, "10", R"("receivedAmount":"  ")"), "received_amount_required"},
      {input(usd, eur, "10", R"("receivedAmount":"9")"), "transfer_between_currencies_unsupported"},
      {input(usd, cash, "500", R"("receivedAmount":"15.000")"), "insufficient_quantity"},
  };
  for (const auto& c : cases) EXPECT_EQ(add(c.input).code(), c.code) << c.input;
  EXPECT_EQ(h.call("add_transfer", with_book(999, R"("input":)" + input(cash, bank, "10"))).code(), "not_found");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE kind <> 'OPENING'"), 0);
}

TEST_F(TransferCommands, OneKeyPostsOnceAndTheArrayFormIsRead) {
  const std::string in = input(cash, bank, "10", R"("idempotencyKey":"k-1")");
  auto first = add(in);
  const std::int64_t id = parsed(first).find("entryId")->as_int();
  EXPECT_EQ(first.json, R"({"entryId":)" + num(id) + R"(,"duplicate":false})");
  EXPECT_EQ(add(in).json, R"({"entryId":)" + num(id) + R"(,"duplicate":true})");
  const std::int64_t arrayed =
      add_ok("[" + num(cash) + "," + num(bank) + R"(,"20",null,"1","2025-03-06","Dizi","k-2"])");
  const json::Value v = parsed(get(arrayed));
  EXPECT_EQ(v.find("description")->as_string(), "Dizi");
  EXPECT_EQ(v.find("fee")->as_string(), "100");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE kind = 'TRANSFER'"), 2);
}

TEST_F(TransferCommands, UpdateKeepsTheIdAndTheKind) {
  const std::int64_t id = add_ok(input(cash, bank, "10"));
  EXPECT_EQ(update(id, input(cash, bank, "15", R"("description":"Düzeltme","idempotencyKey":"ignored")")).json, "null");
  const json::Value v = parsed(get(id));
  EXPECT_EQ(v.find("id")->as_int(), id);
  EXPECT_EQ(v.find("amount")->as_string(), "1500");
  EXPECT_EQ(v.find("description")->as_string(), "Düzeltme");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entry_revisions WHERE entry_id = " + num(id)), 1);
  EXPECT_EQ(update(id, input(cash, usd, "10", R"("receivedAmount":"1")")).code(), "entry_kind_is_fixed");
  EXPECT_EQ(parsed(get(id)).find("amount")->as_string(), "1500");
  EXPECT_EQ(update(999999, input(cash, bank, "1")).code(), "entry_not_found");
  // A cancelled transfer leaves the list and can no longer be edited.
  ASSERT_TRUE(h.call("undo_transaction", with_book(book, R"("entryId":)" + num(id))).ok);
  EXPECT_EQ(update(id, input(cash, bank, "20")).code(), "entry_not_editable");
  EXPECT_TRUE(listed().empty());
}

TEST_F(TransferCommands, ListIsNewestFirstAndIgnoresOtherEntries) {
  const std::int64_t early = add_ok(input(cash, bank, "1", "", "2025-03-01"));
  const std::int64_t a = add_ok(input(cash, bank, "2", "", "2025-03-09"));
  const std::int64_t b = add_ok(input(bank, cash, "3", "", "2025-03-09"));
  auto income = h.call("add_transaction",
                       with_book(book, R"("income":true,"input":{"amount":"10","categoryId":)" +
                                           num(account_id(h, book, "Maaş")) + R"(,"accountId":)" + num(cash) +
                                           R"(,"date":"2025-03-10"})"));
  ASSERT_TRUE(income.ok) << income.json;
  EXPECT_EQ(listed(), (std::vector<std::int64_t>{b, a, early}));
  EXPECT_EQ(get(parsed(income).find("entryId")->as_int()).code(), "entry_not_found");
  EXPECT_EQ(h.call("list_transfers", with_book(999)).code(), "not_found");
  EXPECT_EQ(h.call("get_transfer", with_book(999, R"("entryId":1)")).code(), "not_found");
}

TEST_F(TransferCommands, HoldingsTradesAreNoTransfers) {
  const auto trade = [&](const char* command, const char* unit, const char* quantity, const char* total,
                         std::int64_t account) {
    const Reply r = h.call(command, with_book(book, R"("input":{"unit":")" + std::string(unit) +
                                                        R"(","quantity":")" + quantity + R"(","total":")" + total +
                                                        R"(","accountId":)" + num(account) +
                                                        R"(,"date":"2025-03-05"})"));
    EXPECT_TRUE(r.ok) << command << " " << r.json;
    return r.ok ? parsed(r).find("entryId")->as_int() : 0;
  };
  const std::int64_t moved = add_ok(input(cash, bank, "100"));
  const std::int64_t exchanged = add_ok(input(cash, usd, "300", R"("receivedAmount":"10")"));
  struct Case {
    const char* what;
    std::function<std::int64_t()> trade;
  };
  const Case cases[] = {
      {"a gold purchase", [&] { return trade("buy_gold", "XAU-GRAM", "2", "5.000", cash); }},
      {"a gold sale", [&] { return trade("sell_gold", "XAU-GRAM", "1", "2.600", bank); }},
      {"a silver purchase", [&] { return trade("buy_gold", "XAG-GRAM", "10", "400", bank); }},
      {"a cancelled sale", [&] {
         const std::int64_t sale = trade("sell_gold", "XAG-GRAM", "5", "210", cash);
         EXPECT_TRUE(h.call("cancel_gold_move", with_book(book, R"("entryId":)" + num(sale))).ok);
         return sale;
       }},
  };
  for (const Case& c : cases) {
    const std::int64_t entry = c.trade();
    const Reply list = h.call("list_transfers", with_book(book));
    ASSERT_TRUE(list.ok) << c.what << " " << list.json;
    EXPECT_EQ(listed(), (std::vector<std::int64_t>{exchanged, moved})) << c.what;
    EXPECT_EQ(get(entry).code(), "entry_not_found") << c.what;
  }
  // Edited as a transfer, a trade would lose its holding line.
  const std::int64_t bought = trade("buy_gold", "XAU-GRAM", "1", "2.500", cash);
  const std::string before = query_text(h.db(), "SELECT group_concat(account_id || ':' || amount) FROM entry_lines "
                                                "WHERE entry_id = " + num(bought));
  EXPECT_EQ(update(bought, input(cash, usd, "300", R"("receivedAmount":"10")")).code(), "entry_kind_is_fixed");
  EXPECT_EQ(query_text(h.db(), "SELECT group_concat(account_id || ':' || amount) FROM entry_lines WHERE entry_id = " +
                                   num(bought)),
            before);

  // A transfer that really lacks its sending money line still fails the list.
  const std::int64_t fee = query_int(h.db(), "SELECT id FROM accounts WHERE subtype = 'TRANSFER_FEE' AND book_id = " +
                                                 num(book));
  const AccountRef bank_ref{bank, AccountSubtype::Bank, "TRY"};
  const AccountRef fee_ref{fee, AccountSubtype::TransferFee, "TRY"};
  const std::int64_t damaged =
      post_test_entry(h.db(), book, two_line_draft(EntryKind::Transfer, date_of("2025-03-06"), bank_ref, fee_ref, 500));
  EXPECT_EQ(h.call("list_transfers", with_book(book)).code(), "transfer_lines_incomplete");
  EXPECT_EQ(get(damaged).code(), "transfer_lines_incomplete");
}

TEST_F(TransferCommands, ListHoldsAtMostTheHundredNewest) {
  for (int i = 0; i < 102; ++i) {
    const std::string day = i < 2 ? "2025-02-01" : "2025-03-01";
    add_ok(input(cash, bank, "1", "", day.c_str()));
  }
  const auto ids = listed();
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(query_text(h.db(), "SELECT date FROM entries WHERE id = " + num(ids.back())), "2025-03-01");
}

class InterbookCommands : public ::testing::Test {
 protected:
  InterbookCommands() {
    ev = make_book(h, "Ev");
    ev_cash = make_account(h, ev, R"({"kind":"CASH","name":"Kasa","openingAmount":"1.000"})");
    is = make_book(h, "İş");
    is_cash = make_account(h, is, R"({"kind":"CASH","name":"İş Kasası"})");
  }
  std::string input(std::int64_t from, std::int64_t to_book, std::int64_t to, const std::string& tail = "") {
    return "[" + num(from) + "," + num(to_book) + "," + num(to) + R"(,"50","2025-03-04")" + tail + "]";
  }
  Reply add(std::int64_t book, const std::string& in) {
    return h.call("add_interbook_transfer", with_book(book, R"("input":)" + in));
  }

  CommandHarness h;
  std::int64_t ev = 0, ev_cash = 0, is = 0, is_cash = 0;
};

TEST_F(InterbookCommands, OneKeyPostsOnePairListedFromBothSides) {
  EXPECT_EQ(h.call("list_interbook_transfers", with_book(ev)).json, "[]");
  const std::string keyed = input(ev_cash, is, is_cash, R"(,"Harçlık","k-1")");
  auto first = add(ev, keyed);
  ASSERT_TRUE(first.ok) << first.json;
  const std::int64_t out = parsed(first).find("entryId")->as_int();
  EXPECT_EQ(first.json, R"({"entryId":)" + num(out) + R"(,"duplicate":false})");
  EXPECT_EQ(add(ev, keyed).json, R"({"entryId":)" + num(out) + R"(,"duplicate":true})");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM interbook_transfers"), 1);
  EXPECT_EQ(h.call("list_interbook_transfers", with_book(ev)).json,
            R"([{"id":)" + num(out) +
                R"(,"date":"2025-03-04","description":"Harçlık","outgoing":true,"account":"Kasa","amount":"5000",)"
                R"("otherBook":"İş","otherAccount":"İş Kasası"}])");
  const std::int64_t in = query_int(h.db(), "SELECT in_entry_id FROM interbook_transfers");
  EXPECT_EQ(h.call("list_interbook_transfers", with_book(is)).json,
            R"([{"id":)" + num(in) +
                R"(,"date":"2025-03-04","description":"Harçlık","outgoing":false,"account":"İş Kasası","amount":"5000",)"
                R"("otherBook":"Ev","otherAccount":"Kasa"}])");
  // The five-value array without description and key is read too.
  ASSERT_TRUE(add(ev, input(ev_cash, is, is_cash)).ok);
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM interbook_transfers"), 2);
  // A cancelled pair leaves the list.
  ASSERT_TRUE(h.call("undo_transaction", with_book(ev, R"("entryId":)" + num(out))).ok);
  EXPECT_EQ(parsed(h.call("list_interbook_transfers", with_book(ev))).items().size(), 1u);
}

TEST_F(InterbookCommands, RefusalsLeaveNoHalfPair) {
  const std::int64_t ev_bank = make_account(h, ev, R"({"kind":"BANK","name":"Banka"})");
  const std::int64_t dollars = make_book(h, "Dolar", R"(["personal"])", R"("USD")");
  const std::int64_t dollar_cash = make_account(h, dollars, R"({"kind":"CASH","name":"Nakit"})");
  const std::int64_t card = make_account(h, is, R"({"kind":"CREDIT_CARD","name":"Kart"})");
  const struct {
    std::string input;
    const char* code;
  } cases[] = {
      {input(ev_cash, ev, ev_bank), "interbook_same_book"},
      {input(ev_cash, 999, is_cash), "not_found"},
      {input(ev_cash, is, card), "invalid_account_kind"},
      {input(is_cash, is, ev_cash), "account_not_found"},
      {input(ev_cash, dollars, dollar_cash), "transfer_currency_mismatch"},
      {"[" + num(ev_cash) + "," + num(is) + "," + num(is_cash) + R"(,"0","2025-03-04"])", "amount_must_be_positive"},
  };
  for (const auto& c : cases) EXPECT_EQ(add(ev, c.input).code(), c.code) << c.input;
  ASSERT_TRUE(h.call("set_book_archived", with_book(is, R"("archived":true)")).ok);
  EXPECT_EQ(add(ev, input(ev_cash, is, is_cash)).code(), "book_archived");
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM entries WHERE kind = 'INTERBOOK'"), 0);
}

}  // namespace
}  // namespace ov
