// Repeat choices of the ledger forms: the preset table, reading a choice as a frequency, and naming a stored frequency.
import type { TFunction } from "i18next";
import type { FrequencyUnit } from "../../bridge/api_ledger_a";

export type RepeatPreset = "DAILY" | "WEEKLY" | "DAYS15" | "MONTHLY" | "QUARTERLY" | "HALFYEARLY" | "YEARLY" | "CUSTOM";

export interface RepeatChoice {
  preset: RepeatPreset;
  customEvery: string;
  customUnit: FrequencyUnit;
}

export interface Frequency {
  unit: FrequencyUnit;
  every: number;
}

/** The fixed presets in display order; CUSTOM stands last and takes its pair from the typed fields. */
export const REPEAT_PRESETS: ReadonlyArray<{ preset: Exclude<RepeatPreset, "CUSTOM">; unit: FrequencyUnit; every: number }> = [
  { preset: "DAILY", unit: "DAY", every: 1 },
  { preset: "WEEKLY", unit: "WEEK", every: 1 },
  { preset: "DAYS15", unit: "DAY", every: 15 },
  { preset: "MONTHLY", unit: "MONTH", every: 1 },
  { preset: "QUARTERLY", unit: "MONTH", every: 3 },
  { preset: "HALFYEARLY", unit: "MONTH", every: 6 },
  { preset: "YEARLY", unit: "YEAR", every: 1 },
];

export const PRESET_ORDER: readonly RepeatPreset[] = [...REPEAT_PRESETS.map((entry) => entry.preset), "CUSTOM"];

export const FREQUENCY_UNITS: readonly FrequencyUnit[] = ["DAY", "WEEK", "MONTH", "YEAR"];

export const INITIAL_REPEAT_CHOICE: RepeatChoice = { preset: "MONTHLY", customEvery: "2", customUnit: "MONTH" };

export const MAX_CUSTOM_EVERY = 366;

export function frequencyOf(choice: RepeatChoice): Frequency | null {
  if (choice.preset !== "CUSTOM") {
    const entry = REPEAT_PRESETS.find((candidate) => candidate.preset === choice.preset);
    return entry ? { unit: entry.unit, every: entry.every } : null;
  }
  const text = choice.customEvery.trim();
  // Digits only: a sign, a decimal mark or an exponent would let Number() accept what the user did not mean.
  if (!/^\d{1,3}$/.test(text)) return null;
  const every = Number(text);
  if (every < 1 || every > MAX_CUSTOM_EVERY) return null;
  return { unit: choice.customUnit, every };
}

export function repeatChoiceOf(unit: FrequencyUnit, every: number): RepeatChoice {
  const entry = REPEAT_PRESETS.find((candidate) => candidate.unit === unit && candidate.every === every);
  if (entry) return { ...INITIAL_REPEAT_CHOICE, preset: entry.preset };
  return { preset: "CUSTOM", customEvery: String(every), customUnit: unit };
}

export function frequencyText(t: TFunction, unit: FrequencyUnit, every: number): string {
  const entry = REPEAT_PRESETS.find((candidate) => candidate.unit === unit && candidate.every === every);
  if (entry) return t(`ledgerFields.preset.${entry.preset}`);
  return t(`ledgerFields.customEvery.${unit}`, { n: every });
}
