// The line under a control that hints or errors: it keeps the room of every text it may show, so that nothing below
// it moves when one of them appears, changes or goes.
import type { ReactNode } from "react";

export function MessageSlot({ reserve, children }: { reserve: ReadonlyArray<string | undefined>; children?: ReactNode }) {
  return (
    <div data-slot="message" className="grid">
      {reserve.map(
        (text, index) =>
          text && (
            // Drawn in the weight of an error, the wider of the two, so the kept room is never short.
            <span
              key={index}
              aria-hidden="true"
              data-text={text}
              className="reserved-text invisible col-start-1 row-start-1 text-sm font-medium"
            />
          ),
      )}
      <div className="col-start-1 row-start-1">{children}</div>
    </div>
  );
}
