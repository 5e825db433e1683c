// Pieces the debt, loan and budget screens share: a field's problem line, optional texts, titled lists of posted records.
import type { ReactNode } from "react";
import { Button } from "../../components/Button";
import { cn } from "../../components/cn";
import { MessageSlot } from "../../components/MessageSlot";
import { formatDate } from "../../format/dates";

/** A field's problem, in a line whose room is kept while it is not shown. */
export function FieldProblem({ text, shown }: { text: string; shown: boolean }) {
  return (
    <MessageSlot reserve={[text]}>
      {shown && (
        <p role="alert" className="text-sm font-medium text-destructive">
          {text}
        </p>
      )}
    </MessageSlot>
  );
}

/** The text of an optional field as sent: trimmed, and null when blank. */
export function blankToNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

/** A titled list of a panel: the heading names the list for screen readers. */
export function TitledList({ id, title, children, after, className }: { id: string; title: string; children: ReactNode; after?: ReactNode; className?: string }) {
  return (
    <section className={cn("flex flex-col gap-2", className)} aria-labelledby={id}>
      <h3 id={id} className="font-semibold">
        {title}
      </h3>
      <ul aria-labelledby={id} className="flex flex-col divide-y divide-border">
        {children}
      </ul>
      {after}
    </section>
  );
}

/** One posted record of a list, by date, what it was and its amount, with the button that cancels its entry. */
export function CancellableRow({
  date,
  label,
  amount,
  buttonLabel,
  buttonName,
  busy,
  onCancel,
}: {
  date: string;
  label: string;
  amount: ReactNode;
  buttonLabel: string;
  buttonName: string;
  busy: boolean;
  onCancel: () => void;
}) {
  return (
    <li className="flex flex-wrap items-center gap-3 py-2">
      <span className="tabular w-24 shrink-0 text-muted-foreground">{formatDate(date)}</span>
      <span className="min-w-0 flex-1">{label}</span>
      {amount}
      <Button variant="ghost" className="min-h-11" aria-label={buttonName} disabled={busy} onClick={onCancel}>
        {buttonLabel}
      </Button>
    </li>
  );
}
