// How an activity is worded on its list row and in its sheet: kind, summary line, per-measure figures and the period argument.
import type { TFunction } from "i18next";
import type { ActivityFamily, ActivityKind, ActivityPeriod, ActivityView } from "../../bridge/api_planning";
import { formatMoney } from "../../format/money";

export type PeriodChoice = "all" | "year" | "lastYear" | "custom";

export const MEASURED_KINDS: readonly ActivityKind[] = ["FIELD", "SEASON", "HERD"];
export const OUTPUT_KINDS: readonly ActivityKind[] = ["SEASON", "HERD"];
export const GENERAL_KINDS: readonly ActivityKind[] = ["JOB", "CHANNEL", "PROJECT"];
export const OUTPUT_UNITS: readonly string[] = ["kg", "ton", "litre", "adet", "kasa", "çuval", "balya"];

/** The kind a new activity of the page starts with: a book kept only for freelance work adds jobs, only for online sales channels. */
export function defaultGeneralKind(profiles: readonly string[]): ActivityKind {
  if (profiles.length > 0 && profiles.every((profile) => profile === "freelancer")) return "JOB";
  if (profiles.length > 0 && profiles.every((profile) => profile === "ecommerce")) return "CHANNEL";
  return "PROJECT";
}

export function addKinds(family: ActivityFamily, profiles: readonly string[]): ActivityKind[] {
  if (family === "FARM") return ["FIELD", "SEASON"];
  if (family === "LIVESTOCK") return ["HERD"];
  return [defaultGeneralKind(profiles)];
}

/** The argument of the list and the detail; a custom bound left empty leaves that side open. */
export function periodArgument(choice: PeriodChoice, year: number, customFrom: string, customTo: string): ActivityPeriod | null {
  if (choice === "all") return null;
  if (choice === "year") return { from: `${year}-01-01`, to: `${year}-12-31` };
  if (choice === "lastYear") return { from: `${year - 1}-01-01`, to: `${year - 1}-12-31` };
  return { from: customFrom === "" ? null : customFrom, to: customTo === "" ? null : customTo };
}

export function customRangeInvalid(choice: PeriodChoice, customFrom: string, customTo: string): boolean {
  return choice === "custom" && customFrom !== "" && customTo !== "" && customTo < customFrom;
}

export function kindLabel(t: TFunction, kind: ActivityKind): string {
  return t(`activities.kind${kind}`);
}

function unitWord(t: TFunction, kind: ActivityKind): string {
  return t(kind === "HERD" ? "activities.perHead" : "activities.perDekar");
}

export function summaryLine(t: TFunction, activity: ActivityView): string {
  const parts: Array<string | null> = [
    activity.season,
    activity.parentName,
    activity.partyName,
    activity.measureText
      ? t(activity.kind === "HERD" ? "activities.heads" : "activities.dekar", { n: activity.measureText })
      : null,
    activity.ownership === "OWNED" || activity.ownership === "RENTED" ? t(`activities.ownership${activity.ownership}`) : null,
    activity.outputText && activity.outputUnit ? `${activity.outputText} ${activity.outputUnit}` : null,
  ];
  return parts.filter((part): part is string => Boolean(part)).join(" · ");
}

/** Cost figures mean nothing while nothing was spent; the yield per measure still does. */
export function figuresLine(t: TFunction, activity: ActivityView, currency: string): string {
  const unit = unitWord(t, activity.kind);
  const spent = activity.expense !== "0";
  const parts: string[] = [];
  if (spent && activity.costPerMeasure !== null) {
    parts.push(t("activities.costPerMeasureLine", { unit, amount: formatMoney({ minor: activity.costPerMeasure, currency }) }));
  }
  if (activity.outputPerMeasureText !== null) {
    const amount = [activity.outputPerMeasureText, activity.outputUnit].filter(Boolean).join(" ");
    parts.push(t("activities.outputPerMeasureLine", { unit, amount }));
  }
  if (spent && activity.costPerOutput !== null) {
    parts.push(
      t("activities.costPerOutputLine", {
        unit: activity.outputUnit ?? t("activities.unitFallback"),
        amount: formatMoney({ minor: activity.costPerOutput, currency }),
      }),
    );
  }
  return parts.join(" · ");
}

export { unitWord };

/** The unit production is counted in when the activity names none: milk for a herd, weight otherwise. */
export function outputUnitOf(activity: Pick<ActivityView, "kind" | "outputUnit">): string {
  return activity.outputUnit ?? (activity.kind === "HERD" ? "litre" : "kg");
}
