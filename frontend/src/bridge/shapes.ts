// The reply records the frame reads, and the two shape checks made at the boundary before they reach the cache.

export type ModuleId =
  | "accounts"
  | "debts"
  | "loans"
  | "people"
  | "calendar"
  | "recurring"
  | "budget"
  | "farm"
  | "livestock"
  | "activities"
  | "goals"
  | "gold";

export interface Book {
  id: number;
  name: string;
  currency: string;
  profiles: string[];
  isSample: boolean;
  archived: boolean;
  vatEnabled: boolean;
}

export interface ModuleVisibility {
  id: string;
  visible: boolean;
}

export interface Workspace {
  setupComplete: boolean;
  activeBook: Book | null;
  books: Book[];
  modules: ModuleVisibility[];
}

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  dataDir: string;
  dataDirLooksSynced: boolean;
  schemaVersion: number;
  os: string;
  arch: string;
}

export interface LockStatus {
  enabled: boolean;
  locked: boolean;
  waitSeconds: number;
}

export interface ProfileOption {
  id: string;
  label: string;
  description: string;
  suggestedBookName: string;
}

export interface CurrencyOption {
  code: string;
  name: string;
  symbol: string;
}

export interface AmountPreview {
  minor: string;
  ambiguous: boolean;
}

export interface BackupManifest {
  createdAt: string;
  entryCount: number;
  [key: string]: unknown;
}

export interface PickedBackup {
  path: string;
  manifest: BackupManifest;
}

export interface RecurringRunResult {
  posted: number;
  locked: number;
  failed: number;
}

export interface PostingReply {
  entryId: number;
  duplicate: boolean;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function isWorkspace(value: unknown): value is Workspace {
  if (!isObject(value)) return false;
  if (typeof value.setupComplete !== "boolean") return false;
  if (!Array.isArray(value.books) || !Array.isArray(value.modules)) return false;
  // A missing key is a malformed reply, unlike an explicit null (no active book yet).
  if (!("activeBook" in value)) return false;
  return value.activeBook === null || isObject(value.activeBook);
}

export function isAppInfo(value: unknown): value is AppInfo {
  if (!isObject(value)) return false;
  const texts = ["name", "version", "identifier", "dataDir", "os", "arch"];
  if (!texts.every((key) => typeof value[key] === "string")) return false;
  if (typeof value.dataDirLooksSynced !== "boolean") return false;
  return typeof value.schemaVersion === "number" && Number.isInteger(value.schemaVersion);
}
