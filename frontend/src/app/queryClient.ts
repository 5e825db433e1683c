// The one query client: no retries, no refetch on focus, and the shared observer that sends "app_locked" to the lock
// gate and drops everything read before a restore that went through but could not be read back.
import { MutationCache, QueryCache, QueryClient } from "@tanstack/react-query";
import { hasCode } from "../bridge/errors";

export const queryKeys = {
  lockStatus: ["lock-status"] as const,
  workspace: ["workspace"] as const,
  appInfo: ["app-info"] as const,
  profiles: ["profiles"] as const,
  currencies: ["currencies"] as const,
  amountPreview: (bookId: number, currency: string, text: string) => ["amount-preview", bookId, currency, text] as const,
};

/** Data that a general refresh leaves alone: it changes only through its own commands. */
export const KEEP_ON_REFRESH: ReadonlySet<string> = new Set(["workspace", "app-info", "amount-preview"]);

export function makeQueryClient(): QueryClient {
  let client: QueryClient | null = null;
  const onError = (error: unknown) => {
    if (hasCode(error, "app_locked")) void client?.invalidateQueries({ queryKey: queryKeys.lockStatus });
    // The backup is in place: nothing shown from the data it replaced may stay, the workspace included.
    else if (hasCode(error, "restored_database_not_opened")) void client?.invalidateQueries();
  };
  client = new QueryClient({
    queryCache: new QueryCache({ onError }),
    mutationCache: new MutationCache({ onError }),
    defaultOptions: {
      queries: { retry: false, refetchOnWindowFocus: false, staleTime: 0 },
      mutations: { retry: false },
    },
  });
  return client;
}
