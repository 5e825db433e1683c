// Input records and reply writers of the book, account, category, transfer,
// people and VAT commands.
#include "shell/records/book_records.h"

#include "shell/records/record_support.h"

#include "shell/records/ledger_replies.h"

namespace ov::records {

// Reads one field into `target` or returns the failure from the enclosing reader.
// --- readers ------------------------------------------------------------------

Read<std::vector<std::string>> read_text_list(const json::Value& v, std::string_view path) {
  if (!v.is_array()) return std::unexpected(ReadError{std::string(path), "expected an array of strings"});
  std::vector<std::string> out;
  out.reserve(v.items().size());
  for (std::size_t i = 0; i < v.items().size(); ++i) {
    const json::Value& item = v.items()[i];
    if (!item.is_string())
      return std::unexpected(ReadError{std::string(path) + "[" + std::to_string(i) + "]", "expected a string"});
    out.push_back(item.as_string());
  }
  return out;
}

Read<CardInput> read_card_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"limit", "statementDay", "dueDay"}, path);
  if (!f) return std::unexpected(f.error());
  CardInput out;
  std::optional<std::uint8_t> statement_day;
  std::optional<std::uint8_t> due_day;
  OV_RECORD_FIELD(out.limit, f->opt_text("limit"));
  OV_RECORD_FIELD(statement_day, f->opt_u8("statementDay"));
  OV_RECORD_FIELD(due_day, f->opt_u8("dueDay"));
  if (statement_day) out.statement_day = *statement_day;
  if (due_day) out.due_day = *due_day;
  return out;
}

Read<NewAccount> read_new_account(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"kind", "name", "currency", "openingAmount", "openingRate", "card"}, path);
  if (!f) return std::unexpected(f.error());
  NewAccount out;
  OV_RECORD_FIELD(out.kind, f->text("kind"));
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.currency, f->opt_text("currency"));
  OV_RECORD_FIELD(out.opening_amount, f->opt_text("openingAmount"));
  OV_RECORD_FIELD(out.opening_rate, f->opt_text("openingRate"));
  OV_RECORD_FIELD(out.card, f->opt_record("card", read_card_input));
  return out;
}

Read<AccountUpdate> read_account_update(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"name", "openingAmount", "openingRate", "card"}, path);
  if (!f) return std::unexpected(f.error());
  AccountUpdate out;
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.opening_amount, f->opt_text("openingAmount"));
  OV_RECORD_FIELD(out.opening_rate, f->opt_text("openingRate"));
  OV_RECORD_FIELD(out.card, f->opt_record("card", read_card_input));
  return out;
}

Read<NewTransfer> read_new_transfer(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"fromId", "toId", "amount", "receivedAmount", "fee", "date", "description", "idempotencyKey"},
                      path);
  if (!f) return std::unexpected(f.error());
  NewTransfer out;
  OV_RECORD_FIELD(out.from_id, f->i64("fromId"));
  OV_RECORD_FIELD(out.to_id, f->i64("toId"));
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.received_amount, f->opt_text("receivedAmount"));
  OV_RECORD_FIELD(out.fee, f->opt_text("fee"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<NewInterbook> read_new_interbook(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"fromAccountId", "toBookId", "toAccountId", "amount", "date", "description", "idempotencyKey"},
                      path);
  if (!f) return std::unexpected(f.error());
  NewInterbook out;
  OV_RECORD_FIELD(out.from_account_id, f->i64("fromAccountId"));
  OV_RECORD_FIELD(out.to_book_id, f->i64("toBookId"));
  OV_RECORD_FIELD(out.to_account_id, f->i64("toAccountId"));
  OV_RECORD_FIELD(out.amount, f->text("amount"));
  OV_RECORD_FIELD(out.date, f->date("date"));
  OV_RECORD_FIELD(out.description, f->opt_text("description"));
  OV_RECORD_FIELD(out.idempotency_key, f->opt_text("idempotencyKey"));
  return out;
}

Read<PartyInput> read_party_input(const json::Value& v, std::string_view path) {
  auto f = Fields::of(v, {"name", "phone", "company", "note", "role"}, path);
  if (!f) return std::unexpected(f.error());
  PartyInput out;
  OV_RECORD_FIELD(out.name, f->text("name"));
  OV_RECORD_FIELD(out.phone, f->opt_text("phone"));
  OV_RECORD_FIELD(out.company, f->opt_text("company"));
  OV_RECORD_FIELD(out.note, f->opt_text("note"));
  OV_RECORD_FIELD(out.role, f->opt_text("role"));
  return out;
}


// --- writers ------------------------------------------------------------------

namespace {

void write_book(json::Writer& w, const Book& b) {
  w.begin_object().key("id").integer(b.id).key("name").string(b.name).key("currency").string(b.base_currency);
  w.key("profiles").begin_array();
  for (const auto& p : b.profiles) w.string(p);
  w.end_array()
      .key("isSample").boolean(b.is_sample)
      .key("archived").boolean(b.archived)
      .key("vatEnabled").boolean(b.vat_enabled)
      .end_object();
}

void write_category(json::Writer& w, const CategoryView& c) {
  w.begin_object()
      .key("id").integer(c.id)
      .key("name").string(c.name)
      .key("parentId").optional_integer(c.parent_id)
      .key("archived").boolean(c.archived)
      .key("entryCount").integer(c.entry_count)
      .end_object();
}

void write_transfer(json::Writer& w, const TransferView& t) {
  w.begin_object().key("id").integer(t.id).key("date");
  write_date(w, t.date);
  w.key("kind").string(as_str(t.kind))
      .key("description").optional_string(t.description)
      .key("fromId").integer(t.from_id)
      .key("fromName").string(t.from_name)
      .key("toId").integer(t.to_id)
      .key("toName").string(t.to_name)
      .key("amount").money(t.amount)
      .key("currency").string(t.currency)
      .key("received").money(t.received)
      .key("receivedCurrency").string(t.received_currency)
      .key("fee").money(t.fee)
      .key("rateText").optional_string(t.rate_text)
      .key("amountText").string(t.amount_text)
      .key("receivedText").string(t.received_text)
      .key("feeText").string(t.fee_text)
      .end_object();
}

void write_interbook_row(json::Writer& w, const InterbookTransferRow& r) {
  w.begin_object().key("id").integer(r.id).key("date");
  write_date(w, r.date);
  w.key("description").optional_string(r.description)
      .key("outgoing").boolean(r.outgoing)
      .key("account").string(r.account_name)
      .key("amount").money(r.amount)
      .key("otherBook").string(r.other_book_name)
      .key("otherAccount").string(r.other_account_name)
      .end_object();
}

void write_history_item(json::Writer& w, const PartyHistoryItem& h) {
  w.begin_object().key("id").integer(h.id).key("date");
  write_date(w, h.date);
  w.key("kind").string(as_str(h.kind))
      .key("description").optional_string(h.description)
      .key("amount").money(h.amount)
      .end_object();
}

}  // namespace

std::string write_workspace(const Workspace& ws) {
  json::Writer w;
  w.begin_object().key("setupComplete").boolean(ws.setup_complete).key("activeBook");
  if (ws.active_book)
    write_book(w, *ws.active_book);
  else
    w.null();
  w.key("books").begin_array();
  for (const Book& b : ws.books) write_book(w, b);
  w.end_array().key("modules").begin_array();
  for (const ModuleVisibility& m : ws.modules)
    w.begin_object().key("id").string(m.id).key("visible").boolean(m.visible).end_object();
  w.end_array().end_object();
  return w.take();
}

std::string write_app_info(const AppInfo& info) {
  json::Writer w;
  w.begin_object()
      .key("name").string(info.name)
      .key("version").string(info.version)
      .key("identifier").string(info.identifier)
      .key("dataDir").string(info.data_dir)
      .key("dataDirLooksSynced").boolean(info.data_dir_looks_synced)
      .key("schemaVersion").integer(info.schema_version)
      .key("os").string(info.os)
      .key("arch").string(info.arch)
      .end_object();
  return w.take();
}

std::string write_profile_options(const ProfileCatalog& catalog) {
  return write_array(catalog.profiles, [](json::Writer& w, const Profile& p) {
    w.begin_object()
        .key("id").string(p.id)
        .key("label").string(p.label)
        .key("description").string(p.description)
        .key("suggestedBookName").string(p.book_name)
        .end_object();
  });
}

void write_account_view(json::Writer& w, const AccountView& a) {
  w.begin_object()
      .key("id").integer(a.id)
      .key("name").string(a.name)
      .key("kind").string(as_str(a.kind))
      .key("variant").optional_string(a.variant)
      .key("currency").string(a.currency)
      .key("balance").money(a.balance)
      .key("baseValue").money(a.base_value)
      .key("archived").boolean(a.archived)
      .key("creditLimit").optional_money(a.credit_limit)
      .key("available").optional_money(a.available)
      .end_object();
}

std::string write_account_view(const AccountView& a) {
  json::Writer w;
  write_account_view(w, a);
  return w.take();
}

std::string write_account_views(const std::vector<AccountView>& accounts) {
  return write_array(accounts, [](json::Writer& w, const AccountView& a) { write_account_view(w, a); });
}

std::string write_account_detail(const AccountDetail& d) {
  json::Writer w;
  w.begin_object().key("account");
  write_account_view(w, d.account);
  w.key("openingText").string(d.opening_text).key("openingRateText").string(d.opening_rate_text).key("card");
  if (d.card)
    w.begin_object()
        .key("limitText").string(d.card->limit_text)
        .key("statementDay").optional_integer(d.card->statement_day)
        .key("dueDay").optional_integer(d.card->due_day)
        .end_object();
  else
    w.null();
  w.end_object();
  return w.take();
}

std::string write_currency_options(const std::vector<Currency>& currencies) {
  return write_array(currencies, [](json::Writer& w, const Currency& c) {
    w.begin_object().key("code").string(c.code).key("name").string(c.name).key("symbol").string(c.symbol).end_object();
  });
}

std::string write_category_view(const CategoryView& c) {
  json::Writer w;
  write_category(w, c);
  return w.take();
}

std::string write_category_views(const std::vector<CategoryView>& categories) {
  return write_array(categories, write_category);
}

std::string write_transfer_view(const TransferView& t) {
  json::Writer w;
  write_transfer(w, t);
  return w.take();
}

std::string write_transfer_views(const std::vector<TransferView>& transfers) {
  return write_array(transfers, write_transfer);
}

std::string write_interbook_transfers(const std::vector<InterbookTransferRow>& rows) {
  return write_array(rows, write_interbook_row);
}

void write_party_view(json::Writer& w, const PartyView& p) {
  w.begin_object()
      .key("id").integer(p.id)
      .key("name").string(p.name)
      .key("phone").optional_string(p.phone)
      .key("company").optional_string(p.company)
      .key("note").optional_string(p.note)
      .key("role").optional_string(p.role)
      .key("archived").boolean(p.archived)
      .key("receivable").money(p.receivable)
      .key("payable").money(p.payable)
      .key("entryCount").integer(p.entry_count)
      .end_object();
}

std::string write_party_view(const PartyView& p) {
  json::Writer w;
  write_party_view(w, p);
  return w.take();
}

std::string write_party_views(const std::vector<PartyView>& parties) {
  return write_array(parties, [](json::Writer& w, const PartyView& p) { write_party_view(w, p); });
}

void write_debt_view(json::Writer& w, const DebtView& d) {
  w.begin_object()
      .key("id").integer(d.id)
      .key("receivable").boolean(d.receivable)
      .key("origin").string(d.origin)
      .key("partyId").integer(d.party_id)
      .key("partyName").string(d.party_name)
      .key("date");
  write_date(w, d.date);
  w.key("dueDate");
  write_optional_date(w, d.due_date);
  w.key("description").optional_string(d.description)
      .key("amount").money(d.amount)
      .key("paid").money(d.paid)
      .key("remaining").money(d.remaining)
      .key("writtenOff").money(d.written_off)
      .key("refunded").money(d.refunded)
      .key("done").boolean(d.done)
      .key("overdue").boolean(d.overdue)
      .key("daysLeft").optional_integer(d.days_left)
      .end_object();
}

std::string write_party_detail(const PartyDetail& detail, const std::vector<DebtView>& debts) {
  json::Writer w;
  w.begin_object().key("party");
  write_party_view(w, detail.party);
  w.key("debts").begin_array();
  for (const DebtView& d : debts) write_debt_view(w, d);
  w.end_array().key("history").begin_array();
  for (const PartyHistoryItem& h : detail.history) write_history_item(w, h);
  w.end_array().end_object();
  return w.take();
}

std::string write_vat_rates(const std::vector<VatRateView>& rates) {
  return write_array(rates, [](json::Writer& w, const VatRateView& r) {
    w.begin_object().key("percent").string(r.percent).key("custom").boolean(r.custom).end_object();
  });
}

}  // namespace ov::records
