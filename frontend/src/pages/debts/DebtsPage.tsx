// The debts and receivables page: the two totals, open and finished debts, and the forms that add, edit and settle them.
import { useQuery } from "@tanstack/react-query";
import { HandCoins, Plus } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { creditApi, creditKeys, type DebtList, type DebtView } from "../../bridge/api_credit";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { EmptyState } from "../../components/EmptyState";
import { dueText } from "../../format/dates";
import { keptOverNewDay, useToday } from "../../format/today";
import { MoneyText } from "../../format/MoneyText";
import { formatMoney, moneySign } from "../../format/money";
import { FigureCard } from "../home/HomePage";
import { TransactionPanel } from "../transactions/TransactionPanel";
import { RetryNotice } from "../transactions/parts";
import { DebtPanel } from "./DebtForm";
import { SettlePanel } from "./SettlePanel";
import { originLabel, useDebtCancels } from "./debtParts";
import { ListCard } from "../shared/listCard";
import { formatCount } from "../../format/numbers";

type FormState =
  | { kind: "closed" }
  | { kind: "add"; receivable: boolean }
  | { kind: "edit"; debt: DebtView }
  | { kind: "settle"; debt: DebtView }
  | { kind: "transaction"; debt: DebtView };

type Tab = "open" | "done";

export function DebtsPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const today = useToday();
  const [tab, setTab] = useState<Tab>("open");
  const [form, setForm] = useState<FormState>({ kind: "closed" });
  // The panel stays mounted while it slides shut; only its open flag changes.
  const [open, setOpen] = useState(false);
  const show = (next: FormState) => {
    setForm(next);
    setOpen(true);
  };
  const close = () => setOpen(false);
  const cancels = useDebtCancels(close);

  const list = useQuery<DebtList, CommandErrorReply>({
    queryKey: creditKeys.debts(book.id, today),
    queryFn: () => creditApi.listDebts(book.id, today),
    placeholderData: keptOverNewDay(creditKeys.debts(book.id, today), today),
  });

  const debts = list.data?.debts ?? [];
  const openDebts = debts.filter((debt) => !debt.done);
  const doneDebts = debts.filter((debt) => debt.done);
  const shown = tab === "open" ? openDebts : doneDebts;
  const currency = list.data?.currency ?? book.currency;

  const edit = (debt: DebtView) =>
    show(debt.origin === "SALE" || debt.origin === "PURCHASE" ? { kind: "transaction", debt } : { kind: "edit", debt });

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap gap-3">
        <Button size="lg" className="min-h-11" onClick={() => show({ kind: "add", receivable: true })}>
          <Plus aria-hidden="true" />
          {t("debts.addReceivable")}
        </Button>
        <Button size="lg" variant="outline" className="min-h-11" onClick={() => show({ kind: "add", receivable: false })}>
          <Plus aria-hidden="true" />
          {t("debts.addPayable")}
        </Button>
      </div>

      {list.error && <RetryNotice error={list.error} onRetry={() => void list.refetch()} />}
      {list.isLoading && <LoadingState />}

      {list.data &&
        (debts.length === 0 ? (
          <EmptyState icon={HandCoins} title={t("debts.emptyTitle")} description={t("debts.emptyBody")} />
        ) : (
          <>
            <div className="grid gap-4 sm:grid-cols-2">
              <FigureCard
                label={t("debts.summaryReceivable")}
                value={<Remaining minor={list.data.receivableRemaining} currency={currency} className="text-income" />}
                hint={t("debts.summaryTotal", { amount: formatMoney({ minor: list.data.receivableTotal, currency }) })}
              />
              <FigureCard
                label={t("debts.summaryPayable")}
                value={<Remaining minor={list.data.payableRemaining} currency={currency} className="text-expense" />}
                hint={t("debts.summaryTotal", { amount: formatMoney({ minor: list.data.payableTotal, currency }) })}
              />
            </div>
            <ChoiceGroup
              legend={t("debts.tabLegend")}
              legendHidden
              value={tab}
              onChange={setTab}
              options={[
                { value: "open", label: t("debts.tabOpen", { n: formatCount(openDebts.length) }) },
                { value: "done", label: t("debts.tabDone", { n: formatCount(doneDebts.length) }) },
              ]}
            />
            {shown.length === 0 ? (
              <p className="text-muted-foreground">{t(tab === "open" ? "debts.emptyOpen" : "debts.emptyDone")}</p>
            ) : (
              <ListCard id="debts-list-title" title={t(tab === "open" ? "debts.listOpen" : "debts.listDone")}>
                {shown.map((debt) => (
                  <DebtRow
                    key={debt.id}
                    debt={debt}
                    currency={currency}
                    onSettle={() => show({ kind: "settle", debt })}
                    onEdit={() => edit(debt)}
                  />
                ))}
              </ListCard>
            )}
          </>
        ))}

      <DebtPanel
        open={open && (form.kind === "add" || form.kind === "edit")}
        onOpenChange={setOpen}
        receivable={form.kind === "add" ? form.receivable : form.kind === "edit" ? form.debt.receivable : true}
        debt={form.kind === "edit" ? form.debt : null}
        today={today}
        cancels={cancels}
      />
      <SettlePanel
        open={open && form.kind === "settle"}
        onOpenChange={setOpen}
        debt={form.kind === "settle" ? form.debt : null}
        today={today}
        cancels={cancels}
      />
      <TransactionPanel
        open={open && form.kind === "transaction"}
        onOpenChange={setOpen}
        income={form.kind === "transaction" ? form.debt.origin === "SALE" : false}
        entryId={form.kind === "transaction" ? form.debt.id : null}
      />
    </div>
  );
}

function Remaining({ minor, currency, className }: { minor: string; currency: string; className: string }) {
  const { t } = useTranslation();
  return (
    <span className="flex flex-wrap items-baseline gap-2">
      <MoneyText value={{ minor, currency }} className={className} />
      <span className="text-base font-normal text-muted-foreground">{t("debts.summaryRemaining")}</span>
    </span>
  );
}

function DebtRow({ debt, currency, onSettle, onEdit }: { debt: DebtView; currency: string; onSettle: () => void; onEdit: () => void }) {
  const { t } = useTranslation();
  const money = (minor: string) => formatMoney({ minor, currency });
  const details = [originLabel(t, debt.origin)];
  if (debt.description) details.push(debt.description);
  details.push(debt.done ? t("debts.done") : dueText(debt.dueDate, debt.daysLeft));
  const totals = [t(debt.receivable ? "debts.paidReceivable" : "debts.paidPayable", { amount: money(debt.paid) })];
  if (!debt.done) totals.unshift(t("debts.total", { amount: money(debt.amount) }));
  return (
    <li className="flex flex-wrap items-center gap-4 py-3">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="flex flex-wrap items-center gap-2">
          <span className="text-lg font-medium">{debt.partyName}</span>
          <Badge variant="outline">{t(debt.receivable ? "debts.kindReceivable" : "debts.kindPayable")}</Badge>
          {debt.overdue && <Badge variant="destructive">{t("loans.overdue")}</Badge>}
          {moneySign({ minor: debt.writtenOff, currency }) !== "zero" && <Badge variant="secondary">{t("debts.writtenOffBadge")}</Badge>}
          {moneySign({ minor: debt.refunded, currency }) !== "zero" && (
            <Badge variant="secondary">{t("debts.refundedBadge", { amount: money(debt.refunded) })}</Badge>
          )}
        </span>
        <span className="text-sm text-muted-foreground">{details.join(" · ")}</span>
      </div>
      <div className="flex flex-col items-end gap-0.5">
        {debt.done ? (
          <span className="text-lg">{t("debts.total", { amount: money(debt.amount) })}</span>
        ) : (
          <>
            <span className="text-xs text-muted-foreground">{t("debts.remaining")}</span>
            <MoneyText value={{ minor: debt.remaining, currency }} className="text-lg" />
          </>
        )}
        <span className="text-sm text-muted-foreground">{totals.join(" · ")}</span>
      </div>
      <div className="flex flex-wrap gap-2">
        {!debt.done && (
          <Button
            variant="outline"
            className="min-h-11"
            aria-label={t(debt.receivable ? "debts.collectNamed" : "debts.payNamed", { name: debt.partyName })}
            onClick={onSettle}
          >
            {t(debt.receivable ? "debts.collect" : "debts.pay")}
          </Button>
        )}
        <Button variant="ghost" className="min-h-11" aria-label={t("debts.editNamed", { name: debt.partyName })} onClick={onEdit}>
          {t("common.edit")}
        </Button>
      </div>
    </li>
  );
}
