// The book generator: a deterministic stream of household and small-firm
// entries, posted through the same services the commands use, so that the
// lines, mirrors, search texts and audit rows are what real use leaves.
#include "tools/bench/book_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <span>

#include "core/amount_text.h"
#include "services/ledger/accounts.h"
#include "services/ledger/books.h"
#include "services/ledger/categories.h"
#include "services/ledger/parties.h"
#include "services/ledger/posting.h"
#include "services/ledger/transactions.h"
#include "services/ledger/transfers.h"
#include "storage/data_dir.h"
#include "storage/db.h"
#include "storage/migrations.h"
#include "storage/statement.h"

namespace ov::bench {
namespace {

constexpr std::int64_t kCommitEvery = 5000;

// Descriptions as people type them; the number keeps most rows apart.
constexpr std::array<std::string_view, 12> kExpenseWords = {
    "Market alışverişi", "Elektrik faturası", "Benzin", "Kira ödemesi", "Çay ocağı", "Eczane",
    "Manav", "Su faturası", "Kırtasiye", "Lokanta", "Yedek parça", "Gübre ve tohum"};
constexpr std::array<std::string_view, 6> kIncomeWords = {"Maaş", "Kira geliri", "Satış", "Serbest iş ödemesi",
                                                          "Süt satışı", "Faiz"};
constexpr std::array<std::string_view, 6> kPartyNames = {"Ahmet Yılmaz", "Ayşe Demir", "Çelik Ticaret",
                                                         "Güneş Market", "Öztürk Tarım", "İnce Nakliyat"};
// Subcategories under the first expense categories of the profile, to reach
// about thirty categories with a second level.
constexpr std::array<std::string_view, 12> kSubcategories = {"Ekmek", "Sebze", "Meyve", "Et", "Süt ürünleri",
                                                             "Temizlik", "Akaryakıt", "Bakım", "İlaç",
                                                             "Muayene", "Kitap", "Oyuncak"};

struct BookPlan {
  std::string name;
  std::string currency;
  std::vector<std::string> profiles;
  std::int64_t entries = 0;
  bool full = false;  // the main book: every account kind and the second category level
};

class Generator {
 public:
  Generator(Connection& connection, const GeneratorOptions& options)
      : c_(connection), options_(options), rng_(options.seed) {}

  Result<GeneratedLedger> run() {
    GeneratedLedger ledger;
    ledger.last_day = options_.last_day;
    ledger.first_day = OV_TRY(add_months(options_.last_day, -12 * options_.years, 1));
    first_day_ = ledger.first_day;
    span_days_ = days_between(ledger.first_day, ledger.last_day) + 1;

    const std::int64_t n = options_.entries;
    const std::vector<BookPlan> plans = {
        {"Ev ve işyeri", "TRY", {"personal", "tradesman"}, n, true},
        {"Çiftlik", "TRY", {"farmer"}, std::max<std::int64_t>(n / 20, 50), false},
        {"Euro defteri", "EUR", {"freelancer"}, std::max<std::int64_t>(n / 50, 20), false},
    };
    OV_TRY(c_.exec("BEGIN"));
    for (const BookPlan& plan : plans) ledger.books.push_back(OV_TRY(make_book(plan)));
    OV_TRY(c_.exec("COMMIT"));
    for (std::size_t i = 0; i < plans.size(); ++i) OV_TRY(fill(ledger.books[i], plans[i].entries));
    // The main book is the one the application opens on.
    OV_TRY(activate_book(c_, ledger.books.front().id));
    return ledger;
  }

 private:
  static std::int64_t days_between(Date a, Date b) { return days_from_date(b) - days_from_date(a); }

  Result<GeneratedBook> make_book(const BookPlan& plan) {
    GeneratedBook book;
    const Workspace ws = OV_TRY(create_and_activate_book(c_, plan.profiles, plan.name, plan.currency));
    book.id = ws.active_book->id;
    book.name = plan.name;
    book.currency = plan.currency;
    auto account = [&](std::string kind, std::string name, std::optional<std::string> currency,
                       std::string opening, std::optional<std::string> rate) -> Result<std::int64_t> {
      NewAccount input;
      input.kind = std::move(kind);
      input.name = std::move(name);
      input.currency = std::move(currency);
      input.opening_amount = std::move(opening);
      input.opening_rate = std::move(rate);
      return OV_TRY(create_account(c_, book.id, input, first_day_)).id;
    };
    book.cash = OV_TRY(account("CASH", "Kasa", std::nullopt, "25.000", std::nullopt));
    book.bank = OV_TRY(account("BANK", "Banka", std::nullopt, "150.000", std::nullopt));
    if (plan.full) {
      book.second_bank = OV_TRY(account("BANK", "Maaş hesabı", std::nullopt, "40.000", std::nullopt));
      book.card = OV_TRY(account("CREDIT_CARD", "Kredi kartı", std::nullopt, "", std::nullopt));
      book.usd = OV_TRY(account("FOREIGN", "Dolar hesabı", "USD", "5.000", "30"));
      book.eur = OV_TRY(account("FOREIGN", "Euro hesabı", "EUR", "2.000", "33"));
    }
    for (const CategoryView& cat : OV_TRY(load_categories(c_, book.id, false, false))) book.expense.push_back(cat.id);
    for (const CategoryView& cat : OV_TRY(load_categories(c_, book.id, true, false))) book.income.push_back(cat.id);
    if (book.expense.empty() || book.income.empty()) return fail(AppError::unexpected("generator_no_categories"));
    if (plan.full) {
      const std::vector<std::int64_t> parents = book.expense;
      for (std::size_t i = 0; i < kSubcategories.size(); ++i) {
        const std::int64_t parent = parents[(i / 2) % parents.size()];
        book.expense.push_back(OV_TRY(create_category(c_, book.id, false, kSubcategories[i], parent)).id);
      }
    }
    for (std::string_view name : kPartyNames) {
      PartyInput input;
      input.name = std::string(name);
      parties_[book.id].push_back(OV_TRY(insert_party(c_, book.id, input)).id);
    }
    return book;
  }

  std::uint32_t roll(std::uint32_t below) { return rng_() % below; }

  // Minor units with a long tail: most amounts small, a few large.
  Amount amount(bool income) {
    const std::uint32_t r = roll(100);
    Amount whole = r < 60 ? 5 + roll(400) : r < 90 ? 100 + roll(3000) : 1000 + roll(40000);
    if (income) whole *= 3;
    return whole * 100 + roll(100);
  }

  std::string text(Amount minor) { return format_amount(minor, 2); }

  Result<Date> date_of(std::int64_t i, std::int64_t n) {
    const std::int64_t day = i * span_days_ / std::max<std::int64_t>(n, 1);
    return add_days(first_day_, day);
  }

  Result<std::int64_t> post(GeneratedBook& book, bool income, NewTransaction& t) {
    const PostingResult posted = OV_TRY(post_transaction(c_, book.id, income, t));
    ++book.posted;
    return posted.entry_id;
  }

  Status fill(GeneratedBook& book, std::int64_t n) {
    struct Posted {
      std::int64_t id;
      Amount amount;
      std::int64_t account;
      Date date;
    };
    std::vector<Posted> refundable;  // plain expenses in the base currency, never voided or refunded yet
    const std::vector<std::int64_t> money = [&] {
      std::vector<std::int64_t> ids = {book.cash, book.bank};
      if (book.second_bank != 0) ids.push_back(book.second_bank);
      return ids;
    }();
    const std::vector<std::int64_t>& parties = parties_[book.id];
    OV_TRY(c_.exec("BEGIN"));
    for (std::int64_t i = 0; i < n; ++i) {
      if (i > 0 && i % kCommitEvery == 0) {
        OV_TRY(c_.exec("COMMIT"));
        OV_TRY(c_.exec("BEGIN"));
      }
      const Date date = OV_TRY(date_of(i, n));
      const std::uint32_t r = roll(1000);
      if (r < 15 && !refundable.empty()) {  // a refund of part of a recent expense
        const std::size_t k = refundable.size() - 1 - roll(std::min<std::uint32_t>(50, refundable.size()));
        const Posted original = refundable[k];
        refundable.erase(refundable.begin() + static_cast<std::ptrdiff_t>(k));
        NewRefund refund;
        refund.amount = text(std::max<Amount>(original.amount / 2, 1));
        refund.account_id = original.account;
        refund.date = date;
        refund.description = "İade " + std::to_string(i);
        OV_TRY(create_refund(c_, book.id, original.id, refund));
        ++book.refunds;
        continue;
      }
      if (r < 25 && !refundable.empty()) {  // a mistaken expense undone
        const std::size_t k = refundable.size() - 1 - roll(std::min<std::uint32_t>(50, refundable.size()));
        OV_TRY(undo_entry(c_, book.id, refundable[k].id));
        refundable.erase(refundable.begin() + static_cast<std::ptrdiff_t>(k));
        ++book.voided;
        --i;  // voiding adds no entry; the next step posts one in its place
        continue;
      }
      if (r < 55) {  // money moved between the book's own accounts
        NewTransfer transfer;
        transfer.from_id = r % 2 ? book.cash : book.bank;
        transfer.to_id = r % 2 ? book.bank : book.cash;
        transfer.amount = text(amount(false));
        transfer.date = date;
        transfer.description = "Para aktarma " + std::to_string(i);
        OV_TRY(create_transfer(c_, book.id, transfer));
        ++book.transfers;
        continue;
      }
      NewTransaction t;
      t.date = date;
      if (r < 85 && book.usd != 0) {  // on a foreign-currency account: mostly money in, some out
        const bool income = r < 75;
        const bool dollars = r % 2 == 0;
        t.account_id = dollars ? book.usd : book.eur;
        t.rate = dollars ? "32,5" : "35,25";
        t.amount = text(income ? 20000 + roll(50000) : 1000 + roll(5000));
        t.category_id = income ? book.income[roll(book.income.size())] : book.expense[roll(book.expense.size())];
        t.description = std::string(income ? "Döviz geliri " : "Yurt dışı ödeme ") + std::to_string(i);
        OV_TRY(post(book, income, t));
        continue;
      }
      const bool income = r < 260;
      const Amount minor = amount(income);
      t.amount = text(minor);
      t.category_id = income ? book.income[roll(book.income.size())] : book.expense[roll(book.expense.size())];
      const bool on_card = !income && book.card != 0 && r % 7 == 0;
      t.account_id = on_card ? book.card : money[roll(money.size())];
      if (roll(10) == 0) t.party_id = parties[roll(parties.size())];
      const auto& words = income ? std::span<const std::string_view>(kIncomeWords)
                                 : std::span<const std::string_view>(kExpenseWords);
      // A few entries carry no description at all, as some users leave it.
      if (roll(20) != 0) t.description = std::string(words[roll(words.size())]) + " " + std::to_string(i % 997);
      const std::int64_t id = OV_TRY(post(book, income, t));
      if (!income && !on_card) refundable.push_back({id, minor, t.account_id, date});
      if (refundable.size() > 400) refundable.erase(refundable.begin(), refundable.begin() + 200);
    }
    return c_.exec("COMMIT");
  }

  Connection& c_;
  GeneratorOptions options_;
  std::mt19937 rng_;
  Date first_day_;
  std::int64_t span_days_ = 1;
  std::map<std::int64_t, std::vector<std::int64_t>> parties_;
};

// Minor units as a journal amount: -1234.56
std::string journal_amount(std::int64_t minor) {
  const bool negative = minor < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(minor) : static_cast<std::uint64_t>(minor);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  return buffer;
}

// Journal account names: a type word, then the parent and the account; the
// characters the journal format reads as syntax are replaced.
std::string journal_account(std::string_view type, const std::optional<std::string>& parent, std::string name) {
  std::string out(type);
  if (parent) out += ":" + *parent;
  out += ":" + name;
  for (char& ch : out)
    if (ch == ';' || ch == '(' || ch == ')' || ch == '[' || ch == ']') ch = ' ';
  return out;
}

}  // namespace

Result<GeneratedLedger> generate_ledger(Connection& connection, const GeneratorOptions& options) {
  return Generator(connection, options).run();
}

Result<GeneratedLedger> generate_data_folder(const std::filesystem::path& data_folder,
                                             const GeneratorOptions& options) {
  OV_TRY(prepare_data_folder(data_folder));
  const std::filesystem::path file = database_file_path(data_folder);
  if (std::filesystem::exists(file)) return fail(AppError::business_rule("generator_database_exists"));
  Connection connection = OV_TRY(open_database(file));
  OV_TRY(run_migrations(connection));
  GeneratedLedger ledger = OV_TRY(generate_ledger(connection, options));
  OV_TRY(checkpoint_wal(std::move(connection)));
  return ledger;
}

Status write_journal(Connection& connection, std::int64_t book_id, const std::filesystem::path& path) {
  Statement statement = OV_TRY(connection.prepare(
      "SELECT e.id, e.date, COALESCE(e.description, ''), l.amount, a.type, p.name, a.name\n"
      "FROM entries e JOIN entry_lines l ON l.entry_id = e.id\n"
      "JOIN accounts a ON a.id = l.account_id LEFT JOIN accounts p ON p.id = a.parent_id\n"
      "WHERE e.book_id = ?1 AND e.status = 'POSTED'\n"
      "ORDER BY e.date, e.id, l.line_no"));
  statement.bind_int64(1, book_id);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail(AppError::environment("journal_not_writable"));
  std::int64_t current = -1;
  while (OV_TRY(statement.step())) {
    const std::int64_t entry = OV_TRY(statement.column_int64(0));
    if (entry != current) {
      std::string date = OV_TRY(statement.column_text(1));
      for (char& ch : date)
        if (ch == '-') ch = '/';
      out << (current == -1 ? "" : "\n") << date << " " << OV_TRY(statement.column_text(2)) << "\n";
      current = entry;
    }
    const std::string type = OV_TRY(statement.column_text(4));
    out << "    " << journal_account(type, OV_TRY(statement.column_optional_text(5)), OV_TRY(statement.column_text(6)))
        << "  " << journal_amount(OV_TRY(statement.column_int64(3))) << "\n";
  }
  out.flush();
  if (!out) return fail(AppError::environment("journal_not_writable"));
  return {};
}

}  // namespace ov::bench
