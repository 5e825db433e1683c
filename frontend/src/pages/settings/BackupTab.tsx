// The backup tab: what is backed up and where, backup now, restore from a picked file, and the automatic backup rules.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { holdsDatabase } from "../../app/databaseWait";
import { useWorkspaceMutation } from "../../app/hooks";
import { ledgerKeys } from "../../bridge/api_ledger_a";
import {
  byteSizeText,
  settingsSecApi,
  type BackupSettings,
  type BackupStatus,
  type PickedBackupFile,
} from "../../bridge/api_settings_sec";
import type { CommandErrorReply } from "../../bridge/errors";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/Dialog";
import { Notice } from "../../components/Notice";
import { useToast } from "../../components/Toast";
import { formatDateTime } from "../../format/dates";
import { formatCount } from "../../format/numbers";
import { errorText, storedCodeText } from "../../i18n/errorText";

/** A stored timestamp that does not parse is shown as it stands rather than breaking the whole tab. */
export function timestampText(text: string): string {
  try {
    return formatDateTime(text);
  } catch {
    return text;
  }
}

function useBackupStatus() {
  return useQuery<BackupStatus, CommandErrorReply>({
    queryKey: ledgerKeys.backupStatus,
    queryFn: settingsSecApi.getBackupStatus,
  });
}

function useStoreStatus() {
  const client = useQueryClient();
  return (status: BackupStatus) => client.setQueryData(ledgerKeys.backupStatus, status);
}

export function BackupTab() {
  const { t } = useTranslation();
  const status = useBackupStatus();
  if (status.isPending) return <LoadingState />;
  if (status.isError) {
    return (
      <Notice
        tone="danger"
        title={t("common.loadFailed")}
        action={
          <Button variant="outline" className="min-h-11" onClick={() => void status.refetch()}>
            {t("common.retry")}
          </Button>
        }
      >
        {errorText(t, status.error)}
      </Notice>
    );
  }
  return (
    <div className="flex flex-col gap-6">
      <BackupCard status={status.data} />
      <AutoBackupCard status={status.data} />
    </div>
  );
}

function BackupCard({ status }: { status: BackupStatus }) {
  const { t } = useTranslation();
  const toast = useToast();
  const storeStatus = useStoreStatus();
  const [picked, setPicked] = useState<PickedBackupFile | null>(null);
  const backup = useMutation<BackupStatus, CommandErrorReply>({
    mutationFn: () => settingsSecApi.backupNow(),
    ...holdsDatabase("backup"),
    onSuccess: (reply) => {
      storeStatus(reply);
      toast(t("backup.done"));
    },
  });
  const pick = useMutation<PickedBackupFile | null, CommandErrorReply>({
    mutationFn: () => settingsSecApi.pickBackupFile(t("backup.pickFileTitle"), t("backup.fileKind")),
    onSuccess: (reply) => {
      if (reply) setPicked(reply);
    },
  });
  const restore = useWorkspaceMutation((path: string) => settingsSecApi.restoreBackup(path), holdsDatabase("restore"));
  const actionError = backup.error ?? pick.error ?? restore.error;
  const reason = storedCodeText(t, status.lastFailureCode ?? "backup_failed", "backup_failed");

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("backup.title")}</CardTitle>
        <CardDescription>{t("backup.description")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-5">
        <dl className="grid grid-cols-1 gap-x-6 gap-y-2 sm:grid-cols-[auto_1fr]">
          <dt className="text-muted-foreground">{t("backup.last")}</dt>
          <dd>{status.lastBackupAt === null ? t("backup.never") : timestampText(status.lastBackupAt)}</dd>
          <dt className="text-muted-foreground">{t("backup.count")}</dt>
          <dd>{t("backup.countValue", { count: formatCount(status.backupCount), size: byteSizeText(status.totalBytes) })}</dd>
          <dt className="text-muted-foreground">{t("backup.location")}</dt>
          <dd className="break-all">{status.location}</dd>
        </dl>
        {status.lastFailureAt !== null && (
          <Notice tone="danger" title={t("backup.failedTitle")}>
            {t("backup.failedBody", { when: timestampText(status.lastFailureAt), reason })}
          </Notice>
        )}
        {status.sameDiskAsData && (
          <Notice tone="warning" title={t("backup.sameDiskTitle")}>
            {t("backup.sameDiskBody")}
          </Notice>
        )}
        <div className="flex flex-wrap gap-3">
          <Button size="lg" className="min-h-11" busy={backup.isPending} onClick={() => backup.mutate()}>
            {backup.isPending ? t("backup.running") : t("backup.now")}
          </Button>
          <Button
            size="lg"
            variant="outline"
            className="min-h-11"
            disabled={pick.isPending || restore.isPending}
            onClick={() => pick.mutate()}
          >
            {t("backup.restore")}
          </Button>
        </div>
        {actionError && (
          <Notice tone="danger" title={t("common.actionFailed")}>
            {errorText(t, actionError)}
          </Notice>
        )}
      </CardContent>
      <RestoreDialog
        picked={picked}
        restoring={restore.isPending}
        onCancel={() => setPicked(null)}
        onConfirm={(file) =>
          restore.mutate(file.path, {
            onSuccess: () => toast(t("backup.restored")),
            onSettled: () => setPicked(null),
          })
        }
      />
    </Card>
  );
}

function RestoreDialog({
  picked,
  restoring,
  onCancel,
  onConfirm,
}: {
  picked: PickedBackupFile | null;
  restoring: boolean;
  onCancel: () => void;
  onConfirm: (file: PickedBackupFile) => void;
}) {
  const { t } = useTranslation();
  const manifest = picked?.manifest;
  return (
    <Dialog
      open={picked !== null}
      onOpenChange={(open) => {
        if (!open && !restoring) onCancel();
      }}
    >
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("backup.restoreTitle")}</DialogTitle>
          <DialogDescription>{t("backup.restoreBody")}</DialogDescription>
        </DialogHeader>
        {manifest && (
          <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-2">
            <dt className="text-muted-foreground">{t("backup.restoreDate")}</dt>
            <dd>{timestampText(manifest.createdAt)}</dd>
            <dt className="text-muted-foreground">{t("backup.restoreBooks")}</dt>
            <dd>{manifest.bookNames.join(", ")}</dd>
            <dt className="text-muted-foreground">{t("backup.restoreEntries")}</dt>
            <dd className="tabular">{formatCount(manifest.entryCount)}</dd>
          </dl>
        )}
        <DialogFooter>
          <Button variant="outline" className="min-h-11" disabled={restoring} onClick={onCancel}>
            {t("common.cancel")}
          </Button>
          <Button className="min-h-11" disabled={restoring} onClick={() => picked && onConfirm(picked)}>
            {t("backup.restoreConfirm")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

const FREQUENCIES = [
  [1, "backup.frequencyDaily"],
  [7, "backup.frequencyWeekly"],
  [30, "backup.frequencyMonthly"],
] as const;
const KEEPS = [
  [30, "backup.keep30"],
  [90, "backup.keep90"],
  [365, "backup.keep365"],
  [0, "backup.keepForever"],
] as const;
const MAX_SIZES = [
  [100, "backup.max100"],
  [500, "backup.max500"],
  [2048, "backup.max2048"],
  [0, "backup.maxUnlimited"],
] as const;

type NumberKey = "frequencyDays" | "keepDays" | "maxTotalMb";

function AutoBackupCard({ status }: { status: BackupStatus }) {
  const { t } = useTranslation();
  const storeStatus = useStoreStatus();
  const checkId = useId();
  const { settings } = status;
  const save = useMutation<BackupStatus, CommandErrorReply, BackupSettings>({
    mutationFn: (next) => settingsSecApi.saveBackupSettings(next),
    onSuccess: storeStatus,
  });
  const client = useQueryClient();
  const pickFolder = useMutation<string | null, CommandErrorReply>({
    mutationFn: () => settingsSecApi.pickBackupFolder(t("backup.pickFolderTitle")),
    onSuccess: (folder) => {
      if (folder === null) return;
      // The dialog may stay open while other choices are saved; the folder goes onto the settings stored by then.
      const latest = client.getQueryData<BackupStatus>(ledgerKeys.backupStatus)?.settings ?? settings;
      save.mutate({ ...latest, location: folder });
    },
  });
  // Each new attempt clears the other's error, so the notice shows the outcome of the last save or folder pick.
  const settingsError = pickFolder.error ?? save.error;
  const saveWith = (next: BackupSettings) => {
    if (!pickFolder.isPending) pickFolder.reset();
    save.mutate(next);
  };

  const group = (key: NumberKey, legendKey: string, options: ReadonlyArray<readonly [number, string]>) => (
    <ChoiceGroup<string>
      legend={t(legendKey)}
      value={String(settings[key])}
      onChange={(value) => saveWith({ ...settings, [key]: Number(value) })}
      options={options.map(([value, labelKey]) => ({ value: String(value), label: t(labelKey) }))}
    />
  );

  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("backup.autoTitle")}</CardTitle>
        <CardDescription>{t("backup.autoDescription")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">
        <label htmlFor={checkId} className="flex min-h-11 items-center gap-3">
          <input
            id={checkId}
            type="checkbox"
            className="size-5"
            checked={settings.autoEnabled}
            onChange={(event) => saveWith({ ...settings, autoEnabled: event.target.checked })}
          />
          {t("backup.autoEnabled")}
        </label>
        {settings.autoEnabled && (
          <>
            {group("frequencyDays", "backup.frequency", FREQUENCIES)}
            {group("keepDays", "backup.keep", KEEPS)}
            {group("maxTotalMb", "backup.maxSize", MAX_SIZES)}
          </>
        )}
        <div className="flex flex-col gap-2">
          <span className="font-medium">{t("backup.location")}</span>
          <span className="break-all">{status.location}</span>
          <div className="flex flex-wrap gap-3">
            <Button
              variant="outline"
              className="min-h-11"
              disabled={pickFolder.isPending || save.isPending}
              onClick={() => {
                save.reset();
                pickFolder.mutate();
              }}
            >
              {t("backup.changeLocation")}
            </Button>
            {settings.location !== null && (
              <Button variant="outline" className="min-h-11" disabled={save.isPending} onClick={() => saveWith({ ...settings, location: null })}>
                {t("backup.resetLocation")}
              </Button>
            )}
          </div>
          <p className="text-sm text-muted-foreground">{t("backup.locationHint")}</p>
        </div>
        {settingsError && (
          <Notice tone="danger" title={t("backup.settingsFailed")}>
            {errorText(t, settingsError)}
          </Notice>
        )}
      </CardContent>
    </Card>
  );
}
