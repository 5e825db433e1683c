// A box centred in the window (a dialog, the lock screen's card) holds its top edge from the moment the user first
// presses a key or the pointer in it: a choice or a message that makes it taller then grows it downwards, and what
// stands above the change stays under the pointer. Until then it follows its content, so that a dialog whose form
// arrives after its first answer is centred on the form.
import { useCallback, useRef, useState } from "react";

export interface HeldTop {
  /** The ref of the centred box. */
  ref: (element: HTMLElement | null) => void;
  /** The top edge once held (as `measure` gives it), null while the box is still centred. */
  top: number | null;
  /** Holds the top edge where it stands now (the box's capturing pointer-down and key-down handler). */
  hold: () => void;
}

const windowTop = (element: HTMLElement) => element.getBoundingClientRect().top;

/** `measure` gives the top edge the box is held at, by default its place in the window. */
export function useHeldTop(measure: (element: HTMLElement) => number = windowTop): HeldTop {
  const box = useRef<HTMLElement | null>(null);
  const [top, setTop] = useState<number | null>(null);
  const ref = useCallback((element: HTMLElement | null) => {
    box.current = element;
  }, []);
  const hold = useCallback(() => {
    const element = box.current;
    if (element) setTop((held) => held ?? measure(element));
  }, [measure]);
  return { ref, top, hold };
}
