// Hooks every screen shares: the workspace, the active book, the lock status, and refreshing after changes.
import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { useTranslation } from "react-i18next";
import { api } from "../bridge/api";
import type { CommandErrorReply } from "../bridge/errors";
import type { Book, LockStatus, Workspace } from "../bridge/shapes";
import { useToast } from "../components/Toast";
import { KEEP_ON_REFRESH, queryKeys } from "./queryClient";

export function useWorkspace() {
  return useQuery<Workspace, CommandErrorReply>({ queryKey: queryKeys.workspace, queryFn: api.getWorkspace, staleTime: Infinity });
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

export function refreshData(client: QueryClient): Promise<void> {
  return client.invalidateQueries({ predicate: (query) => !KEEP_ON_REFRESH.has(firstKey(query.queryKey)) });
}

/** Marks every shown query stale so that it fetches again; the workspace, app info and previews stay. */
export function useRefreshData(): () => Promise<void> {
  const client = useQueryClient();
  return useCallback(() => refreshData(client), [client]);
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

/** A mutation around one of the commands that answer with the workspace; the reply goes straight into the cache. */
export function useWorkspaceMutation<TArgs>(call: (args: TArgs) => Promise<Workspace>) {
  const client = useQueryClient();
  return useMutation<Workspace, CommandErrorReply, TArgs>({
    mutationFn: call,
    onSuccess: async (workspace) => {
      client.setQueryData(queryKeys.workspace, workspace);
      await refreshData(client);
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
      if (posted > 0) parts.push(t("recurring.autoPosted", { n: posted }));
      if (locked > 0) parts.push(t("recurring.autoLocked", { n: locked }));
      if (failed > 0) parts.push(t("recurring.autoFailed", { n: failed }));
      toast(parts.join(" "));
    },
    [client, toast, t],
  );
}
