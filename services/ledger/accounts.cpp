// Money accounts: registration rules shared by every account, the grouped
// balance read, opening balances and their correction, card limits.
#include "services/ledger/accounts.h"
#include "core/money.h"

#include "services/credit/cards.h"

#include <algorithm>
#include <utility>

#include "core/amount_text.h"
#include "core/entry_builders.h"
#include "core/unicode_text.h"
#include "services/ledger/links.h"
#include "storage/repo/reports.h"
#include "services/ledger/names.h"
#include "services/ledger/posting.h"
#include "services/ledger/rate_text.h"
#include "services/ledger/refs.h"
#include "storage/db.h"
#include "storage/error.h"
#include "storage/repo/books.h"
#include "storage/repo/cards_parties.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/entries.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kOpeningCorrected = "başlangıç parası düzeltildi";

bool is_money_subtype(AccountSubtype subtype) {
  return subtype == AccountSubtype::Cash || subtype == AccountSubtype::Bank || subtype == AccountSubtype::CreditCard;
}

Result<Amount> add_checked(Amount a, Amount b) { return checked_add(a, b); }
Result<Amount> negate_checked(Amount a) { return checked_sub(0, a); }

Result<Account> read_account_row(const Statement& row) {
  Account account;
  account.id = OV_TRY(row.column_int64(0));
  account.book_id = OV_TRY(row.column_int64(1));
  account.parent_id = OV_TRY(row.column_optional_int64(2));
  account.subtype = OV_TRY(parse_account_subtype(OV_TRY(row.column_text(3))));
  account.account_type = account_type(account.subtype);
  account.name = OV_TRY(row.column_text(4));
  account.currency = OV_TRY(row.column_text(5));
  account.is_system = OV_TRY(row.column_int64(6)) != 0;
  account.archived_at = OV_TRY(row.column_optional_text(7));
  account.variant = OV_TRY(row.column_optional_text(8));
  return account;
}


Result<AccountView> read_back_view(Connection& connection, const Book& book, std::int64_t account_id) {
  const Account account = OV_TRY(load_account(connection, book.id, account_id));
  const auto sums = OV_TRY(account_balance_excluding(connection, book.id, account_id, std::nullopt));
  return account_view(connection, account, sums.amount, sums.foreign_amount, book.base_currency);
}

struct KindMapping {
  AccountSubtype subtype;
  std::optional<std::string> variant;
  bool foreign;
};

Result<KindMapping> map_kind(std::string_view kind) {
  if (kind == "CASH") return KindMapping{AccountSubtype::Cash, std::nullopt, false};
  if (kind == "BANK") return KindMapping{AccountSubtype::Bank, std::nullopt, false};
  if (kind == "OTHER") return KindMapping{AccountSubtype::Bank, std::string("OTHER"), false};
  if (kind == "FOREIGN") return KindMapping{AccountSubtype::Bank, std::nullopt, true};
  if (kind == "CREDIT_CARD") return KindMapping{AccountSubtype::CreditCard, std::nullopt, false};
  return fail(AppError::validation("invalid_account_kind"));
}

Result<std::string> foreign_currency(Connection& connection, const Book& book,
                                     const std::optional<std::string>& given) {
  const AppError required = AppError::validation("currency_required");
  const std::string_view text = given ? trim_white_space(*given) : std::string_view();
  if (text.empty()) return fail(required);
  std::string code = OV_TRY(parse_currency_code(text));
  if (code == book.base_currency) return fail(required);
  if (OV_TRY(load_currency(connection, code)).kind != "FIAT") return fail(required);
  return code;
}

bool same_opening(const OpeningLine& line, const OpeningBalance& opening) {
  if (line.amount != opening.base_amount) return false;
  if (!line.has_foreign) return !opening.foreign_amount;
  return opening.foreign_amount && line.foreign_amount == *opening.foreign_amount &&
         opening.rate_micro && line.rate_micro == *opening.rate_micro;
}

}  // namespace

Result<RegisteredAccount> register_account(Connection& connection, std::int64_t book_id, AccountSubtype subtype,
                                           std::string_view name, const AccountOptions& options,
                                           const Clock& clock) {
  const std::string checked = OV_TRY(checked_name(name));
  const Book book = OV_TRY(load_book(connection, book_id));
  const std::string currency = options.currency.value_or(book.base_currency);
  if (subtype == AccountSubtype::Holding) {
    if (currency == book.base_currency) return fail(AppError::validation("holding_needs_foreign_unit"));
  } else if (currency != book.base_currency && subtype != AccountSubtype::Cash && subtype != AccountSubtype::Bank) {
    return fail(AppError::validation("account_currency_not_allowed"));
  }
  const Currency stored = OV_TRY(load_currency(connection, currency));
  if ((subtype == AccountSubtype::Cash || subtype == AccountSubtype::Bank) && stored.kind != "FIAT")
    return fail(AppError::validation("account_currency_not_allowed"));

  NewAccountRow row;
  row.book_id = book_id;
  row.parent_id = options.parent_id;
  row.subtype = subtype;
  row.name = checked;
  row.currency = currency;
  row.is_system = options.is_system;
  row.variant = options.variant;
  const std::int64_t id = OV_TRY(insert_account(connection, row, clock));
  return RegisteredAccount{id, AccountRef{.id = id, .subtype = subtype, .currency = currency}};
}

Result<AccountView> account_view(Connection& connection, const Account& account, Amount base_sum,
                                 Amount foreign_sum, std::string_view base_currency) {
  AccountView view;
  view.id = account.id;
  view.name = account.name;
  view.kind = account.subtype;
  view.variant = account.variant;
  view.currency = account.currency;
  view.balance = account.currency != base_currency ? foreign_sum : base_sum;
  view.base_value = base_sum;
  if (account.account_type == AccountType::Liability) {
    view.balance = OV_TRY(negate_checked(view.balance));
    view.base_value = OV_TRY(negate_checked(view.base_value));
  }
  view.archived = account.archived_at.has_value();
  if (account.subtype == AccountSubtype::CreditCard) {
    const auto settings = OV_TRY(load_card_settings(connection, account.id));
    if (settings && settings->credit_limit) {
      view.credit_limit = *settings->credit_limit;
      view.available = OV_TRY(add_checked(*settings->credit_limit, base_sum));
    }
  }
  return view;
}

Result<std::vector<AccountView>> load_accounts(Connection& connection, std::int64_t book_id, bool include_archived) {
  const Book book = OV_TRY(load_book(connection, book_id));
  // Only the money accounts' sums are read, each from its own slice of the
  // ledger index, instead of grouping every line of the book.
  Statement statement = OV_TRY(connection.prepare(
      "SELECT a.id, a.book_id, a.parent_id, a.subtype, a.name, a.currency, a.is_system, a.archived_at, a.variant,\n"
      "(SELECT COALESCE(SUM(l.amount), 0) FROM entry_lines l\n"
      " WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id),\n"
      "(SELECT COALESCE(SUM(l.foreign_amount), 0) FROM entry_lines l\n"
      " WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = a.id)\n"
      "FROM accounts a WHERE a.book_id = ?1 AND a.is_system = 0 AND a.subtype IN ('CASH', 'BANK', 'CREDIT_CARD')\n"
      "ORDER BY a.type, a.sort_order, a.name"));
  statement.bind_int64(1, book_id);
  std::vector<AccountView> out;
  while (OV_TRY(statement.step())) {
    const Account account = OV_TRY(read_account_row(statement));
    if (account.is_system || !is_money_subtype(account.subtype)) continue;
    if (account.archived_at && !include_archived) continue;
    const Amount base_sum = OV_TRY(statement.column_int64(9));
    const Amount foreign_sum = OV_TRY(statement.column_int64(10));
    out.push_back(OV_TRY(account_view(connection, account, base_sum, foreign_sum, book.base_currency)));
  }
  std::stable_sort(out.begin(), out.end(), [](const AccountView& a, const AccountView& b) { return a.id < b.id; });
  return out;
}

Result<Account> load_money_account(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  Account account = OV_TRY(load_account(connection, book_id, account_id));
  if (account.is_system || !is_money_subtype(account.subtype))
    return fail(AppError::validation("invalid_account_kind"));
  return account;
}

Result<OpeningBalance> validate_opening_balance(Connection& connection, std::string_view base_currency,
                                                std::string_view account_currency,
                                                const std::optional<std::string>& amount_text,
                                                const std::optional<std::string>& rate_text) {
  if (!amount_text || trim_white_space(*amount_text).empty()) return OpeningBalance{};
  const MinorDigits digits = OV_TRY(currency_minor_digits(connection, account_currency));
  const Amount amount = OV_TRY(parse_amount(*amount_text, digits)).minor;
  if (amount < 0) return fail(AppError::validation("amount_must_be_positive"));
  if (amount == 0) return OpeningBalance{};
  if (account_currency == base_currency) {
    OpeningBalance plain;
    plain.base_amount = amount;
    return plain;
  }

  if (!rate_text || trim_white_space(*rate_text).empty())
    return fail(AppError::validation("exchange_rate_required"));
  const Micro rate = OV_TRY(parse_exchange_rate(*rate_text));
  const MinorDigits base_digits = OV_TRY(currency_minor_digits(connection, base_currency));
  const Amount base = OV_TRY(convert_at_rate(amount, rate, digits, base_digits));
  if (base < 1) return fail(AppError::validation("amount_must_be_positive"));
  return OpeningBalance{.base_amount = base, .foreign_amount = amount, .rate_micro = rate};
}

Status post_opening_entry(Connection& connection, std::int64_t book_id, const AccountRef& account,
                          const OpeningBalance& opening, Date date) {
  if (opening.base_amount < 1) return {};
  const AccountRef opening_account =
      OV_TRY(load_system_account_ref(connection, book_id, AccountSubtype::Opening));
  OpeningBalanceInput input;
  input.account = account;
  input.amount = opening.base_amount;
  if (opening.foreign_amount && opening.rate_micro)
    input.foreign = ForeignBalance{.amount = *opening.foreign_amount, .rate_micro = *opening.rate_micro};
  const EntryDraft draft = OV_TRY(opening_entry_draft(date, input, opening_account));
  OV_TRY(post_entry(connection, book_id, draft, std::nullopt));
  return {};
}

Result<std::vector<OpeningLine>> load_account_movements(Connection& connection, std::int64_t book_id,
                                                        std::int64_t account_id) {
  std::vector<OpeningLine> out;
  for (std::int64_t entry_id : OV_TRY(entry_ids_for_account(connection, book_id, account_id, EntryKind::Opening))) {
    const StoredEntry entry = OV_TRY(load_entry(connection, book_id, entry_id));
    for (const Line& line : entry.lines) {
      if (line.account.id != account_id) continue;
      OpeningLine item;
      item.has_foreign = line.foreign_amount.has_value();
      item.foreign_amount = item.has_foreign ? OV_TRY(ledger_links::abs(*line.foreign_amount)) : 0;
      item.rate_micro = line.rate_micro.value_or(0);
      item.entry_id = entry.id;
      item.date = entry.date;
      item.amount = OV_TRY(ledger_links::abs(line.amount));
      out.push_back(item);
    }
  }
  return out;
}

Result<AccountDetail> load_account_detail(Connection& connection, std::int64_t book_id, std::int64_t account_id) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Account account = OV_TRY(load_money_account(connection, book_id, account_id));
  const std::vector<OpeningLine> lines = OV_TRY(load_account_movements(connection, book_id, account_id));
  AccountDetail detail;
  if (lines.size() == 1 && lines[0].has_foreign) {
    detail.opening_text = OV_TRY(format_amount_for_currency(connection, account.currency, lines[0].foreign_amount));
    detail.opening_rate_text = micro_text(lines[0].rate_micro);
  } else if (lines.size() == 1 && account.currency == book.base_currency) {
    detail.opening_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, lines[0].amount));
  }
  const auto sums = OV_TRY(account_balance_excluding(connection, book_id, account_id, std::nullopt));
  detail.account = OV_TRY(account_view(connection, account, sums.amount, sums.foreign_amount, book.base_currency));
  if (account.subtype == AccountSubtype::CreditCard) {
    CardSettingsView card;
    if (const auto settings = OV_TRY(load_card_settings(connection, account_id))) {
      if (settings->credit_limit)
        card.limit_text = OV_TRY(format_amount_for_currency(connection, book.base_currency, *settings->credit_limit));
      if (settings->statement_day) card.statement_day = *settings->statement_day;
      if (settings->due_day) card.due_day = *settings->due_day;
    }
    detail.card = card;
  }
  return detail;
}

std::int64_t count_other_cash_bank_accounts(const std::vector<AccountView>& accounts, std::int64_t account_id) {
  return std::count_if(accounts.begin(), accounts.end(), [&](const AccountView& a) {
    return (a.kind == AccountSubtype::Cash || a.kind == AccountSubtype::Bank) && a.id != account_id;
  });
}

Result<AccountView> create_account(Connection& connection, std::int64_t book_id, const NewAccount& input, Date today,
                                   const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const KindMapping kind = OV_TRY(map_kind(input.kind));
  AccountOptions options;
  options.variant = kind.variant;
  if (kind.foreign) options.currency = OV_TRY(foreign_currency(connection, book, input.currency));
  return unit_of_work(connection, [&]() -> Result<AccountView> {
    const RegisteredAccount account =
        OV_TRY(register_account(connection, book_id, kind.subtype, input.name, options, clock));
    const OpeningBalance opening = OV_TRY(validate_opening_balance(
        connection, book.base_currency, account.ref.currency, input.opening_amount, input.opening_rate));
    OV_TRY(post_opening_entry(connection, book_id, account.ref, opening, today));
    if (kind.subtype == AccountSubtype::CreditCard && input.card)
      OV_TRY(save_card_settings(connection, book, account.id, *input.card, false, today));
    return read_back_view(connection, book, account.id);
  });
}

Result<AccountView> update_account(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                   const AccountUpdate& input, Date today) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Account account = OV_TRY(load_money_account(connection, book_id, account_id));
  const std::string name = OV_TRY(checked_name(input.name));
  return unit_of_work(connection, [&]() -> Result<AccountView> {
    if (name != account.name) OV_TRY(rename_account(connection, book_id, account_id, name));
    if (input.opening_amount) {
      const OpeningBalance opening = OV_TRY(validate_opening_balance(
          connection, book.base_currency, account.currency, input.opening_amount, input.opening_rate));
      const std::vector<OpeningLine> lines = OV_TRY(load_account_movements(connection, book_id, account_id));
      const AccountRef ref = account_ref(account);
      bool replaced = false;
      if (lines.size() == 1 && same_opening(lines[0], opening)) {
        // unchanged
      } else if (lines.empty()) {
        if (opening.base_amount > 0) {
          OV_TRY(post_opening_entry(connection, book_id, ref, opening, today));
          replaced = true;
        }
      } else {
        const Date first_date = lines[0].date;
        std::vector<std::int64_t> voided;
        for (const OpeningLine& line : lines) {
          if (std::find(voided.begin(), voided.end(), line.entry_id) != voided.end()) continue;
          OV_TRY(void_entry(connection, book_id, line.entry_id, kOpeningCorrected));
          voided.push_back(line.entry_id);
        }
        OV_TRY(post_opening_entry(connection, book_id, ref, opening, first_date));
        replaced = true;
      }
      if (replaced) {
        const AccountRef refs[] = {ref};
        OV_TRY(check_foreign_balances(connection, book, refs));
      }
    }
    if (input.card && account.subtype == AccountSubtype::CreditCard)
      OV_TRY(save_card_settings(connection, book, account_id, *input.card, true, today));
    return read_back_view(connection, book, account_id);
  });
}

Result<AccountView> set_account_archived(Connection& connection, std::int64_t book_id, std::int64_t account_id,
                                         bool archived, const Clock& clock) {
  const Book book = OV_TRY(load_book(connection, book_id));
  const Account account = OV_TRY(load_money_account(connection, book_id, account_id));
  if (archived) {
    const auto sums = OV_TRY(account_balance_excluding(connection, book_id, account_id, std::nullopt));
    if (sums.amount != 0 || sums.foreign_amount != 0) return fail(AppError::business_rule("account_has_balance"));
    if (account.subtype == AccountSubtype::Cash || account.subtype == AccountSubtype::Bank) {
      const auto listed = OV_TRY(load_accounts(connection, book_id, false));
      if (count_other_cash_bank_accounts(listed, account_id) == 0)
        return fail(AppError::business_rule("last_account"));
    }
  }
  OV_TRY(archive_account(connection, book_id, account_id, archived, clock));
  return read_back_view(connection, book, account_id);
}

}  // namespace ov
