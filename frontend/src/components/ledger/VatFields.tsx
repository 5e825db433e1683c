// The VAT box of the income and expense forms: the rate, whether the typed amount includes it, and the deduction.
import { useQuery } from "@tanstack/react-query";
import { useTranslation } from "react-i18next";
import { ledgerApi, ledgerKeys, type VatRateView } from "../../bridge/api_ledger_a";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook } from "../../app/hooks";
import { CheckLine } from "../../pages/transactions/parts";
import { ChoiceGroup } from "../ChoiceGroup";
import { cn } from "../cn";

export interface VatState {
  vatRate: string | null;
  vatIncluded: boolean;
  vatDeductible: boolean;
}

/** A form's own field setter fits: each field is set with its own type. */
export interface VatSetter {
  (key: "vatRate", value: string | null): void;
  (key: "vatIncluded" | "vatDeductible", value: boolean): void;
}

export interface VatFieldsProps {
  value: VatState;
  /** Income carries no deduction, so its box offers none. */
  income: boolean;
  onChange: VatSetter;
  className?: string;
}

/** Rendered only while VAT is offered, so the book's rates are asked for only then. */
export function VatFields({ value, income, onChange, className }: VatFieldsProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const vatRates = useQuery<VatRateView[], CommandErrorReply>({
    queryKey: ledgerKeys.vatRates(book.id),
    queryFn: () => ledgerApi.listVatRates(book.id),
  });
  const rates = (vatRates.data ?? []).map((rate) => rate.percent);
  // A stored rate the book no longer lists stays choosable, so editing never drops it silently.
  if (value.vatRate !== null && !rates.includes(value.vatRate)) rates.push(value.vatRate);
  return (
    <div className={cn("flex flex-col gap-4 rounded-lg border border-border p-4", className)}>
      <ChoiceGroup
        legend={t("transactionForm.vat")}
        value={value.vatRate ?? ""}
        onChange={(next) => onChange("vatRate", next === "" ? null : next)}
        options={[
          { value: "", label: t("transactionForm.vatNone") },
          ...rates.map((rate) => ({ value: rate, label: t("transactionForm.vatRate", { rate }) })),
        ]}
      />
      {value.vatRate !== null && (
        <ChoiceGroup
          legend={t("transactionForm.vatIncludedLabel")}
          value={value.vatIncluded ? "in" : "out"}
          onChange={(next) => onChange("vatIncluded", next === "in")}
          options={[
            { value: "in", label: t("transactionForm.vatIncluded") },
            { value: "out", label: t("transactionForm.vatExcluded") },
          ]}
        />
      )}
      {value.vatRate !== null && !income && (
        <CheckLine checked={value.vatDeductible} onChange={(checked) => onChange("vatDeductible", checked)}>
          {t("transactionForm.vatDeductible")}
        </CheckLine>
      )}
    </div>
  );
}
