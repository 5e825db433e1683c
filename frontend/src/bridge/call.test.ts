// The bridge: how calls reach the shell, how rejections are normalised, and the two reply shape checks.
import { describe, expect, it } from "vitest";
import { callCommand, callWorkspaceCommand, loadAppInfo } from "./call";
import { clientError, isCommandErrorReply } from "./errors";
import { asyncCommands, commandMode, commands, isCommandName } from "./registry";
import { isAppInfo, isWorkspace } from "./shapes";
import { appInfo, book, errorReply, installBridge } from "../test/stubBridge";

const workspace = { setupComplete: true, activeBook: book(1, "Ev"), books: [book(1, "Ev")], modules: [] };

describe("callCommand", () => {
  it("rejects with backend_unavailable and sends nothing outside the shell", async () => {
    await expect(callCommand("get_workspace")).rejects.toEqual({
      kind: "ENVIRONMENT",
      code: "backend_unavailable",
      messageKey: "errors.backend_unavailable",
      params: {},
    });
  });

  it("finds a bridge the shell defines after the page has started", async () => {
    await expect(callCommand("get_lock_status")).rejects.toMatchObject({ code: "backend_unavailable" });
    const stub = installBridge({ get_lock_status: () => ({ enabled: false, locked: false, waitSeconds: 0 }) });
    await expect(callCommand("get_lock_status")).resolves.toEqual({ enabled: false, locked: false, waitSeconds: 0 });
    expect(stub.calls).toEqual([{ name: "get_lock_status", args: {} }]);
  });

  it("sends the arguments unchanged and resolves with the reply unchanged", async () => {
    const reply = { entryId: 7, duplicate: false, extra: [1, "x"] };
    const stub = installBridge({ add_transaction: () => reply });
    const args = { bookId: 3, income: false, input: { amount: "1.250,50" } };
    await expect(callCommand("add_transaction", args)).resolves.toBe(reply);
    expect(stub.callsOf("add_transaction")).toEqual([args]);
  });

  it("passes a well-formed error reply through untouched", async () => {
    const record = errorReply("lock_wrong_password", { remaining: "3" }, "VALIDATION");
    installBridge({
      unlock_app: () => {
        throw record;
      },
    });
    await expect(callCommand("unlock_app", { password: "x" })).rejects.toBe(record);
  });

  it.each([
    ["a plain text refusal", "invalid args `bookId` for command `get_dashboard`: expected i64"],
    ["an Error object", new Error("transport closed")],
    ["a params value that is a number", { ...errorReply("lock_wrong_password"), params: { remaining: 3 } }],
    ["params given as an array", { ...errorReply("period_locked"), params: [] }],
    ["params that are null", { ...errorReply("period_locked"), params: null }],
    ["a kind outside the five", { ...errorReply("period_locked"), kind: "FATAL" }],
    ["a lower-case kind", { ...errorReply("period_locked"), kind: "validation" }],
    ["a missing message key", { code: "period_locked", kind: "BUSINESS_RULE", params: {} }],
    ["a numeric code", { ...errorReply("period_locked"), code: 42 }],
    ["an array", [errorReply("period_locked")]],
    ["undefined", undefined],
  ])("turns %s into unexpected", async (_label, rejection) => {
    installBridge({
      get_workspace: () => {
        throw rejection;
      },
    });
    await expect(callCommand("get_workspace")).rejects.toEqual(clientError("unexpected"));
  });
});

describe("reply shape checks", () => {
  it.each([
    ["a full workspace", workspace, true],
    ["no active book yet", { ...workspace, activeBook: null }, true],
    ["activeBook missing", { setupComplete: true, books: [], modules: [] }, false],
    ["activeBook a text", { ...workspace, activeBook: "Ev" }, false],
    ["setupComplete a text", { ...workspace, setupComplete: "true" }, false],
    ["books not an array", { ...workspace, books: {} }, false],
    ["modules missing", { setupComplete: false, activeBook: null, books: [] }, false],
    ["null", null, false],
    ["an array", [workspace], false],
  ])("Workspace check: %s → %s", (_label, value, ok) => {
    expect(isWorkspace(value)).toBe(ok);
  });

  it.each([
    ["the full record", appInfo, true],
    ["schemaVersion 8.5", { ...appInfo, schemaVersion: 8.5 }, false],
    ["schemaVersion as text", { ...appInfo, schemaVersion: "8" }, false],
    ["dataDirLooksSynced as text", { ...appInfo, dataDirLooksSynced: "false" }, false],
    ["version missing", { ...appInfo, version: undefined }, false],
    ["arch a number", { ...appInfo, arch: 64 }, false],
    ["null", null, false],
  ])("AppInfo check: %s → %s", (_label, value, ok) => {
    expect(isAppInfo(value)).toBe(ok);
  });

  it("rejects a malformed workspace reply with invalid_response", async () => {
    installBridge({ set_active_book: () => ({ setupComplete: true, books: [], modules: [] }) });
    await expect(callWorkspaceCommand("set_active_book", { bookId: 2 })).rejects.toEqual(clientError("invalid_response"));
  });

  it("rejects a malformed app info with invalid_response and accepts a good one", async () => {
    installBridge({ get_app_info: () => ({ ...appInfo, schemaVersion: 8.5 }) });
    await expect(loadAppInfo()).rejects.toEqual(clientError("invalid_response"));
    installBridge({ get_app_info: () => appInfo });
    await expect(loadAppInfo()).resolves.toEqual(appInfo);
  });

  it("keeps an error reply of a workspace command as it is rather than checking its shape", async () => {
    const record = errorReply("book_archived");
    installBridge({
      set_active_book: () => {
        throw record;
      },
    });
    await expect(callWorkspaceCommand("set_active_book", { bookId: 2 })).rejects.toBe(record);
  });

  it("only error records pass the error test", () => {
    expect(isCommandErrorReply(errorReply("period_locked"))).toBe(true);
    expect(isCommandErrorReply({ ...errorReply("period_locked"), params: { a: "1", b: "2" } })).toBe(true);
  });
});

describe("command registry", () => {
  const names = Object.values(commands);

  it("has 130 unique names, each key the camel-case form of its name", () => {
    expect(names).toHaveLength(130);
    expect(new Set(names).size).toBe(130);
    for (const [key, name] of Object.entries(commands)) {
      expect(key).toBe(name.replace(/_([a-z])/g, (_m, letter: string) => letter.toUpperCase()));
      expect(name).toMatch(/^[a-z]+(_[a-z]+)+$/);
      expect(name.length).toBeGreaterThanOrEqual(8);
      expect(name.length).toBeLessThanOrEqual(24);
    }
    expect(commands.payOffLoan).toBe("pay_off_loan");
    expect(commands.getAppInfo).toBe("get_app_info");
  });

  it("covers every length from 8 to 24 bytes", () => {
    const lengths = new Set(names.map((name) => name.length));
    for (let length = 8; length <= 24; length++) expect(lengths.has(length)).toBe(true);
  });

  it("marks exactly the 21 asynchronous commands", () => {
    expect(asyncCommands.size).toBe(21);
    expect(names.filter((name) => commandMode(name) === "sync")).toHaveLength(109);
    for (const name of ["delete_book", "restore_backup", "unlock_app", "reset_app_lock", "check_data", "get_history"] as const) {
      expect(commandMode(name)).toBe("async");
    }
    for (const name of ["get_workspace", "lock_app", "run_recurring", "get_lock_status", "list_profiles"] as const) {
      expect(commandMode(name)).toBe("sync");
    }
  });

  it.each([
    ["get_workspace", true],
    ["Get_workspace", false],
    ["get_workspace ", false],
    ["getWorkspace", false],
    ["lock_ap", false],
  ])("knows %j: %s", (name, known) => {
    expect(isCommandName(name)).toBe(known);
  });
});
