// The activity form: a field, production, herd, job, sales channel or other activity, added or edited.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import {
  planningApi,
  planningKeys,
  type ActivityInput,
  type ActivityKind,
  type ActivityList,
  type ActivityView,
} from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Button } from "../../components/Button";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Field } from "../../components/Field";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { PartyPicker } from "../../components/ledger/PartyPicker";
import { todayLocal } from "../../format/dates";
import { BoundedDateInput } from "../transactions/parts";
import { FormEnd } from "../shared/panelParts";
import { PlanDialog } from "../recurring/planningParts";
import { GENERAL_KINDS, kindLabel, MEASURED_KINDS, OUTPUT_KINDS, OUTPUT_UNITS } from "./activityText";
import { BookAmountField, DecimalField } from "../shared/moneyFields";

export const ACTIVITY_NAME_MAX = 60;
export const SEASON_MAX = 30;
export const ACTIVITY_NOTE_MAX = 300;

export interface ActivityFormTarget {
  kind: ActivityKind;
  /** Only on the general page may a new activity change its kind. */
  kindChoosable: boolean;
  activity: ActivityView | null;
  parentId: number | null;
}

export function ActivityFormDialog({ target, onClose }: { target: ActivityFormTarget | null; onClose: () => void }) {
  const { t } = useTranslation();
  const editing = target?.activity != null;
  return (
    <PlanDialog
      open={target !== null}
      onOpenChange={(open) => !open && onClose()}
      title={!target ? "" : editing ? t("activities.editTitle") : t(`activities.add${target.kind}`)}
      description={t(editing ? "activities.editHint" : "activities.addHint")}
    >
      {target && <ActivityForm target={target} onDone={onClose} />}
    </PlanDialog>
  );
}

type Ownership = "" | "OWNED" | "RENTED";

interface FormState {
  kind: ActivityKind;
  name: string;
  season: string;
  parentId: number | null;
  measure: string;
  ownership: Ownership;
  output: string;
  outputUnit: string;
  partyId: number | null;
  agreed: string;
  more: boolean;
  startDate: string;
  endDate: string;
  note: string;
}

function initialState(target: ActivityFormTarget): FormState {
  const activity = target.activity;
  const kind = activity?.kind ?? target.kind;
  return {
    kind,
    name: activity?.name ?? "",
    season: activity ? (activity.season ?? "") : kind === "SEASON" ? String(new Date().getFullYear()) : "",
    parentId: activity?.parentId ?? target.parentId,
    measure: activity?.measureText ?? "",
    ownership: activity?.ownership === "OWNED" || activity?.ownership === "RENTED" ? activity.ownership : "",
    output: "",
    outputUnit: activity?.outputUnit ?? (kind === "HERD" ? "litre" : "kg"),
    partyId: activity?.partyId ?? null,
    agreed: activity?.agreedText ?? "",
    more: activity !== null && (activity.startDate !== null || activity.endDate !== null || activity.note !== null),
    startDate: activity?.startDate ?? "",
    endDate: activity?.endDate ?? "",
    note: activity?.note ?? "",
  };
}

function blankToNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

/** Only the values the kind carries are sent; the rest go as null so that a changed kind leaves nothing behind. */
export function buildActivityInput(state: FormState, adding: boolean, today: string): ActivityInput {
  const kind = state.kind;
  const measured = MEASURED_KINDS.includes(kind);
  const producing = OUTPUT_KINDS.includes(kind);
  const firstOutput = adding && producing ? blankToNull(state.output) : null;
  return {
    kind,
    name: state.name.trim(),
    parentId: kind === "SEASON" ? state.parentId : null,
    startDate: blankToNull(state.startDate),
    endDate: blankToNull(state.endDate),
    note: blankToNull(state.note),
    partyId: kind === "JOB" ? state.partyId : null,
    measure: measured ? blankToNull(state.measure) : null,
    ownership: kind === "FIELD" && state.ownership !== "" ? state.ownership : null,
    season: kind === "SEASON" ? blankToNull(state.season) : null,
    output: firstOutput,
    outputUnit: producing ? blankToNull(state.outputUnit) : null,
    outputDate: firstOutput !== null ? today : null,
    agreed: kind === "JOB" ? blankToNull(state.agreed) : null,
  };
}

function ActivityForm({ target, onDone }: { target: ActivityFormTarget; onDone: () => void }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const [state, setState] = useState(() => initialState(target));
  const [attempted, setAttempted] = useState(false);
  const set = <K extends keyof FormState>(key: K, value: FormState[K]) => setState((current) => ({ ...current, [key]: value }));
  const adding = target.activity === null;
  const kind = state.kind;
  const farm = useQuery<ActivityList, CommandErrorReply>({
    queryKey: planningKeys.activities(book.id, "FARM", null),
    queryFn: () => planningApi.listActivities(book.id, "FARM", null),
    enabled: kind === "SEASON",
  });
  const fields = (farm.data?.activities ?? []).filter(
    (activity) => activity.kind === "FIELD" && (!activity.archived || activity.id === state.parentId),
  );
  const nameMissing = state.name.trim() === "";
  const units = OUTPUT_UNITS.includes(state.outputUnit) || state.outputUnit === "" ? OUTPUT_UNITS : [...OUTPUT_UNITS, state.outputUnit];

  const save = useMutation<ActivityView, CommandErrorReply, ActivityInput>({
    mutationFn: (input) =>
      target.activity ? planningApi.updateActivity(book.id, target.activity.id, input) : planningApi.addActivity(book.id, input),
    onSuccess: async () => {
      await refresh();
      toast(t(adding ? "activities.added" : "activities.updated"));
      onDone();
    },
  });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (nameMissing) return;
    save.mutate(buildActivityInput(state, adding, todayLocal()));
  };

  const chooseField = (fieldId: number | null) => {
    const field = fields.find((candidate) => candidate.id === fieldId);
    setState((current) => ({
      ...current,
      parentId: fieldId,
      // The planted area usually is the field's area; it is copied only into an empty input.
      measure: current.measure.trim() === "" && field?.measureText ? field.measureText : current.measure,
    }));
  };

  const measureLabel = kind === "HERD" ? "activities.headCount" : kind === "FIELD" ? "activities.area" : "activities.plantedArea";

  return (
    <form className="flex flex-col gap-5" onSubmit={submit} noValidate>
      {adding && target.kindChoosable && (
        <ChoiceGroup
          legend={t("activities.kindLegend")}
          value={kind}
          onChange={(value) => set("kind", value)}
          options={GENERAL_KINDS.map((value) => ({ value, label: kindLabel(t, value) }))}
        />
      )}
      <Field
        id="activity-name"
        label={t(`activities.name${kind}`)}
        error={attempted && nameMissing ? t("recurring.nameMissing") : undefined} reserve={[t("recurring.nameMissing")]}
      >
        <TextInput
          id="activity-name"
          autoFocus
          maxLength={ACTIVITY_NAME_MAX}
          value={state.name}
          aria-invalid={(attempted && nameMissing) || undefined}
          onChange={(event) => set("name", event.target.value)}
        />
      </Field>
      {kind === "SEASON" && (
        <Field id="activity-season" label={t("activities.season")} marker={t("common.optional")} hint={t("activities.seasonHint")}>
          <TextInput id="activity-season" maxLength={SEASON_MAX} value={state.season} onChange={(event) => set("season", event.target.value)} />
        </Field>
      )}
      {kind === "SEASON" && fields.length > 0 && (
        <Field id="activity-field" label={t("activities.field")} marker={t("common.optional")}>
          <SelectBox<number>
            id="activity-field"
            value={state.parentId}
            onChange={chooseField}
            emptyLabel={t("activities.fieldNone")}
            options={fields.map((field) => ({ value: field.id, label: field.name }))}
          />
        </Field>
      )}
      {MEASURED_KINDS.includes(kind) && (
        <DecimalField
          id="activity-measure"
          label={t(measureLabel)}
          hint={kind === "HERD" ? undefined : t("activities.areaHint")}
          value={state.measure}
          onChange={(value) => set("measure", value)}
        />
      )}
      {kind === "FIELD" && (
        <ChoiceGroup<Ownership>
          legend={t("activities.ownership")}
          value={state.ownership}
          onChange={(value) => set("ownership", value)}
          options={[
            { value: "", label: t("activities.ownershipNone") },
            { value: "OWNED", label: t("activities.ownershipOWNED") },
            { value: "RENTED", label: t("activities.ownershipRENTED") },
          ]}
        />
      )}
      {OUTPUT_KINDS.includes(kind) && (
        <div className="flex flex-wrap items-start gap-3">
          {adding && (
            <div className="min-w-48 flex-1">
              <DecimalField
                id="activity-output"
                label={t(kind === "HERD" ? "activities.firstProduction" : "activities.firstOutput")}
                hint={t("activities.outputHint")}
                value={state.output}
                onChange={(value) => set("output", value)}
              />
            </div>
          )}
          <div className="w-36">
            <Field id="activity-unit" label={t("activities.unit")}>
              <SelectBox<string>
                id="activity-unit"
                value={state.outputUnit}
                onChange={(value) => set("outputUnit", value ?? state.outputUnit)}
                options={units.map((unit) => ({ value: unit, label: unit }))}
              />
            </Field>
          </div>
        </div>
      )}
      {kind === "JOB" && (
        <>
          <PartyPicker
            id="activity-party"
            label={t("activities.customer")}
            optionalLabel={t("common.optional")}
            value={state.partyId}
            onChange={(value) => set("partyId", value)}
          />
          <BookAmountField
            id="activity-agreed"
            label={t("activities.agreed")}
            marker={t("common.optional")}
            hint={t("activities.agreedHint")}
            value={state.agreed}
            onChange={(value) => set("agreed", value)}
          />
        </>
      )}
      {state.more ? (
        <div className="flex flex-col gap-5">
          <div className="flex flex-wrap gap-4">
            <Field id="activity-start" label={t("activities.startDate")} marker={t("common.optional")}>
              <BoundedDateInput id="activity-start" value={state.startDate} onChange={(value) => set("startDate", value)} />
            </Field>
            <Field id="activity-end" label={t("activities.endDate")} marker={t("common.optional")}>
              <BoundedDateInput id="activity-end" value={state.endDate} onChange={(value) => set("endDate", value)} />
            </Field>
          </div>
          <Field id="activity-note" label={t("transactionForm.description")} marker={t("common.optional")}>
            <TextInput
              id="activity-note"
              maxLength={ACTIVITY_NOTE_MAX}
              value={state.note}
              onChange={(event) => set("note", event.target.value)}
            />
          </Field>
        </div>
      ) : (
        <div>
          <Button variant="ghost" className="min-h-11" onClick={() => set("more", true)}>
            {t("activities.more")}
          </Button>
        </div>
      )}
      <FormEnd failureTitle={t("activities.saveFailed")} failure={save.error} saving={save.isPending} onCancel={onDone} />
    </form>
  );
}
