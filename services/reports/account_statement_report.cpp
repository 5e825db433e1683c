// The statement of one money account over a period with a running balance,
// and the money-account helpers the statement reports share.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/amount_text.h"
#include "core/money.h"
#include "services/reports/engine.h"
#include "services/reports/report_cells.h"
#include "storage/db.h"
#include "storage/repo/accounts.h"
#include "storage/repo/currency_amounts.h"
#include "storage/repo/reports.h"
#include "storage/repo/row_reading.h"
#include "storage/statement.h"

namespace ov {
namespace {

constexpr std::string_view kStatementRowsSql =
    "SELECT e.id, e.date, e.kind, e.description,\n"
    "                 (SELECT COALESCE(p2.name || ' › ', '') || a2.name\n"
    "                    FROM entry_lines l2 JOIN accounts a2 ON a2.id = l2.account_id\n"
    "                    LEFT JOIN accounts p2 ON p2.id = a2.parent_id\n"
    "                   WHERE l2.entry_id = e.id AND l2.account_id <> ?2\n"
    "                   ORDER BY ABS(l2.amount) DESC, l2.line_no LIMIT 1),\n"
    "                 SUM(l.amount), SUM(l.foreign_amount)\n"
    "            FROM entry_lines l JOIN entries e ON e.id = l.entry_id\n"
    "           WHERE l.book_id = ?1 AND l.posted = 1 AND l.account_id = ?2\n"
    "             AND l.entry_date BETWEEN ?3 AND ?4\n"
    "           GROUP BY e.id\n"
    "           ORDER BY e.date, e.id LIMIT ?5 OFFSET ?6";

bool is_money_subtype(AccountSubtype subtype) {
  return subtype == AccountSubtype::Cash || subtype == AccountSubtype::Bank || subtype == AccountSubtype::CreditCard;
}

// How the statement words itself; a card is shown as a debt.
struct StatementWords {
  std::string_view title;
  std::string_view opening;
  std::string_view in;
  std::string_view out;
  std::string_view closing;
  std::string_view balance;
};

StatementWords statement_words(bool card) {
  if (card) {
    return {"Kredi kartı hareketleri", "Dönem başı borç", "Ödeme ve iade", "Harcama", "Dönem sonu borç", "Borç"};
  }
  return {"Hesap hareketleri", "Dönem başı", "Giren", "Çıkan", "Dönem sonu", "Bakiye"};
}

Result<std::vector<AccountStatementRow>> read_movements(const ReportContext& ctx, std::int64_t account_id,
                                                        std::int64_t skip, std::int64_t count) {
  std::vector<AccountStatementRow> rows;
  const std::string from = from_bound_text(ctx.request.from);
  const std::string to = to_bound_text(ctx.request.to);
  OV_TRY(read_report_pages(skip, count, [&](std::int64_t limit, std::int64_t offset) -> Result<std::int64_t> {
    Statement statement = OV_TRY(ctx.connection.prepare_cached(kStatementRowsSql));
    statement.bind_int64(1, ctx.book.id)
        .bind_int64(2, account_id)
        .bind_text(3, from)
        .bind_text(4, to)
        .bind_int64(5, limit)
        .bind_int64(6, offset);
    std::int64_t read = 0;
    while (auto row = OV_TRY(read_account_statement_row(statement))) {
      rows.push_back(std::move(*row));
      ++read;
    }
    return read;
  }));
  return rows;
}

// account_money_cell with the currency's digits already known.
ReportCell account_cell(const Book& book, std::string_view currency, MinorDigits digits, Amount amount) {
  if (currency == book.base_currency) return ReportCell::money(amount);
  return ReportCell::number(format_amount(amount, digits) + " " + std::string(currency));
}

}  // namespace

std::string_view entry_kind_label(EntryKind kind) {
  switch (kind) {
    case EntryKind::Opening: return "Başlangıç parası";
    case EntryKind::Income: return "Gelir";
    case EntryKind::Expense: return "Gider";
    case EntryKind::AssetPurchase: return "Varlık alımı";
    case EntryKind::Transfer: return "Transfer";
    case EntryKind::CardPayment: return "Kart borcu ödemesi";
    case EntryKind::ReceivableNew: return "Alacak (verilen borç)";
    case EntryKind::Collection: return "Tahsilat";
    case EntryKind::PayableNew: return "Borç (alınan borç)";
    case EntryKind::Payment: return "Borç ödemesi";
    case EntryKind::LoanDrawdown: return "Kredi kullanımı";
    case EntryKind::LoanInstallment: return "Kredi taksiti";
    case EntryKind::Refund: return "İade";
    case EntryKind::Interbook: return "Defterler arası transfer";
    case EntryKind::Cogs: return "Satılan malın maliyeti";
    case EntryKind::Exchange: return "Döviz ve altın alım satımı";
    case EntryKind::WriteOff: return "Tahsil edilemeyen alacak";
    case EntryKind::Adjustment: return "Düzeltme";
  }
  return "Düzeltme";
}

Result<ReportCell> account_money_cell(Connection& connection, const Book& book, std::string_view currency,
                                      Amount amount) {
  if (currency == book.base_currency) return ReportCell::money(amount);
  return account_cell(book, currency, OV_TRY(currency_minor_digits(connection, currency)), amount);
}

Result<std::vector<Account>> load_money_accounts(Connection& connection, std::int64_t book_id) {
  std::vector<Account> accounts = OV_TRY(query_accounts(connection, book_id));
  std::erase_if(accounts, [](const Account& account) { return account.is_system || !is_money_subtype(account.subtype); });
  return accounts;
}

Result<ReportView> build_account_statement(const ReportContext& ctx, std::int64_t account_id, bool card_only) {
  const Account account = OV_TRY(load_account(ctx.connection, ctx.book.id, account_id));
  const bool card = account.subtype == AccountSubtype::CreditCard;
  if (!is_money_subtype(account.subtype) || (card_only && !card)) {
    return fail(AppError::business_rule("account_not_found"));
  }
  const bool foreign = account.currency != ctx.book.base_currency;
  const StatementWords words = statement_words(card);

  const AccountSums before = OV_TRY(account_balance_before(ctx.connection, ctx.book.id, account.id, ctx.request.from));
  const AccountPeriodTotals period =
      OV_TRY(account_period_totals(ctx.connection, ctx.book.id, account.id, ctx.request.from, ctx.request.to));
  const Amount opening = foreign ? before.foreign_amount : before.amount;
  const Amount in = foreign ? period.foreign_debit : period.debit;
  const Amount out = foreign ? period.foreign_credit : period.credit;
  const Amount closing = OV_TRY(checked_sub(OV_TRY(checked_add(opening, in)), out));

  const std::int64_t count = period.entry_count;
  const std::int64_t shown = report_rows_wanted(ctx, count);
  const std::int64_t skip = count - shown;
  const std::vector<AccountStatementRow> movements = OV_TRY(read_movements(ctx, account.id, skip, count));

  Amount shown_sum = 0;
  for (const AccountStatementRow& row : movements) {
    shown_sum = OV_TRY(checked_add(shown_sum, foreign ? row.foreign_amount.value_or(0) : row.amount));
  }
  // Starting from what precedes the shown rows keeps the last balance equal
  // to the closing figure even when older rows are left out.
  Amount balance = OV_TRY(checked_sub(closing, shown_sum));

  // Looked up once rather than for each of the three cells of every row.
  const MinorDigits digits =
      foreign ? OV_TRY(currency_minor_digits(ctx.connection, account.currency)) : ctx.minor_digits;
  auto cell = [&](Amount amount) { return account_cell(ctx.book, account.currency, digits, amount); };
  // A card's balance is a debt, shown as a positive figure.
  auto signed_cell = [&](Amount amount) -> Result<ReportCell> {
    return cell(card ? OV_TRY(repo_detail::checked_negate(amount)) : amount);
  };

  ReportTable table;
  table.title = account.name;
  table.columns = {{"Tarih", ColumnKind::Date},
                   {"İşlem", ColumnKind::Text},
                   {"Açıklama", ColumnKind::Text},
                   {"Karşı hesap ya da kategori", ColumnKind::Text},
                   {std::string(words.in), ColumnKind::Money},
                   {std::string(words.out), ColumnKind::Money},
                   {std::string(words.balance), ColumnKind::Money}};
  for (const AccountStatementRow& row : movements) {
    const Amount movement = foreign ? row.foreign_amount.value_or(0) : row.amount;
    balance = OV_TRY(checked_add(balance, movement));
    ReportCell in_cell = ReportCell::empty();
    ReportCell out_cell = ReportCell::empty();
    if (movement > 0) in_cell = cell(movement);
    if (movement < 0) out_cell = cell(OV_TRY(repo_detail::checked_negate(movement)));
    ReportCell balance_cell = OV_TRY(signed_cell(balance));
    table.rows.push_back({ReportCell::make_date(row.date), ReportCell::make_text(std::string(entry_kind_label(row.kind))),
                          text_cell_or_empty(row.description), text_cell_or_empty(row.counter_account),
                          std::move(in_cell), std::move(out_cell), std::move(balance_cell)});
  }
  ReportCell in_cell = cell(in);
  ReportCell out_cell = cell(out);
  ReportCell opening_cell = OV_TRY(signed_cell(opening));
  ReportCell closing_cell = OV_TRY(signed_cell(closing));
  table.total = ReportRow{ReportCell::make_text("Toplam"), ReportCell::empty(), ReportCell::empty(),
                          ReportCell::empty(), in_cell, out_cell, closing_cell};
  table.row_count = static_cast<std::uint64_t>(count);
  if (skip > 0) {
    table.note = "Ekranda en yeni " + std::to_string(shown) + " hareket gösteriliyor; toplam " + std::to_string(count) +
                 " hareket var. Tamamı için raporu dışa aktarın.";
  }

  ReportView view = new_report_view(ctx.book, ctx.request, std::string(words.title), report_period_text(ctx.request));
  view.subject = account.name;
  view.stats = {ReportStat{std::string(words.opening), std::move(opening_cell), std::nullopt, std::nullopt},
                ReportStat{std::string(words.in), std::move(in_cell), std::nullopt, std::nullopt},
                ReportStat{std::string(words.out), std::move(out_cell), std::nullopt, std::nullopt},
                ReportStat{std::string(words.closing), std::move(closing_cell), std::nullopt, std::nullopt}};
  view.tables.push_back(std::move(table));
  if (foreign) view.notes.push_back("Tutarlar hesabın para birimindedir (" + account.currency + ").");
  return view;
}

}  // namespace ov
