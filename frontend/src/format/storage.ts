// The preferences kept in the web view's local storage; unreadable storage or unknown values fall back to defaults.

export type ThemeChoice = "light" | "dark" | "system";
export type FontScale = "normal" | "large" | "xlarge";

export const STORAGE_KEYS = {
  theme: "ov.ui.theme",
  fontScale: "ov.ui.fontScale",
  sidebarCollapsed: "ov.ui.sidebarCollapsed",
  lastAccountPrefix: "ov.lastAccount.",
} as const;

function readKey(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeKey(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or disabled storage keeps the choice for this run only.
  }
}

function oneOf<T extends string>(value: string | null, allowed: readonly T[]): T | null {
  return value !== null && (allowed as readonly string[]).includes(value) ? (value as T) : null;
}

export function readTheme(): ThemeChoice {
  return oneOf(readKey(STORAGE_KEYS.theme), ["light", "dark", "system"] as const) ?? "system";
}

export function writeTheme(theme: ThemeChoice): void {
  writeKey(STORAGE_KEYS.theme, theme);
}

export function readFontScale(): FontScale {
  return oneOf(readKey(STORAGE_KEYS.fontScale), ["normal", "large", "xlarge"] as const) ?? "normal";
}

export function writeFontScale(scale: FontScale): void {
  writeKey(STORAGE_KEYS.fontScale, scale);
}

/** The stored menu state, or null when nothing usable is stored. */
export function readSidebarCollapsed(): boolean | null {
  const value = oneOf(readKey(STORAGE_KEYS.sidebarCollapsed), ["true", "false"] as const);
  return value === null ? null : value === "true";
}

export function writeSidebarCollapsed(collapsed: boolean): void {
  writeKey(STORAGE_KEYS.sidebarCollapsed, collapsed ? "true" : "false");
}

/** The account remembered for a book's income and expense form, when it reads as a positive integer. */
export function readLastAccount(bookId: number): number | null {
  const value = readKey(STORAGE_KEYS.lastAccountPrefix + String(bookId));
  if (value === null || !/^[1-9]\d*$/.test(value)) return null;
  const id = Number(value);
  return Number.isSafeInteger(id) ? id : null;
}

export function writeLastAccount(bookId: number, accountId: number): void {
  writeKey(STORAGE_KEYS.lastAccountPrefix + String(bookId), String(accountId));
}
