// The side panel of a transfer between two accounts of the book: new or edited, card payments and currency exchanges too.
import { useMutation, useQuery } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../../bridge/api";
import { ledgerApi, ledgerKeys } from "../../bridge/api_ledger_a";
import { ledgerApiB, ledgerKeysB, type AccountView, type NewTransfer, type TransferView } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import type { PostingReply } from "../../bridge/shapes";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { AmountInput } from "../../format/AmountInput";
import { DateInput } from "../../format/DateInput";
import { dayToSave, fixedDay, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { currencySymbol } from "../../format/money";
import { useDebounced } from "../../format/useDebounced";
import { FormEnd, Loaded } from "../shared/panelParts";

export const DESCRIPTION_MAX = 200;

export interface DateAndDescriptionProps {
  idPrefix: string;
  date: DayChoice;
  onDate: (date: DayChoice) => void;
  description: string;
  onDescription: (text: string) => void;
}

/** The date with its quick buttons and the optional description, as both transfer forms ask for them. */
export function DateAndDescription({ idPrefix, date, onDate, description, onDescription }: DateAndDescriptionProps) {
  const { t } = useTranslation();
  return (
    <>
      <Field id={`${idPrefix}-date`} label={t("transferForm.date")}>
        <DateInput id={`${idPrefix}-date`} value={date} onChange={onDate} todayLabel={t("common.today")} yesterdayLabel={t("common.yesterday")} />
      </Field>
      <Field id={`${idPrefix}-description`} label={t("transferForm.description")} marker={t("common.optional")}>
        <TextInput
          id={`${idPrefix}-description`}
          maxLength={DESCRIPTION_MAX}
          value={description}
          onChange={(event) => onDescription(event.target.value)}
        />
      </Field>
    </>
  );
}

export interface TransferPreset {
  toId?: number;
  amountText?: string;
}

export interface TransferPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The entry of the transfer to edit, or null for a new one. */
  entryId: number | null;
  preset?: TransferPreset | null;
}

export function TransferPanel({ open, onOpenChange, entryId, preset = null }: TransferPanelProps) {
  const { t } = useTranslation();
  const editing = entryId !== null;
  const close = () => onOpenChange(false);
  return (
    <SidePanel
      open={open}
      onOpenChange={onOpenChange}
      title={t(editing ? "transferForm.editTitle" : "transferForm.newTitle")}
      description={t("transferForm.panelDescription")}
      closeLabel={t("common.close")}
    >
      {editing ? <EditTransfer entryId={entryId} onDone={close} /> : <TransferForm transfer={null} preset={preset} onDone={close} />}
    </SidePanel>
  );
}

function EditTransfer({ entryId, onDone }: { entryId: number; onDone: () => void }) {
  const book = useActiveBook();
  const transfer = useQuery<TransferView, CommandErrorReply>({
    queryKey: ledgerKeysB.transfer(book.id, entryId),
    queryFn: () => ledgerApiB.getTransfer(book.id, entryId),
    gcTime: 0,
  });
  return <Loaded query={transfer}>{(data) => <TransferForm transfer={data} preset={null} onDone={onDone} />}</Loaded>;
}

/** The accounts the form offers, its sender and receiver in use, and what the pair means for the fields. */
export function transferPair(
  accounts: readonly AccountView[],
  bookCurrency: string,
  keepIds: readonly number[],
  fromChoice: number | null,
  toChoice: number | null,
) {
  const offered = accounts.filter((account) => !account.archived || keepIds.includes(account.id));
  const senders = offered.filter((account) => account.kind !== "CREDIT_CARD");
  const sender = senders.find((account) => account.id === fromChoice) ?? senders[0] ?? null;
  const receivers = offered.filter((account) => account.id !== sender?.id);
  const receiver = receivers.find((account) => account.id === toChoice) ?? receivers[0] ?? null;
  const cardPayment = receiver?.kind === "CREDIT_CARD";
  const twoCurrencies = sender !== null && receiver !== null && sender.currency !== receiver.currency;
  const feeAllowed =
    sender !== null && receiver !== null && sender.currency === bookCurrency && receiver.currency === bookCurrency && !cardPayment;
  const foreignSide = sender !== null && sender.currency !== bookCurrency ? sender : receiver;
  // A rate is shown only against the book currency; two other currencies have no common measure here.
  const previewable =
    twoCurrencies && sender !== null && receiver !== null && (sender.currency === bookCurrency || receiver.currency === bookCurrency);
  return { offered, senders, sender, receivers, receiver, cardPayment, twoCurrencies, feeAllowed, foreignSide, previewable };
}

export interface TransferFormProps {
  transfer: TransferView | null;
  preset: TransferPreset | null;
  onDone: () => void;
}

export function TransferForm({ transfer, preset, onDone }: TransferFormProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const idempotencyKey = useIdempotencyKey();
  const editing = transfer !== null;

  const accounts = useQuery({
    queryKey: ledgerKeys.accounts(book.id, editing),
    queryFn: () => ledgerApi.listAccounts(book.id, editing),
  });

  const [fromChoice, setFromChoice] = useState<number | null>(transfer?.fromId ?? null);
  const [toChoice, setToChoice] = useState<number | null>(transfer?.toId ?? preset?.toId ?? null);
  const [amount, setAmount] = useState(transfer?.amountText ?? preset?.amountText ?? "");
  const [received, setReceived] = useState(transfer?.receivedText ?? "");
  const [date, setDate] = useState<DayChoice>(transfer ? fixedDay(transfer.date) : FOLLOW_TODAY);
  const [description, setDescription] = useState(transfer?.description ?? "");
  const [feeOpen, setFeeOpen] = useState((transfer?.feeText ?? "") !== "");
  const [fee, setFee] = useState(transfer?.feeText ?? "");
  // The fee field shown by its own button takes the focus; shown with the transfer, it leaves it where it is.
  const [feeRevealed, setFeeRevealed] = useState(false);
  const [attempted, setAttempted] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);

  const keepIds = transfer ? [transfer.fromId, transfer.toId] : [];
  const pair = transferPair(accounts.data ?? [], book.currency, keepIds, fromChoice, toChoice);
  const { sender, receiver, twoCurrencies, feeAllowed, foreignSide } = pair;

  const settledAmount = useDebounced(amount.trim(), 250);
  const settledReceived = useDebounced(received.trim(), 250);
  const senderIsForeign = foreignSide !== null && foreignSide.id === sender?.id;
  const foreignText = senderIsForeign ? settledAmount : settledReceived;
  const baseText = senderIsForeign ? settledReceived : settledAmount;
  const previewCurrency = foreignSide?.currency ?? book.currency;
  const preview = useQuery({
    queryKey: ledgerKeysB.transferPreview(book.id, previewCurrency, foreignText, baseText),
    queryFn: () => ledgerApi.previewExchange(book.id, previewCurrency, foreignText, null, baseText),
    enabled: pair.previewable && foreignText !== "" && baseText !== "",
    staleTime: Infinity,
    retry: false,
  });

  const cancel = useCancelWithUndo({ cancelled: t("transferForm.cancelled"), restored: t("transferForm.restored") }, onDone);

  const save = useMutation<PostingReply | null, CommandErrorReply, NewTransfer>({
    mutationFn: async (input) => {
      if (transfer) {
        await ledgerApiB.updateTransfer(book.id, transfer.id, input);
        return null;
      }
      return ledgerApiB.addTransfer(book.id, input);
    },
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async (reply) => {
      await refresh();
      if (reply === null) {
        toast(t("transferForm.updated"));
      } else {
        const bookId = book.id;
        toast(t("transferForm.saved"), {
          label: t("common.undo"),
          onAction: () => {
            api
              .undoTransaction(bookId, reply.entryId)
              .then(async () => {
                await refresh();
                toast(t("transferForm.undone"));
              })
              .catch(() => {
                // The entry stays in the list, where it can still be cancelled.
              });
          },
        });
      }
      onDone();
    },
  });

  if (!accounts.data) return <Loaded query={accounts}>{() => null}</Loaded>;
  if (pair.senders.length === 0 || pair.offered.length < 2) {
    return (
      <Notice tone="info" title={t("transferForm.needTwoTitle")}>
        {t("transferForm.needTwoText")}
      </Notice>
    );
  }

  const amountMissing = attempted && amount.trim() === "";
  const receivedMissing = attempted && twoCurrencies && received.trim() === "";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (!sender || !receiver || amount.trim() === "" || (twoCurrencies && received.trim() === "")) return;
    const trimmedFee = fee.trim();
    const trimmedDescription = description.trim();
    save.mutate({
      fromId: sender.id,
      toId: receiver.id,
      amount,
      receivedAmount: twoCurrencies ? received.trim() : null,
      fee: feeAllowed && feeOpen && trimmedFee !== "" ? trimmedFee : null,
      date: dayToSave(date),
      description: trimmedDescription === "" ? null : trimmedDescription,
      idempotencyKey: editing ? null : idempotencyKey,
    });
  };

  const receivedHint =
    preview.data && foreignSide
      ? t("transferForm.rateLine", {
          currency: foreignSide.currency,
          rate: preview.data.rateText,
          base: currencySymbol(book.currency),
        })
      : t("transferForm.receivedHint");
  const shownFailure = failure ?? cancel.error;

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <ChoiceGroup
        legend={t("transferForm.from")}
        value={String(sender?.id ?? "")}
        onChange={(value) => setFromChoice(Number(value))}
        options={pair.senders.map((account) => ({ value: String(account.id), label: account.name }))}
      />
      <ChoiceGroup
        legend={t("transferForm.to")}
        value={String(receiver?.id ?? "")}
        onChange={(value) => setToChoice(Number(value))}
        // The sender stays among them, not choosable, so that choosing another sender moves no receiver.
        options={pair.offered.map((account) => ({
          value: String(account.id),
          label: account.name,
          disabled: account.id === sender?.id,
        }))}
      />
      {pair.cardPayment && (
        <Notice tone="info" title={t("transferForm.cardTitle")}>
          {t("transferForm.cardText")}
        </Notice>
      )}
      <Field
        id="transfer-amount"
        label={t(twoCurrencies ? "transferForm.amountSent" : "transferForm.amount")}
        error={amountMissing ? t("transferForm.amountRequired") : undefined}
        reserve={[t("transferForm.amountRequired")]}
      >
        <AmountInput
          id="transfer-amount"
          bookId={book.id}
          currency={sender?.currency ?? book.currency}
          value={amount}
          onChange={setAmount}
          autoFocus
          invalid={amountMissing}
          errorId={amountMissing ? "transfer-amount-error" : undefined}
          previewLabel={(formatted) => t("transferForm.amountPreview", { amount: formatted })}
        />
      </Field>
      {twoCurrencies && receiver && (
        <Field
          id="transfer-received"
          label={t("transferForm.received", { account: receiver.name })}
          hint={receivedHint}
          error={receivedMissing ? t("transferForm.receivedRequired") : undefined}
          reserve={[t("transferForm.receivedRequired"), t("transferForm.receivedHint")]}
        >
          <AmountInput
            id="transfer-received"
            bookId={book.id}
            currency={receiver.currency}
            value={received}
            onChange={setReceived}
            invalid={receivedMissing}
            errorId={receivedMissing ? "transfer-received-error" : "transfer-received-hint"}
            previewLabel={(formatted) => t("transferForm.receivedPreview", { amount: formatted })}
          />
        </Field>
      )}
      <DateAndDescription idPrefix="transfer" date={date} onDate={setDate} description={description} onDescription={setDescription} />
      {feeAllowed &&
        (feeOpen ? (
          <Field id="transfer-fee" label={t("transferForm.fee")} marker={t("common.optional")} hint={t("transferForm.feeHint")}>
            <AmountInput
              id="transfer-fee"
              bookId={book.id}
              currency={book.currency}
              value={fee}
              onChange={setFee}
              autoFocus={feeRevealed}
              previewLabel={(formatted) => t("transferForm.feePreview", { amount: formatted })}
            />
          </Field>
        ) : (
          <div>
            <Button
              variant="outline"
              className="min-h-11"
              onClick={() => {
                setFeeRevealed(true);
                setFeeOpen(true);
              }}
            >
              <Plus aria-hidden="true" />
              {t("transferForm.addFee")}
            </Button>
          </div>
        ))}
      <FormEnd failureTitle={t("transferForm.saveFailed")} failure={shownFailure} saving={save.isPending} onCancel={onDone}>
        {transfer && (
          <Button
            variant="destructive"
            className="min-h-11 sm:ml-auto"
            disabled={cancel.isPending}
            onClick={() => {
              setFailure(null);
              cancel.mutate(transfer.id);
            }}
          >
            {t("transferForm.cancelTransfer")}
          </Button>
        )}
      </FormEnd>
    </form>
  );
}
