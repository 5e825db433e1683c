// The side panel that moves money from an account of this book to an account of another book in the same currency.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys } from "../../bridge/api_ledger_a";
import { ledgerApiB, type AccountView, type NewInterbook } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import type { Book, PostingReply, Workspace } from "../../bridge/shapes";
import { useActiveBook, useRefreshData, useWorkspace } from "../../app/hooks";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { AmountInput } from "../../format/AmountInput";
import { dayToSave, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { FormEnd, Loaded } from "../shared/panelParts";
import { DateAndDescription } from "./TransferPanel";
import { NoAccountNotice } from "../../components/ledger/NoAccountNotice";

/** Books that can receive money from the active one: real, open, and kept in the same currency. */
export function interbookTargets(workspace: Workspace | undefined, active: Book): Book[] {
  return (workspace?.books ?? []).filter(
    (book) => book.id !== active.id && !book.isSample && !book.archived && book.currency === active.currency,
  );
}

function moneyAccounts(accounts: readonly AccountView[] | undefined, currency: string): AccountView[] {
  return (accounts ?? []).filter((account) => account.kind !== "CREDIT_CARD" && account.currency === currency);
}

export interface InterbookPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function InterbookPanel({ open, onOpenChange }: InterbookPanelProps) {
  const { t } = useTranslation();
  // Kept by the panel, which outlives the form, so that the toast's undo still works once the form is gone.
  const undo = useCancelWithUndo({ cancelled: t("transferForm.interbookUndone"), restored: t("transferForm.interbookRestored") });
  return (
    <SidePanel
      open={open}
      onOpenChange={onOpenChange}
      title={t("transferForm.interbookTitle")}
      description={t("transferForm.interbookDescription")}
      closeLabel={t("common.close")}
    >
      <InterbookForm onDone={() => onOpenChange(false)} onUndo={(entryId) => undo.mutate(entryId)} />
    </SidePanel>
  );
}

export function InterbookForm({ onDone, onUndo }: { onDone: () => void; onUndo: (entryId: number) => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const { data: workspace } = useWorkspace();
  const refresh = useRefreshData();
  const toast = useToast();
  const idempotencyKey = useIdempotencyKey();
  const targets = interbookTargets(workspace, book);

  const [fromChoice, setFromChoice] = useState<number | null>(null);
  const [bookChoice, setBookChoice] = useState<number | null>(null);
  const [toChoice, setToChoice] = useState<number | null>(null);
  const [amount, setAmount] = useState("");
  const [date, setDate] = useState<DayChoice>(FOLLOW_TODAY);
  const [description, setDescription] = useState("");
  const [attempted, setAttempted] = useState(false);

  const toBook = targets.find((target) => target.id === bookChoice) ?? targets[0] ?? null;
  const ownAccounts = useQuery({
    queryKey: ledgerKeys.accounts(book.id, false),
    queryFn: () => ledgerApi.listAccounts(book.id, false),
    enabled: toBook !== null,
  });
  const otherAccounts = useQuery({
    queryKey: ledgerKeys.accounts(toBook?.id ?? 0, false),
    queryFn: () => ledgerApi.listAccounts(toBook?.id ?? 0, false),
    enabled: toBook !== null,
  });

  const save = useMutation<PostingReply, CommandErrorReply, NewInterbook>({
    mutationFn: (input) => ledgerApiB.addInterbookTransfer(book.id, input),
    onSuccess: async (reply) => {
      await refresh();
      toast(t("transferForm.interbookSaved"), { label: t("common.undo"), onAction: () => onUndo(reply.entryId) });
      onDone();
    },
  });

  if (toBook === null) {
    return (
      <Notice tone="info" title={t("transferForm.noTargetTitle")}>
        {t("transferForm.noTargetText")}
      </Notice>
    );
  }
  if (!ownAccounts.data) return <Loaded query={ownAccounts}>{() => null}</Loaded>;
  if (!otherAccounts.data) return <Loaded query={otherAccounts}>{() => null}</Loaded>;

  const senders = moneyAccounts(ownAccounts.data, book.currency);
  const receivers = moneyAccounts(otherAccounts.data, book.currency);
  const sender = senders.find((account) => account.id === fromChoice) ?? senders[0] ?? null;
  const receiver = receivers.find((account) => account.id === toChoice) ?? receivers[0] ?? null;
  const amountMissing = attempted && amount.trim() === "";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (!sender || !receiver || amount.trim() === "") return;
    const trimmedDescription = description.trim();
    save.mutate({
      fromAccountId: sender.id,
      toBookId: toBook.id,
      toAccountId: receiver.id,
      amount,
      date: dayToSave(date),
      description: trimmedDescription === "" ? null : trimmedDescription,
      idempotencyKey,
    });
  };

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      {senders.length === 0 ? (
        <NoAccountNotice />
      ) : (
        <ChoiceGroup
          legend={t("transferForm.interbookFrom")}
          value={String(sender?.id ?? "")}
          onChange={(value) => setFromChoice(Number(value))}
          options={senders.map((account) => ({ value: String(account.id), label: account.name }))}
        />
      )}
      <ChoiceGroup
        legend={t("transferForm.interbookBook")}
        value={String(toBook.id)}
        onChange={(value) => {
          setBookChoice(Number(value));
          setToChoice(null);
        }}
        options={targets.map((target) => ({ value: String(target.id), label: target.name }))}
      />
      {receivers.length === 0 ? (
        <Notice tone="warning" title={t("transferForm.noReceiverTitle")}>
          {t("transferForm.noReceiverText", { book: toBook.name })}
        </Notice>
      ) : (
        <ChoiceGroup
          legend={t("transferForm.interbookTo")}
          value={String(receiver?.id ?? "")}
          onChange={(value) => setToChoice(Number(value))}
          options={receivers.map((account) => ({ value: String(account.id), label: account.name }))}
        />
      )}
      <Field
        id="interbook-amount"
        label={t("transferForm.amount")}
        error={amountMissing ? t("transferForm.amountRequired") : undefined}
        reserve={[t("transferForm.amountRequired")]}
      >
        <AmountInput
          id="interbook-amount"
          bookId={book.id}
          currency={book.currency}
          value={amount}
          onChange={setAmount}
          autoFocus
          invalid={amountMissing}
          errorId={amountMissing ? "interbook-amount-error" : undefined}
          previewLabel={(formatted) => t("transferForm.amountPreview", { amount: formatted })}
        />
      </Field>
      <DateAndDescription idPrefix="interbook" date={date} onDate={setDate} description={description} onDescription={setDescription} />
      <FormEnd failureTitle={t("transferForm.interbookFailed")} failure={save.error} saving={save.isPending} onCancel={onDone} />
    </form>
  );
}
