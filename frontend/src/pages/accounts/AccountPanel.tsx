// The side panel in which an account is added or edited, its opening money and card settings set, and it is archived.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import {
  ledgerApiB,
  ledgerKeysB,
  type AccountDetail,
  type CardInput,
  type NewAccountKind,
} from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useCurrencies, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { AmountInput } from "../../format/AmountInput";
import { FormEnd, Loaded } from "../shared/panelParts";

export const ACCOUNT_NAME_MAX = 60;

const NEW_KINDS: readonly NewAccountKind[] = ["BANK", "CASH", "CREDIT_CARD", "FOREIGN", "OTHER"];

export interface AccountPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  accountId: number | null;
}

export function AccountPanel({ open, onOpenChange, accountId }: AccountPanelProps) {
  const { t } = useTranslation();
  const editing = accountId !== null;
  return (
    <SidePanel
      open={open}
      onOpenChange={onOpenChange}
      title={t(editing ? "accountForm.editTitle" : "accountForm.newTitle")}
      description={t(editing ? "accountForm.editDescription" : "accountForm.newDescription")}
      closeLabel={t("common.close")}
    >
      {editing ? (
        <EditAccount accountId={accountId} onDone={() => onOpenChange(false)} />
      ) : (
        <AccountForm detail={null} onDone={() => onOpenChange(false)} />
      )}
    </SidePanel>
  );
}

function EditAccount({ accountId, onDone }: { accountId: number; onDone: () => void }) {
  const book = useActiveBook();
  const detail = useQuery<AccountDetail, CommandErrorReply>({
    queryKey: ledgerKeysB.account(book.id, accountId),
    queryFn: () => ledgerApiB.getAccount(book.id, accountId),
    // The edit panel's record is read afresh each time the panel opens.
    gcTime: 0,
  });
  return <Loaded query={detail}>{(data) => <AccountForm detail={data} onDone={onDone} />}</Loaded>;
}

function dayNumber(text: string): number | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : Number(trimmed);
}

/** A day of the month: anything but a digit is dropped while typing, and two digits at the most stay. */
function DayField({ id, label, hint, value, onChange }: { id: string; label: string; hint: string; value: string; onChange: (text: string) => void }) {
  const { t } = useTranslation();
  return (
    <Field id={id} label={label} marker={t("common.optional")} hint={hint}>
      <TextInput
        id={id}
        inputMode="numeric"
        maxLength={2}
        value={value}
        onChange={(event) => onChange(event.target.value.replace(/\D/g, "").slice(0, 2))}
      />
    </Field>
  );
}

function orNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

export interface AccountFormProps {
  detail: AccountDetail | null;
  onDone: () => void;
}

export function AccountForm({ detail, onDone }: AccountFormProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const editing = detail !== null;
  const initialOpening = detail?.openingText ?? "";
  const initialRate = detail?.openingRateText ?? "";

  const [kind, setKind] = useState<NewAccountKind>("BANK");
  const [currencyChoice, setCurrencyChoice] = useState<string | null>(null);
  const [name, setName] = useState(detail?.account.name ?? "");
  const [opening, setOpening] = useState(initialOpening);
  const [rate, setRate] = useState(initialRate);
  const [limit, setLimit] = useState(detail?.card?.limitText ?? "");
  const [statementDay, setStatementDay] = useState(detail?.card?.statementDay?.toString() ?? "");
  const [dueDay, setDueDay] = useState(detail?.card?.dueDay?.toString() ?? "");
  const [attempted, setAttempted] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);
  // The notice names the action that failed: adding, saving the edit, or archiving.
  const [failedArchive, setFailedArchive] = useState(false);

  const definingForeign = !editing && kind === "FOREIGN";
  const currencies = useCurrencies(definingForeign);
  const offered = (currencies.data ?? []).filter((option) => option.code !== book.currency);

  const card = editing ? detail.account.kind === "CREDIT_CARD" : kind === "CREDIT_CARD";
  let currencyInUse: string | null;
  if (editing) currencyInUse = detail.account.currency;
  else if (kind === "FOREIGN") currencyInUse = currencyChoice ?? offered[0]?.code ?? null;
  else currencyInUse = book.currency;
  const foreign = currencyInUse !== null && currencyInUse !== book.currency;
  const rateNeeded = foreign && opening.trim() !== "";

  const nameMissing = attempted && name.trim() === "";
  const rateMissing = attempted && rateNeeded && rate.trim() === "";

  const save = useMutation<unknown, CommandErrorReply, void>({
    mutationFn: () => {
      const cardInput: CardInput | null = card
        ? { limit: orNull(limit), statementDay: dayNumber(statementDay), dueDay: dayNumber(dueDay) }
        : null;
      const openingRate = rateNeeded ? rate.trim() : null;
      if (!editing) {
        return ledgerApiB.addAccount(book.id, {
          kind,
          name,
          currency: kind === "FOREIGN" ? currencyInUse : null,
          openingAmount: orNull(opening),
          openingRate,
          card: cardInput,
        });
      }
      // The opening texts come back empty when the account has several opening entries; sending that empty text
      // would remove them all, so the opening is sent only when the user changed it.
      const openingChanged = opening.trim() !== initialOpening.trim() || rate.trim() !== initialRate.trim();
      return ledgerApiB.updateAccount(book.id, detail.account.id, {
        name,
        openingAmount: openingChanged ? opening.trim() : null,
        openingRate,
        card: cardInput,
      });
    },
    onMutate: () => setFailure(null),
    onError: (error) => {
      setFailedArchive(false);
      setFailure(error);
    },
    onSuccess: async () => {
      await refresh();
      toast(t(editing ? "accountForm.updated" : "accountForm.added"));
      onDone();
    },
  });

  const archive = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (accountId) => ledgerApiB.setAccountArchived(book.id, accountId, true),
    onMutate: () => setFailure(null),
    onError: (error) => {
      setFailedArchive(true);
      setFailure(error);
    },
    onSuccess: async () => {
      await refresh();
      toast(t("accountForm.archived"));
      onDone();
    },
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (name.trim() === "" || (rateNeeded && rate.trim() === "") || currencyInUse === null) return;
    save.mutate();
  };

  const amountCurrency = currencyInUse ?? book.currency;
  const kindOptions = NEW_KINDS.map((value) => ({ value, label: t(`accountsPage.kinds.${value}`) }));
  const currencyOptions = offered.map((option) => ({ value: option.code, label: `${option.name} (${option.symbol})` }));

  return (
    <div className="flex flex-col gap-6">
      <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
        {!editing && <ChoiceGroup legend={t("accountForm.kindLegend")} value={kind} onChange={setKind} options={kindOptions} />}
        {definingForeign && currencyOptions.length > 0 && (
          <ChoiceGroup
            legend={t("accountForm.currencyLegend")}
            value={currencyInUse ?? ""}
            onChange={setCurrencyChoice}
            options={currencyOptions}
          />
        )}
        <Field
          id="account-name"
          label={t("accountForm.name")}
          hint={editing ? undefined : t("accountForm.nameHint")}
          error={nameMissing ? t("accountForm.nameRequired") : undefined} reserve={[t("accountForm.nameRequired")]}
        >
          <TextInput
            id="account-name"
            autoFocus
            maxLength={ACCOUNT_NAME_MAX}
            value={name}
            aria-invalid={nameMissing || undefined}
            onChange={(event) => setName(event.target.value)}
          />
        </Field>
        <Field
          id="account-opening"
          label={t(card ? "accountForm.openingCard" : "accountForm.opening")}
          marker={t("common.optional")}
          hint={t(card ? "accountForm.openingCardHint" : "accountForm.openingHint")}
        >
          <AmountInput
            id="account-opening"
            bookId={book.id}
            currency={amountCurrency}
            value={opening}
            onChange={setOpening}
            previewLabel={(amount) => t("accountForm.openingPreview", { amount })}
          />
        </Field>
        {rateNeeded && (
          <Field
            id="account-rate"
            label={t("accountForm.rate", { currency: amountCurrency })}
            hint={t("accountForm.rateHint")}
            error={rateMissing ? t("accountForm.rateRequired") : undefined} reserve={[t("accountForm.rateRequired")]}
          >
            <TextInput
              id="account-rate"
              inputMode="decimal"
              autoComplete="off"
              value={rate}
              aria-invalid={rateMissing || undefined}
              onChange={(event) => setRate(event.target.value)}
            />
          </Field>
        )}
        {card && (
          <>
            <Field id="account-limit" label={t("accountForm.limit")} marker={t("common.optional")} hint={t("accountForm.limitHint")}>
              <AmountInput
                id="account-limit"
                bookId={book.id}
                currency={book.currency}
                value={limit}
                onChange={setLimit}
                previewLabel={(amount) => amount}
              />
            </Field>
            <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
              <DayField id="account-statement-day" label={t("accountForm.statementDay")} hint={t("accountForm.statementDayHint")} value={statementDay} onChange={setStatementDay} />
              <DayField id="account-due-day" label={t("accountForm.dueDay")} hint={t("accountForm.dueDayHint")} value={dueDay} onChange={setDueDay} />
            </div>
          </>
        )}
        <FormEnd
          failureTitle={t(failedArchive ? "accountForm.archiveFailed" : editing ? "accountForm.updateFailed" : "accountForm.saveFailed")}
          failure={failure}
          saving={save.isPending}
          onCancel={onDone}
        />
      </form>
      {editing && (
        <div className="flex flex-col gap-3 border-t border-border pt-5">
          <p className="text-muted-foreground">{t("accountForm.archiveText")}</p>
          <div>
            <Button
              variant="outline"
              className="min-h-11"
              disabled={archive.isPending}
              onClick={() => archive.mutate(detail.account.id)}
            >
              {t("accountForm.archive")}
            </Button>
          </div>
        </div>
      )}
    </div>
  );
}

