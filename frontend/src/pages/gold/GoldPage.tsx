// The gold page: holdings at the user's own prices, purchases and sales, the trade form and the price form.
import { useMutation, useQuery } from "@tanstack/react-query";
import { Coins, Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import {
  planningApi,
  planningKeys,
  type GoldHolding,
  type GoldTrade,
  type GoldType,
  type GoldView,
} from "../../bridge/api_planning";
import { LoadingState } from "../../app/databaseWait";
import type { CommandErrorReply } from "../../bridge/errors";
import type { PostingReply } from "../../bridge/shapes";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { EmptyState } from "../../components/EmptyState";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { formatDate } from "../../format/dates";
import { dayToSave, FOLLOW_TODAY, keptOverNewDay, useToday, type DayChoice } from "../../format/today";
import { formatMoney, moneySign } from "../../format/money";
import { errorText } from "../../i18n/errorText";
import { RetryNotice } from "../transactions/parts";
import { FormEnd } from "../shared/panelParts";
import { FigureCard, PlanDialog } from "../recurring/planningParts";
import { AccountChoice, BookAmountField, chosenAccount, DecimalField, useUsableAccounts, EntryDateField } from "../shared/moneyFields";
import { ListCard } from "../shared/listCard";

export const DEFAULT_GOLD_UNIT = "XAU-GRAM";
export const GOLD_TYPE_NAME_MAX = 30;

type TradeTarget = { buy: boolean; unit: string | null };

/** A difference that may go either way: expense colour below zero, income colour above. */
function SignedMoney({ minor, currency, words }: { minor: string; currency: string; words?: (amount: string) => string }) {
  const sign = moneySign({ minor, currency });
  const amount = formatMoney({ minor, currency });
  return (
    <span className={cn("tabular", sign === "negative" && "text-expense", sign === "positive" && "text-income")}>
      {words ? words(amount) : amount}
    </span>
  );
}

export function GoldPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const today = useToday();
  const gold = useQuery<GoldView, CommandErrorReply>({
    queryKey: planningKeys.gold(book.id, today),
    queryFn: () => planningApi.getGold(book.id, today),
    placeholderData: keptOverNewDay(planningKeys.gold(book.id, today), today),
  });
  const [trade, setTrade] = useState<TradeTarget | null>(null);
  const [pricing, setPricing] = useState<GoldHolding | null>(null);
  const cancel = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (entryId) => planningApi.cancelGoldMove(book.id, entryId),
    onSuccess: async () => {
      await refresh();
      toast(t("gold.cancelled"));
    },
  });

  const data = gold.data;
  const currency = data?.currency ?? book.currency;
  const hasHoldings = (data?.holdings.length ?? 0) > 0;
  const unknown = t("gold.unknown");

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap gap-2">
        <Button size="lg" className="min-h-11" onClick={() => setTrade({ buy: true, unit: null })}>
          <Plus aria-hidden="true" />
          {t("gold.buy")}
        </Button>
        {hasHoldings && (
          <Button size="lg" variant="outline" className="min-h-11" onClick={() => setTrade({ buy: false, unit: null })}>
            {t("gold.sell")}
          </Button>
        )}
      </div>
      {gold.error && <RetryNotice error={gold.error} onRetry={() => void gold.refetch()} />}
      {gold.isLoading && <LoadingState />}
      {cancel.error && (
        <Notice tone="danger" title={t("common.actionFailed")}>
          {errorText(t, cancel.error)}
        </Notice>
      )}
      {data && data.holdings.length === 0 && data.moves.length === 0 && (
        <EmptyState icon={Coins} title={t("gold.emptyTitle")} description={t("gold.emptyBody")} />
      )}
      {data && hasHoldings && (
        <>
          <div className="flex flex-wrap gap-4">
            <FigureCard label={t("gold.totalCost")} value={formatMoney({ minor: data.totalCost, currency })} hint={t("gold.totalCostHint")} />
            <FigureCard
              label={t("gold.totalValue")}
              value={data.totalValue === null ? unknown : formatMoney({ minor: data.totalValue, currency })}
              hint={t(data.totalValue === null ? "gold.valueMissing" : "gold.valueHint")}
            />
            <FigureCard
              label={t("gold.unrealized")}
              value={data.totalUnrealized === null ? unknown : <SignedMoney minor={data.totalUnrealized} currency={currency} />}
              hint={t("gold.unrealizedHint")}
            />
          </div>
          <ListCard id="gold-holdings" title={t("gold.holdingsTitle")}>
            {data.holdings.map((holding) => (
              <HoldingRow
                key={holding.code}
                holding={holding}
                currency={currency}
                onPrice={() => setPricing(holding)}
                onSell={() => setTrade({ buy: false, unit: holding.code })}
              />
            ))}
          </ListCard>
          <p className="text-sm text-muted-foreground">{t("gold.hint")}</p>
        </>
      )}
      {data && data.moves.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle id="gold-moves">{t("gold.movesTitle")}</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-3">
            <p className="flex flex-wrap gap-2">
              <span>{t("gold.realizedLine")}</span>
              <SignedMoney minor={data.realizedTotal} currency={currency} />
            </p>
            <ul aria-labelledby="gold-moves" className="flex flex-col divide-y divide-border">
              {data.moves.map((move) => (
                <li key={move.id} className="flex flex-wrap items-center gap-3 py-2">
                  <span className="tabular">{formatDate(move.date)}</span>
                  <Badge variant="outline">{t(move.buy ? "gold.moveBuy" : "gold.moveSell")}</Badge>
                  <span className="flex-1">
                    {move.name} · {move.quantityText} {move.symbol}
                    {move.realized !== null && (
                      <span className="ml-2 text-sm text-muted-foreground">
                        {t("gold.realizedMove", { amount: formatMoney({ minor: move.realized, currency }) })}
                      </span>
                    )}
                  </span>
                  <span className="tabular">{formatMoney({ minor: move.amount, currency })}</span>
                  <Button
                    variant="ghost"
                    className="min-h-11"
                    disabled={cancel.isPending}
                    aria-label={t("gold.cancelNamed", { date: formatDate(move.date) })}
                    onClick={() => cancel.mutate(move.id)}
                  >
                    {t("debts.cancelPayment")}
                  </Button>
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}
      <PlanDialog
        open={trade !== null}
        onOpenChange={(open) => !open && setTrade(null)}
        title={t(trade?.buy === false ? "gold.sell" : "gold.buy")}
        description={t(trade?.buy === false ? "gold.sellHint" : "gold.buyHint")}
      >
        {trade && data && <TradeForm target={trade} gold={data} onDone={() => setTrade(null)} />}
      </PlanDialog>
      <PlanDialog
        open={pricing !== null}
        onOpenChange={(open) => !open && setPricing(null)}
        title={t("gold.setPrice")}
        description={t("gold.priceFormHint")}
      >
        {pricing && <PriceForm holding={pricing} today={today} onDone={() => setPricing(null)} />}
      </PlanDialog>
    </div>
  );
}

function HoldingRow({
  holding,
  currency,
  onPrice,
  onSell,
}: {
  holding: GoldHolding;
  currency: string;
  onPrice: () => void;
  onSell: () => void;
}) {
  const { t } = useTranslation();
  const line = [
    t("gold.costLine", { amount: formatMoney({ minor: holding.cost, currency }) }),
    holding.priceText !== null && holding.priceDate !== null
      ? t("gold.priceLine", { price: holding.priceText, date: formatDate(holding.priceDate) })
      : t("gold.noPrice"),
    holding.priceStale ? t("gold.priceStale") : null,
  ].filter((part): part is string => part !== null);
  return (
    <li className="flex flex-wrap items-center gap-3 py-3">
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <span className="text-lg font-medium">
          {holding.name} · {holding.quantityText} {holding.symbol}
        </span>
        <span className={cn("text-sm", holding.priceStale ? "text-warning" : "text-muted-foreground")}>{line.join(" · ")}</span>
      </div>
      <div className="flex flex-col items-end">
        <span className="tabular">{holding.value === null ? t("gold.unknown") : formatMoney({ minor: holding.value, currency })}</span>
        {holding.unrealized !== null && (
          <span className="text-sm">
            <SignedMoney minor={holding.unrealized} currency={currency} words={(amount) => t("gold.realizedMove", { amount })} />
          </span>
        )}
      </div>
      <Button variant="outline" className="min-h-11" aria-label={t("gold.priceNamed", { name: holding.name })} onClick={onPrice}>
        {t("gold.setPrice")}
      </Button>
      <Button variant="outline" className="min-h-11" aria-label={t("gold.sellNamed", { name: holding.name })} onClick={onSell}>
        {t("gold.sell")}
      </Button>
    </li>
  );
}

/** What the type select offers: the reply's types for a purchase, the holdings for a sale, then those added here. */
export function tradeChoices(gold: GoldView, buy: boolean, added: readonly GoldType[]): Array<{ code: string; name: string; symbol: string }> {
  const base = buy ? gold.types : gold.holdings;
  const list = base.map((entry) => ({ code: entry.code, name: entry.name, symbol: entry.symbol }));
  for (const type of added) if (!list.some((entry) => entry.code === type.code)) list.push(type);
  return list;
}

function TradeForm({ target, gold, onDone }: { target: TradeTarget; gold: GoldView; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const { usable: offered } = useUsableAccounts();
  const [added, setAdded] = useState<GoldType[]>([]);
  const choices = tradeChoices(gold, target.buy, added);
  const [unit, setUnit] = useState<string>(target.unit ?? choices[0]?.code ?? DEFAULT_GOLD_UNIT);
  const [quantity, setQuantity] = useState("");
  const [total, setTotal] = useState("");
  const [accountChoice, setAccountChoice] = useState<number | null>(null);
  const [date, setDate] = useState<DayChoice>(FOLLOW_TODAY);
  const [attempted, setAttempted] = useState(false);
  const [newType, setNewType] = useState<{ name: string; byWeight: boolean } | null>(null);
  const accountId = chosenAccount(offered, accountChoice);
  const chosen = choices.find((entry) => entry.code === unit);
  const symbol = chosen?.symbol ?? unit;
  const held = target.buy ? undefined : gold.holdings.find((holding) => holding.code === unit);
  const quantityMissing = quantity.trim() === "";
  const totalMissing = total.trim() === "";

  const save = useMutation<PostingReply, CommandErrorReply, GoldTrade>({
    mutationFn: (input) => (target.buy ? planningApi.buyGold(book.id, input) : planningApi.sellGold(book.id, input)),
    onSuccess: async () => {
      await refresh();
      toast(t(target.buy ? "gold.bought" : "gold.sold"));
      onDone();
    },
  });
  const addType = useMutation<GoldType, CommandErrorReply, { name: string; byWeight: boolean }>({
    mutationFn: ({ name, byWeight }) => planningApi.addGoldType(name, byWeight),
    onSuccess: (type) => {
      setAdded((list) => [...list, type]);
      setUnit(type.code);
      setNewType(null);
    },
  });
  const failure = save.error ?? addType.error;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (quantityMissing || totalMissing || accountId === null) return;
    addType.reset();
    save.mutate({ unit, quantity, total, accountId, date: dayToSave(date) });
  };

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <Field id="gold-type" label={t("gold.type")}>
        <SelectBox<string>
          id="gold-type"
          value={unit}
          onChange={(value) => value !== null && setUnit(value)}
          options={
            choices.length > 0 ? choices.map((entry) => ({ value: entry.code, label: entry.name })) : [{ value: unit, label: unit }]
          }
        />
      </Field>
      {target.buy &&
        (newType === null ? (
          <div>
            <Button variant="ghost" className="min-h-11" onClick={() => setNewType({ name: "", byWeight: true })}>
              <Plus aria-hidden="true" />
              {t("gold.addType")}
            </Button>
          </div>
        ) : (
          <div className="flex flex-col gap-3 rounded-lg border border-border p-4">
            <Field id="gold-new-type" label={t("gold.newTypeName")} hint={t("gold.newTypeHint")}>
              <TextInput
                id="gold-new-type"
                maxLength={GOLD_TYPE_NAME_MAX}
                value={newType.name}
                onChange={(event) => setNewType({ ...newType, name: event.target.value })}
              />
            </Field>
            <ChoiceGroup
              legend={t("gold.newTypeUnit")}
              value={newType.byWeight ? "weight" : "piece"}
              onChange={(value) => setNewType({ ...newType, byWeight: value === "weight" })}
              options={[
                { value: "weight", label: t("gold.byWeight") },
                { value: "piece", label: t("gold.byPiece") },
              ]}
            />
            <div className="flex flex-wrap gap-2">
              <Button
                variant="outline"
                className="min-h-11"
                disabled={newType.name.trim() === "" || addType.isPending}
                onClick={() => {
                  save.reset();
                  addType.mutate({ name: newType.name.trim(), byWeight: newType.byWeight });
                }}
              >
                {t("common.add")}
              </Button>
              <Button variant="ghost" className="min-h-11" onClick={() => setNewType(null)}>
                {t("common.cancel")}
              </Button>
            </div>
          </div>
        ))}
      <DecimalField
        id="gold-quantity"
        label={t("gold.quantity", { unit: symbol })}
        hint={held ? t("gold.heldHint", { quantity: held.quantityText, unit: held.symbol }) : undefined}
        error={attempted && quantityMissing ? t("gold.quantityMissing") : undefined} reserve={[t("gold.quantityMissing")]}
        autoFocus
        value={quantity}
        onChange={setQuantity}
      />
      <BookAmountField
        id="gold-total"
        label={t(target.buy ? "gold.totalPaid" : "gold.totalReceived")}
        hint={t("gold.totalHint")}
        value={total}
        onChange={setTotal}
        missing={attempted && totalMissing}
      />
      <AccountChoice
        legend={t(target.buy ? "gold.accountBuy" : "gold.accountSell")}
        accounts={offered}
        value={accountId}
        onChange={setAccountChoice}
      />
      <EntryDateField id="gold-date" value={date} onChange={setDate} />
      <FormEnd failureTitle={t("common.actionFailed")} failure={failure} saving={save.isPending} onCancel={onDone} />
    </form>
  );
}

function PriceForm({ holding, today, onDone }: { holding: GoldHolding; today: string; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const [price, setPrice] = useState(holding.priceText ?? "");
  const [attempted, setAttempted] = useState(false);
  const missing = price.trim() === "";
  const save = useMutation<unknown, CommandErrorReply, string>({
    mutationFn: (text) => planningApi.setGoldPrice(book.id, holding.code, text, today),
    onSuccess: async () => {
      await refresh();
      toast(t("gold.priceSaved"));
      onDone();
    },
  });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (missing) return;
    save.mutate(price);
  };
  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <p className="font-medium">
        {holding.name} · {holding.quantityText} {holding.symbol}
      </p>
      <DecimalField
        id="gold-price"
        label={t("gold.priceLabel", { unit: holding.symbol })}
        hint={t("gold.priceHint")}
        error={attempted && missing ? t("transactionForm.amountRequired") : undefined}
        reserve={[t("transactionForm.amountRequired")]}
        autoFocus
        value={price}
        onChange={setPrice}
      />
      <FormEnd failureTitle={t("common.actionFailed")} failure={save.error} saving={save.isPending} onCancel={onDone} />
    </form>
  );
}
