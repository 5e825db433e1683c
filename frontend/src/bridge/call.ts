// Calling a command: the single road from every screen to the back end, with rejection normalisation and shape checks.
import { clientError, normaliseRejection } from "./errors";
import type { CommandName } from "./registry";
import { isAppInfo, isWorkspace, type AppInfo, type Workspace } from "./shapes";
import { hostBridge } from "./transport";

export type CommandArgs = Record<string, unknown>;

/** Resolves with the decoded reply, or rejects with a CommandErrorReply and nothing else. */
export async function callCommand<T = unknown>(name: CommandName, args: CommandArgs = {}): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) throw clientError("backend_unavailable");
  let reply: unknown;
  try {
    reply = await bridge.invoke(name, args);
  } catch (rejection) {
    throw normaliseRejection(rejection);
  }
  return reply as T;
}

/** The commands whose reply is the whole workspace. */
export type WorkspaceCommand =
  | "get_workspace"
  | "complete_setup"
  | "create_book"
  | "set_vat_enabled"
  | "rename_book"
  | "set_active_book"
  | "set_book_archived"
  | "delete_book"
  | "change_profiles"
  | "set_module_visible"
  | "create_demo"
  | "remove_demo"
  | "restore_backup";

export async function callWorkspaceCommand(name: WorkspaceCommand, args: CommandArgs = {}): Promise<Workspace> {
  const reply = await callCommand(name, args);
  if (!isWorkspace(reply)) throw clientError("invalid_response");
  return reply;
}

export async function loadAppInfo(): Promise<AppInfo> {
  const reply = await callCommand("get_app_info", {});
  if (!isAppInfo(reply)) throw clientError("invalid_response");
  return reply;
}
