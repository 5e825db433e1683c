// A row of radio choices drawn as toggle buttons; the radio inputs stay for keyboard use. Each input lies, unseen,
// over its own button, so that focusing it brings that button into view and nothing else.
import { useId } from "react";
import { cn } from "./cn";
import { Fieldset } from "./Fieldset";

export interface ChoiceOption<T extends string> {
  value: T;
  label: string;
  /** Shown but not choosable: it keeps its place, so that the options after it do not move. */
  disabled?: boolean;
}

export interface ChoiceGroupProps<T extends string> {
  legend: string;
  value: T;
  onChange: (value: T) => void;
  options: ReadonlyArray<ChoiceOption<T>>;
  legendHidden?: boolean;
  /** The chosen option takes the focus when the group is shown, as the first field of a form opened for it. */
  autoFocus?: boolean;
}

/** A choice's input, unseen over the whole of its (relatively positioned) label; the pointer goes to the label. */
export const coveringInput = "pointer-events-none absolute inset-0 m-0 size-full appearance-none opacity-0";

export function ChoiceGroup<T extends string>({ legend, value, onChange, options, legendHidden, autoFocus }: ChoiceGroupProps<T>) {
  const name = useId();
  return (
    <Fieldset legend={legend} legendClassName="mb-2 font-medium" legendHidden={legendHidden} className="flex flex-wrap gap-2">
      {options.map((option) => {
        const checked = option.value === value;
        return (
          <label
            key={option.value}
            className={cn(
              "relative flex min-h-11 cursor-pointer items-center rounded-md border px-4 has-[:focus-visible]:ring-[3px] has-[:focus-visible]:ring-ring/60",
              checked ? "border-primary bg-accent font-medium text-accent-foreground" : "border-border bg-card",
              option.disabled && "cursor-not-allowed opacity-50",
            )}
          >
            <input
              type="radio"
              className={coveringInput}
              name={name}
              value={option.value}
              checked={checked}
              autoFocus={autoFocus && checked}
              disabled={option.disabled}
              onChange={() => onChange(option.value)}
            />
            <span className="steady-weight" data-text={option.label}>
              {option.label}
            </span>
          </label>
        );
      })}
    </Fieldset>
  );
}
