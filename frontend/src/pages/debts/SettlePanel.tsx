// The settle panel: a collection or payment against one debt, and the write-off of a receivable that will not be collected.
import { useMutation } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { creditApi, type DebtDetail, type DebtView } from "../../bridge/api_credit";
import type { CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import type { PostingReply } from "../../bridge/shapes";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ConfirmDialog, SidePanel } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { todayLocal } from "../../format/dates";
import { formatMoney, moneySign } from "../../format/money";
import { dayToSave, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { errorText } from "../../i18n/errorText";
import { FormEnd, Loaded } from "../shared/panelParts";
import { AccountChoice, BookAmountField, chosenAccount, useUsableAccounts, EntryDateField } from "../shared/moneyFields";
import { originLabel, type DebtCancels } from "./debtParts";
import { useDebtDetail } from "./DebtForm";

export interface SettlePanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The debt to settle; its side alone names the panel, the rest comes from its detail. */
  debt: Pick<DebtView, "id" | "receivable"> | null;
  today: string;
  cancels: DebtCancels;
}

export function SettlePanel({ open, onOpenChange, debt, today, cancels }: SettlePanelProps) {
  const { t } = useTranslation();
  const receivable = debt?.receivable ?? true;
  return (
    <SidePanel
      open={open}
      onOpenChange={onOpenChange}
      title={t(receivable ? "debts.collect" : "debts.pay")}
      description={t(receivable ? "debts.collectHint" : "debts.payHint")}
      closeLabel={t("common.close")}
    >
      {open && debt && <LoadedSettle debtId={debt.id} today={today} cancels={cancels} onDone={() => onOpenChange(false)} />}
    </SidePanel>
  );
}

function LoadedSettle({ debtId, today: openedOn, cancels, onDone }: { debtId: number; today: string; cancels: DebtCancels; onDone: () => void }) {
  // The panel keeps the day it was opened on: a new day's fetch must not take an open form away.
  const [today] = useState(openedOn);
  const detail = useDebtDetail(debtId, today);
  return <Loaded query={detail}>{(data) => <SettleForm detail={data} cancels={cancels} onDone={onDone} />}</Loaded>;
}

/** What is still owed, never below zero: an over-settled debt leaves nothing to collect. */
function openRemaining(remaining: string, currency: string): string {
  return moneySign({ minor: remaining, currency }) === "negative" ? "0" : remaining;
}

function SettleForm({ detail, cancels, onDone }: { detail: DebtDetail; cancels: DebtCancels; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  // One key per opened panel: saving twice sends the same key, so the second is answered as a duplicate.
  const idempotencyKey = useIdempotencyKey();
  const debt = detail.debt;
  const remaining = formatMoney({ minor: openRemaining(debt.remaining, book.currency), currency: book.currency });

  const [amount, setAmount] = useState(detail.remainingText);
  const [accountPick, setAccountPick] = useState<number | null>(null);
  const [date, setDate] = useState<DayChoice>(FOLLOW_TODAY);
  const [attempted, setAttempted] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);
  const { usable } = useUsableAccounts();
  const accountId = chosenAccount(usable, accountPick);

  const settle = useMutation<PostingReply, CommandErrorReply, number>({
    mutationFn: (account) =>
      creditApi.settleDebt(book.id, debt.id, { amount, accountId: account, date: dayToSave(date), description: null, idempotencyKey }),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async (reply) => {
      await refresh();
      onDone();
      toast(t(debt.receivable ? "debts.collected" : "debts.paidDone"), {
        label: t("common.undo"),
        onAction: () => cancels.payment.mutate(reply.entryId),
      });
    },
  });
  const writeOff = useMutation<PostingReply, CommandErrorReply, void>({
    // Its own key beside the collection's, so that the two never collide.
    mutationFn: () =>
      creditApi.writeOffDebt(book.id, debt.id, { date: todayLocal(), description: null, idempotencyKey: `${idempotencyKey}-kapat` }),
    onSuccess: async (reply) => {
      await refresh();
      onDone();
      toast(t("debts.writtenOff"), { label: t("common.undo"), onAction: () => cancels.writeOff.mutate(reply.entryId) });
    },
  });

  const amountMissing = attempted && amount.trim() === "";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || accountId === null) return;
    settle.mutate(accountId);
  };

  return (
    <div className="flex flex-col gap-6">
      <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
        <p className="font-medium">
          {debt.partyName} <span className="font-normal text-muted-foreground">· {originLabel(t, debt.origin)}</span>
        </p>
        <BookAmountField
          id="settle-amount"
          label={t("transactionForm.amount")}
          hint={t("debts.remainingHint", { amount: remaining })}
          value={amount}
          onChange={setAmount}
          missing={amountMissing}
        />
        <AccountChoice
          legend={t(debt.receivable ? "debts.accountCollect" : "debts.accountPay")}
          accounts={usable}
          value={accountId}
          onChange={setAccountPick}
        />
        <EntryDateField id="settle-date" value={date} onChange={setDate} />
        <FormEnd failureTitle={t("debts.settleFailed")} failure={failure} saving={settle.isPending} onCancel={onDone} />
      </form>
      {debt.receivable && (
        <div className="flex flex-col gap-3 border-t border-border pt-5">
          <p className="text-muted-foreground">{t("debts.writeOffHint")}</p>
          <div>
            <Button variant="outline" className="min-h-11" disabled={writeOff.isPending} onClick={() => setConfirming(true)}>
              {t("debts.writeOff")}
            </Button>
          </div>
          {writeOff.error && (
            <Notice tone="danger" title={t("debts.settleFailed")}>
              {errorText(t, writeOff.error)}
            </Notice>
          )}
          <ConfirmDialog
            open={confirming}
            onOpenChange={setConfirming}
            title={t("debts.writeOffConfirmTitle", { name: debt.partyName })}
            description={t("debts.writeOffConfirmBody", { amount: remaining })}
            confirmLabel={t("debts.writeOff")}
            cancelLabel={t("common.cancel")}
            destructive
            onConfirm={() => writeOff.mutate()}
          />
        </div>
      )}
    </div>
  );
}
