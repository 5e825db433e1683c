// Shown when the workspace cannot be read: the error, a retry, and the offer to restore a backup.
import { useMutation } from "@tanstack/react-query";
import { useRef, useState } from "react";
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";
import { api } from "../bridge/api";
import { hasCode, type CommandErrorReply } from "../bridge/errors";
import type { PickedBackup } from "../bridge/shapes";
import { Button } from "../components/Button";
import { CentredScreen } from "../components/CentredScreen";
import { ConfirmDialog } from "../components/Dialog";
import { Notice } from "../components/Notice";
import { formatDateTime } from "../format/dates";
import { formatCount } from "../format/numbers";
import { errorText } from "../i18n/errorText";
import { holdsDatabase } from "./databaseWait";
import { useWorkspaceMutation } from "./hooks";
import { useTakesOverFocus } from "./screenFocus";

function manifestWhen(createdAt: unknown): string {
  try {
    return typeof createdAt === "string" ? formatDateTime(createdAt) : "";
  } catch {
    return createdAt as string;
  }
}

/**
 * The start-failure screen's sentence. The workspace is only read here, so the storage layer's catch-all code, whose
 * text speaks of a failed save, stands for a data file that could not be read (a file that is not a database).
 */
export function startFailureText(t: TFunction, error: unknown): string {
  return hasCode(error, "database_error") ? t("start.databaseUnreadable") : errorText(t, error);
}

export function StartFailure({ error, onRetry, retrying }: { error: unknown; onRetry: () => void; retrying: boolean }) {
  const { t } = useTranslation();
  const [picked, setPicked] = useState<PickedBackup | null>(null);
  const pick = useMutation<PickedBackup | null, CommandErrorReply>({
    mutationFn: () => api.pickBackupFile(t("backup.pickTitle"), t("backup.filterName")),
    onSuccess: (reply) => {
      if (reply) setPicked(reply);
    },
  });
  const restore = useWorkspaceMutation((path: string) => api.restoreBackup(path), holdsDatabase("restore"));
  const pending = pick.isPending || restore.isPending;
  const actionError = restore.error ?? pick.error;
  const entries = picked ? formatCount(Number(picked.manifest.entryCount)) : "";

  const mainRef = useRef<HTMLElement>(null);
  useTakesOverFocus(mainRef);
  return (
    <CentredScreen regionRef={mainRef} className="flex max-w-2xl flex-col gap-4">
      <Notice
        tone="danger"
        title={t("start.failedTitle")}
        action={
          <Button className="min-h-11" onClick={onRetry} disabled={retrying}>
            {t("common.retry")}
          </Button>
        }
      >
        <p>{startFailureText(t, error)}</p>
      </Notice>
      <div className="flex flex-col items-start gap-3 rounded-xl border border-border bg-card p-5">
        <p>{t("backup.restoreOffer")}</p>
        <Button variant="outline" className="min-h-11" disabled={pending} onClick={() => pick.mutate()}>
          {t("backup.restoreButton")}
        </Button>
      </div>
      {actionError && (
        <Notice tone="danger" title={t("common.actionFailed")}>
          {errorText(t, actionError)}
        </Notice>
      )}
      <ConfirmDialog
        open={picked !== null}
        onOpenChange={(open) => {
          if (!open) setPicked(null);
        }}
        title={t("backup.confirmTitle")}
        description={
          picked ? t("backup.confirmText", { when: manifestWhen(picked.manifest.createdAt), entries }) : ""
        }
        confirmLabel={t("backup.confirm")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => {
          if (picked) restore.mutate(picked.path);
        }}
      />
    </CentredScreen>
  );
}
