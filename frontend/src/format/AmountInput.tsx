// The amount field of every form: the text stays as typed, and the system's reading of it is previewed below.
import { useQuery } from "@tanstack/react-query";
import { api } from "../bridge/api";
import { queryKeys } from "../app/queryClient";
import { cn } from "../components/cn";
import { formatMoney, type Money } from "./money";
import { useDebounced } from "./useDebounced";

export interface AmountInputProps {
  id: string;
  bookId: number;
  currency: string;
  value: string;
  onChange: (value: string) => void;
  previewLabel: (formatted: string) => string;
  invalid?: boolean;
  autoFocus?: boolean;
  errorId?: string;
}

const KNOWN_SYMBOLS: Record<string, string> = { TRY: "₺", USD: "$", EUR: "€", GBP: "£" };

export function amountFieldSymbol(currency: string): string {
  return KNOWN_SYMBOLS[currency] ?? currency;
}

export function AmountInput({ id, bookId, currency, value, onChange, previewLabel, invalid, autoFocus, errorId }: AmountInputProps) {
  const settled = useDebounced(value.trim(), 250);
  const preview = useQuery({
    queryKey: queryKeys.amountPreview(bookId, currency, settled),
    queryFn: () => api.previewAmount(bookId, settled, currency),
    enabled: settled !== "",
    staleTime: Infinity,
    retry: false,
  });
  // Shown only for the very text now in the field, so the line empties as soon as the user types again.
  const current = value.trim();
  const line =
    preview.data && settled !== "" && settled === current
      ? previewLabel(formatMoney({ minor: preview.data.minor, currency } satisfies Money))
      : "";
  const previewId = `${id}-preview`;
  return (
    <div className="flex flex-col gap-1">
      <div className="relative">
        <input
          id={id}
          type="text"
          inputMode="decimal"
          autoComplete="off"
          autoFocus={autoFocus}
          value={value}
          aria-invalid={invalid || undefined}
          aria-describedby={[previewId, errorId].filter(Boolean).join(" ")}
          onChange={(event) => onChange(event.target.value)}
          className={cn(
            "tabular min-h-12 w-full rounded-md border border-input bg-card py-2 pr-12 pl-3 text-right text-2xl",
            "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60 aria-[invalid=true]:border-destructive",
          )}
        />
        <span aria-hidden="true" className="pointer-events-none absolute inset-y-0 right-3 flex items-center text-muted-foreground">
          {amountFieldSymbol(currency)}
        </span>
      </div>
      <p id={previewId} className="tabular h-5 text-right text-sm text-muted-foreground">
        {line}
      </p>
    </div>
  );
}
