// Choosing a person or company for a ledger form, with adding a new one in place without leaving the form.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type PartyView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { errorText } from "../../i18n/errorText";
import { Button } from "../Button";
import { Field } from "../Field";
import { SelectBox } from "../SelectBox";
import { TextInput } from "../TextInput";

export const PARTY_NAME_MAX = 60;

export interface PartyPickerProps {
  id: string;
  label: ReactNode;
  value: number | null;
  onChange: (value: number | null) => void;
  error?: ReactNode;
  /** The errors the picker may show later, their room kept from the start (see Field). */
  reserve?: ReadonlyArray<string | undefined>;
  optionalLabel?: ReactNode;
  /** Takes the focus when shown: the picker was just revealed by the user's own button. */
  autoFocus?: boolean;
}

/** The parties a picker offers: the active ones, and the chosen one even when it was archived since. */
export function offeredParties(parties: readonly PartyView[], value: number | null): PartyView[] {
  return parties.filter((party) => !party.archived || party.id === value);
}

export function PartyPicker({ id, label, value, onChange, error, reserve, optionalLabel, autoFocus = false }: PartyPickerProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const client = useQueryClient();
  const parties = useQuery<PartyView[], CommandErrorReply>({
    queryKey: ledgerKeys.parties(book.id),
    queryFn: () => ledgerApi.listParties(book.id, true),
  });
  const [adding, setAdding] = useState(false);
  const [focusName, setFocusName] = useState(false);
  // The focus asked for on showing goes to the control that stands once the parties are known: the list, or the new
  // name's field when there is nobody to pick yet.
  const [takeFocus, setTakeFocus] = useState(autoFocus);
  const [name, setName] = useState("");
  const add = useMutation<PartyView, CommandErrorReply, string>({
    mutationFn: (typed) => ledgerApi.addParty(book.id, { name: typed, phone: null, company: null, note: null, role: null }),
    onSuccess: (party) => {
      client.setQueryData<PartyView[]>(ledgerKeys.parties(book.id), (list) => [...(list ?? []), party]);
      onChange(party.id);
      setName("");
      setAdding(false);
    },
  });

  const settled = parties.isSuccess || parties.isError;
  useEffect(() => {
    if (settled) setTakeFocus(false);
  }, [settled]);

  const offered = offeredParties(parties.data ?? [], value);
  const nothingToPick = parties.isSuccess && offered.length === 0;
  const newMode = adding || nothingToPick;
  const shownError = add.error ? errorText(t, add.error) : parties.error ? errorText(t, parties.error) : error;

  const submit = () => {
    if (name.trim() === "" || add.isPending) return;
    add.mutate(name);
  };

  if (newMode) {
    return (
      <Field
        id={id}
        label={t("ledgerFields.partyNewLabel")}
        marker={optionalLabel}
        hint={t("ledgerFields.partyNewHint")}
        error={shownError}
        reserve={reserve}
      >
        <div className="flex flex-wrap gap-2">
          <TextInput
            id={id}
            className="flex-1"
            maxLength={PARTY_NAME_MAX}
            autoComplete="off"
            autoFocus={focusName || takeFocus}
            value={name}
            aria-invalid={shownError ? true : undefined}
            onChange={(event) => setName(event.target.value)}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              // Enter adds the party; it must never submit the surrounding form.
              event.preventDefault();
              submit();
            }}
          />
          <Button variant="outline" className="min-h-11" disabled={name.trim() === "" || add.isPending} onClick={submit}>
            {t("common.add")}
          </Button>
          {!nothingToPick && (
            <Button
              variant="ghost"
              className="min-h-11"
              onClick={() => {
                add.reset();
                setName("");
                setAdding(false);
              }}
            >
              {t("common.cancel")}
            </Button>
          )}
        </div>
      </Field>
    );
  }

  return (
    <Field id={id} label={label} marker={optionalLabel} error={shownError} reserve={reserve}>
      <SelectBox
        id={id}
        value={value}
        onChange={onChange}
        autoFocus={takeFocus}
        emptyLabel={t("ledgerFields.partyEmpty")}
        options={offered.map((party) => ({ value: party.id, label: party.name }))}
        aria-invalid={shownError ? true : undefined}
      />
      <div>
        <Button
          variant="ghost"
          size="sm"
          onClick={() => {
            setFocusName(true);
            setAdding(true);
          }}
        >
          <Plus aria-hidden="true" />
          {t("ledgerFields.partyNew")}
        </Button>
      </div>
    </Field>
  );
}
