// A host bridge stand-in for tests: each command answers from a handler, and every call is recorded.

export type Handler = (args: Record<string, unknown>) => unknown;

export interface StubBridge {
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  callsOf(name: string): Array<Record<string, unknown>>;
}

/** A handler that throws is turned into a rejection with the thrown value, as the shell rejects a call. */
export function installBridge(handlers: Record<string, Handler>): StubBridge {
  const calls: StubBridge["calls"] = [];
  window.__ORVANTA_BRIDGE__ = {
    invoke: async (name: string, args: unknown) => {
      const record = (args ?? {}) as Record<string, unknown>;
      calls.push({ name, args: record });
      const handler = handlers[name];
      if (!handler) throw `unknown command ${name}`;
      return handler(record);
    },
  };
  return { calls, callsOf: (name) => calls.filter((call) => call.name === name).map((call) => call.args) };
}

export interface HeldReply {
  handler: Handler;
  answer(value: unknown): void;
  refuse(reason: unknown): void;
}

/**
 * A reply the test lets go when it chooses: it can see the call under way first and then wait for the screen to
 * settle, so a check that nothing was shown reads the screen after the answer was handled, not before it arrived.
 */
export function heldReply(): HeldReply {
  let settle: { answer: (value: unknown) => void; refuse: (reason: unknown) => void } | null = null;
  return {
    handler: () => new Promise((resolve, reject) => (settle = { answer: resolve, refuse: reject })),
    answer: (value) => settle!.answer(value),
    refuse: (reason) => settle!.refuse(reason),
  };
}

export function errorReply(code: string, params: Record<string, string> = {}, kind = "BUSINESS_RULE") {
  return { code, kind, messageKey: `errors.${code}`, params };
}

export const book = (id: number, name: string, extra: Partial<Record<string, unknown>> = {}) => ({
  id,
  name,
  currency: "TRY",
  profiles: ["personal"],
  isSample: false,
  archived: false,
  vatEnabled: false,
  ...extra,
});

export const appInfo = {
  name: "Orvanta",
  version: "1.4.0",
  identifier: "app.orvanta.desktop",
  dataDir: "/home/ayse/.local/share/orvanta",
  dataDirLooksSynced: false,
  schemaVersion: 8,
  os: "windows",
  arch: "x86_64",
};
