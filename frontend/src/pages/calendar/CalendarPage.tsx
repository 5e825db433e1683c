// The calendar page: the planned money movements by month, as a 90-day list, and as a cash forecast.
import { useQuery } from "@tanstack/react-query";
import { CalendarDays, ChevronLeft, ChevronRight } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { planningApi, planningKeys, type CalendarView, type Forecast, type PlanItem } from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { daysText, formatDate, formatWeekdayDay, formatMonth, parseDateText, shiftDays } from "../../format/dates";
import { keptOverNewDay, useShownMonth, useToday } from "../../format/today";
import { formatMoney, moneySign } from "../../format/money";
import { MoneyText } from "../../format/MoneyText";
import { RetryNotice } from "../transactions/parts";
import { TransferPanel, type TransferPreset } from "../transfers/TransferPanel";
import { OccurrenceDialog, type OccurrenceTarget } from "../recurring/OccurrenceDialog";
import { SettlePanel, type SettlePanelProps } from "../debts/SettlePanel";
import { useDebtCancels } from "../debts/debtParts";
import { LoanPlanPanel } from "../loans/LoanPlan";
import { useLoanCancels } from "../loans/loanParts";
import { FigureCard } from "../recurring/planningParts";
import { formatCount } from "../../format/numbers";

type View = "month" | "list" | "forecast";

export const LIST_DAYS = 90;
export const FORECAST_RANGES = [1, 3, 6, 12] as const;
const WEEKDAYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"] as const;

/** What a row's one button opens: the dialog of the screen that owns the item, hosted on this page. */
type ItemAction =
  | { kind: "occurrence"; target: OccurrenceTarget }
  | { kind: "settle"; debt: NonNullable<SettlePanelProps["debt"]> }
  | { kind: "loan"; loanId: number }
  | { kind: "card"; preset: TransferPreset };

export function itemAction(item: PlanItem): ItemAction {
  switch (item.kind) {
    case "RECEIVABLE":
    case "PAYABLE":
      return { kind: "settle", debt: { id: item.id, receivable: item.kind === "RECEIVABLE" } };
    case "LOAN":
      return { kind: "loan", loanId: item.id };
    case "CARD":
      return { kind: "card", preset: { toId: item.id, amountText: item.amountText } };
    default:
      return { kind: "occurrence", target: { recurringId: item.id, dueDate: item.date, mode: "confirm" } };
  }
}

export function itemKey(item: PlanItem): string {
  return `${item.kind}:${item.id}:${item.partId ?? 0}:${item.date}`;
}

/** Blank cells before the first day of the month, the weeks starting on Monday. */
export function leadingBlanks(firstDay: string): number {
  return (parseDateText(firstDay).getUTCDay() + 6) % 7;
}

export function CalendarPage() {
  const { t } = useTranslation();
  const [view, setView] = useState<View>("month");
  const today = useToday();
  // The side panels stay mounted while they slide shut; only the open flag changes.
  const [action, setAction] = useState<ItemAction | null>(null);
  const [open, setOpen] = useState(false);
  const act = (next: ItemAction) => {
    setAction(next);
    setOpen(true);
  };
  const close = () => setOpen(false);
  const onOpenChange = (next: boolean) => !next && close();
  // Kept with the page so that a toast's undo outlives the panel that made the entry.
  const debtCancels = useDebtCancels(close);
  const loanCancels = useLoanCancels(close);
  const shown = open ? action : null;
  return (
    <div className="flex flex-col gap-6">
      <ChoiceGroup
        legend={t("calendar.viewLegend")}
        legendHidden
        value={view}
        onChange={setView}
        options={[
          { value: "month", label: t("calendar.viewMonth") },
          { value: "list", label: t("calendar.viewList") },
          { value: "forecast", label: t("calendar.viewForecast") },
        ]}
      />
      {view === "month" && <MonthView onAct={act} />}
      {view === "list" && <ListView onAct={act} />}
      {view === "forecast" && <ForecastView />}
      <OccurrenceDialog target={shown?.kind === "occurrence" ? shown.target : null} onClose={close} />
      <SettlePanel
        open={shown?.kind === "settle"}
        onOpenChange={onOpenChange}
        debt={action?.kind === "settle" ? action.debt : null}
        today={today}
        cancels={debtCancels}
      />
      <LoanPlanPanel
        open={shown?.kind === "loan"}
        onOpenChange={onOpenChange}
        loanId={action?.kind === "loan" ? action.loanId : null}
        today={today}
        cancels={loanCancels}
      />
      <TransferPanel
        open={shown?.kind === "card"}
        onOpenChange={onOpenChange}
        entryId={null}
        preset={action?.kind === "card" ? action.preset : null}
      />
    </div>
  );
}

function useCalendar(from: string, to: string, today: string) {
  const book = useActiveBook();
  const queryKey = planningKeys.calendar(book.id, from, to, today);
  return useQuery<CalendarView, CommandErrorReply>({
    queryKey,
    queryFn: () => planningApi.getCalendar(book.id, from, to, today),
    placeholderData: keptOverNewDay(queryKey, today),
  });
}

function MonthView({ onAct }: { onAct: (action: ItemAction) => void }) {
  const { t } = useTranslation();
  const { today, from, to, offset, show } = useShownMonth();
  const [chosen, setChosen] = useState<string | null>(null);
  const calendar = useCalendar(from, to, today);
  const monthName = formatMonth(from);
  const move = (next: number) => {
    show(next);
    setChosen(null);
  };
  const inMonth = (date: string) => date >= from && date <= to;
  const shown = chosen !== null && inMonth(chosen) ? chosen : inMonth(today) ? today : null;
  const data = calendar.data;
  const items = data?.items ?? [];
  const lastDay = parseDateText(to).getUTCDate();
  const days = Array.from({ length: lastDay }, (_, index) => shiftDays(from, -index));
  const dayItems = shown === null ? items : items.filter((item) => item.date === shown);

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center gap-2">
        <Button variant="outline" size="icon" aria-label={t("calendar.prevMonth")} onClick={() => move(offset - 1)}>
          <ChevronLeft aria-hidden="true" />
        </Button>
        <span className="min-w-40 text-center text-lg font-semibold">{monthName}</span>
        <Button variant="outline" size="icon" aria-label={t("calendar.nextMonth")} onClick={() => move(offset + 1)}>
          <ChevronRight aria-hidden="true" />
        </Button>
        {offset !== 0 && (
          <Button variant="ghost" className="min-h-11" onClick={() => move(0)}>
            {t("calendar.thisMonth")}
          </Button>
        )}
      </div>
      {calendar.error && <RetryNotice error={calendar.error} onRetry={() => void calendar.refetch()} />}
      {calendar.isLoading && <LoadingState />}
      {data && (
        <>
          <p className="text-muted-foreground">
            {t("calendar.monthTotals", {
              inflow: formatMoney({ minor: data.inflowTotal, currency: data.currency }),
              outflow: formatMoney({ minor: data.outflowTotal, currency: data.currency }),
            })}
          </p>
          <div role="group" aria-label={t("calendar.gridLabel", { month: monthName })} className="grid grid-cols-7 gap-1">
            {WEEKDAYS.map((day) => (
              <span key={day} aria-hidden="true" className="text-center text-sm font-medium text-muted-foreground">
                {t(`calendar.${day}`)}
              </span>
            ))}
            {Array.from({ length: leadingBlanks(from) }, (_, index) => (
              <span key={`blank-${index}`} data-blank="true" />
            ))}
            {days.map((date) => (
              <DayCell
                key={date}
                date={date}
                items={items.filter((item) => item.date === date)}
                isToday={date === today}
                selected={date === shown}
                onChoose={() => setChosen(date)}
              />
            ))}
          </div>
          <Card>
            <CardHeader>
              <CardTitle id="calendar-day">
                {shown === null ? t("calendar.monthItems") : t("calendar.dayItems", { date: formatWeekdayDay(shown) })}
              </CardTitle>
            </CardHeader>
            <CardContent>
              {dayItems.length === 0 ? (
                <p className="text-muted-foreground">{t(shown === null ? "calendar.monthEmpty" : "calendar.dayEmpty")}</p>
              ) : (
                <ItemList labelledBy="calendar-day" items={dayItems} currency={data.currency} showDate={shown === null} onAct={onAct} />
              )}
            </CardContent>
          </Card>
          {data.overdue.length > 0 && <p className="text-sm text-expense">{t("calendar.overdueNote", { n: formatCount(data.overdue.length) })}</p>}
        </>
      )}
    </div>
  );
}

function DayCell({
  date,
  items,
  isToday,
  selected,
  onChoose,
}: {
  date: string;
  items: PlanItem[];
  isToday: boolean;
  selected: boolean;
  onChoose: () => void;
}) {
  const { t } = useTranslation();
  const first = items.slice(0, 2);
  const rest = items.length - first.length;
  return (
    <button
      type="button"
      aria-label={t("calendar.dayLabel", { date: formatWeekdayDay(date), count: formatCount(items.length) })}
      aria-pressed={selected}
      onClick={onChoose}
      className={cn(
        "flex min-h-20 flex-col items-start gap-0.5 overflow-hidden rounded-md border border-border p-1 text-left text-xs",
        selected ? "border-primary bg-accent" : "bg-card hover:bg-accent",
      )}
    >
      <span className={cn("text-sm", isToday && "font-bold")}>{parseDateText(date).getUTCDate()}</span>
      {first.map((item) => (
        <span
          key={itemKey(item)}
          className={cn("w-full truncate", item.overdue ? "text-destructive" : item.inflow ? "text-income" : "text-expense")}
        >
          {itemTitle(t, item)}
        </span>
      ))}
      {rest > 0 && <span className="text-muted-foreground">{t("calendar.more", { n: formatCount(rest) })}</span>}
      {items.some((item) => item.overdue) && <span className="sr-only">{t("calendar.hasOverdue")}</span>}
    </button>
  );
}

function ListView({ onAct }: { onAct: (action: ItemAction) => void }) {
  const { t } = useTranslation();
  const today = useToday();
  const calendar = useCalendar(today, shiftDays(today, -LIST_DAYS), today);
  if (calendar.error) return <RetryNotice error={calendar.error} onRetry={() => void calendar.refetch()} />;
  const data = calendar.data;
  if (!data) return <LoadingState />;
  if (data.items.length === 0 && data.overdue.length === 0) {
    return <EmptyState icon={CalendarDays} title={t("calendar.emptyTitle")} description={t("calendar.emptyBody")} />;
  }
  return (
    <div className="flex flex-col gap-4">
      {data.overdue.length > 0 && (
        <Card className="border-destructive/50">
          <CardHeader>
            <CardTitle id="calendar-overdue" className="text-destructive">
              {t("calendar.overdueTitle")}
            </CardTitle>
          </CardHeader>
          <CardContent>
            <ItemList labelledBy="calendar-overdue" items={data.overdue} currency={data.currency} showDate onAct={onAct} />
          </CardContent>
        </Card>
      )}
      {data.items.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle id="calendar-upcoming">{t("calendar.upcomingTitle")}</CardTitle>
          </CardHeader>
          <CardContent>
            <ItemList labelledBy="calendar-upcoming" items={data.items} currency={data.currency} showDate onAct={onAct} />
          </CardContent>
        </Card>
      )}
      <p className="text-sm text-muted-foreground">{t("calendar.listHint", { n: formatCount(LIST_DAYS) })}</p>
    </div>
  );
}

function ItemList({
  labelledBy,
  items,
  currency,
  showDate,
  onAct,
}: {
  labelledBy: string;
  items: PlanItem[];
  currency: string;
  showDate: boolean;
  onAct: (action: ItemAction) => void;
}) {
  return (
    <ul aria-labelledby={labelledBy} className="flex flex-col divide-y divide-border">
      {items.map((item) => (
        <ItemRow key={itemKey(item)} item={item} currency={currency} showDate={showDate} onAct={onAct} />
      ))}
    </ul>
  );
}

export function itemTitle(t: (key: string, options?: Record<string, unknown>) => string, item: PlanItem): string {
  return t(`home.upcomingKind.${item.kind}`, { name: item.title });
}

function actionLabelKey(kind: PlanItem["kind"]): string {
  return kind === "RECURRING_INCOME" || kind === "RECURRING_EXPENSE" ? "calendar.actRECURRING" : `calendar.act${kind}`;
}

function ItemRow({
  item,
  currency,
  showDate,
  onAct,
}: {
  item: PlanItem;
  currency: string;
  showDate: boolean;
  onAct: (action: ItemAction) => void;
}) {
  const { t } = useTranslation();
  const title = itemTitle(t, item);
  const action = t(actionLabelKey(item.kind));
  const name = t("calendar.actNamed", { action, name: title });
  return (
    <li className="flex flex-wrap items-center gap-2 py-2">
      {showDate && <span className="tabular text-sm text-muted-foreground">{formatDate(item.date)}</span>}
      <span className="min-w-0 flex-1">{title}</span>
      <Badge variant={item.overdue ? "destructive" : "outline"}>{daysText(item.daysLeft)}</Badge>
      {item.autoPost && item.blocked === null && <Badge variant="secondary">{t("calendar.auto")}</Badge>}
      {item.blocked !== null && <Badge variant="destructive">{t("recurring.blockedShort")}</Badge>}
      {item.provisional && <Badge variant="outline">{t("calendar.provisional")}</Badge>}
      <MoneyText value={{ minor: item.amount, currency }} variant={item.inflow ? "income" : "expense"} />
      <Button variant="outline" size="sm" className="min-h-11" aria-label={name} onClick={() => onAct(itemAction(item))}>
        {action}
      </Button>
    </li>
  );
}

function ForecastView() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const today = useToday();
  const [months, setMonths] = useState<number>(3);
  const [itemsOpen, setItemsOpen] = useState(false);
  const forecastKey = planningKeys.forecast(book.id, today, months);
  const forecast = useQuery<Forecast, CommandErrorReply>({
    queryKey: forecastKey,
    queryFn: () => planningApi.getForecast(book.id, today, months),
    placeholderData: keptOverNewDay(forecastKey, today),
  });
  const data = forecast.data;
  return (
    <div className="flex flex-col gap-4">
      <ChoiceGroup
        legend={t("calendar.forecastRange")}
        value={String(months)}
        onChange={(value) => setMonths(Number(value))}
        options={FORECAST_RANGES.map((n) => ({ value: String(n), label: t("calendar.forecastMonths", { n }) }))}
      />
      {forecast.error && <RetryNotice error={forecast.error} onRetry={() => void forecast.refetch()} />}
      {forecast.isLoading && <LoadingState />}
      {data && <ForecastBody data={data} today={today} itemsOpen={itemsOpen} onToggleItems={() => setItemsOpen((open) => !open)} />}
    </div>
  );
}

function ForecastBody({
  data,
  today,
  itemsOpen,
  onToggleItems,
}: {
  data: Forecast;
  today: string;
  itemsOpen: boolean;
  onToggleItems: () => void;
}) {
  const { t } = useTranslation();
  const currency = data.currency;
  const money = (minor: string) => formatMoney({ minor, currency });
  const lastEnd = data.periods.at(-1)?.end ?? today;
  const closingNegative = moneySign({ minor: data.closing, currency }) === "negative";
  const undated =
    moneySign({ minor: data.undatedReceivable, currency }) !== "zero" || moneySign({ minor: data.undatedPayable, currency }) !== "zero";
  return (
    <>
      <div className="flex flex-wrap gap-4">
        <FigureCard label={t("calendar.cashNow")} value={money(data.cashNow)} hint={t("calendar.cashNowHint")} />
        <FigureCard
          label={t("calendar.closing", { date: formatDate(lastEnd) })}
          value={<span className={cn(closingNegative && "text-expense")}>{money(data.closing)}</span>}
          hint={t("calendar.closingHint")}
        />
      </div>
      <Notice tone="info" title={t("calendar.forecastNoticeTitle")}>
        {t("calendar.forecastNoticeBody")}
      </Notice>
      <div className="overflow-x-auto">
        <table className="w-full text-sm">
          <caption className="mb-2 text-left font-semibold">{t("calendar.forecastTable")}</caption>
          <thead>
            <tr className="text-left text-muted-foreground">
              <th scope="col">{t("calendar.colPeriod")}</th>
              <th scope="col" className="text-right">{t("calendar.colIncome")}</th>
              <th scope="col" className="text-right">{t("calendar.colCollections")}</th>
              <th scope="col" className="text-right">{t("calendar.colExpense")}</th>
              <th scope="col" className="text-right">{t("calendar.colPayments")}</th>
              <th scope="col" className="text-right">{t("calendar.colClosing")}</th>
            </tr>
          </thead>
          <tbody>
            {data.periods.map((period, index) => {
              const month = formatMonth(period.start);
              return (
                <tr key={period.start} className="border-t border-border">
                  <th scope="row" className="py-2 text-left font-normal">
                    {index === 0 ? t("calendar.periodRest", { month }) : month}
                  </th>
                  <td className="tabular text-right">{money(period.income)}</td>
                  <td className="tabular text-right">{money(period.collections)}</td>
                  <td className="tabular text-right">{money(period.expense)}</td>
                  <td className="tabular text-right">{money(period.payments)}</td>
                  <td className={cn("tabular text-right", moneySign({ minor: period.closing, currency }) === "negative" && "text-expense")}>
                    {money(period.closing)}
                  </td>
                </tr>
              );
            })}
          </tbody>
          <tfoot>
            <tr className="border-t border-border font-semibold">
              <th scope="row" className="py-2 text-left">
                {t("calendar.rowTotal")}
              </th>
              <td className="tabular text-right">{money(data.income)}</td>
              <td className="tabular text-right">{money(data.collections)}</td>
              <td className="tabular text-right">{money(data.expense)}</td>
              <td className="tabular text-right">{money(data.payments)}</td>
              <td className="tabular text-right">{money(data.closing)}</td>
            </tr>
          </tfoot>
        </table>
      </div>
      <p className="text-sm text-muted-foreground">{t("calendar.columnsHint")}</p>
      {undated && (
        <Notice tone="info" title={t("calendar.undatedTitle")}>
          {t("calendar.undatedBody", { receivable: money(data.undatedReceivable), payable: money(data.undatedPayable) })}
        </Notice>
      )}
      {data.items.length > 0 && (
        <div className="flex flex-col gap-2">
          <div>
            <Button variant="ghost" className="min-h-11" aria-expanded={itemsOpen} onClick={onToggleItems}>
              {t("calendar.forecastItems", { n: formatCount(data.items.length) })}
            </Button>
          </div>
          {itemsOpen && (
            <ul aria-label={t("calendar.forecastItemsLabel")} className="flex flex-col divide-y divide-border">
              {data.items.map((item) => (
                <li key={itemKey(item)} className="flex flex-wrap items-center gap-2 py-2">
                  <span className="tabular text-sm text-muted-foreground">{formatDate(item.date)}</span>
                  <span className="flex-1">{itemTitle(t, item)}</span>
                  <MoneyText value={{ minor: item.amount, currency }} variant={item.inflow ? "income" : "expense"} />
                </li>
              ))}
            </ul>
          )}
        </div>
      )}
    </>
  );
}
