// Renders the whole application as the page does, over a stub bridge, at a given hash address.
import { render } from "@testing-library/react";
import { App } from "../app/App";
import { makeQueryClient } from "../app/queryClient";
import { prefetchFirstScreen } from "../app/firstScreen";
import { makeRouter } from "../app/router";

export function renderApp(hash = "#/") {
  window.location.hash = hash;
  const queryClient = makeQueryClient();
  const router = makeRouter();
  prefetchFirstScreen(queryClient, router.state.location.pathname === "/");
  const view = render(<App queryClient={queryClient} router={router} />);
  return { ...view, queryClient, router };
}
