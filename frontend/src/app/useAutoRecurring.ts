// Posts due recurring items once per book and local day while the main layout is shown.
import { useEffect, useRef } from "react";
import { useToday } from "../format/today";
import { useRecurringRunner } from "./hooks";

export function useAutoRecurring(bookId: number | null): void {
  const run = useRecurringRunner();
  // Moves on within seconds of local midnight, also when the window just gets the focus back.
  const today = useToday();
  const lastKey = useRef("");
  const runRef = useRef(run);
  runRef.current = run;

  useEffect(() => {
    if (bookId === null) return;
    const key = `${bookId}:${today}`;
    if (key === lastKey.current) return;
    lastKey.current = key;
    void runRef.current(bookId);
  }, [bookId, today]);
}
