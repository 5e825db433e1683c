// The detail sheet of one recurring item: its header, pause, resume and end, the open due dates and the history.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import {
  planningApi,
  planningKeys,
  type OccurrenceView,
  type RecurringDetail,
  type RecurringView,
  type StatusAction,
} from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRecurringRunner, useRefreshData } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { ConfirmDialog, SidePanel } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { frequencyText } from "../../components/ledger/frequency";
import { daysText, formatDate, todayLocal } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { errorText } from "../../i18n/errorText";
import { Loaded } from "../shared/panelParts";
import type { OccurrenceMode } from "./OccurrenceDialog";
import { StatusBadge } from "./StatusBadge";

const STATUS_TOASTS: Record<StatusAction, string> = {
  PAUSE: "recurring.paused",
  RESUME: "recurring.resumed",
  END: "recurring.ended",
};

export interface RecurringDetailSheetProps {
  itemId: number | null;
  onClose: () => void;
  onEdit: (itemId: number) => void;
  onOccurrence: (itemId: number, dueDate: string, mode: OccurrenceMode) => void;
}

export function RecurringDetailSheet({ itemId, onClose, onEdit, onOccurrence }: RecurringDetailSheetProps) {
  const { t } = useTranslation();
  return (
    <SidePanel
      open={itemId !== null}
      onOpenChange={(open) => !open && onClose()}
      title={t("recurring.detailTitle")}
      description={t("recurring.detailHint")}
      closeLabel={t("common.close")}
    >
      {itemId !== null && <DetailBody itemId={itemId} onClose={onClose} onEdit={onEdit} onOccurrence={onOccurrence} />}
    </SidePanel>
  );
}

function DetailBody({
  itemId,
  onClose,
  onEdit,
  onOccurrence,
}: {
  itemId: number;
  onClose: () => void;
  onEdit: (itemId: number) => void;
  onOccurrence: (itemId: number, dueDate: string, mode: OccurrenceMode) => void;
}) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const runRecurring = useRecurringRunner();
  const toast = useToast();
  const [today] = useState(todayLocal);
  const [endAsked, setEndAsked] = useState(false);
  const detail = useQuery<RecurringDetail, CommandErrorReply>({
    queryKey: planningKeys.recurringDetail(book.id, itemId, today),
    queryFn: () => planningApi.getRecurring(book.id, itemId, today),
  });
  const status = useMutation<RecurringView, CommandErrorReply, StatusAction>({
    mutationFn: (action) => planningApi.setRecurringStatus(book.id, itemId, action, today),
    onSuccess: async (_view, action) => {
      await refresh();
      toast(t(STATUS_TOASTS[action]));
      if (action === "RESUME") void runRecurring(book.id);
    },
  });
  const reopen = useMutation<unknown, CommandErrorReply, string>({
    mutationFn: (dueDate) => planningApi.reopenOccurrence(book.id, itemId, dueDate),
    onSuccess: async () => {
      await refresh();
      toast(t("recurring.reopened"));
    },
  });
  const failure = status.error ?? reopen.error;
  const act = (action: StatusAction) => {
    reopen.reset();
    status.mutate(action);
  };

  return (
    <Loaded query={detail}>
      {({ item, open, history }) => {
        const live = item.status === "ACTIVE" || item.status === "PAUSED";
        const currency = book.currency;
        const kind = t(item.income ? "recurring.kindIncome" : "recurring.kindExpense");
        const modeLine = [
          t(item.autoPost ? "recurring.modeAutoShort" : "recurring.modeConfirmShort"),
          item.endDate ? t("recurring.endsOn", { date: formatDate(item.endDate) }) : null,
          item.note,
        ].filter((part): part is string => Boolean(part));
        const busy = status.isPending || reopen.isPending;
        return (
          <div className="flex flex-col gap-5">
            <div className="flex flex-col gap-1">
              <div className="flex flex-wrap items-center gap-2">
                <span className="text-xl font-semibold">{item.name}</span>
                <StatusBadge item={item} />
              </div>
              <span className="text-sm text-muted-foreground">
                {[kind, frequencyText(t, item.unit, item.every), item.category, item.account].join(" · ")}
              </span>
              <MoneyText
                value={{ minor: item.amount, currency }}
                variant={item.income ? "income" : "expense"}
                className="text-2xl font-semibold"
              />
              <span className="text-sm text-muted-foreground">{modeLine.join(" · ")}</span>
            </div>

            {live && (
              <div className="flex flex-wrap gap-2">
                <Button
                  variant="outline"
                  className="min-h-11"
                  onClick={() => {
                    onClose();
                    onEdit(item.id);
                  }}
                >
                  {t("common.edit")}
                </Button>
                <Button variant="outline" className="min-h-11" disabled={busy} onClick={() => act(item.status === "ACTIVE" ? "PAUSE" : "RESUME")}>
                  {t(item.status === "ACTIVE" ? "recurring.pause" : "recurring.resume")}
                </Button>
                <Button variant="outline" className="min-h-11" disabled={busy} onClick={() => setEndAsked(true)}>
                  {t("recurring.end")}
                </Button>
              </div>
            )}
            <ConfirmDialog
              open={endAsked}
              onOpenChange={setEndAsked}
              title={t("recurring.endConfirmTitle", { name: item.name })}
              description={t("recurring.endConfirmBody")}
              confirmLabel={t("recurring.end")}
              cancelLabel={t("common.cancel")}
              destructive
              onConfirm={() => act("END")}
            />

            {item.status === "PAUSED" && (
              <Notice tone="info" title={t("recurring.pausedTitle")}>
                {t("recurring.pausedBody")}
              </Notice>
            )}
            {failure && (
              <Notice tone="danger" title={t("common.actionFailed")}>
                {errorText(t, failure)}
              </Notice>
            )}

            {open.length > 0 && (
              <section className="flex flex-col gap-2">
                <h3 className="font-semibold">{t("recurring.openTitle")}</h3>
                <ul aria-label={t("recurring.openTitle")} className="flex flex-col divide-y divide-border">
                  {open.map((occurrence) => (
                    <OpenLine
                      key={occurrence.dueDate}
                      occurrence={occurrence}
                      currency={currency}
                      onRecord={(mode) => {
                        onClose();
                        onOccurrence(item.id, occurrence.dueDate, mode);
                      }}
                    />
                  ))}
                </ul>
              </section>
            )}

            {history.length > 0 && (
              <section className="flex flex-col gap-2">
                <h3 className="font-semibold">{t("recurring.historyTitle")}</h3>
                <ul aria-label={t("recurring.historyTitle")} className="flex flex-col divide-y divide-border">
                  {history.map((occurrence) => (
                    <HistoryLine
                      key={occurrence.dueDate}
                      occurrence={occurrence}
                      currency={currency}
                      canReopen={live && occurrence.state !== "DONE"}
                      busy={busy}
                      onReopen={() => {
                        status.reset();
                        reopen.mutate(occurrence.dueDate);
                      }}
                    />
                  ))}
                </ul>
                <p className="text-sm text-muted-foreground">{t("recurring.historyHint")}</p>
              </section>
            )}
          </div>
        );
      }}
    </Loaded>
  );
}

function OpenLine({
  occurrence,
  currency,
  onRecord,
}: {
  occurrence: OccurrenceView;
  currency: string;
  onRecord: (mode: OccurrenceMode) => void;
}) {
  const { t } = useTranslation();
  const date = formatDate(occurrence.dueDate);
  const upcoming = occurrence.state === "UPCOMING";
  return (
    <li className="flex flex-wrap items-center gap-2 py-2">
      <span className="tabular">{date}</span>
      <Badge variant={occurrence.state === "OVERDUE" ? "destructive" : "outline"}>{daysText(occurrence.daysLeft)}</Badge>
      {occurrence.customAmount && <Badge variant="secondary">{t("recurring.customAmount")}</Badge>}
      {occurrence.blocked !== null && <Badge variant="destructive">{t("recurring.blockedShort")}</Badge>}
      <MoneyText value={{ minor: occurrence.amount, currency }} className="ml-auto" />
      <div className="flex w-full flex-wrap justify-end gap-2">
        <Button
          variant={upcoming ? "outline" : "default"}
          size="sm"
          className="min-h-11"
          aria-label={t("recurring.recordNamed", { date })}
          onClick={() => onRecord("confirm")}
        >
          {t("recurring.record")}
        </Button>
        {upcoming && (
          <Button
            variant="ghost"
            size="sm"
            className="min-h-11"
            aria-label={t("recurring.changeAmountNamed", { date })}
            onClick={() => onRecord("amount")}
          >
            {t("recurring.changeAmount")}
          </Button>
        )}
      </div>
    </li>
  );
}

const STATE_KEYS: Partial<Record<OccurrenceView["state"], string>> = {
  DONE: "recurring.stateDONE",
  SKIPPED: "recurring.stateSKIPPED",
  CANCELLED: "recurring.stateCANCELLED",
};

function HistoryLine({
  occurrence,
  currency,
  canReopen,
  busy,
  onReopen,
}: {
  occurrence: OccurrenceView;
  currency: string;
  canReopen: boolean;
  busy: boolean;
  onReopen: () => void;
}) {
  const { t } = useTranslation();
  const stateKey = STATE_KEYS[occurrence.state];
  const shownDate = formatDate(occurrence.entryDate ?? occurrence.dueDate);
  return (
    <li className="flex flex-wrap items-center gap-2 py-2">
      <span className="tabular">{shownDate}</span>
      {stateKey && <Badge variant={occurrence.state === "DONE" ? "secondary" : "outline"}>{t(stateKey)}</Badge>}
      {occurrence.state !== "SKIPPED" && <MoneyText value={{ minor: occurrence.amount, currency }} className="ml-auto" />}
      {canReopen && (
        <Button
          variant="ghost"
          size="sm"
          className="min-h-11"
          disabled={busy}
          aria-label={t("recurring.reopenNamed", { date: formatDate(occurrence.dueDate) })}
          onClick={onReopen}
        >
          {t("recurring.reopen")}
        </Button>
      )}
    </li>
  );
}
