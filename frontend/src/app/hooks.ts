// Hooks every screen shares: the workspace, the active book, the lock status, and refreshing after changes.
import {
  queryOptions,
  useMutation,
  useQuery,
  useQueryClient,
  type MutationMeta,
  type QueryClient,
  type QueryKey,
} from "@tanstack/react-query";
import { useCallback } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../bridge/api";
import type { CommandErrorReply } from "../bridge/errors";
import type { Book, LockStatus, Workspace } from "../bridge/shapes";
import { useToast } from "../components/Toast";
import { KEEP_ON_REFRESH, queryKeys } from "./queryClient";
import { formatCount } from "../format/numbers";

export const workspaceQuery = queryOptions<Workspace, CommandErrorReply>({
  queryKey: queryKeys.workspace,
  queryFn: api.getWorkspace,
  staleTime: Infinity,
});

export function useWorkspace() {
  return useQuery(workspaceQuery);
}

export function useActiveBook(): Book {
  const { data } = useWorkspace();
  const book = data?.activeBook;
  if (!book) throw new Error("Etkin defter yok: bu ekran kurulumdan önce çizilmemeli");
  return book;
}

export function useLockStatus() {
  return useQuery<LockStatus, CommandErrorReply>({
    queryKey: queryKeys.lockStatus,
    queryFn: api.getLockStatus,
    staleTime: Infinity,
  });
}

export function useAppInfo() {
  return useQuery({ queryKey: queryKeys.appInfo, queryFn: api.getAppInfo, staleTime: Infinity, retry: false });
}

export function useProfiles() {
  return useQuery({ queryKey: queryKeys.profiles, queryFn: api.listProfiles, staleTime: Infinity });
}

export function useCurrencies(enabled = true) {
  return useQuery({ queryKey: queryKeys.currencies, queryFn: api.listCurrencies, staleTime: Infinity, enabled });
}

function firstKey(queryKey: readonly unknown[]): string {
  return typeof queryKey[0] === "string" ? queryKey[0] : "";
}

/**
 * Marks every query stale so that the shown ones fetch again; the workspace, app info and previews stay. The queries
 * under `drop` go first: they read what the change just settled or removed (a confirmed due date, a deleted book),
 * and asking for them again would only meet a refusal. A screen that shows such a query closes before it refreshes.
 */
export function refreshData(client: QueryClient, drop: readonly QueryKey[] = []): Promise<void> {
  for (const queryKey of drop) client.removeQueries({ queryKey });
  return client.invalidateQueries({ predicate: (query) => !KEEP_ON_REFRESH.has(firstKey(query.queryKey)) });
}

export function useRefreshData(): (drop?: readonly QueryKey[]) => Promise<void> {
  const client = useQueryClient();
  return useCallback((drop?: readonly QueryKey[]) => refreshData(client, drop), [client]);
}

/** The keys of every cached query of the books that the new workspace no longer holds; book data is keyed by book id. */
function queriesOfRemovedBooks(client: QueryClient, before: Workspace | undefined, after: Workspace): QueryKey[] {
  const kept = new Set(after.books.map((book) => book.id));
  const removed = new Set((before?.books ?? []).map((book) => book.id).filter((id) => !kept.has(id)));
  if (removed.size === 0) return [];
  return client
    .getQueryCache()
    .findAll({ predicate: (query) => typeof query.queryKey[1] === "number" && removed.has(query.queryKey[1]) })
    .map((query) => query.queryKey);
}

export function applyLockStatus(client: QueryClient, status: LockStatus): void {
  client.setQueryData(queryKeys.lockStatus, status);
  const others = { predicate: (query: { queryKey: readonly unknown[] }) => firstKey(query.queryKey) !== "lock-status" };
  if (status.locked) {
    // Nothing read before the lock may be shown after it.
    client.removeQueries(others);
  } else {
    void client.invalidateQueries(others);
  }
}

export function useApplyLockStatus(): (status: LockStatus) => void {
  const client = useQueryClient();
  return useCallback((status: LockStatus) => applyLockStatus(client, status), [client]);
}

/**
 * A mutation around one of the commands that answer with the workspace; the reply goes straight into the cache.
 * `meta` marks a command that holds the database for a long while (holdsDatabase).
 */
export function useWorkspaceMutation<TArgs>(call: (args: TArgs) => Promise<Workspace>, { meta }: { meta?: MutationMeta } = {}) {
  const client = useQueryClient();
  return useMutation<Workspace, CommandErrorReply, TArgs>({
    mutationFn: call,
    meta,
    onSuccess: async (workspace) => {
      const before = client.getQueryData<Workspace>(queryKeys.workspace);
      const gone = queriesOfRemovedBooks(client, before, workspace);
      client.setQueryData(queryKeys.workspace, workspace);
      await refreshData(client, gone);
    },
  });
}

/** Sends run_recurring for the book and reports what it posted in one toast. */
export function useRecurringRunner(): (bookId: number) => Promise<void> {
  const client = useQueryClient();
  const toast = useToast();
  const { t } = useTranslation();
  return useCallback(
    async (bookId: number) => {
      let result;
      try {
        result = await api.runRecurring(bookId);
      } catch {
        // A background run belongs to no screen; the lock observer still reacts to "app_locked".
        return;
      }
      const { posted, locked, failed } = result;
      if (!(posted > 0 || locked > 0 || failed > 0)) return;
      await refreshData(client);
      const parts: string[] = [];
      if (posted > 0) parts.push(t("recurring.autoPosted", { n: formatCount(posted) }));
      if (locked > 0) parts.push(t("recurring.autoLocked", { n: formatCount(locked) }));
      if (failed > 0) parts.push(t("recurring.autoFailed", { n: formatCount(failed) }));
      toast(parts.join(" "));
    },
    [client, toast, t],
  );
}
