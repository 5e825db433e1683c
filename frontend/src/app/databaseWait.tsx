// Why a screen waits: the long operation that holds the database, as the back end tells it (an import, its undo, the
// automatic backup) or as this page knows it from its own calls still running (a backup, a restore, an export…).
import { useIsFetching, useIsMutating, useMutationState, useQuery, type Mutation } from "@tanstack/react-query";
import { useEffect, useState, useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { importApi, type ProgressView } from "../bridge/api_import";
import { progressHeadlineKey } from "../pages/import/importLogic";

/** The page's own calls that hold the database for a long while, with the text that names each. */
const OWN_OPERATION_TEXT = {
  import: "import.running",
  undo: "import.progressUndoing",
  backup: "backup.running",
  restore: "wait.restore",
  export: "wait.export",
  check: "wait.check",
  deleteBook: "wait.deleteBook",
} as const;

export type HoldingOperation = keyof typeof OWN_OPERATION_TEXT;

/** Options of a mutation whose command holds the database for a long while; the screens that wait name it. */
export function holdsDatabase(operation: HoldingOperation) {
  return { meta: { holdsDatabase: operation } };
}

/** How long a wait goes unexplained: shorter waits pass before a line could be read. */
export const WAIT_EXPLAINED_AFTER_MS = 500;
export const HOLDER_POLL_MS = 500;

const HOLDER_KEY = ["progress", "holder"] as const;

function ownOperation(mutation: Mutation<unknown, Error, unknown, unknown>): HoldingOperation | undefined {
  const operation = mutation.meta?.holdsDatabase;
  return typeof operation === "string" && operation in OWN_OPERATION_TEXT ? (operation as HoldingOperation) : undefined;
}

/**
 * The catalogue key of what holds the database. The back end's word comes first: while the automatic backup writes,
 * the page's own backup or export waits behind it too. Of the page's own calls the oldest is the one most likely
 * holding the database; the later ones queue behind it.
 */
export function holderTextKey(view: ProgressView | undefined, own: readonly HoldingOperation[]): string | null {
  if (view?.autoBackup) return "wait.autoBackup";
  if (view?.active && view.kind !== null) {
    if (view.stage === null) return view.kind === "import" ? "import.running" : "import.progressUndoing";
    return progressHeadlineKey(view.stage, view.kind);
  }
  const first = own[0];
  return first === undefined ? null : OWN_OPERATION_TEXT[first];
}

/** Once `active` has held for `ms` without a break, the moment it did; null before and after. */
function useHeldSince(active: boolean, ms: number): number | null {
  const [since, setSince] = useState<number | null>(null);
  useEffect(() => {
    setSince(null);
    if (!active) return;
    const timer = window.setTimeout(() => setSince(Date.now()), ms);
    return () => window.clearTimeout(timer);
  }, [active, ms]);
  return active ? since : null;
}

/**
 * The text of what holds the database, once `waiting` has lasted long enough to explain; null before, and when
 * nothing known holds it (the wait is the query's own work). The back end is asked only meanwhile, by a command
 * that answers without the database.
 */
export function useDatabaseHolder(waiting: boolean): string | null {
  const { t } = useTranslation();
  const explainedSince = useHeldSince(waiting, WAIT_EXPLAINED_AFTER_MS);
  const own = useMutationState({
    filters: { status: "pending", predicate: (mutation) => ownOperation(mutation) !== undefined },
    select: (mutation) => ownOperation(mutation) as HoldingOperation,
  });
  const progress = useQuery({
    // Each wait asks afresh: an answer left from an earlier one would name an operation that has ended.
    queryKey: [...HOLDER_KEY, explainedSince],
    queryFn: importApi.getProgress,
    enabled: explainedSince !== null,
    refetchInterval: HOLDER_POLL_MS,
    gcTime: 0,
  });
  if (explainedSince === null) return null;
  // Until the back end has answered, only the page's own calls can be named.
  const key = holderTextKey(progress.isFetched ? progress.data : undefined, own);
  return key === null ? null : t(key);
}

// The first loads on screen now; the top bar leaves the explaining to them while there are any.
let loadingShown = 0;
const loadingListeners = new Set<() => void>();
function changeLoadingShown(by: number) {
  loadingShown += by;
  for (const listener of loadingListeners) listener();
}
function subscribeLoading(listener: () => void) {
  loadingListeners.add(listener);
  return () => loadingListeners.delete(listener);
}

/** A screen's first load: "Yükleniyor…", and after a moment what it waits behind. */
export function LoadingState({ wholeWindow = false }: { wholeWindow?: boolean }) {
  const { t } = useTranslation();
  useEffect(() => {
    changeLoadingShown(1);
    return () => changeLoadingShown(-1);
  }, []);
  const holder = useDatabaseHolder(true);
  return (
    <div role="status" data-slot="loading" className="flex flex-col gap-1 text-muted-foreground">
      <p>{t("common.loading")}</p>
      {holder !== null && (
        <>
          <p className="font-medium text-foreground">{holder}</p>
          <p className="text-sm">{t(wholeWindow ? "wait.start" : "wait.screen")}</p>
        </>
      )}
    </div>
  );
}

function isHolderPoll(queryKey: readonly unknown[]): boolean {
  return queryKey[0] === "progress";
}

/**
 * For waits that leave a screen on show (a list refetching, a form saving): the name of what holds the database.
 * Polls and the holding calls themselves are not waits; first loads say it themselves.
 */
export function useScreenWait(): string | null {
  const fetching = useIsFetching({ predicate: (query) => !isHolderPoll(query.queryKey) });
  const saving = useIsMutating({ predicate: (mutation) => ownOperation(mutation) === undefined });
  const loadings = useSyncExternalStore(subscribeLoading, () => loadingShown);
  return useDatabaseHolder(fetching + saving > 0 && loadings === 0);
}

/** The line the top bar shows in the promotion's place while a screen waits. */
export function WaitLine({ text }: { text: string }) {
  const { t } = useTranslation();
  return (
    <p role="status" title={t("wait.other")} className="flex min-w-0 items-center gap-2 rounded-md bg-muted px-3 py-1.5 text-sm font-medium">
      <span aria-hidden="true" className="size-2 shrink-0 animate-pulse rounded-full bg-primary" />
      <span className="truncate">{text}</span>
    </p>
  );
}
