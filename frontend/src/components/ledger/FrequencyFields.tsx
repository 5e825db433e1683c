// The repeat-frequency fields of the ledger forms: a preset, or a custom interval and unit.
import { useId } from "react";
import { useTranslation } from "react-i18next";
import type { FrequencyUnit } from "../../bridge/api_ledger_a";
import { Field } from "../Field";
import { MessageSlot } from "../MessageSlot";
import { SelectBox } from "../SelectBox";
import { TextInput } from "../TextInput";
import { FREQUENCY_UNITS, PRESET_ORDER, type RepeatChoice, type RepeatPreset } from "./frequency";

export interface FrequencyFieldsProps {
  value: RepeatChoice;
  onChange: (value: RepeatChoice) => void;
  invalid?: boolean;
}

export function FrequencyFields({ value, onChange, invalid }: FrequencyFieldsProps) {
  const { t } = useTranslation();
  const base = useId();
  const presetId = `${base}-preset`;
  const everyId = `${base}-every`;
  const unitId = `${base}-unit`;
  const custom = value.preset === "CUSTOM";
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex flex-wrap items-start gap-3">
        <div className="min-w-48 flex-1">
          <Field id={presetId} label={t("ledgerFields.frequencyLabel")}>
            <SelectBox<RepeatPreset>
              id={presetId}
              value={value.preset}
              onChange={(preset) => onChange({ ...value, preset: preset ?? value.preset })}
              options={PRESET_ORDER.map((preset) => ({ value: preset, label: t(`ledgerFields.preset.${preset}`) }))}
            />
          </Field>
        </div>
        {custom && (
          <>
            <div className="w-28">
              <Field id={everyId} label={t("ledgerFields.everyLabel")}>
                <TextInput
                  id={everyId}
                  inputMode="numeric"
                  maxLength={3}
                  autoComplete="off"
                  value={value.customEvery}
                  aria-invalid={invalid || undefined}
                  aria-describedby={invalid ? `${everyId}-error` : undefined}
                  onChange={(event) => onChange({ ...value, customEvery: event.target.value })}
                />
              </Field>
            </div>
            <div className="w-32">
              <Field id={unitId} label={t("ledgerFields.unitLabel")}>
                <SelectBox<FrequencyUnit>
                  id={unitId}
                  value={value.customUnit}
                  onChange={(unit) => onChange({ ...value, customUnit: unit ?? value.customUnit })}
                  options={FREQUENCY_UNITS.map((unit) => ({ value: unit, label: t(`ledgerFields.unit.${unit}`) }))}
                />
              </Field>
            </div>
          </>
        )}
      </div>
      {/* Under the whole row, not the narrow interval field, where it would take three lines. */}
      {custom && (
        <MessageSlot reserve={[t("ledgerFields.everyInvalid")]}>
          {invalid && (
            <p id={`${everyId}-error`} role="alert" className="text-sm font-medium text-destructive">
              {t("ledgerFields.everyInvalid")}
            </p>
          )}
        </MessageSlot>
      )}
    </div>
  );
}
