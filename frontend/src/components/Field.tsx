// A labelled form control with its hint, replaced by the error when there is one.
import type { ReactNode } from "react";
import { MessageSlot } from "./MessageSlot";

export interface FieldProps {
  id: string;
  label: ReactNode;
  marker?: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  /**
   * The errors (and hints) the field may show later: their room is kept from the start, with the hint's, so that
   * the controls below do not move when one appears or goes.
   */
  reserve?: ReadonlyArray<string | undefined>;
  children: ReactNode;
}

export function Field({ id, label, marker, hint, error, reserve, children }: FieldProps) {
  const message = error ? (
    <p id={`${id}-error`} role="alert" className="text-sm font-medium text-destructive">
      {error}
    </p>
  ) : (
    hint && (
      <p id={`${id}-hint`} className="text-sm text-muted-foreground">
        {hint}
      </p>
    )
  );
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="font-medium">
        {label}
        {/* The space keeps the two words apart in the field's accessible name; the margin alone would not. */}
        {marker && (
          <>
            {" "}
            <span className="ml-1 text-sm font-normal text-muted-foreground">{marker}</span>
          </>
        )}
      </label>
      {children}
      {reserve ? (
        <MessageSlot reserve={[...reserve, typeof hint === "string" ? hint : undefined]}>{message}</MessageSlot>
      ) : (
        message
      )}
    </div>
  );
}
