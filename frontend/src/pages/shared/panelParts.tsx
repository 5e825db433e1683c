// Pieces the ledger panels and pages share: a loaded record's states, a form's closing buttons, the archived list.
import type { UseQueryResult } from "@tanstack/react-query";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { Button } from "../../components/Button";
import { Card, CardContent } from "../../components/Card";
import { Notice } from "../../components/Notice";
import { errorText } from "../../i18n/errorText";

/** "Yükleniyor…" while a panel's record loads, the load failure in the message table's words, then the content. */
export function Loaded<T>({ query, children }: { query: Pick<UseQueryResult<T, unknown>, "data" | "error">; children: (data: T) => ReactNode }) {
  const { t } = useTranslation();
  if (query.error) {
    return (
      <Notice tone="danger" title={t("common.loadFailed")}>
        {errorText(t, query.error)}
      </Notice>
    );
  }
  if (query.data === undefined) return <LoadingState />;
  return <>{children(query.data)}</>;
}

/**
 * "Kaydet", "Vazgeç" and any further buttons, then a failure of the form's last action under its title: below the
 * buttons, so that they stay where they were pressed when it appears.
 */
export function FormEnd({
  failureTitle,
  failure,
  saving,
  onCancel,
  children,
}: {
  failureTitle: string;
  failure: unknown;
  saving: boolean;
  onCancel: () => void;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <>
      <div className="flex flex-wrap gap-2">
        <Button type="submit" className="min-h-11" disabled={saving}>
          {t("common.save")}
        </Button>
        <Button variant="outline" className="min-h-11" onClick={onCancel}>
          {t("common.cancel")}
        </Button>
        {children}
      </div>
      {Boolean(failure) && (
        <Notice tone="danger" title={failureTitle}>
          {errorText(t, failure)}
        </Notice>
      )}
    </>
  );
}

/** An error of an action taken in a list, shown under it. */
export function ErrorLine({ error }: { error: unknown }) {
  const { t } = useTranslation();
  if (!error) return null;
  return (
    <p role="alert" className="text-sm font-medium text-destructive">
      {errorText(t, error)}
    </p>
  );
}

export interface ArchivedListProps {
  items: ReadonlyArray<{ id: number; name: string }>;
  toggleLabel: string;
  listLabel: string;
  text?: string;
  buttonLabel: string;
  buttonName?: (name: string) => string;
  busy: boolean;
  error: unknown;
  onBringBack: (id: number) => void;
}

/** The closed toggle over a page's archived records, each with its button that takes it back. */
export function ArchivedList({ items, toggleLabel, listLabel, text, buttonLabel, buttonName, busy, error, onBringBack }: ArchivedListProps) {
  const [open, setOpen] = useState(false);
  if (items.length === 0) return null;
  return (
    <div className="flex flex-col gap-3">
      <div>
        <Button variant="ghost" className="min-h-11" aria-expanded={open} onClick={() => setOpen((value) => !value)}>
          {toggleLabel}
        </Button>
      </div>
      {open && (
        <Card>
          <CardContent className="flex flex-col gap-3">
            {text && <p className="text-muted-foreground">{text}</p>}
            <ul aria-label={listLabel} className="flex flex-col divide-y divide-border">
              {items.map((item) => (
                <li key={item.id} className="flex items-center justify-between gap-3 py-2">
                  <span>{item.name}</span>
                  <Button
                    variant="outline"
                    className="min-h-11"
                    aria-label={buttonName?.(item.name)}
                    disabled={busy}
                    onClick={() => onBringBack(item.id)}
                  >
                    {buttonLabel}
                  </Button>
                </li>
              ))}
            </ul>
            <ErrorLine error={error} />
          </CardContent>
        </Card>
      )}
    </div>
  );
}
