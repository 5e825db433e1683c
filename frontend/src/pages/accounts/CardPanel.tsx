// The card panel of the accounts page: one credit card's debt, limit, statements and instalment purchases.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { creditApi, creditKeys, type CardOverview, type CardStatement } from "../../bridge/api_credit";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { SidePanel } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { formatDate, todayLocal } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { formatMoney, moneySign } from "../../format/money";
import { TitledList } from "../debts/creditShared";
import { Loaded } from "../shared/panelParts";
import { formatCount } from "../../format/numbers";

export interface CardPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  accountId: number | null;
  /** Opens the transfer form that pays the card with the given amount text. */
  onPay: (accountId: number, amountText: string) => void;
  /** Opens the account form on the card. */
  onEdit: (accountId: number) => void;
}

export function CardPanel({ open, onOpenChange, accountId, onPay, onEdit }: CardPanelProps) {
  const { t } = useTranslation();
  return (
    <SidePanel open={open} onOpenChange={onOpenChange} title={t("card.open")} description={t("card.description")} closeLabel={t("common.close")}>
      {open && accountId !== null && <LoadedCard accountId={accountId} onPay={onPay} onEdit={onEdit} />}
    </SidePanel>
  );
}

function LoadedCard({ accountId, onPay, onEdit }: { accountId: number; onPay: CardPanelProps["onPay"]; onEdit: CardPanelProps["onEdit"] }) {
  const book = useActiveBook();
  const [today] = useState(todayLocal);
  const card = useQuery<CardOverview, CommandErrorReply>({
    queryKey: creditKeys.card(book.id, accountId, today),
    queryFn: () => creditApi.getCard(book.id, accountId, today),
  });
  return <Loaded query={card}>{(data) => <CardView card={data} onPay={onPay} onEdit={onEdit} />}</Loaded>;
}

function Figure({ label, minor, currency, className }: { label: string; minor: string; currency: string; className?: string }) {
  return (
    <div className="flex items-baseline justify-between gap-3">
      <dt className="text-muted-foreground">{label}</dt>
      <dd>
        <MoneyText value={{ minor, currency }} className={className} />
      </dd>
    </div>
  );
}

const boxClass = "flex flex-col gap-2 rounded-lg border border-border p-4";

function CardView({ card, onPay, onEdit }: { card: CardOverview; onPay: CardPanelProps["onPay"]; onEdit: CardPanelProps["onEdit"] }) {
  const { t } = useTranslation();
  const currency = card.currency;
  const money = (minor: string) => formatMoney({ minor, currency });
  const last = card.lastStatement;
  return (
    <div className="flex flex-col gap-5">
      <section className="flex flex-col gap-2" aria-label={card.name}>
        <p className="text-lg font-semibold">{card.name}</p>
        <dl className="flex flex-col gap-2">
          <Figure label={t("card.debt")} minor={card.debt} currency={currency} className="text-xl font-semibold" />
          {card.available !== null && card.limit !== null && (
            <div className="flex items-baseline justify-between gap-3">
              <dt className="text-muted-foreground">{t("card.available")}</dt>
              <dd className="flex flex-col items-end">
                <MoneyText value={{ minor: card.available, currency }} />
                <span className="text-sm text-muted-foreground">{t("card.limitOf", { amount: money(card.limit) })}</span>
              </dd>
            </div>
          )}
        </dl>
        <p className="text-sm text-muted-foreground">{t("card.debtHint")}</p>
      </section>

      {card.statementDay === null ? (
        <Notice
          tone="info"
          title={t("card.needDayTitle")}
          action={
            <Button variant="outline" className="min-h-11" onClick={() => onEdit(card.accountId)}>
              {t("card.editCard")}
            </Button>
          }
        >
          {t("card.needDayBody")}
        </Notice>
      ) : (
        <>
          <section className={boxClass} aria-labelledby="card-last-title">
            <h3 id="card-last-title" className="flex flex-wrap items-center gap-2 font-semibold">
              {t("card.lastStatement")}
              {last?.overdue && <Badge variant="destructive">{t("card.statementOverdue")}</Badge>}
            </h3>
            {last ? <LastStatement statement={last} currency={currency} /> : <p className="text-muted-foreground">{t("card.noStatementYet")}</p>}
          </section>
          {card.nextClosing !== null && (
            <section className={boxClass} aria-labelledby="card-next-title">
              <h3 id="card-next-title" className="font-semibold">
                {t("card.nextStatement")}
              </h3>
              <p className="text-sm text-muted-foreground">{t("card.closingOn", { date: formatDate(card.nextClosing) })}</p>
              <dl>
                <Figure label={t("card.nextSoFar")} minor={card.nextSoFar} currency={currency} />
              </dl>
            </section>
          )}
        </>
      )}

      {moneySign({ minor: card.debt, currency }) === "positive" && (
        <div className="flex flex-col gap-2">
          <div>
            <Button className="min-h-11" onClick={() => onPay(card.accountId, card.payText)}>
              {t("card.pay")}
            </Button>
          </div>
          <p className="text-sm text-muted-foreground">{t("card.payHint")}</p>
        </div>
      )}

      {card.purchases.length > 0 && (
        <TitledList id="card-purchases-title" title={t("card.purchasesTitle")}>
          {card.purchases.map((purchase) => {
            const line = [formatDate(purchase.date), t("card.purchaseLine", { count: formatCount(purchase.count), monthly: money(purchase.monthly) })];
            if (purchase.remainingCount !== null && purchase.remainingAmount !== null) {
              line.push(t("card.purchaseRemaining", { n: formatCount(purchase.remainingCount), amount: money(purchase.remainingAmount) }));
            }
            return (
              <li key={purchase.entryId} className="flex items-center gap-3 py-2">
                <div className="flex min-w-0 flex-1 flex-col">
                  <span>{purchase.description ?? purchase.category ?? formatDate(purchase.date)}</span>
                  <span className="text-sm text-muted-foreground">{line.join(" · ")}</span>
                </div>
                <MoneyText value={{ minor: purchase.total, currency }} />
              </li>
            );
          })}
        </TitledList>
      )}

      {card.history.length > 0 && (
        <TitledList id="card-history-title" title={t("card.historyTitle")}>
          {card.history.map((statement) => (
            <li key={statement.closing} className="flex items-center justify-between gap-3 py-2">
              <span>{t("card.closingOn", { date: formatDate(statement.closing) })}</span>
              <MoneyText value={{ minor: statement.balance, currency }} />
            </li>
          ))}
        </TitledList>
      )}
    </div>
  );
}

function LastStatement({ statement, currency }: { statement: CardStatement; currency: string }) {
  const { t } = useTranslation();
  const dates = [t("card.closingOn", { date: formatDate(statement.closing) })];
  if (statement.due !== null) dates.push(t("card.statementDue", { date: formatDate(statement.due) }));
  return (
    <>
      <p className="text-sm text-muted-foreground">{dates.join(" · ")}</p>
      <dl className="flex flex-col gap-1">
        <Figure label={t("card.statementBalance")} minor={statement.balance} currency={currency} />
        <Figure label={t("card.statementPaid")} minor={statement.paid} currency={currency} />
        <Figure label={t("card.statementRemaining")} minor={statement.remaining} currency={currency} />
      </dl>
      {moneySign({ minor: statement.remaining, currency }) === "zero" && (
        <p className="text-sm text-income">{t("card.statementClear")}</p>
      )}
    </>
  );
}
