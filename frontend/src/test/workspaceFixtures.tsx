// Renders a screen inside a given workspace (several books, modules), as the workspace gate would have loaded it.
import { useQueryClient } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { queryKeys } from "../app/queryClient";
import type { Book, Workspace } from "../bridge/shapes";
import { renderWithProviders } from "./renderWithProviders";
import { book } from "./stubBridge";

function WithWorkspace({ workspace, children }: { workspace: Workspace; children: ReactNode }) {
  const client = useQueryClient();
  if (!client.getQueryData(queryKeys.workspace)) client.setQueryData(queryKeys.workspace, workspace);
  return <>{children}</>;
}

export function workspaceOf(active: Book, others: Book[] = [], extra: Partial<Workspace> = {}): Workspace {
  return { setupComplete: true, activeBook: active, books: [active, ...others], modules: [], ...extra };
}

export function renderInWorkspace(node: ReactNode, workspace: Workspace = workspaceOf(book(4, "Ev") as Book)) {
  return renderWithProviders(<WithWorkspace workspace={workspace}>{node}</WithWorkspace>);
}

/** Lets debounced previews and pending replies settle. */
export async function settle(ms = 320) {
  const { act } = await import("@testing-library/react");
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, ms));
  });
}
