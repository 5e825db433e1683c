// A countdown of whole seconds that lowers by one every second and can be restarted with a new value.
import { useCallback, useEffect, useState } from "react";

export function useCountdown(initial: number): [number, (seconds: number) => void] {
  const [seconds, setSeconds] = useState(() => Math.max(0, Math.floor(initial)));
  useEffect(() => {
    if (seconds <= 0) return;
    const timer = window.setTimeout(() => setSeconds((current) => Math.max(0, current - 1)), 1000);
    return () => window.clearTimeout(timer);
  }, [seconds]);
  const restart = useCallback((next: number) => setSeconds(Math.max(0, Math.floor(next))), []);
  return [seconds, restart];
}

/** The seconds of a lock_wait answer, or null when they do not read as a finite number. */
export function waitSecondsOf(params: Record<string, string>): number | null {
  const raw = params.seconds;
  if (raw === undefined || raw.trim() === "") return null;
  const value = Number(raw);
  return Number.isFinite(value) ? value : null;
}
