// A screen that takes the whole window (the lock screen, the start failure) with its content centred in it. The
// content holds its top edge once the user acts in it (heldTop), so that a message or a longer form grows it
// downwards, and the screen scrolls inside itself: the page root never does.
import type { ReactNode, RefObject } from "react";
import { cn } from "./cn";
import { useHeldTop } from "./heldTop";

/** The content's top edge as the margin above it in its column, under the column's own padding. */
function marginAbove(content: HTMLElement): number {
  const column = content.parentElement;
  if (!column) return 0;
  return content.getBoundingClientRect().top - column.getBoundingClientRect().top - parseFloat(getComputedStyle(column).paddingTop);
}

export interface CentredScreenProps {
  className?: string;
  /** Given, the screen's region can take the focus (as a screen that takes over from another does). */
  regionRef?: RefObject<HTMLElement | null>;
  children: ReactNode;
}

export function CentredScreen({ className, regionRef, children }: CentredScreenProps) {
  const held = useHeldTop(marginAbove);
  return (
    <main
      ref={regionRef}
      tabIndex={regionRef ? -1 : undefined}
      className="h-screen overflow-y-auto bg-background focus:outline-none"
    >
      <div className="flex min-h-full flex-col items-center p-6">
        <div
          ref={held.ref}
          onPointerDownCapture={held.hold}
          onKeyDownCapture={held.hold}
          style={held.top === null ? undefined : { marginTop: held.top }}
          className={cn("w-full", held.top === null && "my-auto", className)}
        >
          {children}
        </div>
      </div>
    </main>
  );
}
