// The savings goals page: each goal's progress on its account, the goal form, and money moved in through the transfer form.
import { useMutation, useQuery } from "@tanstack/react-query";
import { PiggyBank, Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { planningApi, planningKeys, type GoalInput, type GoalView } from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { cn } from "../../components/cn";
import { ConfirmDialog } from "../../components/Dialog";
import { EmptyState } from "../../components/EmptyState";
import { Field } from "../../components/Field";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { daysText, formatDate } from "../../format/dates";
import { keptOverNewDay, useToday } from "../../format/today";
import { formatMoney } from "../../format/money";
import { BoundedDateInput, RetryNotice } from "../transactions/parts";
import { FormEnd } from "../shared/panelParts";
import { TransferPanel, type TransferPreset } from "../transfers/TransferPanel";
import { PlanDialog } from "../recurring/planningParts";
import { BookAmountField, useUsableAccounts } from "../shared/moneyFields";

export const GOAL_NAME_MAX = 50;

type GoalFormTarget = { goal: GoalView | null };

export function GoalsPage() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const today = useToday();
  const goals = useQuery<GoalView[], CommandErrorReply>({
    queryKey: planningKeys.goals(book.id, today),
    queryFn: () => planningApi.listGoals(book.id, today),
    placeholderData: keptOverNewDay(planningKeys.goals(book.id, today), today),
  });
  const [form, setForm] = useState<GoalFormTarget | null>(null);
  const [transfer, setTransfer] = useState<TransferPreset | null>(null);

  return (
    <div className="flex flex-col gap-6">
      <div>
        <Button size="lg" className="min-h-11" onClick={() => setForm({ goal: null })}>
          <Plus aria-hidden="true" />
          {t("goals.add")}
        </Button>
      </div>
      {goals.error && <RetryNotice error={goals.error} onRetry={() => void goals.refetch()} />}
      {goals.isLoading && <LoadingState />}
      {goals.data &&
        (goals.data.length === 0 ? (
          <EmptyState icon={PiggyBank} title={t("goals.emptyTitle")} description={t("goals.emptyBody")} />
        ) : (
          <>
            <ul aria-label={t("goals.listLabel")} className="flex flex-col gap-3">
              {goals.data.map((goal) => (
                <GoalRow
                  key={goal.id}
                  goal={goal}
                  currency={book.currency}
                  onSave={() => setTransfer({ toId: goal.accountId, amountText: "" })}
                  onEdit={() => setForm({ goal })}
                />
              ))}
            </ul>
            <p className="text-sm text-muted-foreground">{t("goals.hint")}</p>
          </>
        ))}
      <PlanDialog
        open={form !== null}
        onOpenChange={(open) => !open && setForm(null)}
        title={t(form?.goal ? "goals.editTitle" : "goals.add")}
        description={t("goals.formHint")}
      >
        {form && <GoalForm goal={form.goal} today={today} onDone={() => setForm(null)} />}
      </PlanDialog>
      <TransferPanel open={transfer !== null} onOpenChange={(open) => !open && setTransfer(null)} entryId={null} preset={transfer} />
    </div>
  );
}

/** The days text is only worth showing while the goal still needs money and has a date to aim at. */
export function goalLine(t: (key: string, options?: Record<string, unknown>) => string, goal: GoalView, currency: string): string {
  const parts = [
    goal.reached
      ? t("goals.percentDone", { percent: goal.percent })
      : t("goals.percentLeft", { percent: goal.percent, amount: formatMoney({ minor: goal.remaining, currency }) }),
    t("goals.inAccount", { account: goal.account }),
  ];
  if (!goal.reached && goal.targetDate !== null && goal.daysLeft !== null) {
    parts.push(`${formatDate(goal.targetDate)} · ${daysText(goal.daysLeft)}`);
  }
  return parts.join(" · ");
}

function GoalRow({ goal, currency, onSave, onEdit }: { goal: GoalView; currency: string; onSave: () => void; onEdit: () => void }) {
  const { t } = useTranslation();
  const filled = Math.min(Math.max(goal.percent, 0), 100);
  return (
    <li>
      <Card>
        <CardContent className="flex flex-col gap-3">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-lg font-medium">{goal.name}</span>
            {goal.reached && <Badge variant="secondary">{t("goals.reached")}</Badge>}
            <span className="tabular ml-auto">
              {formatMoney({ minor: goal.saved, currency })} / {formatMoney({ minor: goal.target, currency })}
            </span>
          </div>
          <div
            role="progressbar"
            aria-label={t("goals.progressOf", { name: goal.name })}
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={filled}
            aria-valuetext={t("budget.percentUsed", { percent: filled })}
            className="h-3 w-full overflow-hidden rounded-full bg-muted"
          >
            <div
              data-reached={goal.reached || undefined}
              className={cn("h-full rounded-full", goal.reached ? "bg-income" : "bg-primary")}
              style={{ width: `${filled}%` }}
            />
          </div>
          <span className="text-sm text-muted-foreground">{goalLine(t, goal, currency)}</span>
          <div className="flex flex-wrap gap-2">
            <Button className="min-h-11" aria-label={t("goals.saveNamed", { name: goal.name })} onClick={onSave}>
              {t("goals.save")}
            </Button>
            <Button variant="outline" className="min-h-11" aria-label={t("goals.editNamed", { name: goal.name })} onClick={onEdit}>
              {t("common.edit")}
            </Button>
          </div>
        </CardContent>
      </Card>
    </li>
  );
}

const NEW_ACCOUNT = -1;

function GoalForm({ goal, today, onDone }: { goal: GoalView | null; today: string; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const { usable: offered } = useUsableAccounts();
  const [name, setName] = useState(goal?.name ?? "");
  const [target, setTarget] = useState(goal?.targetText ?? "");
  const [targetDate, setTargetDate] = useState(goal?.targetDate ?? "");
  const [account, setAccount] = useState<number>(NEW_ACCOUNT);
  const [attempted, setAttempted] = useState(false);
  const [removeAsked, setRemoveAsked] = useState(false);
  const nameMissing = name.trim() === "";
  const targetMissing = target.trim() === "";

  const save = useMutation<GoalView, CommandErrorReply, GoalInput>({
    mutationFn: (input) => (goal ? planningApi.updateGoal(book.id, goal.id, input, today) : planningApi.addGoal(book.id, input, today)),
    onSuccess: async () => {
      await refresh();
      toast(t(goal ? "goals.updated" : "goals.added"));
      onDone();
    },
  });
  const remove = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (goalId) => planningApi.removeGoal(book.id, goalId),
    onSuccess: async () => {
      await refresh();
      toast(t("goals.removed"));
      onDone();
    },
  });
  const failure = save.error ?? remove.error;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (nameMissing || targetMissing) return;
    remove.reset();
    save.mutate({
      name: name.trim(),
      target,
      targetDate: targetDate === "" ? null : targetDate,
      accountId: goal !== null || account === NEW_ACCOUNT ? null : account,
    });
  };

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <Field
        id="goal-name"
        label={t("goals.name")}
        hint={t("goals.nameHint")}
        error={attempted && nameMissing ? t("recurring.nameMissing") : undefined}
        reserve={[t("recurring.nameMissing")]}
      >
        <TextInput
          id="goal-name"
          autoFocus
          maxLength={GOAL_NAME_MAX}
          value={name}
          aria-invalid={(attempted && nameMissing) || undefined}
          onChange={(event) => setName(event.target.value)}
        />
      </Field>
      <BookAmountField id="goal-target" label={t("goals.target")} value={target} onChange={setTarget} missing={attempted && targetMissing} />
      <Field id="goal-date" label={t("goals.targetDate")} marker={t("common.optional")}>
        <BoundedDateInput id="goal-date" value={targetDate} onChange={setTargetDate} />
      </Field>
      {goal === null ? (
        <Field id="goal-account" label={t("goals.account")} hint={t("goals.accountHint")}>
          <SelectBox<number>
            id="goal-account"
            value={account}
            onChange={(value) => setAccount(value ?? NEW_ACCOUNT)}
            options={[
              { value: NEW_ACCOUNT, label: t("goals.accountNew") },
              ...offered.map((option) => ({ value: option.id, label: option.name })),
            ]}
          />
        </Field>
      ) : (
        <p className="text-muted-foreground">{t("goals.inAccount", { account: goal.account })}</p>
      )}
      <FormEnd failureTitle={t("common.actionFailed")} failure={failure} saving={save.isPending} onCancel={onDone}>
        {goal && (
          <Button variant="ghost" className="min-h-11 text-destructive hover:text-destructive" disabled={remove.isPending} onClick={() => setRemoveAsked(true)}>
            {t("goals.remove")}
          </Button>
        )}
      </FormEnd>
      {goal && (
        <ConfirmDialog
          open={removeAsked}
          onOpenChange={setRemoveAsked}
          title={t("goals.removeConfirmTitle", { name: goal.name })}
          description={t("goals.removeConfirmBody")}
          confirmLabel={t("goals.remove")}
          cancelLabel={t("common.cancel")}
          destructive
          onConfirm={() => {
            save.reset();
            remove.mutate(goal.id);
          }}
        />
      )}
    </form>
  );
}
