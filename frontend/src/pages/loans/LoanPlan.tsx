// The plan sheet of one loan: its schedule and payments, and the views that pay, correct or close it early.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Plus } from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  creditApi,
  creditKeys,
  type InstallmentStatus,
  type LoanDetail,
  type LoanScheduleRow,
} from "../../bridge/api_credit";
import type { CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import type { PostingReply } from "../../bridge/shapes";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Badge, type BadgeVariant } from "../../components/Badge";
import { Button } from "../../components/Button";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { AmountInput } from "../../format/AmountInput";
import { DateInput } from "../../format/DateInput";
import { formatDate } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { formatMoney, moneySign } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { AccountChoice, blankToNull, chosenAccount, useUsableAccounts } from "../debts/creditShared";
import { FormEnd, Loaded } from "../shared/panelParts";
import { BoundedDateInput } from "../transactions/parts";
import type { LoanCancels } from "./loanParts";

const STATUS_BADGES: Record<InstallmentStatus, BadgeVariant> = {
  PAID: "secondary",
  PARTIAL: "outline",
  OVERDUE: "destructive",
  DUE: "outline",
  CANCELLED: "outline",
};

export interface LoanPlanPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  loanId: number | null;
  today: string;
  cancels: LoanCancels;
}

export function LoanPlanPanel({ open, onOpenChange, loanId, today, cancels }: LoanPlanPanelProps) {
  const { t } = useTranslation();
  return (
    <SidePanel open={open} onOpenChange={onOpenChange} title={t("loans.planTitle")} description={t("loans.detailHint")} closeLabel={t("common.close")}>
      {open && loanId !== null && <LoadedPlan loanId={loanId} today={today} cancels={cancels} />}
    </SidePanel>
  );
}

type View = { kind: "plan" } | { kind: "pay"; row: LoanScheduleRow } | { kind: "correct"; row: LoanScheduleRow } | { kind: "payoff" };

function LoadedPlan({ loanId, today, cancels }: { loanId: number; today: string; cancels: LoanCancels }) {
  const book = useActiveBook();
  const [view, setView] = useState<View>({ kind: "plan" });
  const detail = useQuery<LoanDetail, CommandErrorReply>({
    queryKey: creditKeys.loan(book.id, loanId, today),
    queryFn: () => creditApi.getLoan(book.id, loanId, today),
  });
  const back = () => setView({ kind: "plan" });
  return (
    <Loaded query={detail}>
      {(data) => {
        switch (view.kind) {
          case "plan":
            return <PlanView detail={data} cancels={cancels} onView={setView} />;
          case "pay":
            return <PayView detail={data} row={view.row} today={today} cancels={cancels} onBack={back} />;
          case "correct":
            return <CorrectView detail={data} row={view.row} today={today} onBack={back} />;
          case "payoff":
            return <PayoffView detail={data} today={today} cancels={cancels} onBack={back} />;
        }
      }}
    </Loaded>
  );
}

function PlanView({ detail, cancels, onView }: { detail: LoanDetail; cancels: LoanCancels; onView: (view: View) => void }) {
  const { t } = useTranslation();
  const { currency } = useActiveBook();
  const money = (minor: string) => formatMoney({ minor, currency });
  const loan = detail.loan;
  const running = !loan.closed;
  const next = detail.installments.find((row) => row.id === loan.nextInstallmentId);
  const cancelError = cancels.payment.error ?? cancels.loan.error;
  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-col gap-1">
        <p className="flex flex-wrap items-center gap-2 text-lg font-semibold">
          {loan.name}
          {loan.closed && <Badge variant="secondary">{t("loans.closed")}</Badge>}
        </p>
        <p className="text-muted-foreground">{t("loans.paidOf", { paid: loan.paidCount, total: loan.termCount })}</p>
        <dl className="flex flex-wrap gap-6">
          <div>
            <dt className="text-sm text-muted-foreground">{t("loans.remaining")}</dt>
            <dd>
              <MoneyText value={{ minor: loan.remaining, currency }} className="text-lg" />
            </dd>
          </div>
          {loan.calculated && (
            <div>
              <dt className="text-sm text-muted-foreground">{t("loans.balance")}</dt>
              <dd>
                <MoneyText value={{ minor: loan.balance, currency }} className="text-lg" />
              </dd>
            </div>
          )}
        </dl>
      </div>
      {running && (
        <div className="flex flex-wrap gap-2">
          {next && (
            <Button className="min-h-11" onClick={() => onView({ kind: "pay", row: next })}>
              {t("loans.payNamed", { seq: next.seq })}
            </Button>
          )}
          <Button variant="outline" className="min-h-11" onClick={() => onView({ kind: "payoff" })}>
            {t("loans.payoff")}
          </Button>
        </div>
      )}
      {cancelError && (
        <Notice tone="danger" title={t("common.actionFailed")}>
          {errorText(t, cancelError)}
        </Notice>
      )}

      <div className="overflow-x-auto">
        <table aria-label={t("loans.planTitle")} className="w-full text-left">
          <thead className="text-sm text-muted-foreground">
            <tr>
              <th className="py-2 pr-3 font-medium">{t("loans.colNo")}</th>
              <th className="py-2 pr-3 font-medium">{t("loans.colDue")}</th>
              <th className="py-2 pr-3 font-medium">{t("loans.colPayment")}</th>
              <th className="py-2 font-medium">{t("loans.colStatus")}</th>
            </tr>
          </thead>
          <tbody className="divide-y divide-border">
            {detail.installments.map((row) => (
              <tr key={row.id}>
                <td className="tabular py-2 pr-3 align-top">{row.seq}</td>
                <td className="tabular py-2 pr-3 align-top">{formatDate(row.dueDate)}</td>
                <td className="py-2 pr-3 align-top">
                  <MoneyText value={{ minor: row.payment, currency }} />
                  {loan.calculated && moneySign({ minor: row.interest, currency }) !== "zero" && (
                    <p className="tabular text-xs text-muted-foreground">{splitText(t, row, money)}</p>
                  )}
                  {row.status === "PARTIAL" && (
                    <p className="tabular text-xs text-muted-foreground">{t("loans.partial", { amount: money(row.remaining) })}</p>
                  )}
                </td>
                <td className="py-2 align-top">
                  <div className="flex flex-wrap items-center gap-2">
                    <Badge variant={STATUS_BADGES[row.status] ?? "outline"}>{t(`loans.status${row.status}`)}</Badge>
                    {running && row.editable && (
                      <Button
                        variant="ghost"
                        size="sm"
                        aria-label={t("loans.editInstallmentNamed", { seq: row.seq })}
                        onClick={() => onView({ kind: "correct", row })}
                      >
                        {t("loans.editInstallment")}
                      </Button>
                    )}
                  </div>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      {detail.payments.length > 0 && (
        <section className="flex flex-col gap-2" aria-labelledby="loan-payments-title">
          <h3 id="loan-payments-title" className="font-semibold">
            {t("loans.paymentsTitle")}
          </h3>
          <ul aria-labelledby="loan-payments-title" className="flex flex-col divide-y divide-border">
            {detail.payments.map((payment) => (
              <li key={payment.id} className="flex flex-wrap items-center gap-3 py-2">
                <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(payment.date)}</span>
                <span className="min-w-0 flex-1">
                  {payment.seq === null ? t("loans.paymentPayoff") : t("loans.paymentSeq", { seq: payment.seq })}
                </span>
                <MoneyText value={{ minor: payment.amount, currency }} />
                <Button
                  variant="ghost"
                  className="min-h-11"
                  aria-label={t("loans.cancelPaymentNamed", { date: formatDate(payment.date) })}
                  disabled={cancels.payment.isPending}
                  onClick={() => cancels.payment.mutate(payment.id)}
                >
                  {t("loans.cancelPayment")}
                </Button>
              </li>
            ))}
          </ul>
        </section>
      )}

      <div className="flex flex-col gap-3 border-t border-border pt-5">
        <p className="text-muted-foreground">{t("loans.cancelLoanHint")}</p>
        <div>
          <Button
            variant="outline"
            className="min-h-11 text-destructive"
            disabled={cancels.loan.isPending}
            onClick={() => cancels.loan.mutate(loan.openEntryId)}
          >
            {t("loans.cancelLoan")}
          </Button>
        </div>
      </div>
    </div>
  );
}

/** "Anapara … · faiz …", with the tax only when there is one. */
function splitText(t: (key: string, options?: Record<string, unknown>) => string, row: LoanScheduleRow, money: (minor: string) => string) {
  const parts = [t("loans.splitPrincipal", { amount: money(row.principal) }), t("loans.splitInterest", { amount: money(row.interest) })];
  if (!/^-?0+$/.test(row.tax)) parts.push(t("loans.splitTax", { amount: money(row.tax) }));
  return parts.join(" · ");
}

function BackButton({ onBack }: { onBack: () => void }) {
  const { t } = useTranslation();
  return (
    <div>
      <Button variant="ghost" className="min-h-11" onClick={onBack}>
        <ArrowLeft aria-hidden="true" />
        {t("common.back")}
      </Button>
    </div>
  );
}

/** An optional amount behind its reveal button; the text counts only while the field is shown. */
function OptionalFee({
  id,
  shown,
  onShow,
  revealLabel,
  label,
  hint,
  value,
  onChange,
}: {
  id: string;
  shown: boolean;
  onShow: () => void;
  revealLabel: string;
  label: string;
  hint?: string;
  value: string;
  onChange: (value: string) => void;
}) {
  const { t } = useTranslation();
  const book = useActiveBook();
  if (!shown) {
    return (
      <div>
        <Button variant="ghost" className="min-h-11" onClick={onShow}>
          <Plus aria-hidden="true" />
          {revealLabel}
        </Button>
      </div>
    );
  }
  return (
    <Field id={id} label={label} marker={t("common.optional")} hint={hint}>
      <AmountInput
        id={id}
        bookId={book.id}
        currency={book.currency}
        value={value}
        onChange={onChange}
        previewLabel={(amount) => t("transferForm.feePreview", { amount })}
      />
    </Field>
  );
}

/** The paying account and the date, as the pay and pay-off views ask for them; the account starts at the first usable one. */
function usePayment(today: string) {
  const { usable } = useUsableAccounts();
  const [accountPick, setAccountPick] = useState<number | null>(null);
  const [date, setDate] = useState(today);
  return { usable, accountId: chosenAccount(usable, accountPick), setAccountPick, date, setDate };
}

function PaymentFields({ payment }: { payment: ReturnType<typeof usePayment> }) {
  const { t } = useTranslation();
  return (
    <>
      <AccountChoice legend={t("loans.payAccount")} accounts={payment.usable} value={payment.accountId} onChange={payment.setAccountPick} />
      <Field id="loan-pay-date" label={t("transactionForm.date")}>
        <DateInput
          id="loan-pay-date"
          value={payment.date}
          onChange={payment.setDate}
          todayLabel={t("common.today")}
          yesterdayLabel={t("common.yesterday")}
        />
      </Field>
    </>
  );
}

function SaveButtons({ label, saving, onCancel }: { label: string; saving: boolean; onCancel: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap gap-2">
      <Button type="submit" className="min-h-11" disabled={saving}>
        {label}
      </Button>
      <Button variant="outline" className="min-h-11" onClick={onCancel}>
        {t("common.cancel")}
      </Button>
    </div>
  );
}

function FailureNotice({ title, error }: { title: string; error: unknown }) {
  const { t } = useTranslation();
  if (!error) return null;
  return (
    <Notice tone="danger" title={title}>
      {errorText(t, error)}
    </Notice>
  );
}

/** A payment posted from the sheet: refresh, back to the plan, and a toast whose undo cancels the new entry. */
function usePosted(cancels: LoanCancels, message: string, onBack: () => void) {
  const { t } = useTranslation();
  const refresh = useRefreshData();
  const toast = useToast();
  return async (reply: PostingReply) => {
    await refresh();
    onBack();
    toast(message, { label: t("common.undo"), onAction: () => cancels.payment.mutate(reply.entryId) });
  };
}

function PayView({
  detail,
  row,
  today,
  cancels,
  onBack,
}: {
  detail: LoanDetail;
  row: LoanScheduleRow;
  today: string;
  cancels: LoanCancels;
  onBack: () => void;
}) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const idempotencyKey = useIdempotencyKey();
  const payment = usePayment(today);
  const [amount, setAmount] = useState(row.remainingText);
  const [feeShown, setFeeShown] = useState(false);
  const [fee, setFee] = useState("");
  const [attempted, setAttempted] = useState(false);
  const posted = usePosted(cancels, t("loans.paid"), onBack);
  const pay = useMutation<PostingReply, CommandErrorReply, number>({
    mutationFn: (accountId) =>
      creditApi.payLoanInstallment(book.id, detail.loan.id, {
        installmentId: row.id,
        amount,
        accountId,
        date: payment.date,
        extraFee: feeShown ? blankToNull(fee) : null,
        idempotencyKey,
      }),
    onSuccess: posted,
  });
  const amountMissing = attempted && amount.trim() === "";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || payment.accountId === null) return;
    pay.mutate(payment.accountId);
  };
  return (
    <ViewForm onBack={onBack} onSubmit={submit}>
      <Notice tone="info" title={t("loans.payTitle", { seq: row.seq })}>
        {t(detail.loan.calculated ? "loans.payHintCalculated" : "loans.payHintManual")}
      </Notice>
      <Field
        id="loan-pay-amount"
        label={t("loans.payAmount")}
        hint={t("loans.payAmountHint", { amount: formatMoney({ minor: row.remaining, currency: book.currency }) })}
        error={amountMissing ? t("transactionForm.amountRequired") : undefined}
      >
        <AmountInput
          id="loan-pay-amount"
          bookId={book.id}
          currency={book.currency}
          value={amount}
          onChange={setAmount}
          previewLabel={(formatted) => t("transaction.previewLabel", { amount: formatted })}
          invalid={amountMissing}
          autoFocus
        />
      </Field>
      <PaymentFields payment={payment} />
      <OptionalFee
        id="loan-extra-fee"
        shown={feeShown}
        onShow={() => setFeeShown(true)}
        revealLabel={t("loans.addExtraFee")}
        label={t("loans.extraFee")}
        hint={t("loans.extraFeeHint")}
        value={fee}
        onChange={setFee}
      />
      <FailureNotice title={t("loans.payFailed")} error={pay.error} />
      <SaveButtons label={t("loans.paySave")} saving={pay.isPending} onCancel={onBack} />
    </ViewForm>
  );
}

function ViewForm({ onBack, onSubmit, children }: { onBack: () => void; onSubmit: (event: FormEvent) => void; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-5">
      <BackButton onBack={onBack} />
      <form className="flex flex-col gap-5" onSubmit={onSubmit} noValidate>
        {children}
      </form>
    </div>
  );
}

function CorrectView({ detail, row, today, onBack }: { detail: LoanDetail; row: LoanScheduleRow; today: string; onBack: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const client = useQueryClient();
  const refresh = useRefreshData();
  const toast = useToast();
  const calculated = detail.loan.calculated;
  const [dueDate, setDueDate] = useState(row.dueDate);
  const [amount, setAmount] = useState(row.paymentText);
  const [interest, setInterest] = useState(row.interestText);
  const [tax, setTax] = useState(row.taxText);
  const [attempted, setAttempted] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);
  const correct = useMutation<LoanDetail, CommandErrorReply, void>({
    mutationFn: () =>
      creditApi.updateLoanInstallment(
        book.id,
        detail.loan.id,
        { installmentId: row.id, dueDate, amount, interest: calculated ? interest : null, tax: calculated ? tax : null },
        today,
      ),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async (reply) => {
      client.setQueryData(creditKeys.loan(book.id, detail.loan.id, today), reply);
      await refresh();
      onBack();
      toast(t("loans.installmentUpdated"));
    },
  });
  const amountMissing = attempted && amount.trim() === "";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || dueDate === "") return;
    correct.mutate();
  };
  const amountField = (id: string, label: string, value: string, onChange: (value: string) => void, extra: { hint?: string; focus?: boolean; missing?: boolean } = {}) => (
    <Field id={id} label={label} hint={extra.hint} error={extra.missing ? t("transactionForm.amountRequired") : undefined}>
      <AmountInput
        id={id}
        bookId={book.id}
        currency={book.currency}
        value={value}
        onChange={onChange}
        previewLabel={(formatted) => t("transaction.previewLabel", { amount: formatted })}
        invalid={extra.missing}
        autoFocus={extra.focus}
      />
    </Field>
  );
  return (
    <ViewForm onBack={onBack} onSubmit={submit}>
      <div className="flex flex-col gap-1">
        <p className="text-lg font-semibold">
          {detail.loan.name} · {t("loans.paymentSeq", { seq: row.seq })}
        </p>
        <p className="text-sm text-muted-foreground">{t(calculated ? "loans.editHintCalculated" : "loans.editHintManual")}</p>
      </div>
      <Field id="loan-correct-due" label={t("loans.colDue")}>
        <BoundedDateInput id="loan-correct-due" value={dueDate} onChange={setDueDate} />
      </Field>
      {amountField("loan-correct-amount", t("loans.colPayment"), amount, setAmount, { focus: true, missing: amountMissing })}
      {calculated && amountField("loan-correct-interest", t("loans.editInterest"), interest, setInterest)}
      {calculated && amountField("loan-correct-tax", t("loans.editTax"), tax, setTax, { hint: t("loans.editPrincipalHint") })}
      <FormEnd failureTitle={t("common.actionFailed")} failure={failure} saving={correct.isPending} onCancel={onBack} />
    </ViewForm>
  );
}

function PayoffView({ detail, today, cancels, onBack }: { detail: LoanDetail; today: string; cancels: LoanCancels; onBack: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const idempotencyKey = useIdempotencyKey();
  const payment = usePayment(today);
  const [amount, setAmount] = useState(detail.balanceText);
  const [feeShown, setFeeShown] = useState(false);
  const [fee, setFee] = useState("");
  const [attempted, setAttempted] = useState(false);
  const posted = usePosted(cancels, t("loans.paidOff"), onBack);
  const payoff = useMutation<PostingReply, CommandErrorReply, number>({
    mutationFn: (accountId) =>
      creditApi.payOffLoan(book.id, detail.loan.id, {
        amount,
        fee: feeShown ? blankToNull(fee) : null,
        accountId,
        date: payment.date,
        idempotencyKey,
      }),
    onSuccess: posted,
  });
  const amountMissing = attempted && amount.trim() === "";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || payment.accountId === null) return;
    payoff.mutate(payment.accountId);
  };
  const balance = formatMoney({ minor: detail.loan.balance, currency: book.currency });
  return (
    <ViewForm onBack={onBack} onSubmit={submit}>
      <Notice tone="info" title={t("loans.payoff")}>
        {t("loans.payoffHint")}
      </Notice>
      <Field
        id="loan-payoff-amount"
        label={t("loans.payoffAmount")}
        hint={t(detail.loan.calculated ? "loans.payoffNoteCalculated" : "loans.payoffNoteManual", { amount: balance })}
        error={amountMissing ? t("transactionForm.amountRequired") : undefined}
      >
        <AmountInput
          id="loan-payoff-amount"
          bookId={book.id}
          currency={book.currency}
          value={amount}
          onChange={setAmount}
          previewLabel={(formatted) => t("transaction.previewLabel", { amount: formatted })}
          invalid={amountMissing}
          autoFocus
        />
      </Field>
      <PaymentFields payment={payment} />
      <OptionalFee
        id="loan-payoff-fee"
        shown={feeShown}
        onShow={() => setFeeShown(true)}
        revealLabel={t("loans.addPayoffFee")}
        label={t("loans.payoffFee")}
        value={fee}
        onChange={setFee}
      />
      <FailureNotice title={t("loans.payFailed")} error={payoff.error} />
      <SaveButtons label={t("loans.payoffSave")} saving={payoff.isPending} onCancel={onBack} />
    </ViewForm>
  );
}
