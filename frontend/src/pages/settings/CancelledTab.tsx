// The cancelled-entries tab: cancelled entries a page at a time, each one restorable unless its period is locked.
import { useMutation, useQuery } from "@tanstack/react-query";
import { ArchiveRestore } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { LoadingState } from "../../app/databaseWait";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { historyUiApi, PAGE_SIZE, type CancelledEntryRow } from "../../bridge/api_history_ui";
import type { CommandErrorReply } from "../../bridge/errors";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { formatDate, formatDateTime } from "../../format/dates";
import { formatMoney } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { formatCount } from "../../format/numbers";

/** The catalogue lacks labels for kinds added later; the raw kind is better than a key. */
export function kindLabel(t: TFunction, kind: string): string {
  const key = `entryKinds.${kind}`;
  const text = t(key);
  return text === key ? kind : text;
}

export function joinPresent(parts: Array<string | null | undefined>): string {
  return parts.filter((part): part is string => typeof part === "string" && part.trim() !== "").join(" · ");
}

/** The status line and the two paging buttons shared by the paged lists of the settings. */
export function usePagedRange({ offset, count, onOffset }: { offset: number; count: number; onOffset: (next: number) => void }) {
  const { t } = useTranslation();
  const last = Math.min(offset + PAGE_SIZE, count);
  return {
    status: <p>{t("history.range", { total: formatCount(count), first: formatCount(offset + 1), last: formatCount(last) })}</p>,
    buttons:
      count > PAGE_SIZE ? (
        <div className="flex gap-3">
          <Button variant="outline" className="min-h-11" disabled={offset === 0} onClick={() => onOffset(Math.max(0, offset - PAGE_SIZE))}>
            {t("history.newer")}
          </Button>
          <Button variant="outline" className="min-h-11" disabled={last >= count} onClick={() => onOffset(offset + PAGE_SIZE)}>
            {t("history.older")}
          </Button>
        </div>
      ) : null,
  };
}

export function CancelledTab() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const toast = useToast();
  const refresh = useRefreshData();
  const [offset, setOffset] = useState(0);
  const list = useQuery({
    queryKey: ["cancelled", book.id, offset],
    queryFn: () => historyUiApi.listCancelled(book.id, offset),
  });
  const restore = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (entryId) => historyUiApi.restoreTransaction(book.id, entryId),
    onSuccess: () => {
      void refresh();
      toast(t("cancelled.restored"));
    },
  });
  const money = (minor: string) => formatMoney({ minor, currency: book.currency });
  const paging = usePagedRange({ offset, count: list.data?.count ?? 0, onOffset: setOffset });

  const row = (entry: CancelledEntryRow) => (
    <li key={entry.id} className="flex flex-wrap items-center justify-between gap-3 py-3">
      <div className="flex flex-col gap-1">
        <span className="font-medium">{joinPresent([kindLabel(t, entry.kind), entry.category, entry.account, entry.description])}</span>
        <span>{`${formatDate(entry.date)} · ${money(entry.amount)}`}</span>
        <span className="text-muted-foreground">{t("cancelled.cancelledAt", { when: formatDateTime(entry.voidedAt) })}</span>
        {entry.locked ? <span className="text-muted-foreground">{t("cancelled.lockedPeriod")}</span> : null}
      </div>
      <Button
        variant="outline"
        className="min-h-11"
        aria-label={t("cancelled.restoreNamed", { date: formatDate(entry.date), amount: money(entry.amount) })}
        disabled={entry.locked || restore.isPending}
        onClick={() => restore.mutate(entry.id)}
      >
        {t("cancelled.restore")}
      </Button>
    </li>
  );

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("cancelled.title")}</CardTitle>
        <CardDescription>{t("cancelled.description")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        {list.isError ? (
          <Notice tone="danger" title={t("common.loadFailed")}>
            {errorText(t, list.error)}
          </Notice>
        ) : null}
        {restore.isError ? (
          <Notice tone="danger" title={t("cancelled.restoreFailed")}>
            {errorText(t, restore.error)}
          </Notice>
        ) : null}
        {list.isLoading ? <LoadingState /> : null}
        {list.data && list.data.count === 0 ? <EmptyState icon={ArchiveRestore} title={t("cancelled.none")} /> : null}
        {list.data && list.data.count > 0 ? (
          <>
            {paging.status}
            <ul className="divide-y divide-border">{list.data.rows.map(row)}</ul>
            {paging.buttons}
          </>
        ) : null}
      </CardContent>
    </Card>
  );
}
