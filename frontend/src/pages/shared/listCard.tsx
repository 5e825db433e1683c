// The list frames of the pages: a card holding one list named by its title, and the closed toggle over a page's
// finished or put-away records.
import type { ReactNode } from "react";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";

export function ListCard({ id, title, children }: { id: string; title: ReactNode; children: ReactNode }) {
  return (
    <Card>
      <CardHeader>
        <CardTitle id={id}>{title}</CardTitle>
      </CardHeader>
      <CardContent>
        <ul aria-labelledby={id} className="flex flex-col divide-y divide-border">
          {children}
        </ul>
      </CardContent>
    </Card>
  );
}

/**
 * Records kept out of the way until asked for. The open state stays with the page, so the toggle keeps its place
 * while the list empties and fills again.
 */
export function FoldedList({
  toggleLabel,
  open,
  onToggle,
  children,
}: {
  toggleLabel: string;
  open: boolean;
  onToggle: () => void;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-3">
      <div>
        <Button variant="ghost" className="min-h-11" aria-expanded={open} onClick={onToggle}>
          {toggleLabel}
        </Button>
      </div>
      {open && children}
    </div>
  );
}

/** A card holding one list that has no title of its own; the label names it for screen readers. */
export function UntitledListCard({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Card>
      <CardContent>
        <ul aria-label={label} className="flex flex-col divide-y divide-border">
          {children}
        </ul>
      </CardContent>
    </Card>
  );
}
