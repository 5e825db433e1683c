// The ledger's vocabulary: entry kinds, account subtypes and types, VAT
// treatments, their one text form each, and the kind-to-subtype rule table.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

#include "core/error.h"

namespace ov {

// The numeric values are stored and compared; the order is fixed.
enum class EntryKind : std::uint8_t {
  Opening = 0,
  Income = 1,
  Expense = 2,
  AssetPurchase = 3,
  Transfer = 4,
  CardPayment = 5,
  ReceivableNew = 6,
  Collection = 7,
  PayableNew = 8,
  Payment = 9,
  LoanDrawdown = 10,
  LoanInstallment = 11,
  Refund = 12,
  Interbook = 13,
  Cogs = 14,
  Exchange = 15,
  WriteOff = 16,
  Adjustment = 17,
};
inline constexpr int kEntryKindCount = 18;

// Each account type is one contiguous run of values (0-6 assets,
// 7-10 liabilities, 11-13 equity, 14-15 income, 16-22 expense).
enum class AccountSubtype : std::uint8_t {
  Cash = 0,
  Bank = 1,
  Holding = 2,
  Receivable = 3,
  Inventory = 4,
  FixedAsset = 5,
  VatInput = 6,
  CreditCard = 7,
  Loan = 8,
  Payable = 9,
  VatOutput = 10,
  Opening = 11,
  Interbook = 12,
  Adjustment = 13,
  IncomeCategory = 14,
  RealizedGain = 15,
  ExpenseCategory = 16,
  Interest = 17,
  LoanFees = 18,
  TransferFee = 19,
  Cogs = 20,
  RealizedLoss = 21,
  BadDebt = 22,
};
inline constexpr int kAccountSubtypeCount = 23;

enum class AccountType : std::uint8_t {
  Asset = 0,
  Liability = 1,
  Equity = 2,
  Income = 3,
  Expense = 4,
};

enum class TaxTreatment : std::uint8_t {
  Output = 0,         // VAT charged on a sale
  Deductible = 1,     // purchase VAT reclaimed on its own line
  NonDeductible = 2,  // purchase VAT that stays part of the cost
};
inline constexpr int kTaxTreatmentCount = 3;

// The one text form of each value ("ASSET_PURCHASE", "FIXED_ASSET", ...).
std::string_view as_str(EntryKind kind);
std::string_view as_str(AccountSubtype subtype);
std::string_view as_str(AccountType type);
std::string_view as_str(TaxTreatment treatment);

std::ostream& operator<<(std::ostream& os, EntryKind kind);
std::ostream& operator<<(std::ostream& os, AccountSubtype subtype);
std::ostream& operator<<(std::ostream& os, AccountType type);
std::ostream& operator<<(std::ostream& os, TaxTreatment treatment);

// Exact, case-sensitive matches of the whole text; a stored text that names
// no value is damaged data, so the failures are Integrity errors
// (invalid_entry_kind, invalid_account_subtype, invalid_tax_treatment).
Result<EntryKind> parse_entry_kind(std::string_view text);
Result<AccountSubtype> parse_account_subtype(std::string_view text);
Result<TaxTreatment> parse_tax_treatment(std::string_view text);

AccountType account_type(AccountSubtype subtype);

// Whether a line of an entry of this kind may stand on an account of this
// subtype. Constant table; allocates nothing.
bool allows(EntryKind kind, AccountSubtype subtype);

// The subtypes of which a balanced entry of the kind needs at least one line:
// empty for TRANSFER, REFUND and EXCHANGE, two for ASSET_PURCHASE.
std::span<const AccountSubtype> required_subtypes(EntryKind kind);

}  // namespace ov
