// Pieces the debt, loan and budget screens share: the accounts money may move through, their choice, the amount field.
import { useQuery } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type AccountView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { Field } from "../../components/Field";
import { AmountInput } from "../../format/AmountInput";
import { formatDate } from "../../format/dates";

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

export interface BookAmountFieldProps {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  hint?: string;
  marker?: string;
  /** Shows "Tutarı yazın" in place of the hint. */
  missing?: boolean;
  autoFocus?: boolean;
  /** The preview line under the field; by default "… olarak kaydedilecek". */
  previewKey?: string;
}

/** An amount typed in the book's currency, with its label, hint, live preview and the missing-amount error. */
export function BookAmountField({ id, label, value, onChange, hint, marker, missing, autoFocus, previewKey = "transaction.previewLabel" }: BookAmountFieldProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  return (
    <Field id={id} label={label} marker={marker} hint={hint} error={missing ? t("transactionForm.amountRequired") : undefined}>
      <AmountInput
        id={id}
        bookId={book.id}
        currency={book.currency}
        value={value}
        onChange={onChange}
        previewLabel={(amount) => t(previewKey, { amount })}
        invalid={missing}
        autoFocus={autoFocus}
        errorId={missing ? `${id}-error` : undefined}
      />
    </Field>
  );
}

/** A titled list of a panel: the heading names the list for screen readers. */
export function TitledList({ id, title, children, after, className }: { id: string; title: string; children: ReactNode; after?: ReactNode; className?: string }) {
  return (
    <section className={cn("flex flex-col gap-2", className)} aria-labelledby={id}>
      <h3 id={id} className="font-semibold">
        {title}
      </h3>
      <ul aria-labelledby={id} className="flex flex-col divide-y divide-border">
        {children}
      </ul>
      {after}
    </section>
  );
}

/** One posted record of a list, by date, what it was and its amount, with the button that cancels its entry. */
export function CancellableRow({
  date,
  label,
  amount,
  buttonLabel,
  buttonName,
  busy,
  onCancel,
}: {
  date: string;
  label: string;
  amount: ReactNode;
  buttonLabel: string;
  buttonName: string;
  busy: boolean;
  onCancel: () => void;
}) {
  return (
    <li className="flex flex-wrap items-center gap-3 py-2">
      <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(date)}</span>
      <span className="min-w-0 flex-1">{label}</span>
      {amount}
      <Button variant="ghost" className="min-h-11" aria-label={buttonName} disabled={busy} onClick={onCancel}>
        {buttonLabel}
      </Button>
    </li>
  );
}
