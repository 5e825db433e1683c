// The debt form: a new receivable or payable with its origin, or the correction of one with its settlements and write-offs.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import {
  creditApi,
  creditKeys,
  type DebtDetail,
  type DebtOrigin,
  type DebtUpdate,
  type DebtView,
  type NewDebt,
} from "../../bridge/api_credit";
import { ledgerApi, ledgerKeys, type CategoryView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useIdempotencyKey } from "../../bridge/idempotency";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { categoryOptions } from "../../components/categoryLabel";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { MessageSlot } from "../../components/MessageSlot";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { PartyPicker } from "../../components/ledger/PartyPicker";
import { formatDate } from "../../format/dates";
import { dayToSave, fixedDay, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { formatMoney } from "../../format/money";
import { BoundedDateInput } from "../transactions/parts";
import { ErrorLine, FormEnd, Loaded } from "../shared/panelParts";
import { blankToNull, CancellableRow, TitledList, FieldProblem } from "./creditShared";
import { AccountChoice, BookAmountField, chosenAccount, useUsableAccounts, EntryDateField } from "../shared/moneyFields";
import { originLabel, type DebtCancels } from "./debtParts";

const DESCRIPTION_MAX = 200;
const RECEIVABLE_ORIGINS: readonly DebtOrigin[] = ["LENT", "SALE", "OLD_RECEIVABLE"];
const PAYABLE_ORIGINS: readonly DebtOrigin[] = ["BORROWED", "PURCHASE", "OLD_PAYABLE"];

const movesMoney = (origin: string) => origin === "LENT" || origin === "BORROWED";
const hasCategory = (origin: string) => origin === "SALE" || origin === "PURCHASE";

export interface DebtPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  receivable: boolean;
  /** The debt to correct; null adds a new one. */
  debt: DebtView | null;
  today: string;
  cancels: DebtCancels;
}

export function DebtPanel({ open, onOpenChange, receivable, debt, today, cancels }: DebtPanelProps) {
  const { t } = useTranslation();
  const close = () => onOpenChange(false);
  const title = debt ? t("debts.editTitle") : t(receivable ? "debts.addReceivable" : "debts.addPayable");
  const description = debt ? t("debts.editHint") : t(receivable ? "debts.hintReceivable" : "debts.hintPayable");
  return (
    <SidePanel open={open} onOpenChange={onOpenChange} title={title} description={description} closeLabel={t("common.close")}>
      {open &&
        (debt ? (
          <ExistingDebt debtId={debt.id} today={today} cancels={cancels} onDone={close} />
        ) : (
          <DebtForm receivable={receivable} detail={null} cancels={cancels} onDone={close} />
        ))}
    </SidePanel>
  );
}

export function useDebtDetail(debtId: number, today: string) {
  const book = useActiveBook();
  return useQuery<DebtDetail, CommandErrorReply>({
    queryKey: creditKeys.debt(book.id, debtId, today),
    queryFn: () => creditApi.getDebt(book.id, debtId, today),
    // A closed form keeps nothing: the next opening reads the debt as it stands then.
    gcTime: 0,
  });
}

function ExistingDebt({ debtId, today: openedOn, cancels, onDone }: { debtId: number; today: string; cancels: DebtCancels; onDone: () => void }) {
  // The panel keeps the day it was opened on: a new day's fetch must not take an open form away.
  const [today] = useState(openedOn);
  const detail = useDebtDetail(debtId, today);
  return (
    <Loaded query={detail}>
      {(data) => <DebtForm receivable={data.debt.receivable} detail={data} cancels={cancels} onDone={onDone} />}
    </Loaded>
  );
}

type Problem = "party" | "amount" | "category" | "account";

function DebtForm({
  receivable,
  detail,
  cancels,
  onDone,
}: {
  receivable: boolean;
  detail: DebtDetail | null;
  cancels: DebtCancels;
  onDone: () => void;
}) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const idempotencyKey = useIdempotencyKey();
  const stored = detail?.debt ?? null;
  const origins = receivable ? RECEIVABLE_ORIGINS : PAYABLE_ORIGINS;

  const [origin, setOrigin] = useState<string>(stored?.origin ?? origins[0]);
  const [partyId, setPartyId] = useState<number | null>(stored?.partyId ?? null);
  const [amount, setAmount] = useState(detail?.amountText ?? "");
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const [accountPick, setAccountPick] = useState<number | null>(detail?.accountId ?? null);
  const [date, setDate] = useState<DayChoice>(stored ? fixedDay(stored.date) : FOLLOW_TODAY);
  const [dueDate, setDueDate] = useState(stored?.dueDate ?? "");
  const [description, setDescription] = useState(stored?.description ?? "");
  const [problems, setProblems] = useState<ReadonlySet<Problem>>(new Set());
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);

  const { usable } = useUsableAccounts();
  const accountId = chosenAccount(usable, accountPick);
  const categoryIncome = origin === "SALE";
  const categories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(book.id, categoryIncome, false),
    queryFn: () => ledgerApi.listCategories(book.id, categoryIncome, false),
    enabled: stored === null && hasCategory(origin),
  });
  const categoryChoices = categoryOptions((categories.data ?? []).filter((category) => !category.archived));

  const save = useMutation<unknown, CommandErrorReply, void>({
    mutationFn: () => {
      const common = {
        amount,
        date: dayToSave(date),
        dueDate: dueDate === "" ? null : dueDate,
        description: blankToNull(description),
        accountId: movesMoney(origin) ? accountId : null,
      };
      if (stored) return creditApi.updateDebt(book.id, stored.id, common satisfies DebtUpdate);
      const input: NewDebt = {
        ...common,
        origin: origin as DebtOrigin,
        partyId: partyId as number,
        categoryId: hasCategory(origin) ? categoryId : null,
        idempotencyKey,
      };
      return creditApi.addDebt(book.id, input);
    },
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async () => {
      await refresh();
      toast(t(stored ? "debts.updated" : "debts.saved"));
      onDone();
    },
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = new Set<Problem>();
    if (!stored && partyId === null) found.add("party");
    if (amount.trim() === "") found.add("amount");
    if (!stored && hasCategory(origin) && categoryId === null) found.add("category");
    if (movesMoney(origin) && accountId === null) found.add("account");
    setProblems(found);
    if (found.size === 0) save.mutate();
  };

  return (
    <div className="flex flex-col gap-6">
      <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
        {stored ? (
          <Notice tone="info" title={stored.partyName}>
            {originLabel(t, stored.origin)}
          </Notice>
        ) : (
          <>
            <div className="flex flex-col gap-1">
              <ChoiceGroup
                legend={t("debts.originLegend")}
                autoFocus
                value={origin}
                onChange={setOrigin}
                options={origins.map((value) => ({ value, label: t(`debts.origin${value}`) }))}
              />
              {/* Each way's hint in the room of the longest, so that the fields below stay where they are. */}
              <MessageSlot reserve={origins.map((value) => t(`debts.hint${value}`))}>
                <p className="text-sm text-muted-foreground">{t(`debts.hint${origin}`)}</p>
              </MessageSlot>
            </div>
            <PartyPicker
              id="debt-party"
              label={t(receivable ? "debts.partyReceivable" : "debts.partyPayable")}
              value={partyId}
              onChange={setPartyId}
              error={problems.has("party") ? t("transactionForm.partyRequired") : undefined}
              reserve={[t("transactionForm.partyRequired")]}
            />
          </>
        )}

        <BookAmountField
          id="debt-amount"
          label={t("transactionForm.amount")}
          value={amount}
          onChange={setAmount}
          missing={problems.has("amount")}
          autoFocus={stored !== null}
        />

        {!stored && hasCategory(origin) && (
          <div className="flex flex-col gap-1">
            <ChoiceGroup
              legend={t("transactionForm.category")}
              value={categoryId === null ? "" : String(categoryId)}
              onChange={(value) => setCategoryId(Number(value))}
              options={categoryChoices.map((option) => ({ value: String(option.value), label: option.label }))}
            />
            <FieldProblem text={t("transactionForm.categoryRequired")} shown={problems.has("category")} />
          </div>
        )}

        {movesMoney(origin) && (
          <div className="flex flex-col gap-1">
            <AccountChoice
              legend={t(origin === "LENT" ? "debts.accountLENT" : "debts.accountBORROWED")}
              accounts={usable}
              value={accountId}
              onChange={setAccountPick}
            />
            <FieldProblem text={t("debts.needAccount")} shown={problems.has("account")} />
          </div>
        )}

        <EntryDateField id="debt-date" value={date} onChange={setDate} />
        <Field id="debt-due" label={t("debts.dueDate")} marker={t("common.optional")} hint={t("debts.dueHint")}>
          <BoundedDateInput id="debt-due" value={dueDate} onChange={setDueDate} />
        </Field>
        <Field id="debt-description" label={t("transactionForm.description")} marker={t("common.optional")}>
          <TextInput
            id="debt-description"
            maxLength={DESCRIPTION_MAX}
            value={description}
            onChange={(event) => setDescription(event.target.value)}
          />
        </Field>

        <FormEnd failureTitle={t("debts.saveFailed")} failure={failure} saving={save.isPending} onCancel={onDone}>
          {stored && (
            <Button
              variant="outline"
              className="min-h-11 text-destructive"
              disabled={cancels.entry.isPending}
              onClick={() => cancels.entry.mutate(stored.id)}
            >
              {t("debts.cancelEntry")}
            </Button>
          )}
        </FormEnd>
        <ErrorLine error={cancels.entry.error} />
      </form>
      {detail && <Settlements detail={detail} cancels={cancels} />}
    </div>
  );
}

function Settlements({ detail, cancels }: { detail: DebtDetail; cancels: DebtCancels }) {
  const { t } = useTranslation();
  const currency = useActiveBook().currency;
  const money = (minor: string) => formatMoney({ minor, currency });
  const receivable = detail.debt.receivable;
  return (
    <>
      {detail.payments.length > 0 && (
        <TitledList
          id="debt-payments-title"
          title={t(receivable ? "debts.paymentsReceivable" : "debts.paymentsPayable")}
          className="border-t border-border pt-5"
          after={<ErrorLine error={cancels.payment.error} />}
        >
          {detail.payments.map((payment) => (
            <CancellableRow
              key={payment.id}
              date={payment.date}
              label={payment.account}
              amount={<span className="tabular">{money(payment.amount)}</span>}
              buttonLabel={t("debts.cancelPayment")}
              buttonName={t("debts.cancelPaymentNamed", { date: formatDate(payment.date), amount: money(payment.amount) })}
              busy={cancels.payment.isPending}
              onCancel={() => cancels.payment.mutate(payment.id)}
            />
          ))}
        </TitledList>
      )}
      {detail.writeOffs.length > 0 && (
        <TitledList
          id="debt-writeoffs-title"
          title={t("debts.writeOffsTitle")}
          className="border-t border-border pt-5"
          after={
            <>
              <p className="text-sm text-muted-foreground">{t("debts.writeOffsHint")}</p>
              <ErrorLine error={cancels.writeOff.error} />
            </>
          }
        >
          {detail.writeOffs.map((writeOff) => (
            <CancellableRow
              key={writeOff.id}
              date={writeOff.date}
              label={t("debts.writeOffLine")}
              amount={<span className="tabular">{money(writeOff.amount)}</span>}
              buttonLabel={t("debts.cancelPayment")}
              buttonName={t("debts.cancelWriteOffNamed", { date: formatDate(writeOff.date) })}
              busy={cancels.writeOff.isPending}
              onCancel={() => cancels.writeOff.mutate(writeOff.id)}
            />
          ))}
        </TitledList>
      )}
    </>
  );
}
