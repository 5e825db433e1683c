// The detail sheet of one activity: its figures, cost and yield, production records, sub-activities and linked entries.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import {
  planningApi,
  planningKeys,
  type ActivityDetail,
  type ActivityPeriod,
  type ActivityView,
  type OutputInput,
} from "../../bridge/api_planning";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { SidePanel } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { formatDate } from "../../format/dates";
import { dayToSave, FOLLOW_TODAY, type DayChoice } from "../../format/today";
import { formatMoney, moneySign } from "../../format/money";
import { MoneyText } from "../../format/MoneyText";
import { errorText } from "../../i18n/errorText";
import { Loaded } from "../shared/panelParts";
import { MEASURED_KINDS, OUTPUT_KINDS, kindLabel, outputUnitOf, summaryLine, unitWord } from "./activityText";
import { DecimalField, EntryDateField } from "../shared/moneyFields";
import { formatCount } from "../../format/numbers";

export const OUTPUT_NOTE_MAX = 200;

export interface ActivityDetailSheetProps {
  activityId: number | null;
  period: ActivityPeriod | null;
  onClose: () => void;
  onAddEntry: (income: boolean, activityId: number) => void;
  onEdit: (activity: ActivityView) => void;
  onAddSeason: (fieldId: number) => void;
}

export function ActivityDetailSheet({ activityId, period, onClose, onAddEntry, onEdit, onAddSeason }: ActivityDetailSheetProps) {
  const { t } = useTranslation();
  return (
    <SidePanel
      open={activityId !== null}
      onOpenChange={(open) => !open && onClose()}
      title={t("activities.detailTitle")}
      description={t("activities.detailHint")}
      closeLabel={t("common.close")}
    >
      {activityId !== null && (
        <DetailBody
          activityId={activityId}
          period={period}
          onClose={onClose}
          onAddEntry={onAddEntry}
          onEdit={onEdit}
          onAddSeason={onAddSeason}
        />
      )}
    </SidePanel>
  );
}

function Signed({ minor, currency }: { minor: string; currency: string }) {
  const negative = moneySign({ minor, currency }) === "negative";
  return <span className={negative ? "tabular text-expense" : "tabular"}>{formatMoney({ minor, currency })}</span>;
}

function FigureRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-3 py-1">
      <dt className="text-muted-foreground">{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function DetailBody({
  activityId,
  period,
  onClose,
  onAddEntry,
  onEdit,
  onAddSeason,
}: Omit<ActivityDetailSheetProps, "activityId"> & { activityId: number }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const detail = useQuery<ActivityDetail, CommandErrorReply>({
    queryKey: planningKeys.activity(book.id, activityId, period),
    queryFn: () => planningApi.getActivity(book.id, activityId, period),
  });
  const archive = useMutation<unknown, CommandErrorReply, boolean>({
    mutationFn: (archived) => planningApi.setActivityArchived(book.id, activityId, archived),
    onSuccess: async (_reply, archived) => {
      await refresh();
      toast(t(archived ? "activities.archived" : "activities.unarchived"));
    },
  });
  const currency = book.currency;
  // The sheet gives way to the form a button opens, so the two never stand over each other.
  const closeThen = (action: () => void) => () => {
    onClose();
    action();
  };
  return (
    <Loaded query={detail}>
      {({ activity, children, outputs, entries }) => {
        const kind = activity.kind;
        const measured = MEASURED_KINDS.includes(kind);
        const producing = OUTPUT_KINDS.includes(kind);
        const unit = unitWord(t, kind);
        const notComputed = t("activities.notComputed");
        const money = (minor: string | null) => (minor === null ? notComputed : formatMoney({ minor, currency }));
        const summary = summaryLine(t, activity);
        const dates = [
          activity.startDate ? t("activities.startsOn", { date: formatDate(activity.startDate) }) : null,
          activity.endDate ? t("activities.endsOn", { date: formatDate(activity.endDate) }) : null,
        ].filter((part): part is string => part !== null);
        const live = !activity.archived;
        return (
          <div className="flex flex-col gap-5">
            <div className="flex flex-col gap-1">
              <div className="flex flex-wrap items-center gap-2">
                <span className="text-xl font-semibold">{activity.name}</span>
                <Badge variant="outline">{kindLabel(t, kind)}</Badge>
                {activity.archived && <Badge variant="secondary">{t("activities.archivedBadge")}</Badge>}
              </div>
              {summary && <span className="text-sm text-muted-foreground">{summary}</span>}
              {dates.length > 0 && <span className="text-sm text-muted-foreground">{dates.join(" · ")}</span>}
              {activity.note && <span className="text-sm">{activity.note}</span>}
            </div>

            <dl className="flex flex-col divide-y divide-border">
              <FigureRow label={t("activities.income")}>
                <span className="tabular">{formatMoney({ minor: activity.income, currency })}</span>
              </FigureRow>
              <FigureRow label={t("activities.expense")}>
                <span className="tabular">{formatMoney({ minor: activity.expense, currency })}</span>
              </FigureRow>
              <FigureRow label={t("activities.net")}>
                <Signed minor={activity.net} currency={currency} />
              </FigureRow>
              {activity.receivable !== "0" && (
                <FigureRow label={t("activities.receivable")}>{formatMoney({ minor: activity.receivable, currency })}</FigureRow>
              )}
              {activity.payable !== "0" && (
                <FigureRow label={t("activities.payable")}>{formatMoney({ minor: activity.payable, currency })}</FigureRow>
              )}
              {activity.agreed !== null && <FigureRow label={t("activities.agreedRow")}>{money(activity.agreed)}</FigureRow>}
              {activity.unbilled !== null && <FigureRow label={t("activities.unbilled")}>{money(activity.unbilled)}</FigureRow>}
            </dl>
            {!measured && <p className="text-sm text-muted-foreground">{t("activities.netHint")}</p>}

            {measured && (
              <section className="flex flex-col gap-2">
                <h3 className="font-semibold">{t("activities.metricsTitle")}</h3>
                <dl className="flex flex-col divide-y divide-border">
                  <FigureRow label={t("activities.costPerMeasure", { unit })}>{money(activity.costPerMeasure)}</FigureRow>
                  {producing && (
                    <FigureRow label={t("activities.outputPerMeasure", { unit })}>
                      {activity.outputPerMeasureText === null
                        ? notComputed
                        : [activity.outputPerMeasureText, activity.outputUnit].filter(Boolean).join(" ")}
                    </FigureRow>
                  )}
                  <FigureRow label={t("activities.costPerOutput", { unit: activity.outputUnit ?? t("activities.unitFallback") })}>
                    {money(activity.costPerOutput)}
                  </FigureRow>
                  <FigureRow label={t("activities.breakEven")}>{money(activity.costPerOutput)}</FigureRow>
                </dl>
                {activity.measureText === null && (
                  <p className="text-sm text-muted-foreground">
                    {t(kind === "HERD" ? "activities.missingHeads" : "activities.missingArea")}
                  </p>
                )}
                {producing && (
                  <p className="text-sm text-muted-foreground">
                    {t(activity.outputText === null ? "activities.missingOutput" : "activities.unsoldHint")}
                  </p>
                )}
              </section>
            )}

            <div className="flex flex-wrap gap-2">
              {live && (
                <>
                  <Button variant="outline" className="min-h-11" onClick={closeThen(() => onAddEntry(false, activity.id))}>
                    {t("transactionForm.titleAddExpense")}
                  </Button>
                  <Button variant="outline" className="min-h-11" onClick={closeThen(() => onAddEntry(true, activity.id))}>
                    {t("transactionForm.titleAddIncome")}
                  </Button>
                </>
              )}
              <Button variant="outline" className="min-h-11" onClick={closeThen(() => onEdit(activity))}>
                {t("common.edit")}
              </Button>
              {live && kind === "FIELD" && (
                <Button variant="outline" className="min-h-11" onClick={closeThen(() => onAddSeason(activity.id))}>
                  {t("activities.addSEASON")}
                </Button>
              )}
              <Button variant="ghost" className="min-h-11" disabled={archive.isPending} onClick={() => archive.mutate(!activity.archived)}>
                {t(activity.archived ? "activities.unarchive" : "activities.archive")}
              </Button>
            </div>
            {archive.error && (
              <Notice tone="danger" title={t("common.actionFailed")}>
                {errorText(t, archive.error)}
              </Notice>
            )}

            {producing && <OutputsPanel activity={activity} outputs={outputs} />}

            {children.length > 0 && (
              <section className="flex flex-col gap-2">
                <h3 className="font-semibold">{t("activities.childrenTitle")}</h3>
                <ul className="flex flex-col divide-y divide-border">
                  {children.map((child) => (
                    <li key={child.id} className="flex items-center gap-2 py-2">
                      <span className="flex-1">
                        {child.name}
                        {child.season && <span className="ml-2 text-sm text-muted-foreground">{child.season}</span>}
                      </span>
                      <Signed minor={child.net} currency={currency} />
                    </li>
                  ))}
                </ul>
              </section>
            )}

            <section className="flex flex-col gap-2">
              <h3 className="font-semibold">{t("activities.entriesTitle", { n: formatCount(activity.entryCount) })}</h3>
              {entries.length === 0 ? (
                <p className="text-muted-foreground">{t("activities.entriesEmpty")}</p>
              ) : (
                <>
                  <ul aria-label={t("activities.entriesLabel")} className="flex flex-col divide-y divide-border">
                    {entries.map((entry) => {
                      const second = [entry.description ? entry.category : null, entry.via].filter(
                        (part): part is string => Boolean(part),
                      );
                      return (
                        <li key={entry.id} className="flex flex-wrap items-center gap-2 py-2">
                          <span className="tabular text-sm text-muted-foreground">{formatDate(entry.date)}</span>
                          <span className="flex min-w-0 flex-1 flex-col">
                            <span>{entry.description ?? entry.category}</span>
                            {second.length > 0 && <span className="text-sm text-muted-foreground">{second.join(" · ")}</span>}
                          </span>
                          <MoneyText value={{ minor: entry.amount, currency }} variant={entry.income ? "income" : "expense"} />
                        </li>
                      );
                    })}
                  </ul>
                  <p className="text-sm text-muted-foreground">{t("activities.entriesHint")}</p>
                </>
              )}
            </section>
          </div>
        );
      }}
    </Loaded>
  );
}

function OutputsPanel({ activity, outputs }: { activity: ActivityView; outputs: ActivityDetail["outputs"] }) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const unit = outputUnitOf(activity);
  const herd = activity.kind === "HERD";
  const [adding, setAdding] = useState(false);
  const [quantity, setQuantity] = useState("");
  const [date, setDate] = useState<DayChoice>(FOLLOW_TODAY);
  const [note, setNote] = useState("");
  const [attempted, setAttempted] = useState(false);
  const missing = quantity.trim() === "";

  const add = useMutation<ActivityDetail, CommandErrorReply, OutputInput>({
    mutationFn: (input) => planningApi.addActivityOutput(book.id, activity.id, input),
    onSuccess: async () => {
      await refresh();
      toast(t("activities.outputAdded"));
      setAdding(false);
      setQuantity("");
      setNote("");
      setDate(FOLLOW_TODAY);
      setAttempted(false);
    },
  });
  const remove = useMutation<ActivityDetail, CommandErrorReply, number>({
    mutationFn: (outputId) => planningApi.removeActivityOutput(book.id, activity.id, outputId),
    onSuccess: async () => {
      await refresh();
      toast(t("activities.outputRemoved"));
    },
  });
  const failure = add.error ?? remove.error;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setAttempted(true);
    if (missing) return;
    remove.reset();
    const trimmed = note.trim();
    add.mutate({ date: dayToSave(date), quantity, note: trimmed === "" ? null : trimmed });
  };

  return (
    <section className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <h3 className="font-semibold">{t(herd ? "activities.outputsTitleHERD" : "activities.outputsTitleSEASON")}</h3>
        {activity.outputText !== null && (
          <span className="text-sm text-muted-foreground">
            {t("activities.outputTotal", { quantity: `${activity.outputText} ${unit}` })}
          </span>
        )}
      </div>
      {outputs.length === 0 ? (
        <p className="text-muted-foreground">{t("activities.outputsEmpty")}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-border">
          {outputs.map((output) => {
            const amount = `${output.quantityText} ${unit}`;
            return (
              <li key={output.id} className="flex flex-wrap items-center gap-2 py-2">
                <span className="tabular text-sm text-muted-foreground">{formatDate(output.date)}</span>
                <span className="tabular">{amount}</span>
                {output.note && <span className="flex-1 text-sm text-muted-foreground">{output.note}</span>}
                <Button
                  variant="ghost"
                  size="sm"
                  className="ml-auto min-h-11"
                  disabled={remove.isPending}
                  aria-label={t("activities.outputRemoveNamed", { date: formatDate(output.date), quantity: amount })}
                  onClick={() => {
                    add.reset();
                    remove.mutate(output.id);
                  }}
                >
                  {t("common.remove")}
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      {!activity.archived &&
        (adding ? (
          <form className="flex flex-col gap-3 rounded-lg border border-border p-4" onSubmit={submit} noValidate>
            <DecimalField
              id="output-quantity"
              label={t("activities.outputQuantity", { unit })}
              error={attempted && missing ? t("gold.quantityMissing") : undefined} reserve={[t("gold.quantityMissing")]}
              autoFocus
              value={quantity}
              onChange={setQuantity}
            />
            <EntryDateField id="output-date" label={t("activities.outputDate")} value={date} onChange={setDate} />
            <Field id="output-note" label={t("activities.outputNote")} marker={t("common.optional")}>
              <TextInput id="output-note" maxLength={OUTPUT_NOTE_MAX} value={note} onChange={(event) => setNote(event.target.value)} />
            </Field>
            <div className="flex flex-wrap gap-2">
              <Button type="submit" className="min-h-11" disabled={add.isPending}>
                {t("common.save")}
              </Button>
              <Button variant="outline" className="min-h-11" onClick={() => setAdding(false)}>
                {t("common.cancel")}
              </Button>
            </div>
          </form>
        ) : (
          <div>
            <Button variant="outline" className="min-h-11" onClick={() => setAdding(true)}>
              {t(herd ? "activities.outputAddHERD" : "activities.outputAddSEASON")}
            </Button>
          </div>
        ))}
      {failure && (
        <Notice tone="danger" title={t("common.actionFailed")}>
          {errorText(t, failure)}
        </Notice>
      )}
    </section>
  );
}
