// The one place that touches the desktop shell's host object; everything else calls commands through callCommand.

export interface HostBridge {
  /** Resolves with the reply's JSON value; rejects with an error reply object or a plain text. */
  invoke(name: string, args: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __ORVANTA_BRIDGE__?: HostBridge;
  }
}

/**
 * The shell defines the object in a document-start script, and test pages inject it the same way,
 * so it is looked up at every call instead of being captured once at start.
 */
export function hostBridge(): HostBridge | undefined {
  if (typeof window === "undefined") return undefined;
  const bridge = window.__ORVANTA_BRIDGE__;
  return bridge !== null && typeof bridge === "object" && typeof bridge.invoke === "function" ? bridge : undefined;
}

/** Whether the page runs inside the shell. */
export function insideShell(): boolean {
  return hostBridge() !== undefined;
}
