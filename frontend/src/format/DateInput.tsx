// A native date field with quick buttons for today and yesterday.
import { Button } from "../components/Button";
import { cn } from "../components/cn";
import { shiftDays } from "./dates";
import { dayShown, fixedDay, FOLLOW_TODAY, useToday, type DayChoice } from "./today";

export interface DateInputProps {
  id: string;
  value: DayChoice;
  onChange: (value: DayChoice) => void;
  todayLabel: string;
  yesterdayLabel: string;
}

export function DateInput({ id, value, onChange, todayLabel, yesterdayLabel }: DateInputProps) {
  const today = useToday();
  const yesterday = shiftDays(today, 1);
  const shown = dayShown(value, today);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <input
        id={id}
        type="date"
        max="9999-12-31"
        value={shown}
        onChange={(event) => onChange(fixedDay(event.target.value))}
        className={cn(
          "tabular min-h-11 rounded-md border border-input bg-card px-3 py-2 text-base",
          "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
        )}
      />
      <Button variant="outline" className="min-h-11" aria-pressed={shown === today} onClick={() => onChange(FOLLOW_TODAY)}>
        {todayLabel}
      </Button>
      <Button variant="outline" className="min-h-11" aria-pressed={shown === yesterday} onClick={() => onChange(fixedDay(yesterday))}>
        {yesterdayLabel}
      </Button>
    </div>
  );
}
