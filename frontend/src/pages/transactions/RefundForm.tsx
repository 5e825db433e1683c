// The refund step of an income or expense: how much comes back, from the open balance or in money, to which account.
import { useMutation, useQuery } from "@tanstack/react-query";
import { ArrowLeft } from "lucide-react";
import type { TFunction } from "i18next";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys, type AccountView, type NewRefund, type TransactionDetail } from "../../bridge/api_ledger_a";
import { hasCode, type CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import type { PostingReply } from "../../bridge/shapes";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { AmountInput } from "../../format/AmountInput";
import { DateInput } from "../../format/DateInput";
import { dayToSave, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { errorText } from "../../i18n/errorText";
import { initialRefundWay, refundMaximum, type RefundWay } from "./formLogic";
import { NoAccountNotice } from "../../components/ledger/NoAccountNotice";

/** A refused refund in the message table's words, but for the two refusals that name this side's other way. */
export function refundFailureText(t: TFunction, error: unknown, income: boolean): string {
  if (hasCode(error, "refund_exceeds_open_balance")) return t(income ? "refundForm.exceedsOpenIncome" : "refundForm.exceedsOpenExpense");
  if (hasCode(error, "refund_exceeds_paid")) return t(income ? "refundForm.exceedsPaidIncome" : "refundForm.exceedsPaidExpense");
  return errorText(t, error);
}

export interface RefundFormProps {
  entry: TransactionDetail;
  onBack: () => void;
  onDone: () => void;
  /** Cancels the posted refund; offered as the undo of the success toast. */
  onCancelRefund: (entryId: number) => void;
}

export function refundAccounts(list: readonly AccountView[], income: boolean, bookCurrency: string): AccountView[] {
  return list.filter(
    (account) => !account.archived && account.currency === bookCurrency && !(income && account.kind === "CREDIT_CARD"),
  );
}

export function RefundForm({ entry, onBack, onDone, onCancelRefund }: RefundFormProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const idempotencyKey = useIdempotencyKey();
  const income = entry.income;
  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, false),
    queryFn: () => ledgerApi.listAccounts(book.id, false),
  });
  const [way, setWay] = useState<RefundWay>(() => initialRefundWay(entry));
  const [amount, setAmount] = useState(() => refundMaximum(entry, initialRefundWay(entry)));
  const [date, setDate] = useState<DayChoice>(FOLLOW_TODAY);
  const [choice, setChoice] = useState<number | null>(null);
  const [submitted, setSubmitted] = useState(false);

  const save = useMutation<PostingReply, CommandErrorReply, NewRefund>({
    mutationFn: (input) => ledgerApi.refundTransaction(book.id, entry.id, input),
    onSuccess: async (reply) => {
      await refresh();
      toast(t("refundForm.saved"), { label: t("common.undo"), onAction: () => onCancelRefund(reply.entryId) });
      onDone();
    },
  });

  if (accounts.isError) {
    return (
      <Notice tone="danger" title={t("common.loadFailed")}>
        {errorText(t, accounts.error)}
      </Notice>
    );
  }
  if (!accounts.data) return <LoadingState />;

  const fromOpenBalance = entry.deferred && way === "open";
  const accountShown = !entry.refundAccountFixed && !fromOpenBalance;
  const offered = refundAccounts(accounts.data, income, book.currency);
  const account = choice ?? (offered.some((candidate) => candidate.id === entry.accountId) ? entry.accountId : (offered[0]?.id ?? null));
  const maximum = refundMaximum(entry, way);
  const amountMissing = amount.trim() === "";
  const accountMissing = accountShown && account === null;

  const chooseWay = (next: RefundWay) => {
    setWay(next);
    setAmount((next === "open" ? entry.refundOpenText : entry.refundPaidText) ?? "");
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setSubmitted(true);
    if (amountMissing || accountMissing || save.isPending) return;
    save.mutate({
      amount,
      accountId: accountShown && account !== null ? account : entry.accountId,
      date: dayToSave(date),
      description: entry.description,
      idempotencyKey,
      fromOpenBalance,
    });
  };
  const wayAmount = (text: string | null) => text ?? t("refundForm.zero");

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <div>
        <Button variant="ghost" size="sm" onClick={onBack}>
          <ArrowLeft aria-hidden="true" />
          {t("common.back")}
        </Button>
      </div>
      <Notice tone="info" title={t(income ? "refundForm.noticeIncomeTitle" : "refundForm.noticeExpenseTitle")}>
        {t(income ? "refundForm.noticeIncomeText" : "refundForm.noticeExpenseText")}
      </Notice>
      {entry.deferred && (
        <ChoiceGroup<RefundWay>
          legend={t("refundForm.way")}
          value={way}
          onChange={chooseWay}
          options={[
            {
              value: "open",
              label: t(income ? "refundForm.wayOpenIncome" : "refundForm.wayOpenExpense", { amount: wayAmount(entry.refundOpenText) }),
            },
            {
              value: "cash",
              label: t(income ? "refundForm.wayCashIncome" : "refundForm.wayCashExpense", { amount: wayAmount(entry.refundPaidText) }),
            },
          ]}
        />
      )}
      {entry.refundAccountFixed && (
        <p className="text-muted-foreground">{t("refundForm.fixedAccount", { currency: entry.refundCurrency })}</p>
      )}
      <Field
        id="refund-amount"
        label={t("refundForm.amount")}
        hint={t("refundForm.amountHint", { amount: maximum })}
        error={submitted && amountMissing ? t("transactionForm.amountRequired") : undefined}
        reserve={[t("transactionForm.amountRequired")]}
      >
        <AmountInput
          id="refund-amount"
          bookId={book.id}
          currency={entry.refundCurrency}
          value={amount}
          onChange={setAmount}
          previewLabel={(formatted) => t("transaction.previewLabel", { amount: formatted })}
          invalid={submitted && amountMissing}
          errorId={submitted && amountMissing ? "refund-amount-error" : "refund-amount-hint"}
          autoFocus
        />
      </Field>
      {accountShown && offered.length === 0 && <NoAccountNotice />}
      {accountShown && offered.length > 0 && (
        <ChoiceGroup
          legend={t(income ? "refundForm.accountIncome" : "refundForm.accountExpense")}
          value={account === null ? "" : String(account)}
          onChange={(value) => setChoice(Number(value))}
          options={offered.map((candidate) => ({ value: String(candidate.id), label: candidate.name }))}
        />
      )}
      <Field id="refund-date" label={t("transactionForm.date")}>
        <DateInput id="refund-date" value={date} onChange={setDate} todayLabel={t("common.today")} yesterdayLabel={t("common.yesterday")} />
      </Field>
      <div className="flex flex-wrap gap-2">
        <Button type="submit" className="min-h-11" disabled={save.isPending}>
          {t("refundForm.save")}
        </Button>
        <Button variant="outline" className="min-h-11" onClick={onDone}>
          {t("common.cancel")}
        </Button>
      </div>
      {/* Under the buttons, which stay where they were pressed. */}
      {save.error && (
        <Notice tone="danger" title={t("refundForm.failed")}>
          {refundFailureText(t, save.error, income)}
        </Notice>
      )}
    </form>
  );
}
