// Where the keyboard focus goes when a dialog or side panel closes: back to the control that opened it.
//
// The screens open their dialogs from state, not from a dialog trigger, so the dialog library has no opener to go
// back to and leaves the focus on the page body. The opener is taken here instead, while the render that opens the
// dialog runs: the focus has not moved yet then, not even to a field that focuses itself on mount.
//
// An opener may be gone by the time its dialog closes: a sheet that hands over to a form closes itself, so the
// form's opener (a button in the sheet) leaves the page with it. Each dialog therefore keeps a chain: its own opener
// first, then the chain of the dialog that opener stood in; closing focuses the first one still on the page.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from "react";

const chains = new WeakMap<Element, readonly HTMLElement[]>();
const CONTENT_ATTRIBUTE = "data-focus-return";

/** The attribute that marks a dialog's content for the chain lookup. */
export const focusReturnMark = { [CONTENT_ATTRIBUTE]: "" } as const;

function openerChain(): readonly HTMLElement[] {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return [];
  const host = active.closest(`[${CONTENT_ATTRIBUTE}]`);
  return [active, ...((host && chains.get(host)) || [])];
}

/** The content area of the main layout, which can always take the focus while the layout is shown. */
export function focusContentArea(): void {
  document.getElementById("main-content")?.focus();
}

function focusFirstOf(chain: readonly HTMLElement[]): void {
  for (const candidate of chain) {
    if (!candidate.isConnected) continue;
    candidate.focus();
    if (document.activeElement === candidate) return;
  }
  // Nothing of the chain can take the focus (its row was removed, its button is disabled): the content area can.
  focusContentArea();
}

/** True while the focus stands in a dialog other than the one given, for example the one that opened as this closed. */
function focusHeldByAnotherDialog(closing: Element | null): boolean {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement)) return false;
  const host = active.closest('[role="dialog"], [role="alertdialog"]');
  return host !== null && host !== closing;
}

export interface FocusReturn {
  /** The ref of the dialog's content element. */
  contentRef: (element: HTMLElement | null) => void;
  /** The dialog library's close-focus handler: takes the focus back to the opener instead of its own default. */
  onCloseAutoFocus: (event: Event) => void;
}

/** The focus handling of one dialog, given whether it is open. */
export function useFocusReturn(open: boolean): FocusReturn {
  const [chain, setChain] = useState<readonly HTMLElement[]>(() => (open ? openerChain() : []));
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setChain(openerChain());
  }
  const content = useRef<HTMLElement | null>(null);

  const contentRef = useCallback(
    (element: HTMLElement | null) => {
      if (!element) return;
      content.current = element;
      chains.set(element, chain);
    },
    [chain],
  );
  const onCloseAutoFocus = useCallback(
    (event: Event) => {
      event.preventDefault();
      if (focusHeldByAnotherDialog(content.current)) return;
      focusFirstOf(chain);
    },
    [chain],
  );
  return { contentRef, onCloseAutoFocus };
}

const FOCUSABLE = "button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href]";

export interface FocusLater<T extends HTMLElement> {
  /** The element to focus: itself when it can take the focus, else the first control inside it. */
  ref: RefObject<T | null>;
  /** Focuses the element once the render that follows has shown it. */
  focusLater: () => void;
}

/**
 * For a part of a screen that gives way to another in place (a row of buttons to the form one of them opens, and
 * back): the control that had the focus leaves the page with the part it stood in, and the focus would fall to the
 * page body.
 */
export function useFocusLater<T extends HTMLElement = HTMLDivElement>(): FocusLater<T> {
  const ref = useRef<T | null>(null);
  const [requests, setRequests] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (requests === 0 || !element) return;
    (element.matches(FOCUSABLE) ? element : element.querySelector<HTMLElement>(FOCUSABLE))?.focus();
  }, [requests]);
  return { ref, focusLater: useCallback(() => setRequests((n) => n + 1), []) };
}
