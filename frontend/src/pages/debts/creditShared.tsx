// Pieces the debt and loan screens share: the accounts money may move through, their choice, and a refused field's line.
import { useQuery } from "@tanstack/react-query";
import { ledgerApi, ledgerKeys, type AccountView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { ChoiceGroup } from "../../components/ChoiceGroup";

/** Money of a debt or loan moves only through the book's own-currency accounts that are not cards, in the reply's order. */
export function usableAccounts(accounts: readonly AccountView[], bookCurrency: string): AccountView[] {
  return accounts.filter((account) => !account.archived && account.kind !== "CREDIT_CARD" && account.currency === bookCurrency);
}

export function useUsableAccounts() {
  const book = useActiveBook();
  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, false),
    queryFn: () => ledgerApi.listAccounts(book.id, false),
  });
  return { query: accounts, usable: usableAccounts(accounts.data ?? [], book.currency) };
}

/** The chosen account when it is still offered, else the first one offered. */
export function chosenAccount(usable: readonly AccountView[], choice: number | null): number | null {
  return usable.find((account) => account.id === choice)?.id ?? usable[0]?.id ?? null;
}

export const NO_ACCOUNT = "none";

export function AccountChoice({
  legend,
  accounts,
  value,
  onChange,
  noneLabel,
}: {
  legend: string;
  accounts: readonly AccountView[];
  value: number | null;
  onChange: (value: number | null) => void;
  /** When given, a last option that stands for no account. */
  noneLabel?: string;
}) {
  const options = accounts.map((account) => ({ value: String(account.id), label: account.name }));
  if (noneLabel !== undefined) options.push({ value: NO_ACCOUNT, label: noneLabel });
  return (
    <ChoiceGroup
      legend={legend}
      value={value === null ? (noneLabel !== undefined ? NO_ACCOUNT : "") : String(value)}
      onChange={(chosen) => onChange(chosen === NO_ACCOUNT ? null : Number(chosen))}
      options={options}
    />
  );
}

export function FieldProblem({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <p role="alert" className="text-sm font-medium text-destructive">
      {text}
    </p>
  );
}

/** The text of an optional field as sent: trimmed, and null when blank. */
export function blankToNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}
