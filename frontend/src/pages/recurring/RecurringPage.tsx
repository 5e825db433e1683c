// The recurring items page: the live and finished plans, with the detail sheet, the item form and the occurrence dialog.
import { useQuery } from "@tanstack/react-query";
import { Plus, Repeat } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { planningApi, planningKeys, type RecurringView } from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { EmptyState } from "../../components/EmptyState";
import { frequencyText } from "../../components/ledger/frequency";
import { formatDate } from "../../format/dates";
import { keptOverNewDay, useToday } from "../../format/today";
import { MoneyText } from "../../format/MoneyText";
import { RetryNotice } from "../transactions/parts";
import { OccurrenceDialog, type OccurrenceTarget } from "./OccurrenceDialog";
import { RecurringDetailSheet } from "./RecurringDetailSheet";
import { RecurringFormDialog, type RecurringFormTarget } from "./RecurringForm";
import { StatusBadge } from "./StatusBadge";
import { FoldedList, ListCard, UntitledListCard } from "../shared/listCard";
import { formatCount } from "../../format/numbers";

export function RecurringPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const today = useToday();
  const list = useQuery<RecurringView[], CommandErrorReply>({
    queryKey: planningKeys.recurring(book.id, today),
    queryFn: () => planningApi.listRecurring(book.id, today),
    placeholderData: keptOverNewDay(planningKeys.recurring(book.id, today), today),
  });
  const [doneOpen, setDoneOpen] = useState(false);
  const [detailId, setDetailId] = useState<number | null>(null);
  const [form, setForm] = useState<RecurringFormTarget | null>(null);
  const [occurrence, setOccurrence] = useState<OccurrenceTarget | null>(null);

  const items = list.data ?? [];
  const live = items.filter((item) => item.status === "ACTIVE" || item.status === "PAUSED");
  const done = items.filter((item) => item.status === "ENDED" || item.status === "FINISHED");

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap gap-2">
        <Button size="lg" className="min-h-11" onClick={() => setForm({ kind: "add", income: false })}>
          <Plus aria-hidden="true" />
          {t("recurring.addExpense")}
        </Button>
        <Button size="lg" variant="outline" className="min-h-11" onClick={() => setForm({ kind: "add", income: true })}>
          <Plus aria-hidden="true" />
          {t("recurring.addIncome")}
        </Button>
      </div>

      {list.error && <RetryNotice error={list.error} onRetry={() => void list.refetch()} />}
      {list.isLoading && <LoadingState />}

      {list.data && items.length === 0 && (
        <EmptyState icon={Repeat} title={t("recurring.emptyTitle")} description={t("recurring.emptyBody")} />
      )}

      {live.length > 0 && (
        <ListCard id="recurring-live" title={t("recurring.listLive")}>
          {live.map((item) => (
            <RecurringRow
              key={item.id}
              item={item}
              currency={book.currency}
              onRecord={() => item.nextDate && setOccurrence({ recurringId: item.id, dueDate: item.nextDate, mode: "confirm" })}
              onOpen={() => setDetailId(item.id)}
            />
          ))}
        </ListCard>
      )}

      {done.length > 0 && (
        <FoldedList toggleLabel={t("recurring.doneToggle", { n: formatCount(done.length) })} open={doneOpen} onToggle={() => setDoneOpen((value) => !value)}>
          <UntitledListCard label={t("recurring.listDone")}>
            {done.map((item) => (
              // A finished plan has nothing left to record; its button stays for the eye only.
              <RecurringRow key={item.id} item={item} currency={book.currency} onRecord={() => {}} onOpen={() => setDetailId(item.id)} />
            ))}
          </UntitledListCard>
        </FoldedList>
      )}

      <RecurringDetailSheet
        itemId={detailId}
        onClose={() => setDetailId(null)}
        onEdit={(itemId) => setForm({ kind: "edit", itemId })}
        onOccurrence={(recurringId, dueDate, mode) => setOccurrence({ recurringId, dueDate, mode })}
      />
      <RecurringFormDialog target={form} onClose={() => setForm(null)} />
      <OccurrenceDialog target={occurrence} onClose={() => setOccurrence(null)} />
    </div>
  );
}

function RecurringRow({
  item,
  currency,
  onRecord,
  onOpen,
}: {
  item: RecurringView;
  currency: string;
  onRecord: () => void;
  onOpen: () => void;
}) {
  const { t } = useTranslation();
  const line = [
    frequencyText(t, item.unit, item.every),
    item.nextDate ? t("recurring.nextOn", { date: formatDate(item.nextDate) }) : null,
    item.autoPost ? t("recurring.modeAutoShort") : null,
  ].filter((part): part is string => part !== null);
  return (
    <li className="flex flex-wrap items-center gap-3 py-3">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-lg font-medium">{item.name}</span>
          <Badge variant="outline">{t(item.income ? "recurring.kindIncome" : "recurring.kindExpense")}</Badge>
          <StatusBadge item={item} />
        </div>
        <span className="text-sm text-muted-foreground">{line.join(" · ")}</span>
      </div>
      <MoneyText value={{ minor: item.nextAmount, currency }} variant={item.income ? "income" : "expense"} />
      {item.dueCount > 0 && (
        <Button className="min-h-11" aria-label={t("recurring.recordNamedItem", { name: item.name })} onClick={onRecord}>
          {t("recurring.record")}
        </Button>
      )}
      <Button variant="ghost" className="min-h-11" aria-label={t("recurring.openNamed", { name: item.name })} onClick={onOpen}>
        {t("common.open")}
      </Button>
    </li>
  );
}
