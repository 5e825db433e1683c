// Pieces the planning screens share: the centred form dialog, the book's usable accounts, figure cards and the account choice.
import { useQuery } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { ledgerApi, ledgerKeys, type AccountView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { Card, CardContent } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../components/Dialog";

export interface PlanDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description: ReactNode;
  children: ReactNode;
}

/** A centred dialog whose body scrolls, so that a long form stays reachable on a small window. */
export function PlanDialog({ open, onOpenChange, title, description, children }: PlanDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[calc(100vh-2rem)] overflow-y-auto">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        {children}
      </DialogContent>
    </Dialog>
  );
}

/** The accounts money of the book can move through: open ones in the book's own currency, cards only where they may pay. */
export function moneyAccounts(list: readonly AccountView[], currency: string, allowCards: boolean): AccountView[] {
  return list.filter(
    (account) => !account.archived && account.currency === currency && (allowCards || account.kind !== "CREDIT_CARD"),
  );
}

export function useBookAccounts() {
  const book = useActiveBook();
  return useQuery<AccountView[], CommandErrorReply>({
    queryKey: ledgerKeys.accounts(book.id, false),
    queryFn: () => ledgerApi.listAccounts(book.id, false),
  });
}

/** The chosen account while it is still offered, else the first offered one. */
export function accountInUse(choice: number | null, offered: readonly AccountView[]): number | null {
  if (choice !== null && offered.some((account) => account.id === choice)) return choice;
  return offered[0]?.id ?? null;
}

export function AccountChoice({
  legend,
  accounts,
  value,
  onChange,
}: {
  legend: string;
  accounts: readonly AccountView[];
  value: number | null;
  onChange: (accountId: number) => void;
}) {
  if (accounts.length === 0) return null;
  return (
    <ChoiceGroup
      legend={legend}
      value={value === null ? "" : String(value)}
      onChange={(chosen) => onChange(Number(chosen))}
      options={accounts.map((account) => ({ value: String(account.id), label: account.name }))}
    />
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
