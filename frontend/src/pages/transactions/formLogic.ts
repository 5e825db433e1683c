// The rules of the income and expense form that follow from its state alone: offered choices, the account in use, what is sent.
import type { AccountView, CategoryView, NewTransaction, TransactionDetail } from "../../bridge/api_ledger_a";
import { frequencyOf, type RepeatChoice } from "../../components/ledger/frequency";
import { dayToSave, type DayChoice } from "../../format/today";

/** The pseudo-account that stands for "the money moves later". */
export const DEFERRED_ACCOUNT = -1;

export const MAX_CARD_INSTALLMENTS = 36;

export function offeredCategories(list: readonly CategoryView[], entry: TransactionDetail | null): CategoryView[] {
  return list.filter((category) => !category.archived || (entry !== null && category.id === entry.categoryId));
}

export function offeredAccounts(list: readonly AccountView[], income: boolean, entry: TransactionDetail | null): AccountView[] {
  return list.filter((account) => {
    if (income && account.kind === "CREDIT_CARD") return false;
    return !account.archived || (entry !== null && account.id === entry.accountId);
  });
}

/** The user's choice, else the remembered account when still offered, else the first offered one. */
export function accountInUse(choice: number | null, remembered: number | null, offered: readonly AccountView[]): number | null {
  if (choice !== null) return choice;
  if (remembered !== null && offered.some((account) => account.id === remembered)) return remembered;
  return offered[0]?.id ?? null;
}

/** The instalment counts a card expense offers: 1 to 36, and an edited entry's own count beside them. */
export function installmentCounts(current: number): number[] {
  const counts = Array.from({ length: MAX_CARD_INSTALLMENTS }, (_, index) => index + 1);
  if (current > MAX_CARD_INSTALLMENTS) counts.push(current);
  return counts;
}

export interface FormState {
  amount: string;
  categoryId: number | null;
  accountChoice: number | null;
  date: DayChoice;
  description: string;
  rate: string;
  vatRate: string | null;
  vatIncluded: boolean;
  vatDeductible: boolean;
  partyId: number | null;
  partyShown: boolean;
  dueDate: string;
  installments: number;
  activityId: number | null;
  repeats: boolean;
  repeatChoice: RepeatChoice;
  autoPost: boolean;
}

export interface Derived {
  account: number | null;
  deferred: boolean;
  currency: string;
  foreign: boolean;
  card: boolean;
  vatShown: boolean;
  repeatAllowed: boolean;
}

export function derive(
  state: FormState,
  context: { offered: readonly AccountView[]; remembered: number | null; bookCurrency: string; vatEnabled: boolean; entry: TransactionDetail | null },
): Derived {
  const { offered, remembered, bookCurrency, vatEnabled, entry } = context;
  const account = entry?.deferred ? DEFERRED_ACCOUNT : accountInUse(state.accountChoice, remembered, offered);
  const deferred = account === DEFERRED_ACCOUNT;
  const chosen = deferred ? undefined : offered.find((candidate) => candidate.id === account);
  const currency = chosen?.currency ?? bookCurrency;
  const foreign = currency !== bookCurrency;
  const card = chosen?.kind === "CREDIT_CARD";
  return {
    account,
    deferred,
    currency,
    foreign,
    card,
    vatShown: !foreign && (vatEnabled || entry?.vat != null),
    repeatAllowed: entry === null && !deferred && !foreign && !(card && state.installments > 1),
  };
}

export interface FieldErrors {
  amount: boolean;
  category: boolean;
  account: boolean;
  rate: boolean;
  party: boolean;
  repeat: boolean;
}

export function fieldErrors(state: FormState, derived: Derived): FieldErrors {
  return {
    amount: state.amount.trim() === "",
    category: state.categoryId === null,
    account: derived.account === null,
    rate: derived.foreign && state.rate.trim() === "",
    party: derived.deferred && state.partyId === null,
    repeat: derived.repeatAllowed && state.repeats && frequencyOf(state.repeatChoice) === null,
  };
}

export function hasErrors(errors: FieldErrors): boolean {
  return Object.values(errors).some(Boolean);
}

/** The record sent to add or update; call only when fieldErrors finds nothing. */
export function buildNewTransaction(
  state: FormState,
  derived: Derived,
  { income, idempotencyKey }: { income: boolean; idempotencyKey: string | null },
): NewTransaction {
  const description = state.description.trim();
  const frequency = derived.repeatAllowed && state.repeats ? frequencyOf(state.repeatChoice) : null;
  return {
    amount: state.amount,
    categoryId: state.categoryId ?? 0,
    accountId: derived.deferred ? 0 : (derived.account ?? 0),
    date: dayToSave(state.date),
    description: description === "" ? null : description,
    idempotencyKey,
    rate: derived.foreign ? state.rate.trim() : null,
    vat:
      derived.vatShown && state.vatRate !== null
        ? { ratePercent: state.vatRate, included: state.vatIncluded, deductible: !income && state.vatDeductible }
        : null,
    partyId: derived.deferred || state.partyShown ? state.partyId : null,
    deferred: derived.deferred ? { dueDate: state.dueDate === "" ? null : state.dueDate } : null,
    installments: derived.card && state.installments > 1 ? state.installments : null,
    activityId: state.activityId,
    repeat: frequency ? { unit: frequency.unit, every: frequency.every, endDate: null, autoPost: state.autoPost } : null,
  };
}

/** A formatted amount that reads as nothing: only zeros and separators. */
export function isZeroText(text: string): boolean {
  return /^[0.,]*$/.test(text);
}

export type RefundWay = "open" | "cash";

export function initialRefundWay(entry: TransactionDetail): RefundWay {
  return entry.deferred && entry.refundOpenText !== null && !isZeroText(entry.refundOpenText) ? "open" : "cash";
}

/** The largest refund the chosen way allows, as the formatted text the entry reports. */
export function refundMaximum(entry: TransactionDetail, way: RefundWay): string {
  if (!entry.deferred) return entry.refundableText;
  return (way === "open" ? entry.refundOpenText : entry.refundPaidText) ?? entry.refundableText;
}
