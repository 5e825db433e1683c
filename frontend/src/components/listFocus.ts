// Where the keyboard focus goes when the row it stood on leaves its list.
//
// A row's record cancelled from its panel or from the row itself goes from the list once the list is read again;
// the focus, back on the row's button by then, would fall to the page body with the row, and the next Tab would
// start again from the top of the window. The row that takes the gone row's place gets it instead: the next row, or
// the last one when the gone row was last, or the content area when the list has emptied.
import { useCallback, useLayoutEffect, useRef, type FocusEvent, type RefObject } from "react";

const ROWS = "tbody > tr";

export interface ListFocus {
  ref: RefObject<HTMLTableElement | null>;
  onFocus: (event: FocusEvent<HTMLTableElement>) => void;
}

/** The ref and focus handler for a table whose rows can go while one of them holds the focus. */
export function useFocusStaysInList(): ListFocus {
  const ref = useRef<HTMLTableElement | null>(null);
  const last = useRef<{ row: Element; index: number } | null>(null);

  const onFocus = useCallback((event: FocusEvent<HTMLTableElement>) => {
    const row = event.target.closest(ROWS);
    if (!row) return;
    last.current = { row, index: [...event.currentTarget.querySelectorAll(ROWS)].indexOf(row) };
  }, []);

  // After every render: the row that held the focus may have gone in it.
  useLayoutEffect(() => {
    const remembered = last.current;
    if (!remembered || remembered.row.isConnected) return;
    last.current = null;
    // The focus went somewhere on purpose meanwhile (the dialog that closed handed it to the content area when the
    // row had already gone, which is no purpose): that stays.
    const active = document.activeElement;
    if (active !== null && active !== document.body && active.id !== "main-content") return;
    const rows = [...(ref.current?.querySelectorAll(ROWS) ?? [])];
    const row = rows[Math.min(remembered.index, rows.length - 1)];
    const target = row?.querySelector<HTMLElement>("button, a[href]") ?? ref.current ?? document.getElementById("main-content");
    target?.focus();
  });

  return { ref, onFocus };
}
