// The budget page: one month's overall and category limits with what was spent against them, and the limit form.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ChevronLeft, ChevronRight, Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { creditApi, creditKeys, type BudgetInput, type BudgetLimitLine, type BudgetView } from "../../bridge/api_credit";
import { ledgerApi, ledgerKeys, type CategoryView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { categoryOptions } from "../../components/categoryLabel";
import { cn } from "../../components/cn";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { useToast } from "../../components/Toast";
import { BookAmountField } from "../shared/moneyFields";
import { formatMonth } from "../../format/dates";
import { useShownMonth } from "../../format/today";
import { formatMoney } from "../../format/money";
import { FormEnd } from "../shared/panelParts";
import { CheckLine, RetryNotice } from "../transactions/parts";

/** How far ahead the page may go, in months. */
export const MAX_MONTHS_AHEAD = 12;

type LimitTarget = { kind: "general"; line: BudgetLimitLine | null } | { kind: "category"; line: BudgetLimitLine | null };

export function BudgetPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const { from: month, offset, show } = useShownMonth();
  const [form, setForm] = useState<{ open: boolean; target: LimitTarget }>({ open: false, target: { kind: "general", line: null } });
  const monthName = formatMonth(month);

  const budget = useQuery<BudgetView, CommandErrorReply>({
    queryKey: creditKeys.budget(book.id, month),
    queryFn: () => creditApi.getBudget(book.id, month),
  });
  const openForm = (target: LimitTarget) => setForm({ open: true, target });
  const data = budget.data;

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-wrap items-center gap-3">
        <Button variant="outline" className="min-h-11" onClick={() => show(offset - 1)}>
          <ChevronLeft aria-hidden="true" />
          {t("budget.prevMonth")}
        </Button>
        <h2 className="min-w-40 text-center text-xl font-semibold" aria-live="polite">
          {monthName}
        </h2>
        <Button variant="outline" className="min-h-11" disabled={offset >= MAX_MONTHS_AHEAD} onClick={() => show(offset + 1)}>
          {t("budget.nextMonth")}
          <ChevronRight aria-hidden="true" />
        </Button>
        {offset !== 0 && (
          <Button variant="ghost" className="min-h-11" onClick={() => show(0)}>
            {t("budget.thisMonth")}
          </Button>
        )}
      </div>

      {budget.error && <RetryNotice error={budget.error} onRetry={() => void budget.refetch()} />}
      {budget.isLoading && <LoadingState />}

      {data && (
        <>
          {data.general === null && data.categories.length === 0 && (
            <Notice tone="info" title={t("budget.emptyTitle")}>
              {t("budget.emptyBody")}
            </Notice>
          )}
          <Card>
            <CardHeader>
              <CardTitle>{t("budget.generalTitle")}</CardTitle>
            </CardHeader>
            <CardContent className="flex flex-col gap-3">
              {data.general ? (
                <UsageBlock
                  line={data.general}
                  name={t("budget.spentLabel")}
                  currency={data.currency}
                  onEdit={() => openForm({ kind: "general", line: data.general })}
                />
              ) : (
                <>
                  <p>{t("budget.spentNoLimit", { amount: formatMoney({ minor: data.totalSpent, currency: data.currency }) })}</p>
                  <div>
                    <Button variant="outline" className="min-h-11" onClick={() => openForm({ kind: "general", line: null })}>
                      {t("budget.setGeneral")}
                    </Button>
                  </div>
                </>
              )}
            </CardContent>
          </Card>
          <Card>
            <CardHeader>
              <CardTitle>{t("budget.categoriesTitle")}</CardTitle>
            </CardHeader>
            <CardContent className="flex flex-col gap-5">
              {data.categories.map((line) => (
                <UsageBlock
                  key={line.categoryId ?? line.name}
                  line={line}
                  name={line.name}
                  currency={data.currency}
                  onEdit={() => openForm({ kind: "category", line })}
                />
              ))}
              <div>
                <Button variant="outline" className="min-h-11" onClick={() => openForm({ kind: "category", line: null })}>
                  <Plus aria-hidden="true" />
                  {t("budget.addCategory")}
                </Button>
              </div>
            </CardContent>
          </Card>
          <p className="text-sm text-muted-foreground">{t("budget.hint")}</p>
        </>
      )}

      <LimitPanel
        open={form.open}
        onOpenChange={(open) => setForm((state) => ({ ...state, open }))}
        target={form.target}
        month={month}
        monthName={monthName}
        taken={(data?.categories ?? []).map((line) => line.categoryId)}
      />
    </div>
  );
}

function UsageBlock({ line, name, currency, onEdit }: { line: BudgetLimitLine; name: string; currency: string; onEdit: () => void }) {
  const { t } = useTranslation();
  const money = (minor: string) => formatMoney({ minor, currency });
  const over = line.percent > 100;
  const filled = Math.min(line.percent, 100);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium">{name}</span>
        {over && <Badge variant="destructive">{t("budget.overBadge")}</Badge>}
        <span className="tabular ml-auto">
          {money(line.spent)} / {money(line.limit)}
        </span>
        <Button variant="ghost" size="sm" aria-label={t("budget.editNamed", { name })} onClick={onEdit}>
          {t("common.edit")}
        </Button>
      </div>
      <div
        role="progressbar"
        aria-label={t("budget.usageOf", { name })}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={filled}
        aria-valuetext={t("budget.percentUsed", { percent: line.percent })}
        className="h-3 w-full overflow-hidden rounded-full bg-muted"
      >
        <div className={cn("h-full rounded-full", over ? "bg-destructive" : "bg-primary")} style={{ width: `${filled}%` }} />
      </div>
      <p className={cn("text-sm", over ? "text-destructive" : "text-muted-foreground")}>
        {over
          ? t("budget.overBy", { percent: line.percent, amount: money(line.over) })
          : t("budget.remainingOf", { percent: line.percent, amount: money(line.remaining) })}
      </p>
    </div>
  );
}

interface LimitPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  target: LimitTarget;
  month: string;
  monthName: string;
  /** Categories that already have a line in the shown month. */
  taken: ReadonlyArray<number | null>;
}

function LimitPanel({ open, onOpenChange, target, month, monthName, taken }: LimitPanelProps) {
  const { t } = useTranslation();
  return (
    <SidePanel
      open={open}
      onOpenChange={onOpenChange}
      title={t(target.kind === "general" ? "budget.generalTitle" : "budget.categoryLimit")}
      description={t("budget.formHint")}
      closeLabel={t("common.close")}
    >
      {open && <LimitForm target={target} month={month} monthName={monthName} taken={taken} onDone={() => onOpenChange(false)} />}
    </SidePanel>
  );
}

function LimitForm({ target, month, monthName, taken, onDone }: Omit<LimitPanelProps, "open" | "onOpenChange"> & { onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const client = useQueryClient();
  const refresh = useRefreshData();
  const toast = useToast();
  const line = target.line;
  const newCategory = target.kind === "category" && line === null;
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const [amount, setAmount] = useState(line?.limitText ?? "");
  const [onlyThisMonth, setOnlyThisMonth] = useState(false);
  const [attempted, setAttempted] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);

  const categories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(book.id, false, false),
    queryFn: () => ledgerApi.listCategories(book.id, false, false),
    enabled: newCategory,
  });
  const offered = categoryOptions((categories.data ?? []).filter((category) => !category.archived)).filter(
    (option) => !taken.includes(option.value),
  );

  const save = useMutation<BudgetView, CommandErrorReply, BudgetInput>({
    mutationFn: (input) => creditApi.setBudget(book.id, input, month),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async (reply, input) => {
      client.setQueryData(creditKeys.budget(book.id, month), reply);
      await refresh();
      toast(t(input.amount === null ? "budget.removed" : "budget.saved"));
      onDone();
    },
  });

  const targetCategory = target.kind === "general" ? null : (line?.categoryId ?? categoryId);
  const amountMissing = attempted && amount.trim() === "";
  const categoryMissing = attempted && newCategory && categoryId === null;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (amount.trim() === "" || (newCategory && categoryId === null)) return;
    save.mutate({ categoryId: targetCategory, amount, onlyThisMonth });
  };

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      {target.kind === "category" && line && <p className="text-lg font-semibold">{line.name}</p>}
      {newCategory && (
        <Field
          id="budget-category"
          label={t("transactionForm.category")}
          hint={t("budget.categoryHint")}
          error={categoryMissing ? t("transactionForm.categoryRequired") : undefined}
          reserve={[t("transactionForm.categoryRequired")]}
        >
          <SelectBox
            id="budget-category"
            value={categoryId}
            onChange={setCategoryId}
            emptyLabel={t("budget.pickCategory")}
            options={offered}
            aria-invalid={categoryMissing || undefined}
          />
        </Field>
      )}
      <BookAmountField
        id="budget-limit"
        label={t("budget.limit")}
        hint={t("budget.limitHint")}
        value={amount}
        onChange={setAmount}
        missing={amountMissing}
        autoFocus
      />
      <div className="flex flex-col gap-1">
        <CheckLine checked={onlyThisMonth} onChange={setOnlyThisMonth}>
          {t("budget.onlyThisMonth", { month: monthName })}
        </CheckLine>
        <p className="text-sm text-muted-foreground">{t(onlyThisMonth ? "budget.onlyThisMonthHint" : "budget.fromThisMonthHint")}</p>
      </div>
      <FormEnd failureTitle={t("common.actionFailed")} failure={failure} saving={save.isPending} onCancel={onDone}>
        {line && (
          <Button
            variant="outline"
            className="min-h-11 text-destructive"
            disabled={save.isPending}
            onClick={() => save.mutate({ categoryId: targetCategory, amount: null, onlyThisMonth })}
          >
            {t("budget.remove")}
          </Button>
        )}
      </FormEnd>
    </form>
  );
}
