// The last cell of an income or expense row: what can be done with the entry depends on its kind.
import { Link } from "react-router";
import { useTranslation } from "react-i18next";
import type { TransactionRow } from "../../bridge/api_ledger_a";
import { Button } from "../../components/Button";
import { formatDate } from "../../format/dates";

export type RowActionKind = "cancelRefund" | "editTransaction" | "editTransfer" | "debts" | "loans" | "none";

const TRANSFER_KINDS: ReadonlySet<string> = new Set(["TRANSFER", "CARD_PAYMENT", "EXCHANGE"]);
const LOAN_KINDS: ReadonlySet<string> = new Set(["LOAN_DRAWDOWN", "LOAN_INSTALLMENT"]);

export function rowActionKind(kind: string): RowActionKind {
  if (kind === "REFUND") return "cancelRefund";
  if (kind === "INCOME" || kind === "EXPENSE") return "editTransaction";
  if (TRANSFER_KINDS.has(kind)) return "editTransfer";
  if (kind === "WRITE_OFF") return "debts";
  // Only loan entries are handled on the loans page; any other kind has no screen to send the user to.
  if (LOAN_KINDS.has(kind)) return "loans";
  return "none";
}

/** How a row is named to assistive technology: its description, else its category, else its date. */
export function rowName(row: TransactionRow): string {
  return row.description || row.category || formatDate(row.date);
}

function ScreenLink({ to, label, name }: { to: string; label: string; name: string }) {
  return (
    <Button variant="link" size="sm" asChild>
      <Link to={to} aria-label={name}>
        {label}
      </Link>
    </Button>
  );
}

export interface TransactionRowActionProps {
  row: TransactionRow;
  busy: boolean;
  onEdit: (row: TransactionRow) => void;
  onCancelRefund: (row: TransactionRow) => void;
}

export function TransactionRowAction({ row, busy, onEdit, onCancelRefund }: TransactionRowActionProps) {
  const { t } = useTranslation();
  const what = rowName(row);
  switch (rowActionKind(row.kind)) {
    case "cancelRefund":
      return (
        <Button
          variant="ghost"
          size="sm"
          disabled={busy}
          aria-label={t("transactionsPage.cancelRefundOf", { what })}
          onClick={() => onCancelRefund(row)}
        >
          {t("transactionsPage.cancelRefund")}
        </Button>
      );
    case "editTransaction":
    case "editTransfer":
      return (
        <Button variant="ghost" size="sm" aria-label={t("transactionsPage.editOf", { what })} onClick={() => onEdit(row)}>
          {t("common.edit")}
        </Button>
      );
    case "debts":
      return <ScreenLink to="/debts" label={t("transactionsPage.debtsLink")} name={t("transactionsPage.debtsLinkOf", { what })} />;
    case "loans":
      return <ScreenLink to="/loans" label={t("transactionsPage.loansLink")} name={t("transactionsPage.loansLinkOf", { what })} />;
    case "none":
      return null;
  }
}
