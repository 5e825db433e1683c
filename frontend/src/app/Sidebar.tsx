// The collapsible menu: product mark, the sections with their links, the version line and the toggle.
import { BookOpen, PanelLeftClose, PanelLeftOpen } from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { Link, useLocation } from "react-router";
import { Button } from "../components/Button";
import { cn } from "../components/cn";
import { Tooltip } from "../components/Tooltip";
import { useAppInfo } from "./hooks";
import { NAV_SECTIONS, isEntryActive, type NavEntry } from "./navigation";

export function ProductMark({ className }: { className?: string }) {
  return (
    <span className={cn("flex size-9 shrink-0 items-center justify-center rounded-lg bg-primary text-primary-foreground", className)}>
      <BookOpen aria-hidden="true" className="size-5" />
    </span>
  );
}

export function Sidebar({ entries, collapsed, onToggle }: { entries: NavEntry[]; collapsed: boolean; onToggle: () => void }) {
  const { t } = useTranslation();
  const location = useLocation();
  const appInfo = useAppInfo();
  const toggleLabel = t(collapsed ? "nav.expand" : "nav.collapse");
  const navRef = useRef<HTMLElement>(null);

  // On a low window the list scrolls; the entry of the screen shown is brought into its view, whichever way the
  // screen was reached (a shortcut, a link, the address). Only the list scrolls, never the page around it.
  useLayoutEffect(() => {
    const nav = navRef.current;
    const link = nav?.querySelector('[aria-current="page"]');
    if (!nav || !link) return;
    const list = nav.getBoundingClientRect();
    const entry = link.getBoundingClientRect();
    if (entry.top < list.top) nav.scrollTop -= list.top - entry.top;
    else if (entry.bottom > list.bottom) nav.scrollTop += entry.bottom - list.bottom;
  }, [location.pathname, entries.length, collapsed]);

  return (
    <aside
      data-collapsed={collapsed}
      className={cn(
        "app-sidebar flex h-full shrink-0 flex-col border-r border-sidebar-border bg-sidebar text-sidebar-foreground transition-[width] duration-150 print:hidden",
        collapsed ? "w-16" : "w-60",
      )}
    >
      <div className={cn("flex h-14 items-center gap-3 border-b border-sidebar-border", collapsed ? "justify-center" : "px-4")}>
        <ProductMark />
        {!collapsed && <span className="text-lg font-semibold">{t("app.name")}</span>}
      </div>
      {/* min-h-0 lets the list shrink below its content, so that it scrolls instead of pushing the foot away. */}
      <nav ref={navRef} aria-label={t("nav.mainMenu")} className="min-h-0 flex-1 overflow-y-auto py-3">
        {NAV_SECTIONS.map((section) => {
          const sectionEntries = entries.filter((entry) => entry.section === section.id);
          if (sectionEntries.length === 0) return null;
          return (
            <div key={section.id} className="mb-3">
              {!collapsed && (
                <p className="px-4 pb-1 text-xs font-semibold tracking-wide text-muted-foreground uppercase">
                  {t(section.labelKey)}
                </p>
              )}
              <ul className="flex flex-col gap-0.5 px-2">
                {sectionEntries.map((entry) => {
                  const active = isEntryActive(entry, location.pathname);
                  const label = t(entry.labelKey);
                  const Icon = entry.icon;
                  const link = (
                    <Link
                      to={entry.path}
                      aria-current={active ? "page" : undefined}
                      aria-label={collapsed ? label : undefined}
                      className={cn(
                        "flex min-h-10 items-center gap-3 rounded-md px-3 py-2 text-[0.95rem]",
                        "focus-visible:outline-none focus-visible:ring-[3px] focus-visible:ring-ring/60",
                        collapsed && "justify-center px-0",
                        active
                          ? "bg-sidebar-accent font-medium text-sidebar-accent-foreground"
                          : "hover:bg-sidebar-accent/60",
                      )}
                    >
                      <Icon aria-hidden="true" className="size-5 shrink-0" />
                      {!collapsed && <span className="truncate">{label}</span>}
                    </Link>
                  );
                  // The tooltip stays around the link when expanded, only shut: taking it away would put a new
                  // link in the old one's place, and Ctrl+B pressed on an entry would drop the focus to the page.
                  return (
                    <li key={entry.id}>
                      <Tooltip content={label} disabled={!collapsed}>
                        {link}
                      </Tooltip>
                    </li>
                  );
                })}
              </ul>
            </div>
          );
        })}
      </nav>
      <div className={cn("flex items-center gap-2 border-t border-sidebar-border p-2", collapsed ? "justify-center" : "justify-between")}>
        {!collapsed && (
          <span className="tabular px-2 text-sm text-muted-foreground">
            {appInfo.data ? t("nav.version", { version: appInfo.data.version }) : ""}
          </span>
        )}
        <Tooltip content={toggleLabel}>
          <Button variant="ghost" size="icon" aria-label={toggleLabel} aria-expanded={!collapsed} onClick={onToggle}>
            {collapsed ? <PanelLeftOpen aria-hidden="true" /> : <PanelLeftClose aria-hidden="true" />}
          </Button>
        </Tooltip>
      </div>
    </aside>
  );
}
