// The first page: the book's money at a glance, what falls due, the latest entries, and quick income and expense buttons.
import { useQuery } from "@tanstack/react-query";
import { NotebookPen, TrendingDown, TrendingUp } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys, type BackupFailureStatus, type CalendarItem, type Dashboard, type TransactionRow } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { dashboardQuery } from "../../app/firstScreen";
import { useActiveBook, useAppInfo } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { EmptyState } from "../../components/EmptyState";
import { Notice } from "../../components/Notice";
import { daysText, formatDate } from "../../format/dates";
import { keptOverNewDay, useToday } from "../../format/today";
import { formatMoney, moneySign } from "../../format/money";
import { MoneyText } from "../../format/MoneyText";
import { RetryNotice } from "../transactions/parts";
import { TransactionPanel } from "../transactions/TransactionPanel";
import { formatCount } from "../../format/numbers";

export const UPCOMING_LIMIT = 8;

/** Purposes whose books count income and expense by the date of the deal, not of the payment. */
export const TRADE_PROFILES: ReadonlySet<string> = new Set(["farmer", "livestock", "tradesman", "business", "ecommerce", "freelancer"]);

const UPCOMING_ROUTES: Record<string, string> = {
  RECEIVABLE: "/debts",
  PAYABLE: "/debts",
  LOAN: "/loans",
  CARD: "/accounts",
  RECURRING_INCOME: "/calendar",
  RECURRING_EXPENSE: "/calendar",
};

const linkClass = "underline underline-offset-4 hover:text-primary";

export function BackupFailureNotice() {
  const { t } = useTranslation();
  const status = useQuery<BackupFailureStatus, CommandErrorReply>({ queryKey: ledgerKeys.backupStatus, queryFn: ledgerApi.getBackupStatus });
  if (!status.data || status.data.lastFailureAt === null) return null;
  return (
    <Notice
      tone="danger"
      title={t("home.backupFailedTitle")}
      action={
        <Button variant="outline" className="min-h-11" asChild>
          <Link to="/settings?tab=backup">{t("home.backupOpen")}</Link>
        </Button>
      }
    >
      {t("home.backupFailedText")}
    </Notice>
  );
}

export function FigureCard({ label, value, hint }: { label: ReactNode; value: ReactNode; hint?: ReactNode }) {
  return (
    <Card className="gap-2">
      <CardContent className="flex flex-col gap-1">
        <p className="text-muted-foreground">{label}</p>
        <p className="text-3xl font-semibold">{value}</p>
        {hint && <p className="text-sm text-muted-foreground">{hint}</p>}
      </CardContent>
    </Card>
  );
}

export function RecentEntriesList({ rows, currency, name }: { rows: readonly TransactionRow[]; currency: string; name: string }) {
  const { t } = useTranslation();
  return (
    <ul aria-label={name} className="flex flex-col divide-y divide-border">
      {rows.map((row) => {
        const main = row.description || row.category || t("home.recordFallback");
        const second = [row.description ? row.category : null, row.account].filter(Boolean).join(" · ");
        return (
          <li key={row.id} className="flex items-center gap-4 py-3">
            <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(row.date)}</span>
            <span className="flex min-w-0 flex-1 flex-col">
              <span className="truncate font-medium">{main}</span>
              {second && <span className="truncate text-sm text-muted-foreground">{second}</span>}
            </span>
            <MoneyText value={{ minor: row.amount, currency }} variant={row.income ? "income" : "expense"} />
          </li>
        );
      })}
    </ul>
  );
}

function upcomingKey(item: CalendarItem): string {
  return `${item.kind}:${item.id}:${item.partId ?? 0}:${item.date}`;
}

function UpcomingCard({ items, currency }: { items: readonly CalendarItem[]; currency: string }) {
  const { t } = useTranslation();
  const shown = items.slice(0, UPCOMING_LIMIT);
  const rest = items.length - shown.length;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("home.upcomingTitle")}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <ul className="flex flex-col divide-y divide-border">
          {shown.map((item) => (
            <li key={upcomingKey(item)}>
              <Link to={UPCOMING_ROUTES[item.kind] ?? "/calendar"} className="flex flex-wrap items-center gap-3 py-3 hover:bg-accent/50">
                <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(item.date)}</span>
                <span className="min-w-0 flex-1 font-medium">
                  {t(`home.upcomingKind.${item.kind}`, { name: item.title, defaultValue: item.title })}
                </span>
                <Badge variant={item.overdue ? "destructive" : "outline"}>{daysText(item.daysLeft)}</Badge>
                {item.provisional && <Badge variant="secondary">{t("home.provisional")}</Badge>}
                <MoneyText value={{ minor: item.amount, currency }} />
              </Link>
            </li>
          ))}
        </ul>
        {rest > 0 && (
          <p className="text-muted-foreground">
            {t("home.upcomingMore", { n: formatCount(rest) })}{" "}
            <Link to="/calendar" className={linkClass}>
              {t("home.calendarOpen")}
            </Link>
          </p>
        )}
      </CardContent>
    </Card>
  );
}

function isZero(minor: string): boolean {
  return moneySign({ minor, currency: "TRY" }) === "zero";
}

function Figures({ dashboard, profiles }: { dashboard: Dashboard; profiles: readonly string[] }) {
  const { t } = useTranslation();
  const money = (minor: string) => ({ minor, currency: dashboard.currency });
  const cashHint = [
    t("home.cashHint"),
    dashboard.hasCard ? t("home.cashCardHint") : null,
    dashboard.foreign.length > 0
      ? t("home.cashForeignHint", {
          amounts: dashboard.foreign.map((entry) => formatMoney({ minor: entry.amount, currency: entry.currency })).join(" · "),
        })
      : null,
  ];
  const netHint = [
    t("home.netHint"),
    profiles.some((profile) => TRADE_PROFILES.has(profile)) ? t("home.netAccrualHint") : null,
    dashboard.hasCard ? t("home.netCardHint") : null,
  ];
  const joined = (parts: Array<string | null>) => parts.filter(Boolean).join(" ");
  const netNegative = moneySign(money(dashboard.monthNet)) === "negative";
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <FigureCard label={t("home.cash")} value={<MoneyText value={money(dashboard.cashTotal)} />} hint={joined(cashHint)} />
      <FigureCard
        label={t("home.monthIncome")}
        value={<MoneyText value={money(dashboard.monthIncome)} className="text-income" />}
      />
      <FigureCard
        label={t("home.monthExpense")}
        value={<MoneyText value={money(dashboard.monthExpense)} className="text-expense" />}
      />
      <FigureCard
        label={t("home.net")}
        value={<MoneyText value={money(dashboard.monthNet)} className={netNegative ? "text-expense" : undefined} />}
        hint={joined(netHint)}
      />
    </div>
  );
}

function DebtLine({ dashboard }: { dashboard: Dashboard }) {
  const { t } = useTranslation();
  if (isZero(dashboard.receivableTotal) && isZero(dashboard.payableTotal)) return null;
  return (
    <p>
      {t("home.debts", {
        receivable: formatMoney({ minor: dashboard.receivableTotal, currency: dashboard.currency }),
        payable: formatMoney({ minor: dashboard.payableTotal, currency: dashboard.currency }),
      })}{" "}
      <Link to="/debts" className={linkClass}>
        {t("home.debtsOpen")}
      </Link>
    </p>
  );
}

function BudgetLineText({ dashboard }: { dashboard: Dashboard }) {
  const { t } = useTranslation();
  const budget = dashboard.budget;
  if (!budget) return null;
  const general = budget.general;
  const parts: ReactNode[] = [];
  if (general) {
    parts.push(
      <span key="general">
        {t("home.budgetLine", {
          spent: formatMoney({ minor: general.spent, currency: dashboard.currency }),
          limit: formatMoney({ minor: general.limit, currency: dashboard.currency }),
          percent: general.percent,
        })}
      </span>,
    );
  }
  if (budget.overCount > 0) {
    parts.push(
      <span key="over" className="text-destructive">
        {t("home.budgetOver", { n: formatCount(budget.overCount) })}
      </span>,
    );
  }
  if (general && general.percent > 100) {
    parts.push(
      <span key="generalOver" className="text-destructive">
        {t("home.budgetGeneralOver")}
      </span>,
    );
  }
  parts.push(
    <Link key="link" to="/budget" className={linkClass}>
      {t("home.budgetOpen")}
    </Link>,
  );
  return (
    <p data-testid="budget-line">
      {parts.flatMap((part, index) => (index === 0 ? [part] : [" ", part]))}
    </p>
  );
}

export function HomePage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const appInfo = useAppInfo();
  const [panel, setPanel] = useState<{ open: boolean; income: boolean }>({ open: false, income: true });
  const today = useToday();
  const figures = dashboardQuery(book.id, today);
  const dashboard = useQuery({ ...figures, placeholderData: keptOverNewDay(figures.queryKey, today) });
  const data = dashboard.data;

  return (
    <div className="flex flex-col gap-6">
      {appInfo.data?.dataDirLooksSynced && (
        <Notice tone="warning" title={t("home.syncedTitle")}>
          {t("home.syncedText")}
        </Notice>
      )}
      <BackupFailureNotice />
      <div className="flex flex-wrap gap-3">
        <Button size="lg" className="min-h-14 px-8 text-lg" onClick={() => setPanel({ open: true, income: true })}>
          <TrendingUp aria-hidden="true" />
          {t("home.addIncome")}
        </Button>
        <Button variant="outline" size="lg" className="min-h-14 px-8 text-lg" onClick={() => setPanel({ open: true, income: false })}>
          <TrendingDown aria-hidden="true" />
          {t("home.addExpense")}
        </Button>
      </div>

      {dashboard.isError && (
        <RetryNotice error={dashboard.error} onRetry={() => void dashboard.refetch()} />
      )}
      {dashboard.isLoading && <LoadingState />}

      {data && !dashboard.isError && (
        <>
          <Figures dashboard={data} profiles={book.profiles} />
          <DebtLine dashboard={data} />
          <BudgetLineText dashboard={data} />
          {data.upcoming.length > 0 && <UpcomingCard items={data.upcoming} currency={data.currency} />}
          {data.recent.length === 0 ? (
            <EmptyState icon={NotebookPen} title={t("home.emptyTitle")} description={t("home.emptyText")} />
          ) : (
            <Card>
              <CardHeader>
                <CardTitle>{t("home.recentTitle")}</CardTitle>
              </CardHeader>
              <CardContent>
                <RecentEntriesList rows={data.recent} currency={data.currency} name={t("home.recentTitle")} />
              </CardContent>
            </Card>
          )}
        </>
      )}

      <TransactionPanel open={panel.open} onOpenChange={(open) => setPanel((previous) => ({ ...previous, open }))} income={panel.income} />
    </div>
  );
}
