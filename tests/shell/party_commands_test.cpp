// The people commands through the real dispatcher: the party view with its
// balances, the input rules, archiving against open balances, and the party
// page with its debts and recent entries.
#include <gtest/gtest.h>

#include "book_command_fixture.h"
#include "storage/json/writer.h"

namespace ov {
namespace {

using namespace testing;

class PartyCommands : public ::testing::Test {
 protected:
  PartyCommands() {
    book = make_book(h, "Ev");
    cash = make_account(h, book, R"({"kind":"CASH","name":"Kasa","openingAmount":"1.000"})");
  }

  Reply add(const std::string& input, std::int64_t in_book = 0) {
    return h.call("add_party", with_book(in_book ? in_book : book, R"("input":)" + input));
  }
  std::int64_t add_ok(const std::string& name) {
    auto r = add(R"({"name":")" + name + R"("})");
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("id")->as_int() : 0;
  }
  Reply update(std::int64_t id, const std::string& input) {
    return h.call("update_party", with_book(book, R"("partyId":)" + num(id) + R"(,"input":)" + input));
  }
  Reply archive(std::int64_t id, bool on) {
    return h.call("set_party_archived",
                  with_book(book, R"("partyId":)" + num(id) + R"(,"archived":)" + (on ? "true" : "false")));
  }
  // A sale or purchase on credit naming the party; its entry id.
  std::int64_t on_credit(std::int64_t party, bool income, const char* amount, const char* date = "2025-03-01",
                         const char* due = "null") {
    const std::int64_t category = account_id(h, book, income ? "Maaş" : "Market");
    auto r = h.call("add_transaction",
                    with_book(book, std::string(R"("income":)") + (income ? "true" : "false") +
                                        R"(,"input":{"amount":")" + amount + R"(","categoryId":)" + num(category) +
                                        R"(,"accountId":)" + num(cash) + R"(,"date":")" + date +
                                        R"(","description":"Veresiye","partyId":)" + num(party) +
                                        R"(,"deferred":{"dueDate":)" + due + "}}"));
    EXPECT_TRUE(r.ok) << r.json;
    return r.ok ? parsed(r).find("entryId")->as_int() : 0;
  }
  static std::string view(std::int64_t id, const char* name, const char* phone = "null", const char* company = "null",
                          const char* note = "null", const char* role = "null", bool archived = false,
                          const char* receivable = "0", const char* payable = "0", int entries = 0) {
    return R"({"id":)" + num(id) + R"(,"name":")" + name + R"(","phone":)" + phone + R"(,"company":)" + company +
           R"(,"note":)" + note + R"(,"role":)" + role + R"(,"archived":)" + (archived ? "true" : "false") +
           R"(,"receivable":")" + receivable + R"(","payable":")" + payable + R"(","entryCount":)" +
           std::to_string(entries) + "}";
  }

  CommandHarness h;
  std::int64_t book = 0;
  std::int64_t cash = 0;
};

TEST_F(PartyCommands, AddTrimsDropsBlankTextsAndSetsTheKind) {
  auto r = add(R"({"name":"  Ali Kaya ","phone":"","company":" Kaya Ltd. ","note":"  ","role":" CUSTOMER "})");
  ASSERT_TRUE(r.ok) << r.json;
  const std::int64_t id = parsed(r).find("id")->as_int();
  EXPECT_EQ(r.json, view(id, "Ali Kaya", "null", R"("Kaya Ltd.")", "null", R"("CUSTOMER")"));
  EXPECT_EQ(query_text(h.db(), "SELECT kind FROM parties WHERE id = " + num(id)), "COMPANY");
  auto cleared = update(id, R"({"name":"Ali Kaya","company":"  ","role":"   "})");
  EXPECT_EQ(cleared.json, view(id, "Ali Kaya"));
  EXPECT_EQ(query_text(h.db(), "SELECT kind FROM parties WHERE id = " + num(id)), "PERSON");
  auto arrayed = add(R"(["Veli"])");
  ASSERT_TRUE(arrayed.ok) << arrayed.json;
  EXPECT_EQ(arrayed.json, view(parsed(arrayed).find("id")->as_int(), "Veli"));
}

TEST_F(PartyCommands, InputRulesAndFoldedNameClashes) {
  const std::int64_t sule = add_ok("Şule Işık");
  ASSERT_TRUE(archive(sule, true).ok);  // an archived name still blocks
  add_ok("Ali  Veli");
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ğ";
  const struct {
    std::string input;
    const char* code;
  } cases[] = {
      {R"({"name":"sule isik"})", "already_exists"},
      {R"({"name":"ŞULE IŞIK"})", "already_exists"},
      {R"({"name":"ali veli"})", "already_exists"},
      {R"({"name":" Ali   Veli "})", "already_exists"},
      {R"({"name":"  "})", "name_required"},
      {R"({"name":")" + sixty + R"(ğ"})", "name_too_long"},
      {R"({"name":"Can","role":"customer"})", "invalid_party_role"},
      {R"({"name":"Can","phone":")" + std::string(31, '5') + R"("})", "text_too_long"},
      {R"({"name":"Can","company":")" + std::string(81, 'c') + R"("})", "text_too_long"},
      {R"({"name":"Can","note":")" + std::string(201, 'n') + R"("})", "text_too_long"},
  };
  for (const auto& c : cases) EXPECT_EQ(add(c.input).code(), c.code) << c.input;
  EXPECT_EQ(query_int(h.db(), "SELECT COUNT(*) FROM parties"), 2);
  EXPECT_TRUE(add(R"({"name":")" + sixty + R"("})").ok);
  EXPECT_EQ(add(R"({"name":"Can"})", 999).code(), "not_found");
}

TEST_F(PartyCommands, UpdateKeepsItsOwnNameAndStaysInsideItsBook) {
  const std::int64_t ali = add_ok("Ali");
  add_ok("Veli");
  EXPECT_EQ(update(ali, R"({"name":"ali","phone":"0555"})").json, view(ali, "ali", R"("0555")"));
  EXPECT_EQ(update(ali, R"({"name":"Veli"})").code(), "already_exists");
  const std::int64_t other = make_book(h, "İş");
  auto foreign = h.call("add_party", with_book(other, R"("input":{"name":"Zeki"})"));
  const std::int64_t zeki = parsed(foreign).find("id")->as_int();
  EXPECT_EQ(update(zeki, R"({"name":"Zeki Bey"})").code(), "party_not_found");
  EXPECT_EQ(query_text(h.db(), "SELECT name FROM parties WHERE id = " + num(zeki)), "Zeki");
}

TEST_F(PartyCommands, ArchivingRefusesAnOpenBalanceButNotBalancesThatCancel) {
  const std::int64_t ali = add_ok("Ali");
  const std::int64_t veli = add_ok("Veli");
  on_credit(ali, true, "100");
  EXPECT_EQ(archive(ali, true).code(), "party_has_balance");
  on_credit(veli, true, "100");
  on_credit(veli, false, "100");
  auto archived = archive(veli, true);
  ASSERT_TRUE(archived.ok) << archived.json;
  EXPECT_EQ(archived.json, view(veli, "Veli", "null", "null", "null", "null", true, "0", "0", 2));
  EXPECT_EQ(archive(veli, false).json, view(veli, "Veli", "null", "null", "null", "null", false, "0", "0", 2));
  EXPECT_EQ(archive(999, false).code(), "party_not_found");
  EXPECT_EQ(query_int(h.db(), "SELECT archived_at IS NULL FROM parties WHERE id = " + num(ali)), 1);
  EXPECT_EQ(parsed(h.call("list_parties", with_book(book))).items()[0].find("receivable")->as_string(), "10000");
}

TEST_F(PartyCommands, ListLeavesOutArchivedPartiesUnlessAsked) {
  const std::int64_t zeki = add_ok("Zeki");
  const std::int64_t ali = add_ok("Ali");
  ASSERT_TRUE(archive(zeki, true).ok);
  const auto ids = [&](const char* include) {
    std::vector<std::int64_t> out;
    const json::Value v = parsed(h.call("list_parties", with_book(book, std::string(R"("includeArchived":)") + include)));
    for (const auto& item : v.items()) out.push_back(item.find("id")->as_int());
    return out;
  };
  EXPECT_EQ(ids("null"), (std::vector<std::int64_t>{ali}));
  EXPECT_EQ(ids("false"), (std::vector<std::int64_t>{ali}));
  EXPECT_EQ(ids("true"), (std::vector<std::int64_t>{ali, zeki}));
  EXPECT_EQ(h.call("list_parties", with_book(999)).json, "[]");
}

TEST_F(PartyCommands, PartyPageWithItsDebtAndHistory) {
  const std::int64_t ali = add_ok("Ali");
  const std::int64_t sale = on_credit(ali, true, "100", "2025-03-01", R"("2025-03-31")");
  auto r = h.call("get_party", with_book(book, R"("partyId":)" + num(ali) + R"(,"today":"2025-03-11")"));
  ASSERT_TRUE(r.ok) << r.json;
  EXPECT_EQ(r.json, R"({"party":)" + view(ali, "Ali", "null", "null", "null", "null", false, "10000", "0", 1) +
                        R"(,"debts":[{"id":)" + num(sale) + R"(,"receivable":true,"origin":"SALE","partyId":)" +
                        num(ali) +
                        R"(,"partyName":"Ali","date":"2025-03-01","dueDate":"2025-03-31","description":"Veresiye",)"
                        R"("amount":"10000","paid":"0","remaining":"10000","writtenOff":"0","refunded":"0",)"
                        R"("done":false,"overdue":false,"daysLeft":20}],"history":[{"id":)" +
                        num(sale) + R"(,"date":"2025-03-01","kind":"INCOME","description":"Veresiye","amount":"10000"}]})");
  const std::int64_t veli = add_ok("Veli");
  EXPECT_EQ(h.call("get_party", with_book(book, R"("partyId":)" + num(veli) + R"(,"today":"2025-03-11")")).json,
            R"({"party":)" + view(veli, "Veli") + R"(,"debts":[],"history":[]})");
  EXPECT_EQ(h.call("get_party", with_book(999, R"("partyId":)" + num(ali) + R"(,"today":"2025-03-11")")).code(),
            "party_not_found");
}

TEST_F(PartyCommands, HistoryHoldsTheThirtyNewestAndDebtsComeNewestFirst) {
  const std::int64_t ali = add_ok("Ali");
  std::vector<std::int64_t> entries;
  for (int day = 1; day <= 31; ++day) {
    const std::string date = "2025-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
    // The oldest debt alone has a due date: it still comes last, by date, not by due date.
    entries.push_back(on_credit(ali, day % 2 == 0, "1", date.c_str(), day == 1 ? R"("2025-02-15")" : "null"));
  }
  const json::Value v = parsed(h.call("get_party", with_book(book, R"("partyId":)" + num(ali) + R"(,"today":"2025-02-01")")));
  const auto& history = v.find("history")->items();
  ASSERT_EQ(history.size(), 30u);
  EXPECT_EQ(history.front().find("id")->as_int(), entries.back());
  EXPECT_EQ(history.back().find("date")->as_string(), "2025-01-02");
  const auto& debts = v.find("debts")->items();
  ASSERT_EQ(debts.size(), 31u);
  EXPECT_EQ(debts.front().find("id")->as_int(), entries.back());
  EXPECT_EQ(debts.back().find("id")->as_int(), entries.front());
  EXPECT_EQ(debts.back().find("origin")->as_string(), "PURCHASE");  // odd days are purchases
  EXPECT_EQ(debts[1].find("origin")->as_string(), "SALE");
}

}  // namespace
}  // namespace ov
