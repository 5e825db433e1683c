// Typed call functions and reply records of the backup tab and the application-lock card of the settings.
import { todayLocal } from "../format/dates";
import { callCommand, callWorkspaceCommand } from "./call";
import type { LockStatus, Workspace } from "./shapes";

export interface BackupSettings {
  autoEnabled: boolean;
  frequencyDays: number;
  keepDays: number;
  maxTotalMb: number;
  /** Null while the program's own folder is in use. */
  location: string | null;
}

export interface BackupStatus {
  settings: BackupSettings;
  location: string;
  lastBackupAt: string | null;
  lastBackupDate: string | null;
  lastBackupFile: string | null;
  backupCount: number;
  totalBytes: number;
  sameDiskAsData: boolean;
  locationLooksSynced: boolean;
  lastFailureAt: string | null;
  lastFailureCode: string | null;
}

export interface BackupManifestView {
  format: number;
  appVersion: string;
  schemaVersion: number;
  createdAt: string;
  reason: string;
  databaseBytes: number;
  databaseSha256: string;
  bookNames: string[];
  entryCount: number;
}

export interface PickedBackupFile {
  path: string;
  manifest: BackupManifestView;
}

export const settingsSecApi = {
  getBackupStatus: (): Promise<BackupStatus> => callCommand("get_backup_status", {}),
  saveBackupSettings: (settings: BackupSettings): Promise<BackupStatus> =>
    callCommand("save_backup_settings", { settings }),
  backupNow: (today: string = todayLocal()): Promise<BackupStatus> => callCommand("backup_now", { today }),
  pickBackupFolder: (title: string): Promise<string | null> => callCommand("pick_backup_folder", { title }),
  pickBackupFile: (title: string, filterName: string): Promise<PickedBackupFile | null> =>
    callCommand("pick_backup_file", { title, filterName }),
  restoreBackup: (path: string): Promise<Workspace> => callWorkspaceCommand("restore_backup", { path }),

  lockApp: (): Promise<LockStatus> => callCommand("lock_app", {}),
  /** The three that set a password answer with the new one-time recovery code. */
  enableAppLock: (password: string): Promise<string> => callCommand("enable_app_lock", { password }),
  changeAppLockPassword: (current: string, newPassword: string): Promise<string> =>
    callCommand("change_app_lock_password", { current, new: newPassword }),
  disableAppLock: (password: string): Promise<null> => callCommand("disable_app_lock", { password }),
};

const KB = 1024;
const MB = 1024 * KB;
const GB = 1024 * MB;

const oneDecimal = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 1 });
const whole = new Intl.NumberFormat("tr-TR", { maximumFractionDigits: 0 });

/** Sizes in units of 1,024; a KB value is raised to the next whole number so a non-empty folder never reads 0 KB. */
export function byteSizeText(bytes: number): string {
  if (bytes >= GB) return scaled(bytes / GB, "GB");
  if (bytes >= MB) return scaled(bytes / MB, "MB");
  return `${whole.format(Math.ceil(bytes / KB))} KB`;
}

function scaled(value: number, unit: string): string {
  return `${(value >= 10 ? whole : oneDecimal).format(value)} ${unit}`;
}
