// The cache rules: what a refresh leaves alone, what a lock discards, and the app_locked observer.
import { describe, expect, it } from "vitest";
import { applyLockStatus, refreshData } from "./hooks";
import { makeQueryClient, queryKeys } from "./queryClient";
import { errorReply, installBridge } from "../test/stubBridge";

function seeded() {
  const client = makeQueryClient();
  client.setQueryData(queryKeys.lockStatus, { enabled: true, locked: false, waitSeconds: 0 });
  client.setQueryData(queryKeys.workspace, { setupComplete: true });
  client.setQueryData(queryKeys.appInfo, { version: "1" });
  client.setQueryData(queryKeys.amountPreview(1, "TRY", "5"), { minor: "500" });
  client.setQueryData(["transactions", 1], []);
  client.setQueryData(["accounts", 1], []);
  return client;
}

const stale = (client: ReturnType<typeof makeQueryClient>, key: readonly unknown[]) =>
  client.getQueryState(key)?.isInvalidated ?? null;

describe("cache rules", () => {
  it("a refresh marks every query stale except the workspace, app info and previews", async () => {
    const client = seeded();
    await refreshData(client);
    expect(stale(client, queryKeys.workspace)).toBe(false);
    expect(stale(client, queryKeys.appInfo)).toBe(false);
    expect(stale(client, queryKeys.amountPreview(1, "TRY", "5"))).toBe(false);
    expect(stale(client, queryKeys.lockStatus)).toBe(true);
    expect(stale(client, ["transactions", 1])).toBe(true);
  });

  it("a locked status discards every other cached reply", () => {
    const client = seeded();
    applyLockStatus(client, { enabled: true, locked: true, waitSeconds: 0 });
    expect(client.getQueryData(queryKeys.lockStatus)).toEqual({ enabled: true, locked: true, waitSeconds: 0 });
    expect(client.getQueryCache().getAll().map((query) => query.queryKey[0])).toEqual(["lock-status"]);
  });

  it("an unlocked status keeps the replies but marks them all stale", () => {
    const client = seeded();
    applyLockStatus(client, { enabled: true, locked: false, waitSeconds: 0 });
    expect(client.getQueryData(["accounts", 1])).toEqual([]);
    expect(stale(client, ["accounts", 1])).toBe(true);
    expect(stale(client, queryKeys.workspace)).toBe(true);
    expect(stale(client, queryKeys.lockStatus)).toBe(false);
  });

  it.each([
    ["app_locked", true],
    ["period_locked", false],
  ])("a failed query answered with %s marks the lock status stale: %s", async (code, expected) => {
    installBridge({});
    const client = seeded();
    await client
      .fetchQuery({
        queryKey: ["dashboard", 1],
        queryFn: () => Promise.reject(errorReply(code)),
      })
      .catch(() => undefined);
    expect(stale(client, queryKeys.lockStatus)).toBe(expected);
  });

  it.each([
    ["app_locked", [queryKeys.lockStatus]],
    [
      "restored_database_not_opened",
      [
        queryKeys.lockStatus,
        queryKeys.workspace,
        queryKeys.appInfo,
        queryKeys.amountPreview(1, "TRY", "5"),
        ["transactions", 1],
        ["accounts", 1],
      ],
    ],
    ["restore_failed", []],
  ])("a failed mutation answered with %s marks stale what it may have outdated", async (code, expected) => {
    const client = seeded();
    const mutation = client.getMutationCache().build(client, {
      mutationFn: () => Promise.reject(errorReply(code)),
    });
    await mutation.execute(undefined).catch(() => undefined);
    const marked = client
      .getQueryCache()
      .getAll()
      .filter((query) => query.state.isInvalidated)
      .map((query) => JSON.stringify(query.queryKey));
    expect(new Set(marked)).toEqual(new Set(expected.map((key) => JSON.stringify(key))));
  });
});
