// The loan form: a running loan by its known instalment, or a new one computed from amount and rate, with a live plan summary.
import { useMutation, useQuery } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { creditApi, creditKeys, type LoanMode, type LoanPreview, type LoanSummary, type NewLoan } from "../../bridge/api_credit";
import type { AccountView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { MessageSlot } from "../../components/MessageSlot";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { formatDate } from "../../format/dates";
import { formatMoney } from "../../format/money";
import { useDebounced } from "../../format/useDebounced";
import { errorText } from "../../i18n/errorText";
import { blankToNull, FieldProblem } from "../debts/creditShared";
import { AccountChoice, BookAmountField, DecimalField, useUsableAccounts } from "../shared/moneyFields";
import { FormEnd } from "../shared/panelParts";
import { BoundedDateInput } from "../transactions/parts";

export const LOAN_NAME_MAX = 50;
const MODES: readonly LoanMode[] = ["MANUAL", "CALCULATED"];

export interface LoanFormState {
  mode: LoanMode;
  name: string;
  amount: string;
  rate: string;
  count: string;
  firstDue: string;
  accountId: number | null;
  advanced: boolean;
  tax1: string;
  tax2: string;
  fee: string;
}

/** One to three digits give the count; anything else is 0, which no loan may have. */
export function termCountOf(text: string): number {
  const trimmed = text.trim();
  return /^\d{1,3}$/.test(trimmed) ? Number(trimmed) : 0;
}

export function loanRecord(state: LoanFormState): NewLoan {
  const calculated = state.mode === "CALCULATED";
  const amount = blankToNull(state.amount);
  const extras = calculated && state.advanced;
  return {
    name: state.name,
    mode: state.mode,
    amount: calculated ? amount : null,
    termCount: termCountOf(state.count),
    firstDue: state.firstDue,
    ratePercent: calculated ? blankToNull(state.rate) : null,
    tax1Percent: extras ? blankToNull(state.tax1) : null,
    tax2Percent: extras ? blankToNull(state.tax2) : null,
    fee: extras ? blankToNull(state.fee) : null,
    installmentAmount: calculated ? null : amount,
    accountId: calculated ? state.accountId : null,
    idempotencyKey: null,
  };
}

/** Whether the record holds enough for a plan: an amount, a count, a date and, when computed, a rate. */
export function previewable(record: NewLoan): boolean {
  const amount = record.mode === "CALCULATED" ? record.amount : record.installmentAmount;
  return amount !== null && record.termCount > 0 && record.firstDue !== "" && (record.mode === "MANUAL" || record.ratePercent !== null);
}

/** A new computed loan goes to the first bank account, else to the first usable one. */
function initialAccount(usable: readonly AccountView[]): number | null {
  return (usable.find((account) => account.kind === "BANK") ?? usable[0])?.id ?? null;
}

export function LoanFormPanel({ open, onOpenChange, today }: { open: boolean; onOpenChange: (open: boolean) => void; today: string }) {
  const { t } = useTranslation();
  return (
    <SidePanel open={open} onOpenChange={onOpenChange} title={t("loans.add")} description={t("loans.addHint")} closeLabel={t("common.close")}>
      {open && <LoanForm today={today} onDone={() => onOpenChange(false)} />}
    </SidePanel>
  );
}

function LoanForm({ today, onDone }: { today: string; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const idempotencyKey = useIdempotencyKey();
  const { query: accounts, usable } = useUsableAccounts();
  const [state, setState] = useState<Omit<LoanFormState, "accountId">>({
    mode: "MANUAL",
    name: "",
    amount: "",
    rate: "",
    count: "",
    firstDue: "",
    advanced: false,
    tax1: "",
    tax2: "",
    fee: "",
  });
  // Undefined until the user picks: then the first bank account is the choice.
  const [accountPick, setAccountPick] = useState<number | null | undefined>(undefined);
  const [attempted, setAttempted] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);
  const set = <K extends keyof typeof state>(key: K, value: (typeof state)[K]) => setState((current) => ({ ...current, [key]: value }));

  const accountId = accountPick === undefined ? initialAccount(usable) : accountPick;
  const calculated = state.mode === "CALCULATED";
  const record = loanRecord({ ...state, accountId });
  const ready = previewable(record);
  const recordJson = JSON.stringify(record);
  const settledJson = useDebounced(recordJson, 250);
  const preview = useQuery<LoanPreview, CommandErrorReply>({
    queryKey: creditKeys.loanPreview(book.id, settledJson),
    queryFn: () => creditApi.previewLoan(book.id, JSON.parse(settledJson) as NewLoan),
    // A computed loan waits for the accounts, so that its first account is in the record before it is sent.
    enabled: ready && settledJson === recordJson && (!calculated || !accounts.isPending),
    staleTime: Infinity,
    retry: false,
  });
  const shownPreview = ready && settledJson === recordJson ? preview : null;

  const save = useMutation<LoanSummary, CommandErrorReply, NewLoan>({
    mutationFn: (input) => creditApi.addLoan(book.id, input, today),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async () => {
      await refresh();
      toast(t("loans.saved"));
      onDone();
    },
  });

  const nameMissing = attempted && state.name.trim() === "";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (state.name.trim() === "" || !ready) return;
    save.mutate({ ...record, idempotencyKey });
  };

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <div className="flex flex-col gap-1">
        <ChoiceGroup
          legend={t("loans.modeLegend")}
          value={state.mode}
          onChange={(mode) => set("mode", mode)}
          options={MODES.map((value) => ({ value, label: t(`loans.mode${value}`) }))}
        />
        {/* Each mode's hint in the room of the longest, so that the fields below stay where they are. */}
        <MessageSlot reserve={MODES.map((value) => t(`loans.modeHint${value}`))}>
          <p className="text-sm text-muted-foreground">{t(`loans.modeHint${state.mode}`)}</p>
        </MessageSlot>
      </div>
      <Field
        id="loan-name"
        label={t("loans.name")}
        hint={t("loans.nameHint")}
        error={nameMissing ? t("errors.name_required") : undefined}
        reserve={[t("errors.name_required")]}
      >
        <TextInput
          id="loan-name"
          autoFocus
          maxLength={LOAN_NAME_MAX}
          value={state.name}
          aria-invalid={nameMissing || undefined}
          onChange={(event) => set("name", event.target.value)}
        />
      </Field>
      <BookAmountField
        id="loan-amount"
        label={t(calculated ? "loans.amount" : "loans.installmentAmount")}
        value={state.amount}
        onChange={(value) => set("amount", value)}
      />
      {calculated && (
        <DecimalField id="loan-rate" label={t("loans.rate")} hint={t("loans.rateHint")} value={state.rate} onChange={(value) => set("rate", value)} />
      )}
      <Field id="loan-count" label={t(calculated ? "loans.termCount" : "loans.remainingCount")}>
        <TextInput
          id="loan-count"
          inputMode="numeric"
          autoComplete="off"
          maxLength={3}
          className="w-28"
          value={state.count}
          onChange={(event) => set("count", event.target.value)}
        />
      </Field>
      <Field id="loan-first-due" label={t(calculated ? "loans.firstDue" : "loans.nextDue")}>
        <BoundedDateInput id="loan-first-due" value={state.firstDue} onChange={(value) => set("firstDue", value)} />
      </Field>
      {calculated && (
        <AccountChoice
          legend={t("loans.account")}
          accounts={usable}
          value={accountId}
          onChange={setAccountPick}
          noneLabel={t("loans.accountNone")}
        />
      )}
      {calculated &&
        (state.advanced ? (
          <div className="flex flex-col gap-4 rounded-lg border border-border p-4">
            <p className="text-sm text-muted-foreground">{t("loans.taxHint")}</p>
            <DecimalField id="loan-tax1" label={t("loans.tax1")} marker={t("common.optional")} value={state.tax1} onChange={(value) => set("tax1", value)} />
            <DecimalField id="loan-tax2" label={t("loans.tax2")} marker={t("common.optional")} value={state.tax2} onChange={(value) => set("tax2", value)} />
            <BookAmountField
              id="loan-fee"
              label={t("loans.fee")}
              marker={t("common.optional")}
              hint={t("loans.feeHint")}
              value={state.fee}
              onChange={(value) => set("fee", value)}
              previewKey="transferForm.feePreview"
            />
          </div>
        ) : (
          <div>
            <Button variant="ghost" className="min-h-11" onClick={() => set("advanced", true)}>
              <Plus aria-hidden="true" />
              {t("loans.advanced")}
            </Button>
          </div>
        ))}

      {shownPreview?.data && <PreviewBox preview={shownPreview.data} calculated={calculated} />}
      {shownPreview?.error && (
        <Notice tone="warning" title={t("loans.previewFailed")}>
          {errorText(t, shownPreview.error)}
        </Notice>
      )}
      <FieldProblem text={t("loans.fieldsMissing")} shown={attempted && (!ready || nameMissing)} />
      <FormEnd failureTitle={t("loans.saveFailed")} failure={failure} saving={save.isPending} onCancel={onDone} />
    </form>
  );
}

function PreviewBox({ preview, calculated }: { preview: LoanPreview; calculated: boolean }) {
  const { t } = useTranslation();
  const money = (minor: string) => formatMoney({ minor, currency: preview.currency });
  const figures: Array<[string, string]> = [
    [t("loans.previewPayment"), money(preview.payment)],
    [t("loans.previewTotal"), money(preview.totalPayment)],
  ];
  if (preview.totalCost !== null) figures.push([t("loans.previewCost"), money(preview.totalCost)]);
  return (
    <Notice tone="info" title={t("loans.previewTitle")}>
      <dl className="flex flex-col gap-1">
        {figures.map(([label, value]) => (
          <div key={label} className="flex justify-between gap-3">
            <dt>{label}</dt>
            <dd className="tabular font-medium">{value}</dd>
          </div>
        ))}
      </dl>
      <p className="mt-2 text-sm text-muted-foreground">
        {t("loans.previewLast", { date: formatDate(preview.lastDue) })} ·{" "}
        {t(calculated ? "loans.previewCompare" : "loans.previewManual")}
      </p>
    </Notice>
  );
}
