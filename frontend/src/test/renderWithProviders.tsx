// Renders one component inside the providers the screens rely on, with a fresh query client.
import { QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { makeQueryClient } from "../app/queryClient";
import { ToastProvider } from "../components/Toast";
import { TooltipProvider } from "../components/Tooltip";
import { ThemeProvider } from "../format/theme";

export function renderWithProviders(node: ReactNode, { path = "/" }: { path?: string } = {}) {
  const queryClient = makeQueryClient();
  const view = render(
    <ThemeProvider>
      <QueryClientProvider client={queryClient}>
        <TooltipProvider delayDuration={300}>
          <MemoryRouter initialEntries={[path]}>
            <ToastProvider closeLabel="Kapat">{node}</ToastProvider>
          </MemoryRouter>
        </TooltipProvider>
      </QueryClientProvider>
    </ThemeProvider>,
  );
  return { ...view, queryClient };
}
