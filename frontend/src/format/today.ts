// The client's today while screens stay open: the local date, which moves on at local midnight, and the date fields
// that follow it.
import { useState, useSyncExternalStore } from "react";
import { monthRange, todayLocal } from "./dates";

/** How often an open screen looks whether the local day has changed; it also looks when the window gets the focus. */
export const DAY_CHECK_MS = 2_000;

const listeners = new Set<() => void>();
let timer: number | undefined;

function tellAll() {
  // React compares the new reading with the last one and draws again only when the day changed.
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (listeners.size === 1) {
    timer = window.setInterval(tellAll, DAY_CHECK_MS);
    window.addEventListener("focus", tellAll);
    document.addEventListener("visibilitychange", tellAll);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size > 0) return;
    window.clearInterval(timer);
    window.removeEventListener("focus", tellAll);
    document.removeEventListener("visibilitychange", tellAll);
  };
}

/**
 * Today's local date; the component draws again within DAY_CHECK_MS of local midnight (or of the clock being set to
 * another day), so that what it shows and asks for belongs to the new day without leaving the screen.
 */
export function useToday(): string {
  return useSyncExternalStore(subscribe, () => todayLocal());
}

/**
 * The placeholder of a query keyed by the day: while the new day's answer is on its way, the previous day's stays on
 * the screen instead of a loading gap. Only a key that differs in the day keeps it; another book or month does not.
 */
export function keptOverNewDay<T>(queryKey: readonly unknown[], today: string) {
  return (previous: T | undefined, previousQuery?: { queryKey: readonly unknown[] }): T | undefined => {
    const before = previousQuery?.queryKey;
    if (before === undefined || before.length !== queryKey.length) return undefined;
    return before.every((part, index) => part === queryKey[index] || queryKey[index] === today) ? previous : undefined;
  };
}

/**
 * The value of a date field. A field that follows today (a new entry's default, or the today button pressed) means
 * the day on which the form is saved; a date typed or chosen otherwise stays as it is.
 */
export type DayChoice = { readonly followsToday: true } | { readonly followsToday: false; readonly date: string };

export const FOLLOW_TODAY: DayChoice = { followsToday: true };

export function fixedDay(date: string): DayChoice {
  return { followsToday: false, date };
}

/** The date the field shows on the given day. */
export function dayShown(choice: DayChoice, today: string): string {
  return choice.followsToday ? today : choice.date;
}

/** The date to send, read when the form is saved: a form opened before midnight and saved after it takes the new day. */
export function dayToSave(choice: DayChoice): string {
  return dayShown(choice, todayLocal());
}

function monthsApart(from: string, to: string): number {
  const index = (text: string) => Number(text.slice(0, 4)) * 12 + Number(text.slice(5, 7));
  return index(to) - index(from);
}

export interface ShownMonth {
  today: string;
  /** First and last day of the month shown. */
  from: string;
  to: string;
  /** Months from this month to the one shown. */
  offset: number;
  /** Shows the month `offset` months from this one; 0 goes back to following this month. */
  show: (offset: number) => void;
}

/** The month a page shows: this month, moving on with the day, until the user steps to another one, which then stays. */
export function useShownMonth(): ShownMonth {
  const today = useToday();
  const [chosen, setChosen] = useState<string | null>(null);
  const thisMonth = monthRange(today, 0).from;
  const from = chosen ?? thisMonth;
  return {
    today,
    from,
    to: monthRange(from, 0).to,
    offset: monthsApart(thisMonth, from),
    show: (offset) => setChosen(offset === 0 ? null : monthRange(thisMonth, offset).from),
  };
}
