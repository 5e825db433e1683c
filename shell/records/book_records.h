// Readers and writers of the book, account, category, transfer, people and
// VAT commands: input records read by key or by position, replies written
// straight into compact JSON with their keys in fixed order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/credit/debts.h"
#include "services/ledger/accounts.h"
#include "services/ledger/categories.h"
#include "services/ledger/interbook.h"
#include "services/ledger/parties.h"
#include "services/ledger/profiles.h"
#include "services/ledger/transfers.h"
#include "services/ledger/vat_rates.h"
#include "services/ledger/workspace.h"
#include "shell/records/fields.h"
#include "storage/json/writer.h"
#include "storage/repo/accounts.h"
#include "storage/repo/cards_parties.h"

namespace ov::records {

// --- readers ------------------------------------------------------------------

// A JSON array of strings (the purpose identifiers of a book).
Read<std::vector<std::string>> read_text_list(const json::Value& v, std::string_view path);
// limit, statementDay, dueDay; a day above 255 fails the read.
Read<CardInput> read_card_input(const json::Value& v, std::string_view path);
// kind, name, currency, openingAmount, openingRate, card.
Read<NewAccount> read_new_account(const json::Value& v, std::string_view path);
// name, openingAmount, openingRate, card.
Read<AccountUpdate> read_account_update(const json::Value& v, std::string_view path);
// fromId, toId, amount, receivedAmount, fee, date, description, idempotencyKey.
Read<NewTransfer> read_new_transfer(const json::Value& v, std::string_view path);
// fromAccountId, toBookId, toAccountId, amount, date, description, idempotencyKey.
Read<NewInterbook> read_new_interbook(const json::Value& v, std::string_view path);
// name, phone, company, note, role; taken as they come, the service checks them.
Read<PartyInput> read_party_input(const json::Value& v, std::string_view path);

// --- writers ------------------------------------------------------------------

std::string write_workspace(const Workspace& ws);
std::string write_app_info(const AppInfo& info);
std::string write_profile_options(const ProfileCatalog& catalog);

void write_account_view(json::Writer& w, const AccountView& a);
std::string write_account_view(const AccountView& a);
std::string write_account_views(const std::vector<AccountView>& accounts);
std::string write_account_detail(const AccountDetail& d);
std::string write_currency_options(const std::vector<Currency>& currencies);

std::string write_category_view(const CategoryView& c);
std::string write_category_views(const std::vector<CategoryView>& categories);

std::string write_transfer_view(const TransferView& t);
std::string write_transfer_views(const std::vector<TransferView>& transfers);
std::string write_interbook_transfers(const std::vector<InterbookTransferRow>& rows);

void write_party_view(json::Writer& w, const PartyView& p);
std::string write_party_view(const PartyView& p);
std::string write_party_views(const std::vector<PartyView>& parties);
void write_debt_view(json::Writer& w, const DebtView& d);
// {"party":…,"debts":[…],"history":[…]}
std::string write_party_detail(const PartyDetail& detail, const std::vector<DebtView>& debts);

std::string write_vat_rates(const std::vector<VatRateView>& rates);

}  // namespace ov::records
