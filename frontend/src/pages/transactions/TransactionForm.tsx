// The income and expense form: amount, category, account or "later", and the optional party, VAT, instalment and repeat parts.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import {
  ledgerApi,
  ledgerKeys,
  type AccountView,
  type CategoryView,
  type ExchangePreview,
  type NewTransaction,
  type TransactionDetail,
} from "../../bridge/api_ledger_a";
import { LoadingState } from "../../app/databaseWait";
import { api } from "../../bridge/api";
import type { CommandErrorReply } from "../../bridge/errors";
import type { PostingReply } from "../../bridge/shapes";
import { useIdempotencyKey } from "../../bridge/idempotency";
import { useActiveBook, useRecurringRunner, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { categoryOptions } from "../../components/categoryLabel";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Field } from "../../components/Field";
import { MessageSlot } from "../../components/MessageSlot";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { ActivityPicker } from "../../components/ledger/ActivityPicker";
import { FrequencyFields } from "../../components/ledger/FrequencyFields";
import { INITIAL_REPEAT_CHOICE } from "../../components/ledger/frequency";
import { NoAccountNotice } from "../../components/ledger/NoAccountNotice";
import { PartyPicker } from "../../components/ledger/PartyPicker";
import { AmountInput } from "../../format/AmountInput";
import { DateInput } from "../../format/DateInput";
import { fixedDay, FOLLOW_TODAY } from "../../format/today";
import { formatMoney, moneySign } from "../../format/money";
import { readLastAccount, writeLastAccount } from "../../format/storage";
import { useDebounced } from "../../format/useDebounced";
import { errorText } from "../../i18n/errorText";
import {
  buildNewTransaction,
  DEFERRED_ACCOUNT,
  derive,
  fieldErrors,
  hasErrors,
  installmentCounts,
  offeredAccounts,
  offeredCategories,
  type FormState,
} from "./formLogic";
import { BoundedDateInput, CheckLine } from "./parts";
import { VatFields } from "../../components/ledger/VatFields";
import { formatCount } from "../../format/numbers";

const CATEGORY_NAME_MAX = 60;
const DESCRIPTION_MAX = 200;

function initialState(entry: TransactionDetail | null, presetActivity: number | null): FormState {
  return {
    amount: entry?.amountText ?? "",
    categoryId: entry?.categoryId ?? null,
    accountChoice: entry ? (entry.deferred ? DEFERRED_ACCOUNT : entry.accountId) : null,
    date: entry ? fixedDay(entry.date) : FOLLOW_TODAY,
    description: entry?.description ?? "",
    rate: entry?.rateText ?? "",
    vatRate: entry?.vat?.ratePercent ?? null,
    vatIncluded: true,
    vatDeductible: entry?.vat?.deductible ?? true,
    partyId: entry?.partyId ?? null,
    partyShown: entry !== null && entry.partyId !== null,
    dueDate: entry?.dueDate ?? "",
    installments: entry ? Math.max(1, entry.installments) : 1,
    activityId: entry ? entry.activityId : presetActivity,
    repeats: false,
    repeatChoice: INITIAL_REPEAT_CHOICE,
    autoPost: false,
  };
}

export interface TransactionFormProps {
  income: boolean;
  entry: TransactionDetail | null;
  presetActivity?: number | null;
  onDone: () => void;
  onRefund?: () => void;
  /** Cancels the edited entry with an undo in the toast; its failure comes back as cancelError. */
  onCancelEntry?: (entryId: number) => void;
  cancelPending?: boolean;
  cancelError?: CommandErrorReply | null;
}

export function TransactionForm({
  income,
  entry,
  presetActivity = null,
  onDone,
  onRefund,
  onCancelEntry,
  cancelPending,
  cancelError,
}: TransactionFormProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const client = useQueryClient();
  const refresh = useRefreshData();
  const toast = useToast();
  const runRecurring = useRecurringRunner();
  const idempotencyKey = useIdempotencyKey();
  const editing = entry !== null;

  const categories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(book.id, income, editing),
    queryFn: () => ledgerApi.listCategories(book.id, income, editing),
  });
  const accounts = useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, editing),
    queryFn: () => ledgerApi.listAccounts(book.id, editing),
  });
  const [state, setState] = useState<FormState>(() => initialState(entry, presetActivity));
  const [submitted, setSubmitted] = useState(false);
  const [remembered] = useState(() => readLastAccount(book.id));
  const [adderOpen, setAdderOpen] = useState(false);
  const [newCategory, setNewCategory] = useState("");
  // The person picker shown by its own button takes the focus; shown with the entry, it leaves it where it is.
  const [partyRevealed, setPartyRevealed] = useState(false);
  const set = <K extends keyof FormState>(key: K, value: FormState[K]) => setState((previous) => ({ ...previous, [key]: value }));

  const offered = offeredAccounts(accounts.data ?? [], income, entry);
  const derived = derive(state, { offered, remembered, bookCurrency: book.currency, vatEnabled: book.vatEnabled, entry });
  const errors = fieldErrors(state, derived);

  const settledAmount = useDebounced(state.amount.trim(), 250);
  const settledRate = useDebounced(state.rate.trim(), 250);
  const exchange = useQuery<ExchangePreview, CommandErrorReply>({
    queryKey: ledgerKeys.exchangePreview(book.id, derived.currency, settledAmount, settledRate),
    queryFn: () => ledgerApi.previewExchange(book.id, derived.currency, settledAmount, settledRate, null),
    enabled: derived.foreign && settledAmount !== "" && settledRate !== "",
    staleTime: Infinity,
    retry: false,
  });

  const addCategory = useMutation<CategoryView, CommandErrorReply, string>({
    mutationFn: (name) => ledgerApi.addCategory(book.id, income, name, null),
    onSuccess: (category) => {
      client.setQueryData<CategoryView[]>(ledgerKeys.categories(book.id, income, editing), (list) => [...(list ?? []), category]);
      set("categoryId", category.id);
      setNewCategory("");
      setAdderOpen(false);
    },
  });

  const save = useMutation<PostingReply | null, CommandErrorReply, NewTransaction>({
    mutationFn: async (input) => {
      if (entry) {
        await ledgerApi.updateTransaction(book.id, entry.id, input);
        return null;
      }
      return ledgerApi.addTransaction(book.id, income, input);
    },
    onSuccess: async (reply, input) => {
      if (!derived.deferred && derived.account !== null) writeLastAccount(book.id, derived.account);
      await refresh();
      if (reply === null) {
        toast(t("transactionForm.updated"));
      } else {
        toast(t(income ? "transactionForm.savedIncome" : "transactionForm.savedExpense"), {
          label: t("common.undo"),
          onAction: () => {
            api
              .undoTransaction(book.id, reply.entryId)
              .then(async () => {
                await refresh();
                toast(t("transactionForm.undone"));
              })
              .catch(() => {
                // The entry stays as saved and can still be cancelled from its list.
              });
          },
        });
        // The runner's own toast, when it has something to say, replaces the one above.
        if (input.repeat !== null) void runRecurring(book.id);
      }
      onDone();
    },
  });

  if (categories.isError || accounts.isError) {
    return (
      <Notice tone="danger" title={t("common.loadFailed")}>
        {errorText(t, categories.error ?? accounts.error)}
      </Notice>
    );
  }
  if (!categories.data || !accounts.data) return <LoadingState />;

  const categoryChoices = categoryOptions(offeredCategories(categories.data, entry));
  const accountChoices = offered.map((account) => ({ value: String(account.id), label: account.name }));
  if (!editing) {
    accountChoices.push({
      value: String(DEFERRED_ACCOUNT),
      label: t(income ? "transactionForm.deferredIncome" : "transactionForm.deferredExpense"),
    });
  }
  const failure = save.error ?? cancelError ?? null;
  const showRefundSection = entry !== null && (entry.canRefund || moneySign({ minor: entry.refunded, currency: book.currency }) !== "zero");

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setSubmitted(true);
    if (hasErrors(errors) || save.isPending) return;
    save.mutate(buildNewTransaction(state, derived, { income, idempotencyKey: editing ? null : idempotencyKey }));
  };
  const addNewCategory = () => {
    if (newCategory.trim() === "" || addCategory.isPending) return;
    addCategory.mutate(newCategory);
  };

  const show = (flag: boolean) => submitted && flag;

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      <Field
        id="tx-amount"
        label={t("transactionForm.amount")}
        error={show(errors.amount) ? t("transactionForm.amountRequired") : undefined}
        reserve={[t("transactionForm.amountRequired")]}
      >
        <AmountInput
          id="tx-amount"
          bookId={book.id}
          currency={derived.currency}
          value={state.amount}
          onChange={(value) => set("amount", value)}
          previewLabel={(amount) => t("transaction.previewLabel", { amount })}
          invalid={show(errors.amount)}
          errorId={show(errors.amount) ? "tx-amount-error" : undefined}
          autoFocus
        />
      </Field>

      <div className="flex flex-col gap-2">
        <ChoiceGroup
          legend={t("transactionForm.category")}
          value={state.categoryId === null ? "" : String(state.categoryId)}
          onChange={(value) => set("categoryId", Number(value))}
          options={categoryChoices.map((option) => ({ value: String(option.value), label: option.label }))}
        />
        <MessageSlot reserve={[t("transactionForm.categoryRequired")]}>
          {show(errors.category) && (
            <p role="alert" className="text-sm font-medium text-destructive">
              {t("transactionForm.categoryRequired")}
            </p>
          )}
        </MessageSlot>
        {adderOpen ? (
          <Field
            id="tx-new-category"
            label={t("transactionForm.categoryNewLabel")}
            error={addCategory.error ? errorText(t, addCategory.error) : undefined}
          >
            <div className="flex gap-2">
              <TextInput
                id="tx-new-category"
                className="flex-1"
                maxLength={CATEGORY_NAME_MAX}
                autoComplete="off"
                autoFocus
                value={newCategory}
                onChange={(event) => setNewCategory(event.target.value)}
                onKeyDown={(event) => {
                  if (event.key !== "Enter") return;
                  // Enter adds the category; the entry itself is saved only by its own button.
                  event.preventDefault();
                  addNewCategory();
                }}
              />
              <Button variant="outline" className="min-h-11" disabled={newCategory.trim() === "" || addCategory.isPending} onClick={addNewCategory}>
                {t("common.add")}
              </Button>
            </div>
          </Field>
        ) : (
          <div>
            <Button variant="ghost" size="sm" onClick={() => setAdderOpen(true)}>
              <Plus aria-hidden="true" />
              {t("transactionForm.categoryNew")}
            </Button>
          </div>
        )}
      </div>

      {entry?.deferred ? (
        <Notice tone="info" title={t("transactionForm.deferredNoticeTitle")}>
          {t("transactionForm.deferredNoticeText")}
        </Notice>
      ) : (
        <div className="flex flex-col gap-2">
          <ChoiceGroup
            legend={t(income ? "transactionForm.accountIncome" : "transactionForm.accountExpense")}
            value={derived.account === null ? "" : String(derived.account)}
            onChange={(value) => set("accountChoice", Number(value))}
            options={accountChoices}
          />
          {derived.deferred && (
            <p className="text-sm text-muted-foreground">
              {t(income ? "transactionForm.deferredIncomeText" : "transactionForm.deferredExpenseText")}
            </p>
          )}
          {/* Said from the start, not once a save is refused: appearing then, it would push the form down. */}
          {errors.account && (
            <NoAccountNotice
              extra={t(income ? "ledgerFields.noAccountDeferredIncome" : "ledgerFields.noAccountDeferredExpense", {
                choice: t(income ? "transactionForm.deferredIncome" : "transactionForm.deferredExpense"),
              })}
            />
          )}
        </div>
      )}

      {derived.deferred && !editing && (
        <PartyPicker
          id="tx-debt-party"
          label={t(income ? "transactionForm.partyIncome" : "transactionForm.partyExpense")}
          value={state.partyId}
          onChange={(value) => set("partyId", value)}
          error={show(errors.party) ? t("transactionForm.partyRequired") : undefined}
          reserve={[t("transactionForm.partyRequired")]}
        />
      )}

      {derived.deferred && (
        <Field id="tx-due" label={t("transactionForm.dueDate")} marker={t("common.optional")} hint={t("transactionForm.dueDateHint")}>
          <BoundedDateInput id="tx-due" value={state.dueDate} onChange={(value) => set("dueDate", value)} />
        </Field>
      )}

      {!income && derived.card && (
        <Field
          id="tx-installments"
          label={t("transactionForm.installments")}
          hint={state.installments > 1 ? t("transactionForm.installmentsHint") : undefined}
          reserve={[t("transactionForm.installmentsHint")]}
        >
          <SelectBox<number>
            id="tx-installments"
            value={state.installments}
            onChange={(value) => set("installments", value ?? 1)}
            options={installmentCounts(entry?.installments ?? 1).map((n) => ({
              value: n,
              label: n === 1 ? t("transactionForm.installmentsOne") : t("transactionForm.installmentsMany", { n: formatCount(n) }),
            }))}
          />
        </Field>
      )}

      {derived.foreign && (
        <Field
          id="tx-rate"
          label={t("transactionForm.rate", { currency: derived.currency })}
          hint={
            exchange.data
              ? t("transactionForm.ratePreview", { amount: formatMoney({ minor: exchange.data.baseMinor, currency: exchange.data.baseCurrency }) })
              : t("transactionForm.rateHint", { currency: derived.currency, base: book.currency })
          }
          error={show(errors.rate) ? t("transactionForm.rateRequired") : undefined}
          reserve={[
            t("transactionForm.rateRequired"),
            t("transactionForm.rateHint", { currency: derived.currency, base: book.currency }),
          ]}
        >
          <TextInput
            id="tx-rate"
            inputMode="decimal"
            autoComplete="off"
            value={state.rate}
            aria-invalid={show(errors.rate) || undefined}
            onChange={(event) => set("rate", event.target.value)}
          />
        </Field>
      )}

      <Field id="tx-date" label={t("transactionForm.date")}>
        <DateInput
          id="tx-date"
          value={state.date}
          onChange={(value) => set("date", value)}
          todayLabel={t("common.today")}
          yesterdayLabel={t("common.yesterday")}
        />
      </Field>

      <Field id="tx-description" label={t("transactionForm.description")} marker={t("common.optional")}>
        <TextInput
          id="tx-description"
          maxLength={DESCRIPTION_MAX}
          value={state.description}
          onChange={(event) => set("description", event.target.value)}
        />
      </Field>

      {!derived.deferred &&
        (state.partyShown ? (
          <PartyPicker
            id="tx-party"
            label={t("transactionForm.party")}
            optionalLabel={t("common.optional")}
            value={state.partyId}
            onChange={(value) => set("partyId", value)}
            autoFocus={partyRevealed}
          />
        ) : (
          <div>
            <Button
              variant="ghost"
              size="sm"
              onClick={() => {
                setPartyRevealed(true);
                set("partyShown", true);
              }}
            >
              <Plus aria-hidden="true" />
              {t("transactionForm.addParty")}
            </Button>
          </div>
        ))}

      <ActivityPicker value={state.activityId} onChange={(value) => set("activityId", value)} />

      {derived.repeatAllowed && (
        <div className="flex flex-col gap-3">
          <CheckLine checked={state.repeats} onChange={(checked) => set("repeats", checked)}>
            {t("transactionForm.repeats")}
          </CheckLine>
          {state.repeats && (
            <div className="flex flex-col gap-4 rounded-lg border border-border p-4">
              <FrequencyFields value={state.repeatChoice} onChange={(value) => set("repeatChoice", value)} invalid={show(errors.repeat)} />
              <ChoiceGroup
                legend={t("transactionForm.repeatWhen")}
                value={state.autoPost ? "auto" : "remind"}
                onChange={(value) => set("autoPost", value === "auto")}
                options={[
                  { value: "remind", label: t("transactionForm.repeatRemind") },
                  { value: "auto", label: t("transactionForm.repeatAuto") },
                ]}
              />
              <p className="text-sm text-muted-foreground">{t("transactionForm.repeatText")}</p>
            </div>
          )}
        </div>
      )}

      {derived.vatShown && <VatFields value={state} income={income} onChange={set} />}

      <div className="flex flex-wrap gap-2">
        <Button type="submit" className="min-h-11" disabled={save.isPending}>
          {t("transactionForm.save")}
        </Button>
        <Button variant="outline" className="min-h-11" onClick={onDone}>
          {t("common.cancel")}
        </Button>
        {entry && onCancelEntry && (
          <Button
            variant="destructive"
            className="min-h-11"
            disabled={cancelPending}
            onClick={() => onCancelEntry(entry.id)}
          >
            {t("transactionForm.cancelEntry")}
          </Button>
        )}
      </div>
      {/* Under the buttons, which stay where they were pressed. */}
      {failure && (
        <Notice tone="danger" title={t("transactionForm.saveFailed")}>
          {errorText(t, failure)}
        </Notice>
      )}

      {showRefundSection && (
        <div className="flex flex-col gap-3 border-t border-border pt-4">
          {moneySign({ minor: entry.refunded, currency: book.currency }) !== "zero" && (
            <p>{t("transactionForm.refunded", { amount: formatMoney({ minor: entry.refunded, currency: book.currency }) })}</p>
          )}
          {entry.canRefund && onRefund && (
            <div>
              <Button variant="outline" className="min-h-11" onClick={onRefund}>
                {t(income ? "transactionForm.refundIncome" : "transactionForm.refundExpense")}
              </Button>
            </div>
          )}
        </div>
      )}
    </form>
  );
}
