// The history tab: the book's audit history by group, a page at a time, and the full history of one entry in a dialog.
import { useQuery } from "@tanstack/react-query";
import type { TFunction } from "i18next";
import { History } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { useActiveBook } from "../../app/hooks";
import { HISTORY_GROUPS, historyUiApi, type HistoryChange, type HistoryGroup, type HistoryItem } from "../../bridge/api_history_ui";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/Dialog";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { formatDate, formatDateTime } from "../../format/dates";
import { formatMoney } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { joinPresent, kindLabel, usePagedRange } from "./CancelledTab";
import { formatCount } from "../../format/numbers";

/** A changed value as the user reads it: money for amounts, the date display for days, "(boş)" for nothing. */
export function changeValue(t: TFunction, field: string, value: string | null | undefined, currency: string): string {
  if (value === null || value === undefined || value === "") return t("history.empty");
  if (field === "amount") return formatMoney({ minor: value, currency });
  if (field === "date" || field === "lockDate") return formatDate(value);
  return value;
}

function summaryLine(t: TFunction, item: HistoryItem, currency: string): string {
  if (item.action === "imported" || item.action === "importUndone") {
    return t("history.importSummary", { file: item.fileName ?? t("history.empty"), rows: formatCount(item.rows ?? 0) });
  }
  if (item.action === "locked" || item.action === "unlocked") {
    const after = item.changes[0]?.after;
    return after === null || after === undefined ? t("history.lockRemoved") : t("history.lockSet", { date: formatDate(after) });
  }
  return joinPresent([
    item.kind ? kindLabel(t, item.kind) : null,
    item.date ? formatDate(item.date) : null,
    item.amount !== null ? formatMoney({ minor: item.amount, currency }) : null,
    item.category,
    item.account,
    item.description,
  ]);
}

function ChangeRows({ changes, currency }: { changes: HistoryChange[]; currency: string }) {
  const { t } = useTranslation();
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1">
      {changes.map((change, index) => (
        <div key={`${change.field}-${index}`} className="contents">
          <dt className="text-muted-foreground">{t(`history.fields.${change.field}`, { defaultValue: change.field })}</dt>
          <dd>
            <s>{changeValue(t, change.field, change.before, currency)}</s>
            <span aria-hidden="true"> → </span>
            <span className="sr-only">{`${t("history.becomes")} `}</span>
            <strong>{changeValue(t, change.field, change.after, currency)}</strong>
          </dd>
        </div>
      ))}
    </dl>
  );
}

export function HistoryItems({ items, onOpenEntry }: { items: HistoryItem[]; onOpenEntry?: (entryId: number) => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const lockAction = (action: string) => action === "locked" || action === "unlocked";
  return (
    <ul className="divide-y divide-border">
      {items.map((item) => (
        <li key={item.id} className="flex flex-col gap-1 py-3">
          <div className="flex flex-wrap items-baseline justify-between gap-2">
            <span className="font-medium">{t(`history.actions.${item.action}`, { defaultValue: item.action })}</span>
            <time className="text-muted-foreground" dateTime={item.at}>
              {formatDateTime(item.at)}
            </time>
          </div>
          <span>{summaryLine(t, item, book.currency)}</span>
          {item.action === "edited" && item.changes.length > 0 ? <ChangeRows changes={item.changes} currency={book.currency} /> : null}
          {lockAction(item.action) && item.changes.length > 0 ? (
            <span className="text-muted-foreground">
              {t("history.lockBefore", { date: changeValue(t, "lockDate", item.changes[0].before, book.currency) })}
            </span>
          ) : null}
          {onOpenEntry && item.entryId !== null ? (
            <button
              type="button"
              className="self-start underline underline-offset-4 hover:text-foreground"
              onClick={() => onOpenEntry(item.entryId as number)}
            >
              {t("history.openEntry")}
            </button>
          ) : null}
        </li>
      ))}
    </ul>
  );
}

function EntryHistoryDialog({ entryId, onClose }: { entryId: number | null; onClose: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const history = useQuery({
    queryKey: ["entry-history", book.id, entryId],
    queryFn: () => historyUiApi.getEntryHistory(book.id, entryId as number),
    enabled: entryId !== null,
  });
  return (
    <Dialog open={entryId !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-h-[85vh] overflow-y-auto">
        <DialogHeader>
          <DialogTitle>{t("history.entryTitle")}</DialogTitle>
          <DialogDescription>{t("history.entryDescription")}</DialogDescription>
        </DialogHeader>
        {history.isError ? (
          <Notice tone="danger" title={t("common.loadFailed")}>
            {errorText(t, history.error)}
          </Notice>
        ) : null}
        {history.isLoading ? <LoadingState /> : null}
        {history.data ? <HistoryItems items={history.data} /> : null}
        <DialogFooter>
          <Button variant="outline" className="min-h-11" onClick={onClose}>
            {t("common.close")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function HistoryTab() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const [group, setGroup] = useState<HistoryGroup>("all");
  const [offset, setOffset] = useState(0);
  const [entryId, setEntryId] = useState<number | null>(null);
  const list = useQuery({
    queryKey: ["history", book.id, group, offset],
    queryFn: () => historyUiApi.getHistory(book.id, group, offset),
  });
  const paging = usePagedRange({ offset, count: list.data?.count ?? 0, onOffset: setOffset });
  const chooseGroup = (next: HistoryGroup) => {
    setGroup(next);
    setOffset(0);
  };

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("history.title")}</CardTitle>
        <CardDescription>{t("history.description")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <ChoiceGroup
          legend={t("history.filter")}
          legendHidden
          value={group}
          onChange={chooseGroup}
          options={HISTORY_GROUPS.map((value) => ({ value, label: t(`history.groups.${value}`) }))}
        />
        {list.isError ? (
          <Notice tone="danger" title={t("common.loadFailed")}>
            {errorText(t, list.error)}
          </Notice>
        ) : null}
        {list.isLoading ? <LoadingState /> : null}
        {list.data && list.data.count === 0 ? <EmptyState icon={History} title={t("history.none")} /> : null}
        {list.data && list.data.count > 0 ? (
          <>
            {paging.status}
            <HistoryItems items={list.data.items} onOpenEntry={setEntryId} />
            {paging.buttons}
          </>
        ) : null}
      </CardContent>
      <EntryHistoryDialog entryId={entryId} onClose={() => setEntryId(null)} />
    </Card>
  );
}
