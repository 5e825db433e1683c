// The side panel of one party: adding or editing it, its open debts and latest entries, and archiving it.
import { useMutation, useQuery } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi } from "../../bridge/api_ledger_a";
import {
  ledgerApiB,
  ledgerKeysB,
  type PartyDetail,
  type PartyInput,
  type PartyRole,
  type PartyView,
} from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { dueText, formatDate, todayLocal } from "../../format/dates";
import { MoneyText } from "../../format/MoneyText";
import { FormEnd, Loaded } from "../shared/panelParts";

export const PARTY_NAME_MAX = 60;

type RoleChoice = "NONE" | PartyRole;
const ROLE_CHOICES: readonly RoleChoice[] = ["NONE", "CUSTOMER", "SUPPLIER", "OTHER"];
const HISTORY_KINDS = new Set(["INCOME", "EXPENSE", "RECEIVABLE_NEW", "PAYABLE_NEW", "COLLECTION", "PAYMENT", "REFUND", "WRITE_OFF", "OPENING"]);
const ORIGINS = new Set(["LENT", "SALE", "OLD_RECEIVABLE", "BORROWED", "PURCHASE", "OLD_PAYABLE"]);

export function historyKindKey(kind: string): string {
  return HISTORY_KINDS.has(kind) ? `partyForm.historyKinds.${kind}` : "partyForm.otherKind";
}

function roleChoiceOf(role: string | null): RoleChoice {
  return ROLE_CHOICES.find((choice) => choice === role) ?? "NONE";
}

function orNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

export interface PartyPanelProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  party: PartyView | null;
}

export function PartyPanel({ open, onOpenChange, party }: PartyPanelProps) {
  const { t } = useTranslation();
  const close = () => onOpenChange(false);
  return (
    <SidePanel
      open={open}
      onOpenChange={onOpenChange}
      title={t(party ? "partyForm.title" : "partyForm.newTitle")}
      description={t(party ? "partyForm.editDescription" : "partyForm.newDescription")}
      closeLabel={t("common.close")}
    >
      {party ? <ExistingParty partyId={party.id} onDone={close} /> : <PartyForm detail={null} onDone={close} />}
    </SidePanel>
  );
}

function ExistingParty({ partyId, onDone }: { partyId: number; onDone: () => void }) {
  const book = useActiveBook();
  const [today] = useState(todayLocal);
  const detail = useQuery<PartyDetail, CommandErrorReply>({
    queryKey: ledgerKeysB.party(book.id, partyId, today),
    queryFn: () => ledgerApiB.getParty(book.id, partyId, today),
    gcTime: 0,
  });
  return <Loaded query={detail}>{(data) => <PartyForm detail={data} onDone={onDone} />}</Loaded>;
}

export function PartyForm({ detail, onDone }: { detail: PartyDetail | null; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const party = detail?.party ?? null;

  const [name, setName] = useState(party?.name ?? "");
  const [phone, setPhone] = useState(party?.phone ?? "");
  const [company, setCompany] = useState(party?.company ?? "");
  const [note, setNote] = useState(party?.note ?? "");
  const [role, setRole] = useState<RoleChoice>(roleChoiceOf(party?.role ?? null));
  const [detailsShown, setDetailsShown] = useState(party !== null);
  const [attempted, setAttempted] = useState(false);
  const [failure, setFailure] = useState<CommandErrorReply | null>(null);

  const save = useMutation<unknown, CommandErrorReply, PartyInput>({
    mutationFn: (input) => (party ? ledgerApiB.updateParty(book.id, party.id, input) : ledgerApi.addParty(book.id, input)),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async () => {
      await refresh();
      toast(t(party ? "partyForm.updated" : "partyForm.added"));
      onDone();
    },
  });
  const archive = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (partyId) => ledgerApiB.setPartyArchived(book.id, partyId, true),
    onMutate: () => setFailure(null),
    onError: setFailure,
    onSuccess: async () => {
      await refresh();
      toast(t("partyForm.archived"));
      onDone();
    },
  });

  const nameMissing = attempted && name.trim() === "";
  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (name.trim() === "") return;
    save.mutate({ name, phone: orNull(phone), company: orNull(company), note: orNull(note), role: role === "NONE" ? null : role });
  };

  return (
    <div className="flex flex-col gap-6">
      <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
        <Field
          id="party-name"
          label={t("partyForm.name")}
          hint={party ? undefined : t("partyForm.nameHint")}
          error={nameMissing ? t("partyForm.nameRequired") : undefined} reserve={[t("partyForm.nameRequired")]}
        >
          <TextInput
            id="party-name"
            autoFocus={party === null}
            maxLength={PARTY_NAME_MAX}
            value={name}
            aria-invalid={nameMissing || undefined}
            onChange={(event) => setName(event.target.value)}
          />
        </Field>
        {detailsShown ? (
          <>
            <Field id="party-phone" label={t("partyForm.phone")} marker={t("common.optional")}>
              <TextInput id="party-phone" type="tel" maxLength={30} value={phone} onChange={(event) => setPhone(event.target.value)} />
            </Field>
            <Field id="party-company" label={t("partyForm.company")} marker={t("common.optional")}>
              <TextInput id="party-company" maxLength={80} value={company} onChange={(event) => setCompany(event.target.value)} />
            </Field>
            <ChoiceGroup
              legend={t("partyForm.role")}
              value={role}
              onChange={setRole}
              options={ROLE_CHOICES.map((value) => ({ value, label: t(`partyForm.roles.${value}`) }))}
            />
            <Field id="party-note" label={t("partyForm.note")} marker={t("common.optional")}>
              <TextInput id="party-note" maxLength={200} value={note} onChange={(event) => setNote(event.target.value)} />
            </Field>
          </>
        ) : (
          <div>
            <Button variant="ghost" className="min-h-11" onClick={() => setDetailsShown(true)}>
              <Plus aria-hidden="true" />
              {t("partyForm.showDetails")}
            </Button>
          </div>
        )}
        <FormEnd failureTitle={t("partyForm.saveFailed")} failure={failure} saving={save.isPending} onCancel={onDone} />
      </form>
      {detail && party && (
        <>
          <PartyRecords detail={detail} currency={book.currency} />
          <div className="flex flex-col gap-3 border-t border-border pt-5">
            <p className="text-muted-foreground">{t("partyForm.archiveText")}</p>
            <div>
              <Button variant="outline" className="min-h-11" disabled={archive.isPending} onClick={() => archive.mutate(party.id)}>
                {t("partyForm.archive")}
              </Button>
            </div>
          </div>
        </>
      )}
    </div>
  );
}

export function PartyRecords({ detail, currency }: { detail: PartyDetail; currency: string }) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-5">
      <section className="flex flex-col gap-2" aria-labelledby="party-debts-title">
        <h3 id="party-debts-title" className="font-semibold">
          {t("partyForm.debtsTitle")}
        </h3>
        {detail.debts.length === 0 ? (
          <p className="text-muted-foreground">{t("partyForm.noDebts")}</p>
        ) : (
          <ul aria-label={t("partyForm.debtsTitle")} className="flex flex-col divide-y divide-border">
            {detail.debts.map((debt) => (
              <li key={debt.id} className="flex items-center justify-between gap-3 py-2">
                <div className="flex flex-col">
                  <span>{ORIGINS.has(debt.origin) ? t(`partyForm.origins.${debt.origin}`) : debt.origin}</span>
                  <span className="text-sm text-muted-foreground">
                    {debt.done ? t("partyForm.done") : dueText(debt.dueDate, debt.daysLeft)}
                  </span>
                </div>
                <MoneyText value={{ minor: debt.done ? debt.amount : debt.remaining, currency }} />
              </li>
            ))}
          </ul>
        )}
      </section>
      {detail.history.length > 0 && (
        <section className="flex flex-col gap-2" aria-labelledby="party-history-title">
          <h3 id="party-history-title" className="font-semibold">
            {t("partyForm.historyTitle")}
          </h3>
          <ul aria-label={t("partyForm.historyTitle")} className="flex flex-col divide-y divide-border">
            {detail.history.map((item) => (
              <li key={item.id} className="flex items-center gap-3 py-2">
                <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(item.date)}</span>
                <div className="flex min-w-0 flex-1 flex-col">
                  <span>{t(historyKindKey(item.kind))}</span>
                  {item.description && <span className="text-sm text-muted-foreground">{item.description}</span>}
                </div>
                <MoneyText value={{ minor: item.amount, currency }} />
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
