// A native date field with quick buttons for today and yesterday.
import { Button } from "../components/Button";
import { cn } from "../components/cn";
import { shiftDays, todayLocal } from "./dates";

export interface DateInputProps {
  id: string;
  value: string;
  onChange: (value: string) => void;
  todayLabel: string;
  yesterdayLabel: string;
}

export function DateInput({ id, value, onChange, todayLabel, yesterdayLabel }: DateInputProps) {
  const today = todayLocal();
  const yesterday = shiftDays(today, 1);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <input
        id={id}
        type="date"
        max="9999-12-31"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className={cn(
          "tabular min-h-11 rounded-md border border-input bg-card px-3 py-2 text-base",
          "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
        )}
      />
      <Button variant="outline" className="min-h-11" aria-pressed={value === today} onClick={() => onChange(today)}>
        {todayLabel}
      </Button>
      <Button variant="outline" className="min-h-11" aria-pressed={value === yesterday} onClick={() => onChange(yesterday)}>
        {yesterdayLabel}
      </Button>
    </div>
  );
}
