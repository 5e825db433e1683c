// Start of the page: catalogue first, then the router and the query client, rendered into #root.
import "@fontsource-variable/inter/wght.css";
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import { makeQueryClient } from "./app/queryClient";
import { prefetchFirstScreen } from "./app/firstScreen";
import { makeRouter } from "./app/router";
import { setupI18n } from "./i18n";
import { revealMessages } from "./components/revealMessages";

setupI18n();
// Turkish letters and the lira sign come from the font's second file: asked for now, it is in before the first screen is
// laid out, which then needs no second layout and paint when the file arrives.
void document.fonts?.load('1em "Inter Variable"', "ğşİ₺").catch(() => undefined);

const rootElement = document.getElementById("root");
if (!rootElement) throw new Error("Kök öğe (#root) bulunamadı");

revealMessages(document.body);

const router = makeRouter();
const queryClient = makeQueryClient();
prefetchFirstScreen(queryClient, router.state.location.pathname === "/");

createRoot(rootElement).render(
  <StrictMode>
    <App queryClient={queryClient} router={router} />
  </StrictMode>,
);
