// The providers around the whole application, outermost first: appearance, query cache, tooltips, router.
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { RouterProvider } from "react-router";
import { TooltipProvider } from "../components/Tooltip";
import { ThemeProvider } from "../format/theme";

type Router = Parameters<typeof RouterProvider>[0]["router"];

export function App({ queryClient, router }: { queryClient: QueryClient; router: Router }) {
  return (
    <ThemeProvider>
      <QueryClientProvider client={queryClient}>
        <TooltipProvider delayDuration={300}>
          <RouterProvider router={router} />
        </TooltipProvider>
      </QueryClientProvider>
    </ThemeProvider>
  );
}
