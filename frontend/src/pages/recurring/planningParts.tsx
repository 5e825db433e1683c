// Pieces the planning screens share: the centred form dialog and the figure cards.
import type { ReactNode } from "react";
import { Card, CardContent } from "../../components/Card";
import { cn } from "../../components/cn";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../components/Dialog";

export interface PlanDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description: ReactNode;
  children: ReactNode;
}

/** A centred dialog for a planning form. */
export function PlanDialog({ open, onOpenChange, title, description, children }: PlanDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        {children}
      </DialogContent>
    </Dialog>
  );
}

export function FigureCard({ label, value, hint, className }: { label: string; value: ReactNode; hint?: string; className?: string }) {
  return (
    <Card className={cn("flex-1", className)}>
      <CardContent className="flex flex-col gap-1">
        <span className="text-sm text-muted-foreground">{label}</span>
        <span className="text-2xl font-semibold">{value}</span>
        {hint && <span className="text-sm text-muted-foreground">{hint}</span>}
      </CardContent>
    </Card>
  );
}
