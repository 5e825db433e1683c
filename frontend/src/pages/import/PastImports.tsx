// The book's past imports, newest first, each undone in two calls: what the undo would do, then the undo itself.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { holdsDatabase } from "../../app/databaseWait";
import { useActiveBook, useRefreshData } from "../../app/hooks";
import { importApi, importKeys, type ImportBatch, type ImportUndoResult } from "../../bridge/api_import";
import type { CommandErrorReply } from "../../bridge/errors";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/Card";
import { ConfirmDialog } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { formatDate } from "../../format/dates";
import { formatMoney } from "../../format/money";
import { formatCount } from "../../format/numbers";
import { errorText } from "../../i18n/errorText";
import { ProgressPanel } from "./ProgressPanel";

/** What the undo will do, in the order the user should read it; the parts that count nothing are left out. */
export function undoDescription(t: TFunction, result: ImportUndoResult): string {
  const parts = [t("import.undoWillRemove", { n: formatCount(result.removed) })];
  if (result.keptEdited > 0) parts.push(t("import.undoKeptEdited", { n: formatCount(result.keptEdited) }));
  if (result.keptLinked > 0) parts.push(t("import.undoKeptLinked", { n: formatCount(result.keptLinked) }));
  if (result.alreadyCancelled > 0) parts.push(t("import.undoAlready", { n: formatCount(result.alreadyCancelled) }));
  return parts.join(" ");
}

export function PastImports({ bookId }: { bookId: number }) {
  const { t } = useTranslation();
  const { currency } = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const batches = useQuery<ImportBatch[], CommandErrorReply>({
    queryKey: importKeys.imports(bookId),
    queryFn: () => importApi.listImports(bookId),
  });
  const [asked, setAsked] = useState<{ batch: ImportBatch; result: ImportUndoResult } | null>(null);

  const preview = useMutation<ImportUndoResult, CommandErrorReply, ImportBatch>({
    mutationFn: (batch) => importApi.previewImportUndo(bookId, batch.id),
    onSuccess: (result, batch) => setAsked({ batch, result }),
  });
  const undo = useMutation<ImportUndoResult, CommandErrorReply, ImportBatch>({
    mutationFn: (batch) => importApi.undoImport(bookId, batch.id),
    ...holdsDatabase("undo"),
    onSuccess: async (result) => {
      await refresh();
      toast(t("import.undone", { n: formatCount(result.removed) }));
    },
  });

  const list = batches.data ?? [];
  if (batches.isLoading) return <LoadingState />;
  if (list.length === 0) return null;
  const busy = preview.isPending || undo.isPending;
  const failure = preview.error ?? undo.error;
  const money = (minor: string) => formatMoney({ minor, currency });

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("import.historyTitle")}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <ul className="flex flex-col divide-y divide-border rounded-lg border border-border">
          {list.map((batch) => (
            <li key={batch.id} className="flex flex-wrap items-center gap-3 px-4 py-3">
              <div className="flex min-w-0 flex-1 flex-col gap-1">
                <p className="flex flex-wrap items-center gap-2">
                  <span className="font-medium break-all">{batch.fileName}</span>
                  {batch.undone && <Badge variant="secondary">{t("import.undoneBadge")}</Badge>}
                </p>
                <p className="tabular text-sm text-muted-foreground">
                  {t("import.historyLine", {
                    date: formatDate(batch.date),
                    n: formatCount(batch.rows),
                    income: money(batch.incomeTotal),
                    expense: money(batch.expenseTotal),
                  })}
                </p>
              </div>
              {!batch.undone && (
                <Button
                  variant="outline"
                  className="min-h-11"
                  disabled={busy}
                  aria-label={t("import.undoNamed", { name: batch.fileName })}
                  onClick={() => {
                    undo.reset();
                    preview.mutate(batch);
                  }}
                >
                  {t("import.undo")}
                </Button>
              )}
            </li>
          ))}
        </ul>
        <p className="text-sm text-muted-foreground">{t("import.historyHint")}</p>
        {undo.isPending && <ProgressPanel kind="undo" />}
        {failure && (
          <Notice tone="danger" title={t("common.actionFailed")}>
            {errorText(t, failure)}
          </Notice>
        )}
      </CardContent>
      <ConfirmDialog
        open={asked !== null}
        onOpenChange={(open) => {
          if (!open) setAsked(null);
        }}
        title={asked ? t("import.undoConfirmTitle", { name: asked.batch.fileName }) : ""}
        description={asked ? undoDescription(t, asked.result) : ""}
        confirmLabel={t("import.undo")}
        cancelLabel={t("common.cancel")}
        destructive
        onConfirm={() => {
          if (asked) undo.mutate(asked.batch);
        }}
      />
    </Card>
  );
}
