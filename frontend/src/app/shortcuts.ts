// The keyboard shortcuts of the main layout, shared with the list on the appearance tab.

export type ShortcutId = "toggleSidebar" | "openSettings" | "goHome";

export interface Shortcut {
  id: ShortcutId;
  key: string;
  display: string;
  labelKey: string;
}

export const SHORTCUTS: readonly Shortcut[] = [
  { id: "toggleSidebar", key: "b", display: "Ctrl+B", labelKey: "nav.shortcutToggleSidebar" },
  { id: "openSettings", key: ",", display: "Ctrl+,", labelKey: "nav.shortcutOpenSettings" },
  { id: "goHome", key: "1", display: "Ctrl+1", labelKey: "nav.shortcutGoHome" },
];

type KeyLike = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

export function matchShortcut(event: KeyLike): Shortcut | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return null;
  const key = event.key.toLowerCase();
  return SHORTCUTS.find((shortcut) => shortcut.key === key) ?? null;
}
