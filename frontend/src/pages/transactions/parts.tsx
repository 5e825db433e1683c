// Small pieces the ledger pages and the transaction form repeat: a load failure with retry, a bounded date field, a checkbox line.
import type { InputHTMLAttributes, ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { cn } from "../../components/cn";
import { Notice } from "../../components/Notice";
import { errorText } from "../../i18n/errorText";

export function RetryNotice({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  const { t } = useTranslation();
  return (
    <Notice
      tone="danger"
      title={t("common.loadFailed")}
      action={
        <Button variant="outline" className="min-h-11" onClick={onRetry}>
          {t("common.retry")}
        </Button>
      }
    >
      {errorText(t, error)}
    </Notice>
  );
}

/** A plain date field (no quick buttons), bounded so that a mistyped year cannot run past what the system reads. */
export function BoundedDateInput({
  value,
  onChange,
  className,
  ...props
}: Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange"> & { value: string; onChange: (value: string) => void }) {
  return (
    <input
      type="date"
      max="9999-12-31"
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className={cn(
        "tabular min-h-11 w-fit rounded-md border border-input bg-card px-3 py-2 text-base",
        "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
        className,
      )}
      {...props}
    />
  );
}

export function CheckLine({ checked, onChange, children }: { checked: boolean; onChange: (checked: boolean) => void; children: ReactNode }) {
  return (
    <label className="flex min-h-11 items-center gap-3">
      <input type="checkbox" className="size-5" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {children}
    </label>
  );
}
