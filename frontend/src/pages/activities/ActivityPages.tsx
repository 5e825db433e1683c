// The activity pages of the farm, the livestock and the general work: totals, seasons, the activity list and its dialogs.
import { useQuery } from "@tanstack/react-query";
import { Plus, Sprout } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import {
  planningApi,
  planningKeys,
  type ActivityFamily,
  type ActivityList,
  type ActivityView,
} from "../../bridge/api_planning";
import { LoadingState } from "../../app/databaseWait";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { EmptyState } from "../../components/EmptyState";
import { Field } from "../../components/Field";
import { useToday } from "../../format/today";
import { formatMoney, moneySign } from "../../format/money";
import { BoundedDateInput, RetryNotice } from "../transactions/parts";
import { TransactionPanel } from "../transactions/TransactionPanel";
import { FigureCard } from "../recurring/planningParts";
import { ActivityDetailSheet } from "./ActivityDetailSheet";
import { ActivityFormDialog, type ActivityFormTarget } from "./ActivityForm";
import {
  addKinds,
  customRangeInvalid,
  figuresLine,
  kindLabel,
  periodArgument,
  summaryLine,
  type PeriodChoice,
} from "./activityText";
import { FoldedList, ListCard, UntitledListCard } from "../shared/listCard";
import { formatCount } from "../../format/numbers";

export function FarmPage() {
  return <ActivityListScreen family="FARM" />;
}
export function LivestockPage() {
  return <ActivityListScreen family="LIVESTOCK" />;
}
export function ActivitiesPage() {
  return <ActivityListScreen family="GENERAL" />;
}

const PERIODS: readonly PeriodChoice[] = ["all", "year", "lastYear", "custom"];
const PERIOD_KEYS: Record<PeriodChoice, string> = {
  all: "activities.periodAll",
  year: "activities.periodYear",
  lastYear: "activities.periodLastYear",
  custom: "activities.periodCustom",
};

function Net({ minor, currency, className }: { minor: string; currency: string; className?: string }) {
  const negative = moneySign({ minor, currency }) === "negative";
  return <span className={[className, "tabular", negative ? "text-expense" : ""].filter(Boolean).join(" ")}>{formatMoney({ minor, currency })}</span>;
}

export function ActivityListScreen({ family }: { family: ActivityFamily }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const today = useToday();
  const year = Number(today.slice(0, 4));
  const [choice, setChoice] = useState<PeriodChoice>("all");
  const [customFrom, setCustomFrom] = useState(`${year}-01-01`);
  const [customTo, setCustomTo] = useState(today);
  const [archivedOpen, setArchivedOpen] = useState(false);
  const [opened, setOpened] = useState<number | null>(null);
  const [form, setForm] = useState<ActivityFormTarget | null>(null);
  const [entry, setEntry] = useState<{ income: boolean; activityId: number } | null>(null);
  const rangeInvalid = customRangeInvalid(choice, customFrom, customTo);
  const period = periodArgument(choice, year, customFrom, customTo);
  const list = useQuery<ActivityList, CommandErrorReply>({
    queryKey: planningKeys.activities(book.id, family, period),
    queryFn: () => planningApi.listActivities(book.id, family, period),
    enabled: !rangeInvalid,
  });
  const data = rangeInvalid ? undefined : list.data;
  const activities = data?.activities ?? [];
  const live = activities.filter((activity) => !activity.archived);
  const archived = activities.filter((activity) => activity.archived);
  const currency = data?.currency ?? book.currency;
  const kinds = addKinds(family, book.profiles);
  const chooserShown = activities.length > 0 || choice !== "all";
  const openForm = (target: ActivityFormTarget) => setForm(target);

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap gap-2">
        {kinds.map((kind, index) => (
          <Button
            key={kind}
            size="lg"
            variant={index === 0 ? "default" : "outline"}
            className="min-h-11"
            onClick={() => openForm({ kind, kindChoosable: family === "GENERAL", activity: null, parentId: null })}
          >
            <Plus aria-hidden="true" />
            {t(`activities.add${kind}`)}
          </Button>
        ))}
      </div>

      {chooserShown && (
        <div className="flex flex-col gap-3">
          <div role="group" aria-label={t("activities.periodLabel")} className="flex flex-wrap gap-2">
            {PERIODS.map((value) => (
              <Button
                key={value}
                variant={choice === value ? "default" : "outline"}
                className="min-h-11"
                aria-pressed={choice === value}
                onClick={() => setChoice(value)}
              >
                {t(PERIOD_KEYS[value])}
              </Button>
            ))}
          </div>
          {choice === "custom" && (
            <div className="flex flex-wrap gap-4">
              <Field id="activities-from" label={t("transactionsPage.from")}>
                <BoundedDateInput id="activities-from" value={customFrom} onChange={setCustomFrom} />
              </Field>
              <Field
                id="activities-to"
                label={t("transactionsPage.to")}
                error={rangeInvalid ? t("errors.invalid_date_range") : undefined}
                reserve={[t("errors.invalid_date_range")]}
              >
                <BoundedDateInput
                  id="activities-to"
                  value={customTo}
                  onChange={setCustomTo}
                  aria-invalid={rangeInvalid || undefined}
                  aria-describedby={rangeInvalid ? "activities-to-error" : undefined}
                />
              </Field>
            </div>
          )}
          {choice !== "all" && <p className="text-sm text-muted-foreground">{t("activities.periodHint")}</p>}
        </div>
      )}

      {!rangeInvalid && list.error && <RetryNotice error={list.error} onRetry={() => void list.refetch()} />}
      {!rangeInvalid && list.isLoading && <LoadingState />}

      {data && activities.length === 0 && (
        <EmptyState icon={Sprout} title={t(`activities.empty${family}`)} description={t(`activities.emptyBody${family}`)} />
      )}

      {data && activities.length > 0 && (
        <>
          <div className="flex flex-col gap-2">
            <div className="flex flex-wrap gap-4">
              <FigureCard
                label={t("activities.totalIncome")}
                value={<span className="text-income">{formatMoney({ minor: data.income, currency })}</span>}
              />
              <FigureCard
                label={t("activities.totalExpense")}
                value={<span className="text-expense">{formatMoney({ minor: data.expense, currency })}</span>}
              />
              <FigureCard label={t("activities.net")} value={<Net minor={data.net} currency={currency} />} />
            </div>
            <p className="text-sm text-muted-foreground">
              {t(family === "GENERAL" ? "activities.netHint" : "activities.totalsHint")}
            </p>
          </div>

          {data.seasons.length > 0 && (
            <Card>
              <CardHeader>
                <CardTitle>{t("activities.seasonsTitle")}</CardTitle>
              </CardHeader>
              <CardContent className="flex flex-col gap-2">
                <table className="w-full text-sm">
                  <thead>
                    <tr className="text-left text-muted-foreground">
                      <th scope="col">{t("activities.season")}</th>
                      <th scope="col" className="text-right">{t("activities.income")}</th>
                      <th scope="col" className="text-right">{t("activities.seasonCost")}</th>
                      <th scope="col" className="text-right">{t("activities.net")}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {data.seasons.map((season) => (
                      <tr key={season.season} className="border-t border-border">
                        <th scope="row" className="py-2 text-left font-normal">
                          {season.season}
                        </th>
                        <td className="tabular text-right">{formatMoney({ minor: season.income, currency })}</td>
                        <td className="tabular text-right">{formatMoney({ minor: season.expense, currency })}</td>
                        <td className="text-right">
                          <Net minor={season.net} currency={currency} />
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
                <p className="text-sm text-muted-foreground">{t("activities.seasonsHint")}</p>
              </CardContent>
            </Card>
          )}

          {live.length > 0 && (
            <ListCard id="activities-live" title={t("activities.listLive")}>
              {live.map((activity) => (
                <ActivityRow key={activity.id} activity={activity} currency={currency} onOpen={() => setOpened(activity.id)} />
              ))}
            </ListCard>
          )}

          {archived.length > 0 && (
            <FoldedList
              toggleLabel={t("activities.archivedToggle", { n: formatCount(archived.length) })}
              open={archivedOpen}
              onToggle={() => setArchivedOpen((open) => !open)}
            >
              <UntitledListCard label={t("activities.listArchived")}>
                {archived.map((activity) => (
                  <ActivityRow key={activity.id} activity={activity} currency={currency} onOpen={() => setOpened(activity.id)} />
                ))}
              </UntitledListCard>
            </FoldedList>
          )}
        </>
      )}

      <ActivityDetailSheet
        activityId={opened}
        period={period}
        onClose={() => setOpened(null)}
        onAddEntry={(income, activityId) => setEntry({ income, activityId })}
        onEdit={(activity) => openForm({ kind: activity.kind, kindChoosable: false, activity, parentId: activity.parentId })}
        onAddSeason={(fieldId) => openForm({ kind: "SEASON", kindChoosable: false, activity: null, parentId: fieldId })}
      />
      <ActivityFormDialog target={form} onClose={() => setForm(null)} />
      <TransactionPanel
        open={entry !== null}
        onOpenChange={(open) => !open && setEntry(null)}
        income={entry?.income ?? false}
        presetActivity={entry?.activityId ?? null}
      />
    </div>
  );
}

function ActivityRow({ activity, currency, onOpen }: { activity: ActivityView; currency: string; onOpen: () => void }) {
  const { t } = useTranslation();
  const summary = summaryLine(t, activity);
  const figures = figuresLine(t, activity, currency);
  return (
    <li className="flex flex-wrap items-center gap-3 py-3">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-lg font-medium">{activity.name}</span>
          <Badge variant="outline">{kindLabel(t, activity.kind)}</Badge>
        </div>
        {summary && <span className="text-sm text-muted-foreground">{summary}</span>}
        {figures && <span className="text-sm text-muted-foreground">{figures}</span>}
      </div>
      <div className="flex flex-col items-end">
        <span className="text-sm text-muted-foreground">
          {t("activities.incomeExpenseLine", {
            income: formatMoney({ minor: activity.income, currency }),
            expense: formatMoney({ minor: activity.expense, currency }),
          })}
        </span>
        <Net minor={activity.net} currency={currency} className="font-medium" />
      </div>
      <Button variant="ghost" className="min-h-11" aria-label={t("activities.openNamed", { name: activity.name })} onClick={onOpen}>
        {t("common.open")}
      </Button>
    </li>
  );
}
