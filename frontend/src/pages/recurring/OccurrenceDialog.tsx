// The dialog of one due date of a recurring item: record it as an entry, skip it, or give it a one-time amount.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { flushSync } from "react-dom";
import { useTranslation } from "react-i18next";
import { planningApi, planningKeys, type OccurrenceView } from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import type { PostingReply } from "../../bridge/shapes";
import { useIdempotencyKey } from "../../bridge/idempotency";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { formatDate, todayLocal } from "../../format/dates";
import { dayToSave, fixedDay, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { FormEnd, Loaded } from "../shared/panelParts";
import { PlanDialog } from "./planningParts";
import { AccountChoice, BookAmountField, chosenAccount, useUsableAccounts, EntryDateField } from "../shared/moneyFields";

export type OccurrenceMode = "confirm" | "amount";

export interface OccurrenceTarget {
  recurringId: number;
  dueDate: string;
  mode: OccurrenceMode;
}

export interface OccurrenceDialogProps {
  target: OccurrenceTarget | null;
  onClose: () => void;
}

/** Kept mounted by its page, so that the undo offered in a toast still works after the dialog has closed. */
export function OccurrenceDialog({ target, onClose }: OccurrenceDialogProps) {
  const { t } = useTranslation();
  const undo = useCancelWithUndo({ cancelled: t("transactionForm.cancelled"), restored: t("transactionForm.restored") });
  const amountMode = target?.mode === "amount";
  return (
    <PlanDialog
      open={target !== null}
      onOpenChange={(open) => !open && onClose()}
      title={t(amountMode ? "recurring.amountOnceTitle" : "recurring.confirmTitle")}
      description={t(amountMode ? "recurring.amountOnceHint" : "recurring.confirmHint")}
    >
      {target && (
        <OccurrenceBody
          key={`${target.recurringId}:${target.dueDate}:${target.mode}`}
          target={target}
          onClose={onClose}
          onUndo={(entryId) => undo.mutate(entryId)}
        />
      )}
    </PlanDialog>
  );
}

function OccurrenceBody({ target, onClose, onUndo }: { target: OccurrenceTarget; onClose: () => void; onUndo: (entryId: number) => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const [today] = useState(todayLocal);
  const occurrence = useQuery<OccurrenceView, CommandErrorReply>({
    queryKey: planningKeys.occurrence(book.id, target.recurringId, target.dueDate, today),
    queryFn: () => planningApi.getOccurrence(book.id, target.recurringId, target.dueDate, today),
    retry: false,
    gcTime: 0,
  });
  return (
    <Loaded query={occurrence}>
      {(data) => (
        <div className="flex flex-col gap-4">
          <div className="flex flex-col">
            <span className="text-lg font-medium">{data.name}</span>
            <span className="text-sm text-muted-foreground">{t("recurring.plannedFor", { date: formatDate(data.dueDate) })}</span>
          </div>
          {target.mode === "confirm" ? (
            <ConfirmForm occurrence={data} today={today} onClose={onClose} onUndo={onUndo} />
          ) : (
            <AmountForm occurrence={data} onClose={onClose} />
          )}
        </div>
      )}
    </Loaded>
  );
}

function ConfirmForm({
  occurrence,
  today,
  onClose,
  onUndo,
}: {
  occurrence: OccurrenceView;
  today: string;
  onClose: () => void;
  onUndo: (entryId: number) => void;
}) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const key = useIdempotencyKey();
  const { usable: offered } = useUsableAccounts(!occurrence.income);
  const [amount, setAmount] = useState(occurrence.amountText);
  const [accountChoice, setAccountChoice] = useState<number | null>(occurrence.accountId);
  // A date still ahead cannot be the day money moved; the entry then takes today.
  const [date, setDate] = useState<DayChoice>(occurrence.dueDate > today ? FOLLOW_TODAY : fixedDay(occurrence.dueDate));
  const [attempted, setAttempted] = useState(false);
  const accountId = chosenAccount(offered, accountChoice);
  const amountMissing = amount.trim() === "";
  const occurrenceKey = planningKeys.occurrence(book.id, occurrence.recurringId, occurrence.dueDate, today);

  const confirm = useMutation<PostingReply, CommandErrorReply, number>({
    mutationFn: (chosen) =>
      planningApi.confirmOccurrence(book.id, occurrence.recurringId, {
        dueDate: occurrence.dueDate,
        amount,
        date: dayToSave(date),
        accountId: chosen,
        idempotencyKey: key,
      }),
    onSuccess: async (reply) => {
      // The date is no longer pending: the dialog closes before the refresh, and its query goes with it.
      flushSync(onClose);
      await refresh([occurrenceKey]);
      toast(t(occurrence.income ? "transactionForm.savedIncome" : "transactionForm.savedExpense"), {
        label: t("common.undo"),
        onAction: () => onUndo(reply.entryId),
      });
    },
  });
  const skip = useMutation<unknown, CommandErrorReply>({
    mutationFn: () => planningApi.skipOccurrence(book.id, occurrence.recurringId, occurrence.dueDate),
    onSuccess: async () => {
      flushSync(onClose);
      await refresh([occurrenceKey]);
      toast(t("recurring.skipped"));
    },
  });
  const failure = confirm.error ?? skip.error;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amountMissing || accountId === null) return;
    skip.reset();
    confirm.mutate(accountId);
  };

  return (
    <form className="flex flex-col gap-4" onSubmit={submit} noValidate>
      {occurrence.blocked !== null && (
        <Notice tone="warning" title={t("recurring.blockedTitle")}>
          {t(occurrence.blocked === "period_locked" ? "recurring.blockedLocked" : "recurring.blockedOther")}
        </Notice>
      )}
      <BookAmountField
        id="occurrence-amount"
        label={t("transactionForm.amount")}
        hint={t("recurring.confirmAmountHint")}
        value={amount}
        onChange={setAmount}
        missing={attempted && amountMissing}
      />
      <AccountChoice
        legend={t(occurrence.income ? "recurring.accountIncome" : "recurring.accountExpense")}
        accounts={offered}
        value={accountId}
        onChange={setAccountChoice}
      />
      <EntryDateField id="occurrence-date" value={date} onChange={setDate} />
      <FormEnd failureTitle={t("common.actionFailed")} failure={failure} saving={confirm.isPending || skip.isPending} onCancel={onClose}>
        <Button
          variant="ghost"
          className="min-h-11"
          disabled={confirm.isPending || skip.isPending}
          onClick={() => {
            confirm.reset();
            skip.mutate();
          }}
        >
          {t("recurring.skipThis")}
        </Button>
      </FormEnd>
      <p className="text-sm text-muted-foreground">{t("recurring.skipHint")}</p>
    </form>
  );
}

function AmountForm({ occurrence, onClose }: { occurrence: OccurrenceView; onClose: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const [amount, setAmount] = useState(occurrence.amountText);
  const [attempted, setAttempted] = useState(false);
  const amountMissing = amount.trim() === "";
  const change = useMutation<unknown, CommandErrorReply, string | null>({
    mutationFn: (value) => planningApi.setOccurrenceAmount(book.id, occurrence.recurringId, occurrence.dueDate, value),
    onSuccess: async (_reply, value) => {
      await refresh();
      toast(t(value === null ? "recurring.amountOnceCleared" : "recurring.amountOnceSaved"));
      onClose();
    },
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amountMissing) return;
    change.mutate(amount);
  };
  return (
    <form className="flex flex-col gap-4" onSubmit={submit} noValidate>
      <BookAmountField
        id="occurrence-once"
        label={t("recurring.amountOnce")}
        hint={t("recurring.amountOnceFieldHint")}
        value={amount}
        onChange={setAmount}
        missing={attempted && amountMissing}
      />
      <FormEnd failureTitle={t("common.actionFailed")} failure={change.error} saving={change.isPending} onCancel={onClose}>
        {occurrence.customAmount && (
          <Button variant="ghost" className="min-h-11" disabled={change.isPending} onClick={() => change.mutate(null)}>
            {t("recurring.amountOnceClear")}
          </Button>
        )}
      </FormEnd>
    </form>
  );
}
