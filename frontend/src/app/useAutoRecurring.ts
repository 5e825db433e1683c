// Posts due recurring items once per book and local day while the main layout is shown.
import { useEffect, useRef } from "react";
import { todayLocal } from "../format/dates";
import { useRecurringRunner } from "./hooks";

export const RECURRING_CHECK_MS = 60_000;

export function useAutoRecurring(bookId: number | null): void {
  const run = useRecurringRunner();
  const lastKey = useRef("");
  const runRef = useRef(run);
  runRef.current = run;

  useEffect(() => {
    if (bookId === null) return;
    const check = () => {
      const key = `${bookId}:${todayLocal()}`;
      if (key === lastKey.current) return;
      // Remembered before the call, so a tick and a focus arriving together start one run only.
      lastKey.current = key;
      void runRef.current(bookId);
    };
    check();
    const timer = window.setInterval(check, RECURRING_CHECK_MS);
    window.addEventListener("focus", check);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", check);
    };
  }, [bookId]);
}
