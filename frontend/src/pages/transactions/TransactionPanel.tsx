// The side panel in which one income or expense is added, corrected, cancelled or refunded.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys, type TransactionDetail } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Button } from "../../components/Button";
import { SidePanel } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { errorText } from "../../i18n/errorText";
import { RefundForm } from "./RefundForm";
import { TransactionForm } from "./TransactionForm";

export interface TransactionPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  income: boolean;
  /** The entry to edit; none for a new entry. */
  entryId?: number | null;
  presetActivity?: number | null;
}

export function TransactionPanel({ open, onOpenChange, income, entryId = null, presetActivity = null }: TransactionPanelProps) {
  const { t } = useTranslation();
  const editing = entryId !== null;
  // Kept out here, so that the undo in a toast still works after the panel's content has gone.
  const cancelEntry = useCancelWithUndo({ cancelled: t("transactionForm.cancelled"), restored: t("transactionForm.restored") }, () =>
    onOpenChange(false),
  );
  const close = () => {
    // A failed cancellation belongs to this opening only.
    cancelEntry.reset();
    onOpenChange(false);
  };
  const cancelRefund = useCancelWithUndo({ cancelled: t("refundForm.cancelled"), restored: t("refundForm.restored") });
  const title = editing
    ? t(income ? "transactionForm.titleEditIncome" : "transactionForm.titleEditExpense")
    : t(income ? "transactionForm.titleAddIncome" : "transactionForm.titleAddExpense");
  return (
    <SidePanel
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title={title}
      description={t(editing ? "transactionForm.descriptionEdit" : "transactionForm.descriptionAdd")}
      closeLabel={t("common.close")}
    >
      {open &&
        (entryId === null ? (
          <TransactionForm income={income} entry={null} presetActivity={presetActivity} onDone={close} />
        ) : (
          <EditContent
            entryId={entryId}
            onDone={close}
            onCancelEntry={(id) => cancelEntry.mutate(id)}
            cancelPending={cancelEntry.isPending}
            cancelError={cancelEntry.error}
            onCancelRefund={(id) => cancelRefund.mutate(id)}
          />
        ))}
    </SidePanel>
  );
}

function EditContent({
  entryId,
  onDone,
  onCancelEntry,
  cancelPending,
  cancelError,
  onCancelRefund,
}: {
  entryId: number;
  onDone: () => void;
  onCancelEntry: (entryId: number) => void;
  cancelPending: boolean;
  cancelError: CommandErrorReply | null;
  onCancelRefund: (entryId: number) => void;
}) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const [refunding, setRefunding] = useState(false);
  const detail = useQuery<TransactionDetail, CommandErrorReply>({
    queryKey: ledgerKeys.transaction(book.id, entryId),
    queryFn: () => ledgerApi.getTransaction(book.id, entryId),
    // A closed panel keeps nothing: the next opening reads the entry as it stands then.
    gcTime: 0,
  });
  if (detail.isError) {
    return (
      <Notice tone="danger" title={t("common.loadFailed")}>
        {errorText(t, detail.error)}
      </Notice>
    );
  }
  const entry = detail.data;
  if (!entry) return <LoadingState />;
  if (!entry.editable) {
    return (
      <Notice
        tone="info"
        title={t("transactionForm.notEditableTitle")}
        action={
          <Button variant="outline" className="min-h-11" onClick={onDone}>
            {t("common.close")}
          </Button>
        }
      >
        {t("transactionForm.notEditableText")}
      </Notice>
    );
  }
  if (refunding) {
    return <RefundForm entry={entry} onBack={() => setRefunding(false)} onDone={onDone} onCancelRefund={onCancelRefund} />;
  }
  return (
    <TransactionForm
      // A new revision of the entry rebuilds the form from it.
      key={`${entry.id}:${entry.revision}`}
      income={entry.income}
      entry={entry}
      onDone={onDone}
      onRefund={() => setRefunding(true)}
      onCancelEntry={onCancelEntry}
      cancelPending={cancelPending}
      cancelError={cancelError}
    />
  );
}
