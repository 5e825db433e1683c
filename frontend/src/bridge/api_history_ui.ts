// Typed call functions and reply records of the history and cancelled-entries tabs, the period lock and the data check.
import { todayLocal } from "../format/dates";
import { callCommand } from "./call";

export interface CancelledEntryRow {
  id: number;
  date: string;
  kind: string;
  description: string | null;
  /** Minor units of the book's base currency. */
  amount: string;
  account: string | null;
  category: string | null;
  voidedAt: string;
  locked: boolean;
}

export interface CancelledPage {
  rows: CancelledEntryRow[];
  count: number;
}

export interface DataCheckResult {
  ok: boolean;
  problems: string[];
  /** Posted entries of all books together. */
  entries: number;
}

export interface PeriodLock {
  lockDate: string | null;
  lockedEntries: number;
}

export type HistoryGroup = "all" | "created" | "edited" | "cancelled" | "imports" | "locks";
export const HISTORY_GROUPS: readonly HistoryGroup[] = ["all", "created", "edited", "cancelled", "imports", "locks"];

export interface HistoryChange {
  field: string;
  before: string | null;
  after: string | null;
}

export interface HistoryItem {
  id: number;
  at: string;
  action: string;
  entryId: number | null;
  kind: string | null;
  date: string | null;
  description: string | null;
  /** Minor units of the book's base currency. */
  amount: string | null;
  account: string | null;
  category: string | null;
  changes: HistoryChange[];
  fileName: string | null;
  rows: number | null;
}

export interface HistoryPage {
  items: HistoryItem[];
  count: number;
}

/** The server answers at most this many rows per call; the screens page by the same step. */
export const PAGE_SIZE = 100;

export const historyUiApi = {
  listCancelled: (bookId: number, offset: number): Promise<CancelledPage> =>
    callCommand("list_cancelled", { bookId, offset }),
  restoreTransaction: (bookId: number, entryId: number): Promise<unknown> =>
    callCommand("restore_transaction", { bookId, entryId }),
  getHistory: (bookId: number, group: HistoryGroup, offset: number): Promise<HistoryPage> =>
    callCommand("get_history", { bookId, group, offset }),
  getEntryHistory: (bookId: number, entryId: number): Promise<HistoryItem[]> =>
    callCommand("get_entry_history", { bookId, entryId }),
  getPeriodLock: (bookId: number): Promise<PeriodLock> => callCommand("get_period_lock", { bookId }),
  /** A null date removes the lock. */
  setPeriodLock: (bookId: number, lockDate: string | null, today: string = todayLocal()): Promise<PeriodLock> =>
    callCommand("set_period_lock", { bookId, lockDate, today }),
  checkData: (): Promise<DataCheckResult> => callCommand("check_data", {}),
};
