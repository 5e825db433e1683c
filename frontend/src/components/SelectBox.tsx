// The platform drop-down; the chosen value comes back in its own type, and the optional empty entry stands for null.
import type { SelectHTMLAttributes } from "react";
import { cn } from "./cn";

export interface SelectOption<T extends string | number> {
  value: T;
  label: string;
}

export interface SelectBoxProps<T extends string | number>
  extends Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "onChange"> {
  id: string;
  value: T | null;
  onChange: (value: T | null) => void;
  options: ReadonlyArray<SelectOption<T>>;
  emptyLabel?: string;
}

const EMPTY = "";

export function SelectBox<T extends string | number>({
  id,
  value,
  onChange,
  options,
  emptyLabel,
  className,
  ...props
}: SelectBoxProps<T>) {
  return (
    <select
      id={id}
      value={value === null ? EMPTY : String(value)}
      onChange={(event) => {
        const chosen = event.target.value;
        const option = options.find((candidate) => String(candidate.value) === chosen);
        onChange(option ? option.value : null);
      }}
      className={cn(
        "min-h-11 w-full rounded-md border border-input bg-card px-3 py-2 text-base text-foreground",
        "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60 disabled:opacity-50",
        className,
      )}
      {...props}
    >
      {emptyLabel !== undefined && <option value={EMPTY}>{emptyLabel}</option>}
      {options.map((option) => (
        <option key={String(option.value)} value={String(option.value)}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
