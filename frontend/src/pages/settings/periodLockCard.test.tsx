// The period-lock card: what it reads and sends for setting, moving and removing the lock, and how a refusal shows.
import { fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { PeriodLock } from "../../bridge/api_history_ui";
import { shiftDays, todayLocal } from "../../format/dates";
import { tr } from "../../i18n/tr";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { errorReply, installBridge } from "../../test/stubBridge";
import { PeriodLockCard } from "./PeriodLockCard";

/** A back end that keeps the lock it was given and counts 3 entries under any lock, refusing a day after today. */
function lockBackend(start: PeriodLock) {
  let lock = start;
  return installBridge({
    get_period_lock: () => lock,
    set_period_lock: ({ lockDate, today }) => {
      if (typeof lockDate === "string" && lockDate > String(today)) throw errorReply("lock_date_in_future", {}, "VALIDATION");
      lock = { lockDate: (lockDate as string | null) ?? null, lockedEntries: lockDate ? 3 : 0 };
      return lock;
    },
  });
}

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

describe("period lock card", () => {
  it("locks a book without a lock up to the chosen day and says so", async () => {
    const bridge = lockBackend({ lockDate: null, lockedEntries: 0 });
    const user = userEvent.setup();
    renderInWorkspace(<PeriodLockCard />);
    expect(await screen.findByText("Dönem kilidi yok: bütün kayıtlar değiştirilebilir.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Kilidi kaldır" })).toBeNull();
    await user.click(button("Dönem kilitle"));
    expect(button("Kilitle").disabled).toBe(true);
    await user.click(button("Dün"));
    await user.click(button("Kilitle"));
    expect(await screen.findByText("Dönem kilitlendi.")).toBeTruthy();
    const yesterday = shiftDays(todayLocal(), 1);
    expect(bridge.callsOf("set_period_lock")).toEqual([{ bookId: 4, lockDate: yesterday, today: todayLocal() }]);
    expect(await screen.findByText(/ve öncesi kilitli \(3 kayıt\)\.$/)).toBeTruthy();
    expect(screen.queryByLabelText("Bu tarihe kadar kilitle")).toBeNull();
  });

  it("fills the form with the present day and refuses a day after today without changing the status", async () => {
    lockBackend({ lockDate: "2025-12-31", lockedEntries: 12 });
    const user = userEvent.setup();
    renderInWorkspace(<PeriodLockCard />);
    expect(await screen.findByText("31.12.2025 ve öncesi kilitli (12 kayıt).")).toBeTruthy();
    await user.click(button("Tarihi değiştir"));
    const field = screen.getByLabelText<HTMLInputElement>("Bu tarihe kadar kilitle");
    expect(field.value).toBe("2025-12-31");
    fireEvent.change(field, { target: { value: shiftDays(todayLocal(), -1) } });
    await user.click(button("Kilitle"));
    expect(await screen.findByText("İşlem yapılamadı")).toBeTruthy();
    expect(screen.getByText(tr.errors.lock_date_in_future)).toBeTruthy();
    expect(screen.getByText("31.12.2025 ve öncesi kilitli (12 kayıt).")).toBeTruthy();
  });

  it("removes the lock only after the confirmation", async () => {
    const bridge = lockBackend({ lockDate: "2025-12-31", lockedEntries: 12 });
    const user = userEvent.setup();
    renderInWorkspace(<PeriodLockCard />);
    await user.click(await screen.findByRole("button", { name: "Kilidi kaldır" }));
    const dialog = await screen.findByRole("dialog", { name: "Dönem kilidi kaldırılsın mı?" });
    expect(dialog.textContent).toContain("Kilitli dönemdeki kayıtlar yeniden değiştirilebilir olur.");
    expect(bridge.callsOf("set_period_lock")).toHaveLength(0);
    await user.click(within(dialog).getByRole("button", { name: "Kilidi kaldır" }));
    expect(await screen.findByText("Dönem kilidi kaldırıldı.")).toBeTruthy();
    expect(bridge.callsOf("set_period_lock")).toEqual([{ bookId: 4, lockDate: null, today: todayLocal() }]);
    expect(await screen.findByText("Dönem kilidi yok: bütün kayıtlar değiştirilebilir.")).toBeTruthy();
  });
});
