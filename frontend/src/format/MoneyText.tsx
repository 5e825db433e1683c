// An amount on screen: neutral, or as income or expense with its colour, arrow and a word for screen readers.
import { ArrowDownLeft, ArrowUpRight } from "lucide-react";
import { useTranslation } from "react-i18next";
import { cn } from "../components/cn";
import { formatMoney, negateMinor, type Money } from "./money";

export type MoneyVariant = "neutral" | "income" | "expense";

export function MoneyText({ value, variant = "neutral", className }: { value: Money; variant?: MoneyVariant; className?: string }) {
  const { t } = useTranslation();
  if (variant === "neutral") {
    return <span className={cn("tabular whitespace-nowrap", className)}>{formatMoney(value)}</span>;
  }
  const income = variant === "income";
  // A stored expense is positive; it is shown as money going out.
  const text = income
    ? formatMoney(value, { sign: "always" })
    : formatMoney({ minor: negateMinor(value.minor), currency: value.currency });
  const Icon = income ? ArrowDownLeft : ArrowUpRight;
  return (
    <span
      data-variant={variant}
      className={cn("tabular inline-flex items-center gap-1 whitespace-nowrap", income ? "text-income" : "text-expense", className)}
    >
      <Icon aria-hidden="true" className="size-4" />
      {text}
      <span className="sr-only"> {t(income ? "moneyText.income" : "moneyText.expense")}</span>
    </span>
  );
}
