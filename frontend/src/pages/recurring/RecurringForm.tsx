// The recurring item form: a new income or expense plan, or the edit of one, with its frequency, mode and further options.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type CategoryView } from "../../bridge/api_ledger_a";
import {
  planningApi,
  planningKeys,
  type RecurringDetail,
  type RecurringInput,
  type RecurringView,
} from "../../bridge/api_planning";
import { creditApi, creditKeys, type LoanSummary } from "../../bridge/api_credit";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRecurringRunner, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { categoryOptions } from "../../components/categoryLabel";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { ActivityPicker } from "../../components/ledger/ActivityPicker";
import { FrequencyFields } from "../../components/ledger/FrequencyFields";
import { frequencyOf, INITIAL_REPEAT_CHOICE, repeatChoiceOf, type RepeatChoice } from "../../components/ledger/frequency";
import { PartyPicker } from "../../components/ledger/PartyPicker";
import { VatFields } from "../../components/ledger/VatFields";
import { DateInput } from "../../format/DateInput";
import { todayLocal } from "../../format/dates";
import { dayToSave, fixedDay, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { BoundedDateInput } from "../transactions/parts";
import { FormEnd, Loaded } from "../shared/panelParts";
import { PlanDialog } from "./planningParts";
import { AccountChoice, BookAmountField, chosenAccount, useUsableAccounts } from "../shared/moneyFields";

export const RECURRING_NAME_MAX = 60;
export const RECURRING_NOTE_MAX = 200;

export type RecurringFormTarget = { kind: "add"; income: boolean } | { kind: "edit"; itemId: number };

export function RecurringFormDialog({ target, onClose }: { target: RecurringFormTarget | null; onClose: () => void }) {
  const { t } = useTranslation();
  const editing = target?.kind === "edit";
  const title = !target
    ? ""
    : target.kind === "edit"
      ? t("recurring.editTitle")
      : t(target.income ? "recurring.addIncome" : "recurring.addExpense");
  return (
    <PlanDialog
      open={target !== null}
      onOpenChange={(open) => !open && onClose()}
      title={title}
      description={t(editing ? "recurring.editHint" : "recurring.addHint")}
    >
      {target?.kind === "add" && <RecurringForm income={target.income} item={null} onDone={onClose} />}
      {target?.kind === "edit" && <EditLoader itemId={target.itemId} onDone={onClose} />}
    </PlanDialog>
  );
}

function EditLoader({ itemId, onDone }: { itemId: number; onDone: () => void }) {
  const book = useActiveBook();
  const [today] = useState(todayLocal);
  const detail = useQuery<RecurringDetail, CommandErrorReply>({
    queryKey: planningKeys.recurringDetail(book.id, itemId, today),
    queryFn: () => planningApi.getRecurring(book.id, itemId, today),
  });
  return <Loaded query={detail}>{(data) => <RecurringForm income={data.item.income} item={data.item} onDone={onDone} />}</Loaded>;
}

interface FormState {
  name: string;
  amount: string;
  categoryId: number | null;
  accountId: number | null;
  repeat: RepeatChoice;
  date: DayChoice;
  autoPost: boolean;
  more: boolean;
  partyId: number | null;
  activityId: number | null;
  vatRate: string | null;
  vatIncluded: boolean;
  vatDeductible: boolean;
  endDate: string;
  note: string;
}

function initialState(item: RecurringView | null): FormState {
  const hasExtras =
    item !== null &&
    (item.endDate !== null || item.note !== null || item.partyId !== null || item.activityId !== null || item.vatRatePercent !== null);
  return {
    name: item?.name ?? "",
    amount: item?.amountText ?? "",
    categoryId: item?.categoryId ?? null,
    accountId: item?.accountId ?? null,
    repeat: item ? repeatChoiceOf(item.unit, item.every) : INITIAL_REPEAT_CHOICE,
    date: item?.nextDate ? fixedDay(item.nextDate) : FOLLOW_TODAY,
    autoPost: item?.autoPost ?? false,
    more: hasExtras,
    partyId: item?.partyId ?? null,
    activityId: item?.activityId ?? null,
    vatRate: item?.vatRatePercent ?? null,
    vatIncluded: item ? item.vatIncluded : true,
    vatDeductible: item ? item.vatDeductible : true,
    endDate: item?.endDate ?? "",
    note: item?.note ?? "",
  };
}

export function RecurringForm({ income, item, onDone }: { income: boolean; item: RecurringView | null; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const runRecurring = useRecurringRunner();
  const toast = useToast();
  const [today] = useState(todayLocal);
  const [state, setState] = useState(() => initialState(item));
  const [attempted, setAttempted] = useState(false);
  const set = <K extends keyof FormState>(key: K, value: FormState[K]) => setState((current) => ({ ...current, [key]: value }));
  const adding = item === null;

  const categories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(book.id, income, false),
    queryFn: () => ledgerApi.listCategories(book.id, income, false),
  });
  const { query: accounts, usable: offeredAccounts } = useUsableAccounts(!income);
  const loans = useQuery<LoanSummary[], CommandErrorReply>({
    queryKey: creditKeys.loans(book.id, today),
    queryFn: () => creditApi.listLoans(book.id, today),
    enabled: adding && !income,
  });
  const vatOffered = book.vatEnabled || item?.vatRatePercent != null;

  const offeredCategories = (categories.data ?? []).filter((category) => !category.archived);
  const accountId = chosenAccount(offeredAccounts, state.accountId);
  const frequency = frequencyOf(state.repeat);
  const debtNotice =
    adding &&
    !income &&
    ((loans.data ?? []).some((loan) => !loan.closed) ||
      (accounts.data ?? []).some((account) => account.kind === "CREDIT_CARD" && !account.archived));
  const dateShown = adding || item.nextDate !== null;

  const errors = {
    name: state.name.trim() === "" ? t("recurring.nameMissing") : null,
    amount: state.amount.trim() === "" ? t("transactionForm.amountRequired") : null,
    category: state.categoryId === null ? t("transactionForm.categoryRequired") : null,
    every: frequency === null,
  };
  const invalid = errors.name !== null || errors.amount !== null || errors.category !== null || errors.every || accountId === null;

  const save = useMutation<RecurringView, CommandErrorReply, RecurringInput>({
    mutationFn: (input) =>
      adding
        ? planningApi.addRecurring(book.id, input, todayLocal())
        : planningApi.updateRecurring(book.id, item.id, input, todayLocal()),
    onSuccess: async () => {
      await refresh();
      toast(t(adding ? "recurring.added" : "recurring.updated"));
      void runRecurring(book.id);
      onDone();
    },
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (invalid || frequency === null || accountId === null || state.categoryId === null) return;
    const note = state.note.trim();
    save.mutate({
      income,
      name: state.name.trim(),
      amount: state.amount,
      categoryId: state.categoryId,
      accountId,
      unit: frequency.unit,
      every: frequency.every,
      startDate: dayToSave(state.date),
      endDate: state.endDate === "" ? null : state.endDate,
      autoPost: state.autoPost,
      note: note === "" ? null : note,
      partyId: state.partyId,
      activityId: state.activityId,
      vat:
        vatOffered && state.vatRate !== null
          ? { ratePercent: state.vatRate, included: state.vatIncluded, deductible: income ? false : state.vatDeductible }
          : null,
    });
  };

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      {debtNotice && (
        <Notice tone="info" title={t("recurring.debtNoticeTitle")}>
          {t("recurring.debtNoticeBody")}
        </Notice>
      )}
      <Field
        id="recurring-name"
        label={t(income ? "recurring.nameIncome" : "recurring.nameExpense")}
        hint={t(income ? "recurring.nameHintIncome" : "recurring.nameHintExpense")}
        error={attempted ? errors.name : undefined}
        reserve={[t("recurring.nameMissing")]}
      >
        <TextInput
          id="recurring-name"
          maxLength={RECURRING_NAME_MAX}
          value={state.name}
          aria-invalid={(attempted && errors.name !== null) || undefined}
          onChange={(event) => set("name", event.target.value)}
        />
      </Field>
      <BookAmountField
        id="recurring-amount"
        label={t("transactionForm.amount")}
        value={state.amount}
        onChange={(value) => set("amount", value)}
        missing={attempted && errors.amount !== null}
      />
      <Field
        id="recurring-category"
        label={t("transactionForm.category")}
        error={attempted ? errors.category : undefined}
        reserve={[t("transactionForm.categoryRequired")]}
      >
        <SelectBox
          id="recurring-category"
          value={state.categoryId}
          onChange={(value) => set("categoryId", value)}
          emptyLabel={t("recurring.pickCategory")}
          options={categoryOptions(offeredCategories)}
          aria-invalid={(attempted && errors.category !== null) || undefined}
        />
      </Field>
      <AccountChoice
        legend={t(income ? "recurring.accountIncome" : "recurring.accountExpense")}
        accounts={offeredAccounts}
        value={accountId}
        onChange={(value) => set("accountId", value)}
      />
      <FrequencyFields value={state.repeat} onChange={(value) => set("repeat", value)} invalid={attempted && errors.every} />
      {dateShown && (
        <Field
          id="recurring-date"
          label={t(adding ? "recurring.startDate" : "recurring.nextDate")}
          hint={t(adding ? "recurring.startHint" : "recurring.nextHint")}
        >
          <DateInput
            id="recurring-date"
            value={state.date}
            onChange={(value) => set("date", value)}
            todayLabel={t("common.today")}
            yesterdayLabel={t("common.yesterday")}
          />
        </Field>
      )}
      <div className="flex flex-col gap-1">
        <ChoiceGroup
          legend={t("recurring.mode")}
          value={state.autoPost ? "auto" : "confirm"}
          onChange={(value) => set("autoPost", value === "auto")}
          options={[
            { value: "confirm", label: t("recurring.modeConfirm") },
            { value: "auto", label: t("recurring.modeAuto") },
          ]}
        />
        <p className="text-sm text-muted-foreground">
          {t(state.autoPost ? "recurring.modeAutoHint" : "recurring.modeConfirmHint")}
        </p>
      </div>
      {state.more ? (
        <div className="flex flex-col gap-5">
          <PartyPicker
            id="recurring-party"
            label={t("transactionForm.party")}
            optionalLabel={t("common.optional")}
            value={state.partyId}
            onChange={(value) => set("partyId", value)}
          />
          <ActivityPicker value={state.activityId} onChange={(value) => set("activityId", value)} />
          {vatOffered && <VatFields value={state} income={income} onChange={set} className="gap-3" />}
          <Field id="recurring-end" label={t("recurring.endDate")} marker={t("common.optional")} hint={t("recurring.endHint")}>
            <BoundedDateInput id="recurring-end" value={state.endDate} onChange={(value) => set("endDate", value)} />
          </Field>
          <Field id="recurring-note" label={t("transactionForm.description")} marker={t("common.optional")}>
            <TextInput
              id="recurring-note"
              maxLength={RECURRING_NOTE_MAX}
              value={state.note}
              onChange={(event) => set("note", event.target.value)}
            />
          </Field>
        </div>
      ) : (
        <div>
          <Button variant="ghost" className="min-h-11" onClick={() => set("more", true)}>
            {t("recurring.moreOptions")}
          </Button>
        </div>
      )}
      <FormEnd failureTitle={t("recurring.saveFailed")} failure={save.error} saving={save.isPending} onCancel={onDone} />
    </form>
  );
}
