// The whole-window screens (first run, main layout, start failure) take one another's place: the one that goes takes
// the focused control with it (its "Başla", its demo button, its restore confirmation) and the focus falls to the
// page body, where the next Tab would start again from the top. The screen that comes then takes the focus over on
// its own main region. The first screen of the page leaves the focus where the browser puts it.
import { useEffect, type RefObject } from "react";

let screenWent = false;

export function useTakesOverFocus(region: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const active = document.activeElement;
    if (screenWent && (active === null || active === document.body)) region.current?.focus();
    return () => {
      screenWent = true;
    };
  }, [region]);
}
