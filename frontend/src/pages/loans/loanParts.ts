// What the loan page and its sheets share: the cancellations with their toasts and a loan's progress line.
import { useTranslation } from "react-i18next";
import type { LoanSummary } from "../../bridge/api_credit";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";
import { formatDate } from "../../format/dates";
import { formatMoney } from "../../format/money";
import { formatCount } from "../../format/numbers";

/** The cancellations of the loan screens; kept with the page so that a toast's undo outlives the sheet. */
export function useLoanCancels(afterLoanCancel: () => void) {
  const { t } = useTranslation();
  const restored = t("loans.restored");
  return {
    payment: useCancelWithUndo({ cancelled: t("loans.paymentCancelled"), restored }),
    loan: useCancelWithUndo({ cancelled: t("loans.loanCancelled"), restored }, afterLoanCancel),
  };
}

export type LoanCancels = ReturnType<typeof useLoanCancels>;

/** "3 / 12 taksit ödendi", and the next instalment with its amount when there is one. */
export function loanProgressText(t: (key: string, options?: Record<string, unknown>) => string, loan: LoanSummary, currency: string) {
  const parts = [t("loans.paidOf", { paid: formatCount(loan.paidCount), total: formatCount(loan.termCount) })];
  if (loan.nextDue !== null) {
    parts.push(t("loans.nextInstallment", { date: formatDate(loan.nextDue) }), formatMoney({ minor: loan.nextAmount, currency }));
  }
  return parts.join(" · ");
}

