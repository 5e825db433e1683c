// The route table under the root gate; screens of later work show the not-yet-available state inside the layout.
import { createHashRouter, type RouteObject } from "react-router";
import { AccountsPage } from "../pages/accounts/AccountsPage";
import { AllBooksPage } from "../pages/all-books/AllBooksPage";
import { HelpPage } from "../pages/help/HelpPage";
import { HomePage } from "../pages/home/HomePage";
import { NotFoundPage } from "../pages/not-found/NotFoundPage";
import { PeoplePage } from "../pages/people/PeoplePage";
import { SettingsPage } from "../pages/settings/SettingsPage";
import { TransactionsPage } from "../pages/transactions/TransactionsPage";
import { NotYetAvailable } from "../pages/unavailable/NotYetAvailable";
import { RootGate } from "./gates";

/** Paths whose screens belong to later work. */
export const PENDING_SCREEN_PATHS = [
  "debts",
  "loans",
  "calendar",
  "recurring",
  "budget",
  "farm",
  "livestock",
  "activities",
  "goals",
  "gold",
  "reports",
  "import",
] as const;

export const routes: RouteObject[] = [
  {
    path: "/",
    element: <RootGate />,
    children: [
      { index: true, element: <HomePage /> },
      // Each path mounts its own instance, so moving between two of them starts the screen afresh.
      ...PENDING_SCREEN_PATHS.map((path) => ({ path, element: <NotYetAvailable key={path} /> })),
      { path: "accounts", element: <AccountsPage /> },
      { path: "people", element: <PeoplePage /> },
      { path: "all-books", element: <AllBooksPage /> },
      { path: "income", element: <TransactionsPage key="income" income /> },
      { path: "expense", element: <TransactionsPage key="expense" income={false} /> },
      { path: "settings", element: <SettingsPage /> },
      { path: "help", element: <HelpPage /> },
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];

export function makeRouter() {
  return createHashRouter(routes);
}
