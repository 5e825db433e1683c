// The start draws the home screen once, with its figures, rather than empty first and again when they arrive: each
// start-up call goes out the moment the answer it depends on is in, not a render later, and the gate renders the
// frame out of sight while the figures are on their way, so that only its layout and paint are left once they are in.
// Past a short wait the frame shows and the figures follow it as on any visit.
import { queryOptions, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { ledgerApi, ledgerKeys, type Dashboard } from "../bridge/api_ledger_a";
import type { CommandErrorReply } from "../bridge/errors";
import type { LockStatus, Workspace } from "../bridge/shapes";
import { todayLocal } from "../format/dates";
import { workspaceQuery } from "./hooks";
import { queryKeys } from "./queryClient";

/** The longest the frame is held back; a big book's figures take longer and then follow the frame. */
export const FIRST_SCREEN_WAIT_MS = 150;

/**
 * The figures fetched for the held frame count as fresh until the frame is shown, not for a span of time: on a busy
 * machine the home may mount well after they came in, and must still not ask for them again.
 */
const handedOver = new WeakSet<object>();
const handoverOf = new WeakMap<QueryClient, object>();
const pendingFigures = new WeakMap<QueryClient, Promise<void>>();

/** Ends the handover once the shown frame has mounted on it; later visits of the home ask as usual. */
function endHandover(client: QueryClient): void {
  const query = handoverOf.get(client);
  if (!query) return;
  handoverOf.delete(client);
  handedOver.delete(query);
}

export function dashboardQuery(bookId: number, today: string) {
  return queryOptions<Dashboard, CommandErrorReply>({
    queryKey: ledgerKeys.dashboard(bookId, today),
    queryFn: () => ledgerApi.getDashboard(bookId, today),
    // The home mounting on the answer fetched for it at start does not ask for it again.
    staleTime: (query) => (query.state.dataUpdateCount === 1 && handedOver.has(query) ? Infinity : 0),
  });
}

/**
 * Asks for the workspace as soon as the lock status says unlocked, and for the home screen's figures as soon as the
 * first workspace names a book, if the page opens at home. The gates' own queries then find these calls under way.
 */
export function prefetchFirstScreen(client: QueryClient, opensAtHome: boolean): void {
  const unsubscribe = client.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || event.action.type !== "success") return;
    const name = event.query.queryKey[0];
    if (name === queryKeys.lockStatus[0]) {
      const status = event.query.state.data as LockStatus;
      if (!status.locked && client.getQueryState(queryKeys.workspace) === undefined) void client.prefetchQuery(workspaceQuery);
    } else if (name === queryKeys.workspace[0]) {
      unsubscribe();
      const book = (event.query.state.data as Workspace).activeBook;
      if (!book || !opensAtHome) return;
      const figures = dashboardQuery(book.id, todayLocal());
      const fresh = client.getQueryData(figures.queryKey) === undefined;
      pendingFigures.set(client, client.prefetchQuery(figures));
      const query = client.getQueryCache().find({ queryKey: figures.queryKey, exact: true });
      if (fresh && query) {
        handedOver.add(query);
        handoverOf.set(client, query);
      }
    }
  });
}

/** Whether the gate, which has the workspace once `workspaceIn`, still holds the frame back; it holds only once. */
export function useFirstScreenHeld(workspaceIn: boolean): boolean {
  const client = useQueryClient();
  const [released, setReleased] = useState(false);
  const figures = workspaceIn && !released ? pendingFigures.get(client) : undefined;
  const held = figures !== undefined;
  useEffect(() => {
    if (!figures) return;
    let live = true;
    const release = () => {
      pendingFigures.delete(client);
      if (live) setReleased(true);
    };
    const timer = setTimeout(release, FIRST_SCREEN_WAIT_MS);
    void figures.finally(release);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [figures, client]);
  const shown = workspaceIn && !held;
  useEffect(() => {
    if (!shown) return;
    // The shown frame's own effects ran before this one, so the home has taken the figures by now. A microtask later,
    // because the development build mounts the newly shown effects a second time right after this pass.
    queueMicrotask(() => endHandover(client));
  }, [shown, client]);
  return held;
}
