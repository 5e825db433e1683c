// The frame around every screen once a book is active: menu, top bar, demo banner and the routed page.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Outlet, useLocation, useNavigate } from "react-router";
import { api } from "../bridge/api";
import { Button } from "../components/Button";
import { Notice } from "../components/Notice";
import { readSidebarCollapsed, writeSidebarCollapsed } from "../format/storage";
import { errorText } from "../i18n/errorText";
import { useWorkspace, useWorkspaceMutation } from "./hooks";
import { pageTitleKey, visibleNavEntries } from "./navigation";
import { matchShortcut } from "./shortcuts";
import { useTakesOverFocus } from "./screenFocus";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";
import { useAutoRecurring } from "./useAutoRecurring";

export const NARROW_WINDOW_PX = 1280;

function dialogOpen(): boolean {
  return document.querySelector('[role="dialog"][data-state="open"], [role="alertdialog"][data-state="open"]') !== null;
}

function initialCollapsed(): boolean {
  return readSidebarCollapsed() ?? window.innerWidth < NARROW_WINDOW_PX;
}

function DemoBanner({ setupComplete }: { setupComplete: boolean }) {
  const { t } = useTranslation();
  const remove = useWorkspaceMutation(() => api.removeDemo());
  return (
    <Notice
      tone="info"
      title={t("demo.bannerTitle")}
      action={
        <Button
          variant="outline"
          className="min-h-11"
          busy={remove.isPending}
          onClick={() => remove.mutate(undefined)}
        >
          {t(setupComplete ? "demo.remove" : "demo.removeAndCreate")}
        </Button>
      }
    >
      <p>{t("demo.bannerText")}</p>
      {remove.error && (
        <p role="alert" className="mt-2 font-medium text-destructive">
          {errorText(t, remove.error)}
        </p>
      )}
    </Notice>
  );
}

export function MainLayout() {
  const { t } = useTranslation();
  const { data: workspace } = useWorkspace();
  const location = useLocation();
  const navigate = useNavigate();
  const [collapsed, setCollapsed] = useState(initialCollapsed);
  const mainRef = useRef<HTMLElement>(null);
  const activeBook = workspace?.activeBook ?? null;

  useAutoRecurring(activeBook ? activeBook.id : null);

  const entries = workspace ? visibleNavEntries(workspace) : [];
  const title = t(pageTitleKey(entries, location.pathname));

  useEffect(() => {
    document.title = `${title}${t("app.titleSeparator")}${t("app.name")}`;
  }, [title, t]);

  const toggle = () => {
    setCollapsed((previous) => {
      writeSidebarCollapsed(!previous);
      return !previous;
    });
  };
  const toggleRef = useRef(toggle);
  toggleRef.current = toggle;

  // Attached while the frame is committed, not after it is painted: a shortcut pressed the
  // moment the menu shows would otherwise find no listener and be lost.
  useLayoutEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = matchShortcut(event);
      if (!shortcut) return;
      event.preventDefault();
      if (shortcut.id === "toggleSidebar") toggleRef.current();
      // An open panel or dialog may hold what the user typed: leaving the screen would drop it without a word,
      // so the screen stays until the dialog is closed.
      else if (dialogOpen()) return;
      else if (shortcut.id === "openSettings") void navigate("/settings");
      else void navigate("/");
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [navigate]);

  useTakesOverFocus(mainRef);

  // The demo banner goes with the demo book, and the focus on its button would fall to the page body with it.
  const demoShown = activeBook?.isSample ?? false;
  const demoWasShown = useRef(demoShown);
  useLayoutEffect(() => {
    if (demoWasShown.current && !demoShown && document.activeElement === document.body) mainRef.current?.focus();
    demoWasShown.current = demoShown;
  }, [demoShown]);

  if (!workspace || !activeBook) return null;

  return (
    <div className="app-frame relative flex h-screen overflow-clip bg-background text-foreground">
      <a
        href="#main-content"
        onClick={(event) => {
          event.preventDefault();
          mainRef.current?.focus();
        }}
        className="sr-only focus:not-sr-only focus:fixed focus:top-2 focus:left-2 focus:z-[60] focus:rounded-md focus:bg-primary focus:px-4 focus:py-2 focus:text-primary-foreground"
      >
        {t("app.skipToContent")}
      </a>
      <Sidebar entries={entries} collapsed={collapsed} onToggle={toggle} />
      <div className="flex min-w-0 flex-1 flex-col">
        <TopBar title={title} workspace={workspace} />
        <main
          id="main-content"
          ref={mainRef}
          tabIndex={-1}
          className="app-main flex-1 overflow-y-auto focus:outline-none"
        >
          <div className="mx-auto flex w-full max-w-[90rem] flex-col gap-6 p-6">
            {activeBook.isSample && <DemoBanner setupComplete={workspace.setupComplete} />}
            <Outlet />
          </div>
        </main>
      </div>
    </div>
  );
}
