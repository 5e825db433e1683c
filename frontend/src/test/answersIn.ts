// Waiting for the answers a screen asked for before checking what it leaves out.
import type { QueryClient } from "@tanstack/react-query";
import { waitFor } from "@testing-library/react";
import { expect } from "vitest";

/**
 * Resolves once no query is on its way. A screen that is still waiting often looks like one that chose to show
 * nothing, so a check that something is absent reads the answered screen only after this.
 */
export async function answersIn(client: QueryClient): Promise<void> {
  await waitFor(() => expect(client.isFetching()).toBe(0));
}
