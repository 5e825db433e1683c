// How an account is presented: its display kind (a foreign currency outranks the stored kind), icon and label key.
import { Banknote, CircleDollarSign, CreditCard, Landmark, Wallet, type LucideIcon } from "lucide-react";
import type { AccountView } from "../../bridge/api_ledger_b";
import { moneySign } from "../../format/money";

export type DisplayKind = "CASH" | "BANK" | "CREDIT_CARD" | "FOREIGN" | "OTHER";

export function accountDisplayKind(account: Pick<AccountView, "kind" | "variant" | "currency">, bookCurrency: string): DisplayKind {
  if (account.currency !== bookCurrency) return "FOREIGN";
  if (account.variant === "OTHER") return "OTHER";
  if (account.kind === "CASH" || account.kind === "BANK" || account.kind === "CREDIT_CARD") return account.kind;
  return "OTHER";
}

export const DISPLAY_ICONS: Record<DisplayKind, LucideIcon> = {
  CASH: Banknote,
  BANK: Landmark,
  CREDIT_CARD: CreditCard,
  FOREIGN: CircleDollarSign,
  OTHER: Wallet,
};

export function displayKindLabelKey(kind: DisplayKind): string {
  return `accountsPage.kinds.${kind}`;
}

export const isCard = (account: Pick<AccountView, "kind">): boolean => account.kind === "CREDIT_CARD";

/** A card's balance is its debt, so a positive one is the warning; for any other account a negative one is. */
export function balanceIsWarning(account: Pick<AccountView, "kind" | "balance" | "currency">): boolean {
  const sign = moneySign({ minor: account.balance, currency: account.currency });
  return isCard(account) ? sign === "positive" : sign === "negative";
}
