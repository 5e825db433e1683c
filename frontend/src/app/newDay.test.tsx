// Screens left open across local midnight: what they ask for and show moves on to the new day without a visit, and a
// form's date that follows today is the day it is saved on.
import { act, fireEvent, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DAY_CHECK_MS } from "../format/today";
import { BudgetPage } from "../pages/budget/BudgetPage";
import { CalendarPage } from "../pages/calendar/CalendarPage";
import { HomePage } from "../pages/home/HomePage";
import { TransactionPanel } from "../pages/transactions/TransactionPanel";
import { account, category, dashboard, renderInBook } from "../test/ledgerFixtures";
import { appInfo, installBridge, type StubBridge } from "../test/stubBridge";
import { useAutoRecurring } from "./useAutoRecurring";

afterEach(() => vi.useRealTimers());

const BEFORE_MIDNIGHT = new Date(2028, 1, 29, 23, 59, 59);

function Runner() {
  useAutoRecurring(4);
  return null;
}

function backend(): StubBridge {
  return installBridge({
    get_dashboard: () => dashboard(),
    get_backup_status: () => ({ lastFailureAt: null }),
    get_app_info: () => appInfo,
    get_budget: ({ month }) => ({
      currency: "TRY",
      monthStart: month,
      monthEnd: month,
      totalSpent: "0",
      general: null,
      categories: [],
    }),
    get_calendar: ({ from, to }) => ({ currency: "TRY", from, to, items: [], overdue: [], inflowTotal: "0", outflowTotal: "0" }),
    run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }),
    list_categories: () => [category(8, "Market")],
    list_accounts: () => [account(1, "Cüzdan")],
    list_activity_options: () => [],
    preview_amount: () => ({ minor: "1000", ambiguous: false }),
    add_transaction: () => ({ entryId: 77, duplicate: false }),
  });
}

/**
 * Waits until the check holds, giving the bridge's replies and the renders they cause time to come in. Only the
 * interval and the date are faked, so this waits on real timeouts while the screen's day check waits for the test.
 */
async function answered(check: () => void) {
  for (let waited = 0; ; waited += 10) {
    try {
      check();
      return;
    } catch (failure) {
      if (waited >= 5000) throw failure;
    }
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
  }
}

describe("a screen left open across midnight", () => {
  const screens: Array<{ name: string; node: ReactNode; command: string; before: object; after: object; shows?: string }> = [
    {
      name: "home",
      node: <HomePage />,
      command: "get_dashboard",
      before: { bookId: 4, today: "2028-02-29" },
      after: { bookId: 4, today: "2028-03-01" },
    },
    {
      name: "budget",
      node: <BudgetPage />,
      command: "get_budget",
      before: { bookId: 4, month: "2028-02-01" },
      after: { bookId: 4, month: "2028-03-01" },
      shows: "Mart 2028",
    },
    {
      name: "calendar",
      node: <CalendarPage />,
      command: "get_calendar",
      before: { bookId: 4, from: "2028-02-01", to: "2028-02-29", today: "2028-02-29" },
      after: { bookId: 4, from: "2028-03-01", to: "2028-03-31", today: "2028-03-01" },
      shows: "Mart 2028",
    },
    {
      name: "recurring tick",
      node: <Runner />,
      command: "run_recurring",
      before: { bookId: 4, today: "2028-02-29" },
      after: { bookId: 4, today: "2028-03-01" },
    },
  ];

  it.each(screens)("$name asks for the new day within one check after midnight", async ({ node, command, before, after, shows }) => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    vi.setSystemTime(BEFORE_MIDNIGHT);
    const stub = backend();
    const { queryClient } = renderInBook(node);
    await answered(() => expect(stub.callsOf(command)).toEqual([before]));
    // Nothing else is on its way whose answer would draw the screen again by itself.
    await answered(() => expect(queryClient.isFetching()).toBe(0));

    act(() => {
      vi.advanceTimersByTime(DAY_CHECK_MS);
    });
    await answered(() => expect(stub.callsOf(command)).toEqual([before, after]));
    if (shows) await answered(() => expect(screen.getByText(shows)).toBeTruthy());
  });

  it("a month the user stepped to stays when the month turns, and going back follows this month again", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    vi.setSystemTime(BEFORE_MIDNIGHT);
    const stub = backend();
    const { queryClient } = renderInBook(<BudgetPage />);
    await answered(() => expect(stub.callsOf("get_budget")).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "Önceki ay" }));
    await answered(() => expect(screen.getByText("Ocak 2028")).toBeTruthy());
    await answered(() => expect(queryClient.isFetching()).toBe(0));
    act(() => {
      vi.advanceTimersByTime(DAY_CHECK_MS);
    });
    expect(screen.getByText("Ocak 2028")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Bu aya dön" }));
    await answered(() => expect(screen.getByText("Mart 2028")).toBeTruthy());
    expect(stub.callsOf("get_budget").map((args) => args.month)).toEqual(["2028-02-01", "2028-01-01", "2028-03-01"]);
  });
});

describe("an expense form's date across midnight", () => {
  // The form is opened at 23:59:35 on 29 February and saved at 00:00:20, before or after the screen's day check.
  const cases: Array<{ name: string; set: () => void; checked: boolean; saved: string }> = [
    { name: "left at its default", set: () => {}, checked: false, saved: "2028-03-01" },
    { name: "today pressed", set: () => fireEvent.click(screen.getByRole("button", { name: "Bugün" })), checked: false, saved: "2028-03-01" },
    { name: "today pressed, seen after the check", set: () => fireEvent.click(screen.getByRole("button", { name: "Bugün" })), checked: true, saved: "2028-03-01" },
    { name: "yesterday pressed", set: () => fireEvent.click(screen.getByRole("button", { name: "Dün" })), checked: true, saved: "2028-02-28" },
    {
      // Typed over the day part, as the field takes it: 2, then 29.
      name: "today's date typed",
      set: () => {
        for (const value of ["2028-02-02", "2028-02-29"]) fireEvent.change(screen.getByLabelText("Tarih"), { target: { value } });
      },
      checked: true,
      saved: "2028-02-29",
    },
  ];

  it.each(cases)("$name", async ({ set, checked, saved }) => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    vi.setSystemTime(new Date(2028, 1, 29, 23, 59, 35));
    const stub = backend();
    renderInBook(<TransactionPanel open onOpenChange={() => {}} income={false} />);
    await answered(() => screen.getByRole("radio", { name: "Market" }));
    fireEvent.change(screen.getByLabelText("Tutar"), { target: { value: "10" } });
    fireEvent.click(screen.getByRole("radio", { name: "Market" }));
    set();
    vi.setSystemTime(new Date(2028, 2, 1, 0, 0, 20));
    if (checked) {
      act(() => {
        vi.advanceTimersByTime(DAY_CHECK_MS);
      });
      // What the field shows is what is saved.
      expect((screen.getByLabelText("Tarih") as HTMLInputElement).value).toBe(saved);
      expect(screen.getByRole("button", { name: "Bugün" }).getAttribute("aria-pressed")).toBe(String(saved === "2028-03-01"));
    }
    fireEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    await answered(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect(stub.callsOf("add_transaction")[0].input).toMatchObject({ date: saved });
  });
});
