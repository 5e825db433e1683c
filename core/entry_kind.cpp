// Text forms, parsers and the constant rule table of entry kinds and
// account subtypes.
#include "core/entry_kind.h"

#include <array>
#include <cstddef>

namespace ov {
namespace {

constexpr std::array<std::string_view, kEntryKindCount> kKindTexts = {
    "OPENING",       "INCOME",        "EXPENSE",   "ASSET_PURCHASE", "TRANSFER",         "CARD_PAYMENT",
    "RECEIVABLE_NEW", "COLLECTION",   "PAYABLE_NEW", "PAYMENT",       "LOAN_DRAWDOWN",    "LOAN_INSTALLMENT",
    "REFUND",        "INTERBOOK",     "COGS",      "EXCHANGE",       "WRITE_OFF",        "ADJUSTMENT",
};

constexpr std::array<std::string_view, kAccountSubtypeCount> kSubtypeTexts = {
    "CASH",        "BANK",       "HOLDING",         "RECEIVABLE",    "INVENTORY",  "FIXED_ASSET",
    "VAT_INPUT",   "CREDIT_CARD", "LOAN",           "PAYABLE",       "VAT_OUTPUT", "OPENING",
    "INTERBOOK",   "ADJUSTMENT", "INCOME_CATEGORY", "REALIZED_GAIN", "EXPENSE_CATEGORY",
    "INTEREST",    "LOAN_FEES",  "TRANSFER_FEE",    "COGS",          "REALIZED_LOSS", "BAD_DEBT",
};

constexpr std::array<std::string_view, 5> kTypeTexts = {"ASSET", "LIABILITY", "EQUITY", "INCOME", "EXPENSE"};

constexpr std::array<std::string_view, kTaxTreatmentCount> kTreatmentTexts = {"OUTPUT", "DEDUCTIBLE",
                                                                             "NON_DEDUCTIBLE"};

template <class Enum, std::size_t N>
std::string_view text_of(const std::array<std::string_view, N>& texts, Enum value) {
  auto index = static_cast<std::size_t>(value);
  return index < N ? texts[index] : std::string_view{};
}

template <class Enum, std::size_t N>
Result<Enum> parse_in(const std::array<std::string_view, N>& texts, std::string_view text, std::string_view code) {
  for (std::size_t i = 0; i < N; ++i)
    if (texts[i] == text) return static_cast<Enum>(i);
  return fail(AppError::integrity(code));
}

using S = AccountSubtype;

constexpr std::uint32_t bit(S s) { return std::uint32_t{1} << static_cast<unsigned>(s); }

template <class... Ss>
constexpr std::uint32_t bits(Ss... s) {
  return (bit(s) | ...);
}

constexpr std::uint32_t kAllSubtypes = (std::uint32_t{1} << kAccountSubtypeCount) - 1;

constexpr std::array<std::uint32_t, kEntryKindCount> kAllowed = {
    /* OPENING */ bits(S::Cash, S::Bank, S::Holding, S::Receivable, S::Inventory, S::FixedAsset, S::VatInput,
                       S::CreditCard, S::Loan, S::Payable, S::VatOutput, S::Opening),
    /* INCOME */ bits(S::Cash, S::Bank, S::Receivable, S::VatOutput, S::IncomeCategory),
    /* EXPENSE */
    bits(S::Cash, S::Bank, S::VatInput, S::CreditCard, S::Payable, S::RealizedGain, S::ExpenseCategory,
         S::RealizedLoss),
    /* ASSET_PURCHASE */
    bits(S::Cash, S::Bank, S::Inventory, S::FixedAsset, S::VatInput, S::CreditCard, S::Payable),
    /* TRANSFER */ bits(S::Cash, S::Bank, S::TransferFee),
    /* CARD_PAYMENT */ bits(S::Cash, S::Bank, S::CreditCard),
    /* RECEIVABLE_NEW */ bits(S::Cash, S::Bank, S::Receivable),
    /* COLLECTION */ bits(S::Cash, S::Bank, S::Receivable),
    /* PAYABLE_NEW */ bits(S::Cash, S::Bank, S::Payable),
    /* PAYMENT */ bits(S::Cash, S::Bank, S::Payable),
    /* LOAN_DRAWDOWN */ bits(S::Cash, S::Bank, S::Loan, S::LoanFees),
    /* LOAN_INSTALLMENT */ bits(S::Cash, S::Bank, S::Loan, S::Adjustment, S::Interest, S::LoanFees),
    /* REFUND */
    bits(S::Cash, S::Bank, S::Receivable, S::Inventory, S::FixedAsset, S::VatInput, S::CreditCard, S::Payable,
         S::VatOutput, S::IncomeCategory, S::RealizedGain, S::ExpenseCategory, S::RealizedLoss),
    /* INTERBOOK */ bits(S::Cash, S::Bank, S::Interbook),
    /* COGS */ bits(S::Inventory, S::Cogs),
    /* EXCHANGE */ bits(S::Cash, S::Bank, S::Holding, S::RealizedGain, S::RealizedLoss),
    /* WRITE_OFF */ bits(S::Receivable, S::BadDebt),
    /* ADJUSTMENT */ kAllSubtypes,
};

constexpr AccountSubtype kReqOpening[] = {S::Opening};
constexpr AccountSubtype kReqIncome[] = {S::IncomeCategory};
constexpr AccountSubtype kReqExpense[] = {S::ExpenseCategory};
constexpr AccountSubtype kReqAssetPurchase[] = {S::Inventory, S::FixedAsset};
constexpr AccountSubtype kReqCreditCard[] = {S::CreditCard};
constexpr AccountSubtype kReqReceivable[] = {S::Receivable};
constexpr AccountSubtype kReqPayable[] = {S::Payable};
constexpr AccountSubtype kReqLoan[] = {S::Loan};
// A payment too small to reach the principal still settles interest and fees.
constexpr AccountSubtype kReqLoanPayment[] = {S::Loan, S::Interest, S::LoanFees};
constexpr AccountSubtype kReqInterbook[] = {S::Interbook};
constexpr AccountSubtype kReqCogs[] = {S::Cogs};
constexpr AccountSubtype kReqBadDebt[] = {S::BadDebt};
constexpr AccountSubtype kReqAdjustment[] = {S::Adjustment};

}  // namespace

std::string_view as_str(EntryKind kind) { return text_of(kKindTexts, kind); }
std::string_view as_str(AccountSubtype subtype) { return text_of(kSubtypeTexts, subtype); }
std::string_view as_str(AccountType type) { return text_of(kTypeTexts, type); }
std::string_view as_str(TaxTreatment treatment) { return text_of(kTreatmentTexts, treatment); }

std::ostream& operator<<(std::ostream& os, EntryKind kind) { return os << as_str(kind); }
std::ostream& operator<<(std::ostream& os, AccountSubtype subtype) { return os << as_str(subtype); }
std::ostream& operator<<(std::ostream& os, AccountType type) { return os << as_str(type); }
std::ostream& operator<<(std::ostream& os, TaxTreatment treatment) { return os << as_str(treatment); }

Result<EntryKind> parse_entry_kind(std::string_view text) {
  return parse_in<EntryKind>(kKindTexts, text, "invalid_entry_kind");
}

Result<AccountSubtype> parse_account_subtype(std::string_view text) {
  return parse_in<AccountSubtype>(kSubtypeTexts, text, "invalid_account_subtype");
}

Result<TaxTreatment> parse_tax_treatment(std::string_view text) {
  return parse_in<TaxTreatment>(kTreatmentTexts, text, "invalid_tax_treatment");
}

AccountType account_type(AccountSubtype subtype) {
  auto v = static_cast<unsigned>(subtype);
  if (v <= 6) return AccountType::Asset;
  if (v <= 10) return AccountType::Liability;
  if (v <= 13) return AccountType::Equity;
  if (v <= 15) return AccountType::Income;
  return AccountType::Expense;
}

bool allows(EntryKind kind, AccountSubtype subtype) {
  auto k = static_cast<std::size_t>(kind);
  auto s = static_cast<unsigned>(subtype);
  if (k >= kAllowed.size() || s >= static_cast<unsigned>(kAccountSubtypeCount)) return false;
  return (kAllowed[k] >> s) & 1u;
}

std::span<const AccountSubtype> required_subtypes(EntryKind kind) {
  switch (kind) {
    case EntryKind::Opening: return kReqOpening;
    case EntryKind::Income: return kReqIncome;
    case EntryKind::Expense: return kReqExpense;
    case EntryKind::AssetPurchase: return kReqAssetPurchase;
    case EntryKind::CardPayment: return kReqCreditCard;
    case EntryKind::ReceivableNew:
    case EntryKind::Collection: return kReqReceivable;
    case EntryKind::PayableNew:
    case EntryKind::Payment: return kReqPayable;
    case EntryKind::LoanDrawdown: return kReqLoan;
    case EntryKind::LoanInstallment: return kReqLoanPayment;
    case EntryKind::Interbook: return kReqInterbook;
    case EntryKind::Cogs: return kReqCogs;
    case EntryKind::WriteOff: return kReqBadDebt;
    case EntryKind::Adjustment: return kReqAdjustment;
    case EntryKind::Transfer:
    case EntryKind::Refund:
    case EntryKind::Exchange: break;
  }
  return {};
}

}  // namespace ov
