// The actions of a wizard step: kept in view at the bottom of the window while a long preview or column table scrolls
// under them, and in their own place once the step's end is reached.
import type { ReactNode } from "react";

export function StepFooter({ children }: { children: ReactNode }) {
  return (
    <div
      data-slot="step-footer"
      className="sticky bottom-0 z-10 -mx-6 flex flex-col gap-3 border-t border-border bg-background px-6 py-3 print:static"
    >
      {children}
    </div>
  );
}
