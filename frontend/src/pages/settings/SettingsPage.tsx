// The settings page: eight tabs chosen by the address's "tab" parameter, switched without new history steps.
import { useTranslation } from "react-i18next";
import { useSearchParams } from "react-router";
import { cn } from "../../components/cn";
import { NotYetAvailable } from "../unavailable/NotYetAvailable";
import { HistoryTab } from "./HistoryTab";
import { AboutTab } from "./AboutTab";
import { AppearanceTab } from "./AppearanceTab";
import { BackupTab } from "./BackupTab";
import { BookTab } from "./BookTab";
import { CancelledTab } from "./CancelledTab";
import { CategoriesTab } from "./CategoriesTab";
import { SecurityTab } from "./SecurityTab";

export const SETTINGS_TABS = [
  { id: "book", labelKey: "settings.tabBook" },
  { id: "categories", labelKey: "settings.tabCategories" },
  { id: "backup", labelKey: "settings.tabBackup" },
  { id: "security", labelKey: "settings.tabSecurity" },
  { id: "cancelled", labelKey: "settings.tabCancelled" },
  { id: "history", labelKey: "settings.tabHistory" },
  { id: "appearance", labelKey: "settings.tabAppearance" },
  { id: "about", labelKey: "settings.tabAbout" },
] as const;

export type SettingsTabId = (typeof SETTINGS_TABS)[number]["id"];

export function settingsTabOf(value: string | null): SettingsTabId {
  return SETTINGS_TABS.find((tab) => tab.id === value)?.id ?? "book";
}

/** The tab that a key pressed on the tab list moves to: the arrows go round, Home and End go to either end. */
function tabAfterKey(current: SettingsTabId, key: string): SettingsTabId | null {
  const index = SETTINGS_TABS.findIndex((tab) => tab.id === current);
  const last = SETTINGS_TABS.length - 1;
  const target =
    key === "ArrowRight" ? (index + 1) % SETTINGS_TABS.length
    : key === "ArrowLeft" ? (index + last) % SETTINGS_TABS.length
    : key === "Home" ? 0
    : key === "End" ? last
    : null;
  return target === null ? null : SETTINGS_TABS[target].id;
}

export function SettingsPage() {
  const { t } = useTranslation();
  const [params, setParams] = useSearchParams();
  const selected = settingsTabOf(params.get("tab"));
  const choose = (tab: SettingsTabId) => {
    const next = new URLSearchParams(params);
    next.set("tab", tab);
    setParams(next, { replace: true });
  };
  return (
    <div className="flex flex-col gap-6">
      {/* The tabs stay put when the chosen tab's panel is shorter than the content area was scrolled (as it is
          while it loads): they stick where they stand unscrolled, over a band that hides what scrolls above them. */}
      <div
        role="tablist"
        aria-label={t("settings.tabsLabel")}
        className="sticky top-6 z-10 flex flex-wrap gap-1 border-b border-border bg-background before:absolute before:inset-x-0 before:bottom-full before:h-6 before:bg-background"
        onKeyDown={(event) => {
          const next = tabAfterKey(selected, event.key);
          if (next === null) return;
          event.preventDefault();
          choose(next);
          document.getElementById(`settings-tab-${next}`)?.focus();
        }}
      >
        {SETTINGS_TABS.map((tab) => {
          const active = tab.id === selected;
          return (
            <button
              key={tab.id}
              type="button"
              role="tab"
              id={`settings-tab-${tab.id}`}
              aria-selected={active}
              aria-controls="settings-panel"
              // One stop for the whole list on Tab; the arrows move within it.
              tabIndex={active ? 0 : -1}
              onClick={() => choose(tab.id)}
              className={cn(
                "-mb-px min-h-11 border-b-2 px-4 py-2",
                "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
                active ? "border-primary font-medium text-primary" : "border-transparent text-muted-foreground hover:text-foreground",
              )}
            >
              <span className="steady-weight" data-text={t(tab.labelKey)}>
                {t(tab.labelKey)}
              </span>
            </button>
          );
        })}
      </div>
      <div role="tabpanel" id="settings-panel" aria-labelledby={`settings-tab-${selected}`}>
        {selected === "book" ? (
          <BookTab />
        ) : selected === "categories" ? (
          <CategoriesTab />
        ) : selected === "backup" ? (
          <BackupTab />
        ) : selected === "security" ? (
          <SecurityTab />
        ) : selected === "history" ? (
          <HistoryTab />
        ) : selected === "cancelled" ? (
          <CancelledTab />
        ) : selected === "appearance" ? (
          <AppearanceTab />
        ) : selected === "about" ? (
          <AboutTab />
        ) : (
          <NotYetAvailable />
        )}
      </div>
    </div>
  );
}
