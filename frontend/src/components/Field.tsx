// A labelled form control with its hint, replaced by the error when there is one.
import type { ReactNode } from "react";

export interface FieldProps {
  id: string;
  label: ReactNode;
  marker?: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  children: ReactNode;
}

export function Field({ id, label, marker, hint, error, children }: FieldProps) {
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
      {error ? (
        <p id={`${id}-error`} role="alert" className="text-sm font-medium text-destructive">
          {error}
        </p>
      ) : (
        hint && (
          <p id={`${id}-hint`} className="text-sm text-muted-foreground">
            {hint}
          </p>
        )
      )}
    </div>
  );
}
