// The money pieces of the credit and planning forms: the accounts money may move through, their choice, the amount
// field, the field of a decimal text such as a quantity or a rate, and the date the money moves on.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type AccountView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Field } from "../../components/Field";
import { NoAccountNotice } from "../../components/ledger/NoAccountNotice";
import { TextInput } from "../../components/TextInput";
import { AmountInput } from "../../format/AmountInput";
import { DateInput } from "../../format/DateInput";
import type { DayChoice } from "../../format/today";

/** Open accounts in the book's own currency, in the reply's order; cards only where they may pay. */
export function moneyAccounts(list: readonly AccountView[], currency: string, allowCards = false): AccountView[] {
  return list.filter(
    (account) => !account.archived && account.currency === currency && (allowCards || account.kind !== "CREDIT_CARD"),
  );
}

/** The book's accounts without archived ones, and those of them that money may move through. */
export function useUsableAccounts(allowCards = false) {
  const book = useActiveBook();
  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, false),
    queryFn: () => ledgerApi.listAccounts(book.id, false),
  });
  return { query: accounts, usable: moneyAccounts(accounts.data ?? [], book.currency, allowCards) };
}

/** The chosen account when it is still offered, else the first one offered. */
export function chosenAccount(usable: readonly AccountView[], choice: number | null): number | null {
  return usable.find((account) => account.id === choice)?.id ?? usable[0]?.id ?? null;
}

export const NO_ACCOUNT = "none";

/** A choice among the offered accounts; when none is offered, the reason the form cannot be saved yet. */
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
  if (accounts.length === 0 && noneLabel === undefined) return <NoAccountNotice />;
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
    <Field
      id={id}
      label={label}
      marker={marker}
      hint={hint}
      error={missing ? t("transactionForm.amountRequired") : undefined}
      reserve={missing === undefined ? undefined : [t("transactionForm.amountRequired")]}
    >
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

export interface DecimalFieldProps {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  hint?: string;
  marker?: string;
  /** The problem to show in place of the hint; the input is marked invalid while it is set. */
  error?: string;
  /** The problems it may show later, their room kept from the start (see Field). */
  reserve?: ReadonlyArray<string | undefined>;
  autoFocus?: boolean;
}

/** A decimal text kept exactly as typed: the back end reads it, so nothing here parses it into a number. */
export function DecimalField({ id, label, value, onChange, hint, marker, error, reserve, autoFocus }: DecimalFieldProps) {
  return (
    <Field id={id} label={label} marker={marker} hint={hint} error={error} reserve={reserve}>
      <TextInput
        id={id}
        inputMode="decimal"
        autoComplete="off"
        autoFocus={autoFocus}
        value={value}
        aria-invalid={error !== undefined || undefined}
        onChange={(event) => onChange(event.target.value)}
      />
    </Field>
  );
}

/** The day the money moves, with the today and yesterday shortcuts; labelled as the entry date unless told. */
export function EntryDateField({ id, value, onChange, label }: { id: string; value: DayChoice; onChange: (value: DayChoice) => void; label?: string }) {
  const { t } = useTranslation();
  return (
    <Field id={id} label={label ?? t("transactionForm.date")}>
      <DateInput id={id} value={value} onChange={onChange} todayLabel={t("common.today")} yesterdayLabel={t("common.yesterday")} />
    </Field>
  );
}
