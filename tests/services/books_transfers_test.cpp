// Transfers on a real database: the entry kind chosen by the currency pair,
// fees and received amounts, views, corrections, idempotency keys, and
// transfers between books posted as one linked pair or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/ledger/accounts.h"
#include "services/ledger/books.h"
#include "services/ledger/interbook.h"
#include "services/ledger/posting.h"
#include "services/ledger/transfers.h"
#include "storage/db.h"
#include "support_storage/fixture_book.h"

namespace ov {
namespace {

using testing::date_of;
using testing::exec_or_throw;
using testing::query_int;
using testing::query_text;
using testing::TestDatabase;

class TransfersTest : public ::testing::Test {
 protected:
  TestDatabase db;
  Connection& c = db.connection();
  std::int64_t book = make_book("Ev");
  std::int64_t cash = account("CASH", "Kasa", std::nullopt, "1.000");
  std::int64_t bank = account("BANK", "Banka", std::nullopt, "500");
  std::int64_t card = account("CREDIT_CARD", "Kart");
  std::int64_t usd = account("FOREIGN", "Dolar", "USD", "100", "30");
  std::int64_t usd2 = account("FOREIGN", "Dolar 2", "USD");
  std::int64_t eur = account("FOREIGN", "Euro", "EUR", "10", "35");

  std::int64_t make_book(std::string name) {
    return create_and_activate_book(c, {"personal"}, name, std::nullopt).value().active_book->id;
  }
  std::int64_t account(std::string kind, std::string name, std::optional<std::string> currency = std::nullopt,
                       std::optional<std::string> opening = std::nullopt,
                       std::optional<std::string> rate = std::nullopt, std::int64_t in_book = 0) {
    NewAccount input;
    input.kind = std::move(kind);
    input.name = std::move(name);
    input.currency = std::move(currency);
    input.opening_amount = std::move(opening);
    input.opening_rate = std::move(rate);
    auto view = create_account(c, in_book ? in_book : book, input, date_of("2026-01-01"));
    EXPECT_TRUE(view.has_value()) << (view ? "" : view.error().one_line());
    return view ? view->id : 0;
  }
  NewTransfer transfer(std::int64_t from, std::int64_t to, std::string amount) {
    NewTransfer t;
    t.from_id = from;
    t.to_id = to;
    t.amount = std::move(amount);
    t.date = date_of("2026-02-01");
    return t;
  }
  std::string kind_of(std::int64_t entry) {
    return query_text(c, "SELECT kind FROM entries WHERE id = " + std::to_string(entry));
  }
};

TEST_F(TransfersTest, KindFollowsTheCurrencyPair) {
  NewTransfer plain = transfer(cash, bank, "100");
  plain.fee = "2,50";
  plain.received_amount = "ignored";
  auto posted = create_transfer(c, book, plain);
  ASSERT_TRUE(posted.has_value()) << posted.error().one_line();
  EXPECT_EQ(kind_of(posted->entry_id), "TRANSFER");
  auto view = load_transfer(c, book, posted->entry_id).value();
  EXPECT_EQ(view.from_name, "Kasa");
  EXPECT_EQ(view.to_name, "Banka");
  EXPECT_EQ(view.amount, 10000);
  EXPECT_EQ(view.fee, 250);
  EXPECT_EQ(view.fee_text, "2,50");
  EXPECT_EQ(view.received_text, "");
  EXPECT_FALSE(view.rate_text.has_value());

  auto card_payment = create_transfer(c, book, transfer(bank, card, "50"));
  ASSERT_TRUE(card_payment.has_value());
  EXPECT_EQ(kind_of(card_payment->entry_id), "CARD_PAYMENT");
  EXPECT_EQ(load_transfer(c, book, card_payment->entry_id).value().fee_text, "");

  NewTransfer buy = transfer(cash, usd, "340");
  buy.received_amount = "10";
  auto bought = create_transfer(c, book, buy);
  ASSERT_TRUE(bought.has_value()) << bought.error().one_line();
  EXPECT_EQ(kind_of(bought->entry_id), "EXCHANGE");
  auto bought_view = load_transfer(c, book, bought->entry_id).value();
  EXPECT_EQ(bought_view.received, 1000);
  EXPECT_EQ(bought_view.received_currency, "USD");
  EXPECT_EQ(bought_view.received_text, "10,00");
  EXPECT_EQ(bought_view.rate_text, "34");

  // Selling 10 of 110 USD held at an average cost of 3.340 / 110 books a gain.
  NewTransfer sell = transfer(usd, bank, "10");
  sell.received_amount = "400";
  auto sold = create_transfer(c, book, sell);
  ASSERT_TRUE(sold.has_value()) << sold.error().one_line();
  EXPECT_EQ(kind_of(sold->entry_id), "EXCHANGE");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_lines l JOIN accounts a ON a.id = l.account_id WHERE "
                         "a.subtype = 'REALIZED_GAIN' AND l.entry_id = " + std::to_string(sold->entry_id)),
            1);

  auto moved = create_transfer(c, book, transfer(usd, usd2, "5"));
  ASSERT_TRUE(moved.has_value()) << moved.error().one_line();
  EXPECT_EQ(kind_of(moved->entry_id), "TRANSFER");
  EXPECT_EQ(load_transfer(c, book, moved->entry_id).value().amount, 500);

  auto listed = load_transfers(c, book).value();
  EXPECT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0].id, moved->entry_id);  // same date: the later id first
}

TEST_F(TransfersTest, RefusalsLeaveNothingBehind) {
  const std::int64_t market =
      query_int(c, "SELECT id FROM accounts WHERE name = 'Market' AND book_id = " + std::to_string(book));
  struct Case {
    NewTransfer input;
    std::string code;
  };
  auto with = [&](NewTransfer t, auto change) {
    change(t);
    return t;
  };
  const Case cases[] = {
      {transfer(9999, bank, "1"), "account_not_found"},
      {transfer(card, bank, "1"), "invalid_account_kind"},
      {transfer(market, bank, "1"), "invalid_account_kind"},
      {transfer(cash, market, "1"), "invalid_account_kind"},
      {transfer(cash, cash, "1"), "transfer_same_account"},
      {transfer(cash, bank, "abc"), "invalid_amount"},
      {transfer(cash, bank, "0"), "amount_must_be_positive"},
      {transfer(usd, card, "1"), "card_payment_needs_base_account"},
      {with(transfer(bank, card, "1"), [](NewTransfer& t) { t.fee = "1"; }), "transfer_fee_not_supported"},
      {with(transfer(cash, bank, "1"), [](NewTransfer& t) { t.fee = "0"; }), "amount_must_be_positive"},
      {with(transfer(cash, usd, "1"), [](NewTransfer& t) { t.fee = "1"; }), "transfer_fee_not_supported"},
      {with(transfer(cash, usd, "1"), [](NewTransfer& t) { t.received_amount = " "; }), "received_amount_required"},
      {transfer(usd, eur, "1"), "transfer_between_currencies_unsupported"},
      {with(transfer(usd, bank, "1000"), [](NewTransfer& t) { t.received_amount = "1"; }), "insufficient_quantity"},
      {transfer(usd, usd2, "101"), "insufficient_quantity"},
  };
  const std::int64_t entries = query_int(c, "SELECT COUNT(*) FROM entries");
  for (const Case& k : cases) {
    auto posted = create_transfer(c, book, k.input);
    ASSERT_FALSE(posted.has_value()) << k.code;
    EXPECT_EQ(posted.error().code, k.code);
  }
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries"), entries);
  EXPECT_EQ(create_transfer(c, 999, transfer(cash, bank, "1")).error().code, "not_found");
}

TEST_F(TransfersTest, KeysAnswerTheEarlierEntryButNeverOneOfAnotherKind) {
  NewTransfer t = transfer(cash, bank, "10");
  t.idempotency_key = "form-1";
  const PostingResult first = create_transfer(c, book, t).value();
  const PostingResult second = create_transfer(c, book, t).value();
  EXPECT_EQ(second.entry_id, first.entry_id);
  EXPECT_TRUE(second.duplicate);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries WHERE kind = 'TRANSFER'"), 1);

  // The key of a card payment reused for a plain transfer is not that payment.
  NewTransfer pay = transfer(bank, card, "5");
  pay.idempotency_key = "form-2";
  ASSERT_TRUE(create_transfer(c, book, pay).has_value());
  NewTransfer clash = transfer(cash, bank, "5");
  clash.idempotency_key = "form-2";
  auto refused = create_transfer(c, book, clash);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "duplicate_request");
}

TEST_F(TransfersTest, ReviseKeepsTheIdAndTheKind) {
  const PostingResult posted = create_transfer(c, book, transfer(cash, bank, "10")).value();
  NewTransfer changed = transfer(bank, cash, "25");
  changed.description = "düzeltme";
  ASSERT_TRUE(revise_transfer(c, book, posted.entry_id, changed).has_value());
  auto view = load_transfer(c, book, posted.entry_id).value();
  EXPECT_EQ(view.from_id, bank);
  EXPECT_EQ(view.amount, 2500);
  EXPECT_EQ(view.description, "düzeltme");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entry_revisions WHERE entry_id = " + std::to_string(posted.entry_id)),
            1);

  NewTransfer exchange = transfer(cash, usd, "10");
  exchange.received_amount = "1";
  EXPECT_EQ(revise_transfer(c, book, posted.entry_id, exchange).error().code, "entry_kind_is_fixed");
  EXPECT_EQ(load_transfer(c, book, posted.entry_id).value().amount, 2500);
  EXPECT_EQ(revise_transfer(c, book, 9999, changed).error().code, "entry_not_found");

  ASSERT_TRUE(void_entry(c, book, posted.entry_id, "iptal").has_value());
  EXPECT_EQ(revise_transfer(c, book, posted.entry_id, changed).error().code, "entry_not_editable");
  EXPECT_TRUE(load_transfers(c, book).value().empty());
}

TEST_F(TransfersTest, ReviseLeavesTheEntryItselfOutOfTheForeignHistory) {
  // All 100 USD are moved; moving all of them again must count the entry's own
  // dollars as available.
  const PostingResult posted = create_transfer(c, book, transfer(usd, usd2, "100")).value();
  NewTransfer again = transfer(usd, usd2, "100");
  again.description = "aynı";
  EXPECT_TRUE(revise_transfer(c, book, posted.entry_id, again).has_value());
  EXPECT_EQ(revise_transfer(c, book, posted.entry_id, transfer(usd, usd2, "100,01")).error().code,
            "insufficient_quantity");
}

TEST_F(TransfersTest, NonTransferEntriesAreNotFound) {
  const std::int64_t opening = query_int(c, "SELECT MIN(id) FROM entries");
  EXPECT_EQ(load_transfer(c, book, opening).error().code, "entry_not_found");
  EXPECT_EQ(load_transfer(c, 999, opening).error().code, "not_found");
}

class InterbookTransferTest : public TransfersTest {
 protected:
  std::int64_t other = make_book("İş");
  std::int64_t other_cash = account("CASH", "İş Kasası", std::nullopt, std::nullopt, std::nullopt, other);

  NewInterbook interbook(std::string amount) {
    NewInterbook n;
    n.from_account_id = cash;
    n.to_book_id = other;
    n.to_account_id = other_cash;
    n.amount = std::move(amount);
    n.date = date_of("2026-02-01");
    return n;
  }
};

TEST_F(InterbookTransferTest, PostsALinkedPairOnceUnderAKey) {
  NewInterbook n = interbook("75");
  n.idempotency_key = "ib-1";
  const PostingResult first = create_interbook_transfer(c, book, n).value();
  const PostingResult again = create_interbook_transfer(c, book, n).value();
  EXPECT_EQ(again.entry_id, first.entry_id);
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries WHERE kind = 'INTERBOOK'"), 2);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM interbook_transfers"), 1);

  auto here = load_interbook_transfers(c, book).value();
  ASSERT_EQ(here.size(), 1u);
  EXPECT_TRUE(here[0].outgoing);
  EXPECT_EQ(here[0].account_name, "Kasa");
  EXPECT_EQ(here[0].amount, 7500);
  EXPECT_EQ(here[0].other_book_name, "İş");
  EXPECT_EQ(here[0].other_account_name, "İş Kasası");
  auto there = load_interbook_transfers(c, other).value();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_FALSE(there[0].outgoing);
  EXPECT_TRUE(load_interbook_transfers(c, 999).value().empty());

  // A key of this book's plain transfer does not hand that transfer back.
  NewTransfer t = transfer(cash, bank, "1");
  t.idempotency_key = "tr-1";
  ASSERT_TRUE(create_transfer(c, book, t).has_value());
  NewInterbook clash = interbook("1");
  clash.idempotency_key = "tr-1";
  EXPECT_EQ(create_interbook_transfer(c, book, clash).error().code, "duplicate_request");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM interbook_transfers"), 1);
}

TEST_F(InterbookTransferTest, RefusalsInOrderAndNoHalfPair) {
  const std::int64_t usd_book = create_and_activate_book(c, {"custom"}, "Dolar", "USD").value().active_book->id;
  const std::int64_t usd_cash = account("CASH", "Kasa $", std::nullopt, std::nullopt, std::nullopt, usd_book);
  const std::int64_t archived = make_book("Arşiv");
  exec_or_throw(c, "UPDATE books SET archived_at = 'x' WHERE id = " + std::to_string(archived));
  struct Case {
    NewInterbook input;
    std::string code;
  };
  auto with = [&](auto change) {
    NewInterbook n = interbook("10");
    change(n);
    return n;
  };
  const Case cases[] = {
      {with([](NewInterbook& n) { n.to_book_id = 999; }), "not_found"},
      {with([&](NewInterbook& n) { n.to_book_id = archived; }), "book_archived"},
      {with([](NewInterbook& n) { n.from_account_id = 9999; }), "account_not_found"},
      {with([&](NewInterbook& n) { n.from_account_id = card; }), "invalid_account_kind"},
      {with([&](NewInterbook& n) { n.to_account_id = cash; }), "account_not_found"},
      {with([](NewInterbook& n) { n.amount = "0"; }), "amount_must_be_positive"},
      {with([&](NewInterbook& n) { n.to_book_id = book; n.to_account_id = bank; }), "interbook_same_book"},
      {with([&](NewInterbook& n) { n.to_book_id = usd_book; n.to_account_id = usd_cash; }),
       "transfer_currency_mismatch"},
      {with([&](NewInterbook& n) { n.from_account_id = usd; }), "transfer_currency_mismatch"},
  };
  for (const Case& k : cases) {
    auto posted = create_interbook_transfer(c, book, k.input);
    ASSERT_FALSE(posted.has_value()) << k.code;
    EXPECT_EQ(posted.error().code, k.code);
  }
  // The other book's half fails in the locked period: this book's half goes too.
  exec_or_throw(c, "UPDATE books SET lock_date = '2026-03-01' WHERE id = " + std::to_string(other));
  auto locked = create_interbook_transfer(c, book, interbook("10"));
  ASSERT_FALSE(locked.has_value());
  EXPECT_EQ(locked.error().code, "period_locked");
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM entries WHERE kind = 'INTERBOOK'"), 0);
  EXPECT_EQ(query_int(c, "SELECT COUNT(*) FROM interbook_transfers"), 0);
}

}  // namespace
}  // namespace ov
