// The route table under the root gate.
import { createHashRouter, type RouteObject } from "react-router";
import { ActivitiesPage, FarmPage, LivestockPage } from "../pages/activities/ActivityPages";
import { BudgetPage } from "../pages/budget/BudgetPage";
import { CalendarPage } from "../pages/calendar/CalendarPage";
import { DebtsPage } from "../pages/debts/DebtsPage";
import { GoalsPage } from "../pages/goals/GoalsPage";
import { GoldPage } from "../pages/gold/GoldPage";
import { ImportPage } from "../pages/import/ImportPage";
import { LoansPage } from "../pages/loans/LoansPage";
import { RecurringPage } from "../pages/recurring/RecurringPage";
import { ReportsPage } from "../pages/reports/ReportsPage";
import { AccountsPage } from "../pages/accounts/AccountsPage";
import { AllBooksPage } from "../pages/all-books/AllBooksPage";
import { HelpPage } from "../pages/help/HelpPage";
import { HomePage } from "../pages/home/HomePage";
import { NotFoundPage } from "../pages/not-found/NotFoundPage";
import { PeoplePage } from "../pages/people/PeoplePage";
import { SettingsPage } from "../pages/settings/SettingsPage";
import { TransactionsPage } from "../pages/transactions/TransactionsPage";
import { RootGate } from "./gates";

export const routes: RouteObject[] = [
  {
    path: "/",
    element: <RootGate />,
    children: [
      { index: true, element: <HomePage /> },
      { path: "debts", element: <DebtsPage /> },
      { path: "loans", element: <LoansPage /> },
      { path: "calendar", element: <CalendarPage /> },
      { path: "recurring", element: <RecurringPage /> },
      { path: "budget", element: <BudgetPage /> },
      { path: "farm", element: <FarmPage /> },
      { path: "livestock", element: <LivestockPage /> },
      { path: "activities", element: <ActivitiesPage /> },
      { path: "goals", element: <GoalsPage /> },
      { path: "gold", element: <GoldPage /> },
      { path: "reports", element: <ReportsPage /> },
      { path: "import", element: <ImportPage /> },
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
