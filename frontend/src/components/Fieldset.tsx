// A group of controls under a heading, as a fieldset whose legend floats. A
// fieldset lays out its own legend apart from its content, and WebKitGTK then
// counts the legend twice in the fieldset's height until a choice inside it
// changes: everything below the group moved up by the legend's height when
// the user chose an option. A floating legend is laid out like any other box
// and still names the group.
import type { ReactNode } from "react";
import { cn } from "./cn";

export function Fieldset({
  legend,
  legendClassName,
  legendHidden,
  className,
  children,
}: {
  legend: ReactNode;
  legendClassName?: string;
  /** Named for assistive technology only: the legend takes no room (it neither floats nor spans the width). */
  legendHidden?: boolean;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <fieldset>
      <legend className={legendHidden ? "sr-only" : cn("float-left w-full", legendClassName)}>{legend}</legend>
      <div className={cn("clear-left", className)}>{children}</div>
    </fieldset>
  );
}
