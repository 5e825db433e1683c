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
  type LoanPayoffInput,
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
import { formatDate } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { formatMoney, moneySign } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { blankToNull, CancellableRow, TitledList } from "../debts/creditShared";
import { AccountChoice, BookAmountField, chosenAccount, useUsableAccounts, EntryDateField } from "../shared/moneyFields";
import { FormEnd, Loaded } from "../shared/panelParts";
import { BoundedDateInput } from "../transactions/parts";
import { dayToSave, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import type { LoanCancels } from "./loanParts";
import { formatCount } from "../../format/numbers";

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

function LoadedPlan({ loanId, today: openedOn, cancels }: { loanId: number; today: string; cancels: LoanCancels }) {
  // The panel keeps the day it was opened on: a new day's fetch must not take an open form away.
  const [today] = useState(openedOn);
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
        <p className="text-muted-foreground">{t("loans.paidOf", { paid: formatCount(loan.paidCount), total: formatCount(loan.termCount) })}</p>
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
        <TitledList id="loan-payments-title" title={t("loans.paymentsTitle")}>
          {detail.payments.map((payment) => (
            <CancellableRow
              key={payment.id}
              date={payment.date}
              label={payment.seq === null ? t("loans.paymentPayoff") : t("loans.paymentSeq", { seq: payment.seq })}
              amount={<MoneyText value={{ minor: payment.amount, currency }} />}
              buttonLabel={t("loans.cancelPayment")}
              buttonName={t("loans.cancelPaymentNamed", { date: formatDate(payment.date) })}
              busy={cancels.payment.isPending}
              onCancel={() => cancels.payment.mutate(payment.id)}
            />
          ))}
        </TitledList>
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

/** What a payment view sends: a pay-off's input; an instalment payment sends the same with its fee renamed. */
type PaymentFacts = LoanPayoffInput;

interface PaymentViewProps {
  today: string;
  cancels: LoanCancels;
  onBack: () => void;
  noticeTitle: string;
  noticeText: string;
  amountLabel: string;
  amountHint: string;
  initialAmount: string;
  feeReveal: string;
  feeLabel: string;
  feeHint?: string;
  saveLabel: string;
  doneMessage: string;
  send: (facts: PaymentFacts) => Promise<PostingReply>;
}

/**
 * The pay and pay-off views: an amount, the paying account and date, an optional fee behind its button. A success goes
 * back to the plan with a toast whose undo cancels the new entry; the key stays for the view, so a retry is no double.
 */
function PaymentView(props: PaymentViewProps) {
  const { t } = useTranslation();
  const refresh = useRefreshData();
  const toast = useToast();
  const idempotencyKey = useIdempotencyKey();
  const { usable } = useUsableAccounts();
  const [accountPick, setAccountPick] = useState<number | null>(null);
  const [date, setDate] = useState<DayChoice>(FOLLOW_TODAY);
  const [amount, setAmount] = useState(props.initialAmount);
  const [feeShown, setFeeShown] = useState(false);
  const [fee, setFee] = useState("");
  const [attempted, setAttempted] = useState(false);
  const accountId = chosenAccount(usable, accountPick);
  const pay = useMutation<PostingReply, CommandErrorReply, number>({
    mutationFn: (account) => props.send({ amount, fee: feeShown ? blankToNull(fee) : null, accountId: account, date: dayToSave(date), idempotencyKey }),
    onSuccess: async (reply) => {
      await refresh();
      props.onBack();
      toast(props.doneMessage, { label: t("common.undo"), onAction: () => props.cancels.payment.mutate(reply.entryId) });
    },
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || accountId === null) return;
    pay.mutate(accountId);
  };
  return (
    <ViewForm onBack={props.onBack} onSubmit={submit}>
      <Notice tone="info" title={props.noticeTitle}>
        {props.noticeText}
      </Notice>
      <BookAmountField
        id="loan-pay-amount"
        label={props.amountLabel}
        hint={props.amountHint}
        value={amount}
        onChange={setAmount}
        missing={attempted && amount.trim() === ""}
        autoFocus
      />
      <AccountChoice legend={t("loans.payAccount")} accounts={usable} value={accountId} onChange={setAccountPick} />
      <EntryDateField id="loan-pay-date" value={date} onChange={setDate} />
      {feeShown ? (
        <BookAmountField
          id="loan-pay-fee"
          label={props.feeLabel}
          marker={t("common.optional")}
          hint={props.feeHint}
          value={fee}
          onChange={setFee}
          previewKey="transferForm.feePreview"
        />
      ) : (
        <div>
          <Button variant="ghost" className="min-h-11" onClick={() => setFeeShown(true)}>
            <Plus aria-hidden="true" />
            {props.feeReveal}
          </Button>
        </div>
      )}
      {pay.error && (
        <Notice tone="danger" title={t("loans.payFailed")}>
          {errorText(t, pay.error)}
        </Notice>
      )}
      <div className="flex flex-wrap gap-2">
        <Button type="submit" className="min-h-11" disabled={pay.isPending}>
          {props.saveLabel}
        </Button>
        <Button variant="outline" className="min-h-11" onClick={props.onBack}>
          {t("common.cancel")}
        </Button>
      </div>
    </ViewForm>
  );
}

interface ViewProps {
  detail: LoanDetail;
  today: string;
  cancels: LoanCancels;
  onBack: () => void;
}

function PayView({ row, ...view }: ViewProps & { row: LoanScheduleRow }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  return (
    <PaymentView
      {...view}
      noticeTitle={t("loans.payTitle", { seq: row.seq })}
      noticeText={t(view.detail.loan.calculated ? "loans.payHintCalculated" : "loans.payHintManual")}
      amountLabel={t("loans.payAmount")}
      amountHint={t("loans.payAmountHint", { amount: formatMoney({ minor: row.remaining, currency: book.currency }) })}
      initialAmount={row.remainingText}
      feeReveal={t("loans.addExtraFee")}
      feeLabel={t("loans.extraFee")}
      feeHint={t("loans.extraFeeHint")}
      saveLabel={t("loans.paySave")}
      doneMessage={t("loans.paid")}
      send={({ fee, ...facts }) => creditApi.payLoanInstallment(book.id, view.detail.loan.id, { installmentId: row.id, ...facts, extraFee: fee })}
    />
  );
}

function PayoffView(view: ViewProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const loan = view.detail.loan;
  const balance = formatMoney({ minor: loan.balance, currency: book.currency });
  return (
    <PaymentView
      {...view}
      noticeTitle={t("loans.payoff")}
      noticeText={t("loans.payoffHint")}
      amountLabel={t("loans.payoffAmount")}
      amountHint={t(loan.calculated ? "loans.payoffNoteCalculated" : "loans.payoffNoteManual", { amount: balance })}
      initialAmount={view.detail.balanceText}
      feeReveal={t("loans.addPayoffFee")}
      feeLabel={t("loans.payoffFee")}
      saveLabel={t("loans.payoffSave")}
      doneMessage={t("loans.paidOff")}
      send={(facts) => creditApi.payOffLoan(book.id, loan.id, facts)}
    />
  );
}

function CorrectView({ detail, row, today, onBack }: Omit<ViewProps, "cancels"> & { row: LoanScheduleRow }) {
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
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || dueDate === "") return;
    correct.mutate();
  };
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
      <BookAmountField
        id="loan-correct-amount"
        label={t("loans.colPayment")}
        value={amount}
        onChange={setAmount}
        missing={attempted && amount.trim() === ""}
        autoFocus
      />
      {calculated && (
        <>
          <BookAmountField id="loan-correct-interest" label={t("loans.editInterest")} value={interest} onChange={setInterest} />
          <BookAmountField id="loan-correct-tax" label={t("loans.editTax")} hint={t("loans.editPrincipalHint")} value={tax} onChange={setTax} />
        </>
      )}
      <FormEnd failureTitle={t("common.actionFailed")} failure={failure} saving={correct.isPending} onCancel={onBack} />
    </ViewForm>
  );
}
