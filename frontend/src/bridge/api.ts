// Typed call functions of the frame's commands; each builds its argument object with the keys the command reads.
import { todayLocal } from "../format/dates";
import { callCommand, callWorkspaceCommand, loadAppInfo } from "./call";
import type {
  AmountPreview,
  AppInfo,
  CurrencyOption,
  LockStatus,
  PickedBackup,
  ProfileOption,
  RecurringRunResult,
  Workspace,
} from "./shapes";

export const api = {
  getAppInfo: (): Promise<AppInfo> => loadAppInfo(),
  getWorkspace: (): Promise<Workspace> => callWorkspaceCommand("get_workspace", {}),
  listProfiles: (): Promise<ProfileOption[]> => callCommand("list_profiles", {}),
  listCurrencies: (): Promise<CurrencyOption[]> => callCommand("list_currencies", {}),

  completeSetup: (profile: string, name: string): Promise<Workspace> =>
    callWorkspaceCommand("complete_setup", { profiles: [profile], name }),
  createBook: (profiles: string[], name: string, currency: string | null = null): Promise<Workspace> =>
    callWorkspaceCommand("create_book", { profiles, name, currency }),
  setActiveBook: (bookId: number): Promise<Workspace> => callWorkspaceCommand("set_active_book", { bookId }),
  createDemo: (profile: string): Promise<Workspace> =>
    callWorkspaceCommand("create_demo", { profile, today: todayLocal() }),
  removeDemo: (): Promise<Workspace> => callWorkspaceCommand("remove_demo", {}),
  restoreBackup: (path: string): Promise<Workspace> => callWorkspaceCommand("restore_backup", { path }),
  pickBackupFile: (title: string, filterName: string): Promise<PickedBackup | null> =>
    callCommand("pick_backup_file", { title, filterName }),

  previewAmount: (bookId: number, text: string, currency: string | null = null): Promise<AmountPreview> =>
    callCommand("preview_amount", { bookId, text, currency }),

  getLockStatus: (): Promise<LockStatus> => callCommand("get_lock_status", {}),
  unlockApp: (password: string): Promise<LockStatus> => callCommand("unlock_app", { password }),
  /** The reply is the new one-time recovery code. */
  resetAppLock: (code: string, newPassword: string): Promise<string> =>
    callCommand("reset_app_lock", { code, new: newPassword }),

  runRecurring: (bookId: number): Promise<RecurringRunResult> =>
    callCommand("run_recurring", { bookId, today: todayLocal() }),
  openPromotion: (id: string): Promise<unknown> => callCommand("open_promotion", { id }),

  undoTransaction: (bookId: number, entryId: number): Promise<unknown> =>
    callCommand("undo_transaction", { bookId, entryId }),
  restoreTransaction: (bookId: number, entryId: number): Promise<unknown> =>
    callCommand("restore_transaction", { bookId, entryId }),
};
