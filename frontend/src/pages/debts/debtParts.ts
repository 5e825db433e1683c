// What the debt page and its forms share: the stored label of an origin and the cancellations with their toasts.
import { useTranslation } from "react-i18next";
import { useCancelWithUndo } from "../../components/useCancelWithUndo";

const ORIGINS = new Set(["LENT", "SALE", "OLD_RECEIVABLE", "BORROWED", "PURCHASE", "OLD_PAYABLE"]);

/** The stored label of a debt's origin; an origin this screen does not know shows as it came. */
export function originLabel(t: (key: string) => string, origin: string): string {
  return ORIGINS.has(origin) ? t(`debts.label${origin}`) : origin;
}

/** The cancellations these screens offer, each with its own toast; they live with the page so their undo outlives a form. */
export function useDebtCancels(afterEntryCancel: () => void) {
  const { t } = useTranslation();
  const restored = t("debts.restored");
  return {
    entry: useCancelWithUndo({ cancelled: t("debts.cancelled"), restored }, afterEntryCancel),
    payment: useCancelWithUndo({ cancelled: t("debts.paymentCancelled"), restored }),
    writeOff: useCancelWithUndo({ cancelled: t("debts.writeOffCancelled"), restored }),
  };
}

export type DebtCancels = ReturnType<typeof useDebtCancels>;
