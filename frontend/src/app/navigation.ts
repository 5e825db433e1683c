// The menu entries, which of them a book shows, and the page title that follows from the current path.
import {
  BriefcaseBusiness,
  Beef,
  CalendarDays,
  ChartColumn,
  CircleQuestionMark,
  Coins,
  FileSpreadsheet,
  HandCoins,
  House,
  Landmark,
  LibraryBig,
  PiggyBank,
  Repeat,
  Settings,
  Sprout,
  Target,
  TrendingDown,
  TrendingUp,
  Users,
  Wallet,
  type LucideIcon,
} from "lucide-react";
import type { ModuleId, Workspace } from "../bridge/shapes";

export type NavSection = "main" | "system";

export interface NavEntry {
  id: string;
  path: string;
  labelKey: string;
  icon: LucideIcon;
  section: NavSection;
  module?: ModuleId;
  needsSeveralBooks?: boolean;
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { id: "home", path: "/", labelKey: "nav.home", icon: House, section: "main" },
  { id: "income", path: "/income", labelKey: "nav.income", icon: TrendingUp, section: "main" },
  { id: "expense", path: "/expense", labelKey: "nav.expense", icon: TrendingDown, section: "main" },
  { id: "accounts", path: "/accounts", labelKey: "nav.accounts", icon: Wallet, section: "main", module: "accounts" },
  { id: "debts", path: "/debts", labelKey: "nav.debts", icon: HandCoins, section: "main", module: "debts" },
  { id: "loans", path: "/loans", labelKey: "nav.loans", icon: Landmark, section: "main", module: "loans" },
  { id: "people", path: "/people", labelKey: "nav.people", icon: Users, section: "main", module: "people" },
  { id: "calendar", path: "/calendar", labelKey: "nav.calendar", icon: CalendarDays, section: "main", module: "calendar" },
  { id: "recurring", path: "/recurring", labelKey: "nav.recurring", icon: Repeat, section: "main", module: "recurring" },
  { id: "budget", path: "/budget", labelKey: "nav.budget", icon: PiggyBank, section: "main", module: "budget" },
  { id: "farm", path: "/farm", labelKey: "nav.farm", icon: Sprout, section: "main", module: "farm" },
  { id: "livestock", path: "/livestock", labelKey: "nav.livestock", icon: Beef, section: "main", module: "livestock" },
  {
    id: "activities",
    path: "/activities",
    labelKey: "nav.activities",
    icon: BriefcaseBusiness,
    section: "main",
    module: "activities",
  },
  { id: "goals", path: "/goals", labelKey: "nav.goals", icon: Target, section: "main", module: "goals" },
  { id: "gold", path: "/gold", labelKey: "nav.gold", icon: Coins, section: "main", module: "gold" },
  { id: "allBooks", path: "/all-books", labelKey: "nav.allBooks", icon: LibraryBig, section: "main", needsSeveralBooks: true },
  { id: "reports", path: "/reports", labelKey: "nav.reports", icon: ChartColumn, section: "main" },
  { id: "import", path: "/import", labelKey: "nav.import", icon: FileSpreadsheet, section: "system" },
  { id: "settings", path: "/settings", labelKey: "nav.settings", icon: Settings, section: "system" },
  { id: "help", path: "/help", labelKey: "nav.help", icon: CircleQuestionMark, section: "system" },
];

export const NAV_SECTIONS: ReadonlyArray<{ id: NavSection; labelKey: string }> = [
  { id: "main", labelKey: "nav.sectionMain" },
  { id: "system", labelKey: "nav.sectionSystem" },
];

/** Books that are neither the demo book nor archived. */
export function realBookCount(workspace: Workspace): number {
  return workspace.books.filter((book) => !book.isSample && !book.archived).length;
}

function activitiesLabelKey(profiles: readonly string[]): string {
  if (profiles.length > 0 && profiles.every((profile) => profile === "freelancer")) return "nav.activitiesFreelancer";
  if (profiles.length > 0 && profiles.every((profile) => profile === "ecommerce")) return "nav.activitiesEcommerce";
  return "nav.activities";
}

/** The entries the menu shows for the workspace's active book, with the activities label fitted to its purposes. */
export function visibleNavEntries(workspace: Workspace): NavEntry[] {
  // A module missing from the list counts as shown; only an explicit false hides it.
  const hidden = new Set(workspace.modules.filter((entry) => entry.visible === false).map((entry) => entry.id));
  const severalBooks = realBookCount(workspace) >= 2;
  const profiles = workspace.activeBook?.profiles ?? [];
  return NAV_ENTRIES.filter((entry) => {
    if (entry.module && hidden.has(entry.module)) return false;
    if (entry.needsSeveralBooks && !severalBooks) return false;
    return true;
  }).map((entry) => (entry.id === "activities" ? { ...entry, labelKey: activitiesLabelKey(profiles) } : entry));
}

export function normalisePath(path: string): string {
  if (path.length <= 1) return path || "/";
  const trimmed = path.replace(/\/+$/, "");
  return trimmed === "" ? "/" : trimmed;
}

/** The label key of the visible entry at the path, or that of the not-found title. */
export function pageTitleKey(entries: readonly NavEntry[], path: string): string {
  const current = normalisePath(path);
  return entries.find((entry) => entry.path === current)?.labelKey ?? "notFound.title";
}

export function isEntryActive(entry: NavEntry, path: string): boolean {
  const current = normalisePath(path);
  return entry.path === "/" ? current === "/" : current === entry.path || current.startsWith(`${entry.path}/`);
}
