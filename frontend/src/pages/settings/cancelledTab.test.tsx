// The cancelled-entries tab: what it asks for page by page, how rows read, and how a restore is sent and reported.
import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { CancelledEntryRow } from "../../bridge/api_history_ui";
import { tr } from "../../i18n/tr";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { CancelledTab } from "./CancelledTab";

function cancelledRow(id: number, extra: Partial<CancelledEntryRow> = {}): CancelledEntryRow {
  return {
    id,
    date: "2026-03-14",
    kind: "EXPENSE",
    description: "Market",
    amount: "12550",
    account: "Nakit",
    category: "Gıda",
    voidedAt: "2026-03-15T09:05:00Z",
    locked: false,
    ...extra,
  };
}

/**
 * A back end holding `total` cancelled rows; each page carries only its first rows, since the status line and the
 * paging work from the offset and the count and a full page of 100 rows only slows the test down.
 */
function cancelledBackend(total: number, overrides: Record<string, Handler> = {}, make = (id: number) => cancelledRow(id)) {
  return installBridge({
    list_cancelled: ({ offset }) => {
      const start = Math.max(0, Number(offset));
      const rows = Array.from({ length: Math.min(3, Math.max(0, total - start)) }, (_, index) => make(start + index + 1));
      return { rows, count: total };
    },
    restore_transaction: () => null,
    ...overrides,
  });
}

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });

describe("cancelled entries tab", () => {
  it("shows the empty panel when nothing is cancelled", async () => {
    const bridge = cancelledBackend(0);
    renderInWorkspace(<CancelledTab />);
    expect(await screen.findByText("İptal edilmiş kayıt yok.")).toBeTruthy();
    expect(bridge.callsOf("list_cancelled")).toEqual([{ bookId: 4, offset: 0 }]);
    expect(screen.queryByRole("button", { name: "Daha eskiler" })).toBeNull();
  });

  it("reads a row as kind, category, account and description, then date, amount and cancel time", async () => {
    cancelledBackend(1);
    renderInWorkspace(<CancelledTab />);
    expect(await screen.findByText("Gider · Gıda · Nakit · Market")).toBeTruthy();
    expect(screen.getByText(/^14\.03\.2026 · 125,50\s₺$/)).toBeTruthy();
    expect(screen.getByText(/^İptal: 15\.03\.2026/)).toBeTruthy();
    expect(screen.getByText("1 satırdan 1–1 arası")).toBeTruthy();
    expect(screen.queryByText(/Kilitli dönemde/)).toBeNull();
  });

  it("leaves out empty parts and shows an unknown kind as it is", async () => {
    cancelledBackend(1, {}, (id) => cancelledRow(id, { kind: "NEW_KIND", category: null, description: "  " }));
    renderInWorkspace(<CancelledTab />);
    expect(await screen.findByText("NEW_KIND · Nakit")).toBeTruthy();
  });

  it("pages 250 rows by 100 and stops at the last page", async () => {
    const bridge = cancelledBackend(250);
    const user = userEvent.setup();
    renderInWorkspace(<CancelledTab />);
    expect(await screen.findByText("250 satırdan 1–100 arası")).toBeTruthy();
    expect(button("Daha yeniler").disabled).toBe(true);
    await user.click(screen.getByRole("button", { name: "Daha eskiler" }));
    expect(await screen.findByText("250 satırdan 101–200 arası")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Daha eskiler" }));
    expect(await screen.findByText("250 satırdan 201–250 arası")).toBeTruthy();
    expect(button("Daha eskiler").disabled).toBe(true);
    await user.click(screen.getByRole("button", { name: "Daha yeniler" }));
    expect(await screen.findByText("250 satırdan 101–200 arası")).toBeTruthy();
    expect(bridge.callsOf("list_cancelled").map((args) => args.offset)).toEqual([0, 100, 200, 100]);
  }, 15_000);

  it("disables the restore of a row in the locked period and says why", async () => {
    cancelledBackend(1, {}, (id) => cancelledRow(id, { locked: true }));
    renderInWorkspace(<CancelledTab />);
    expect(await screen.findByText("Kilitli dönemde; geri getirmek için önce dönem kilidini kaldırın.")).toBeTruthy();
    expect(button("14.03.2026 tarihli 125,50\u00a0₺ kaydı geri getir").disabled).toBe(true);
  });

  it("restores a row, refreshes the list and confirms", async () => {
    let restored = false;
    const bridge = installBridge({
      list_cancelled: () => (restored ? { rows: [], count: 0 } : { rows: [cancelledRow(7)], count: 1 }),
      restore_transaction: () => {
        restored = true;
        return null;
      },
    });
    const user = userEvent.setup();
    renderInWorkspace(<CancelledTab />);
    await user.click(await screen.findByRole("button", { name: "14.03.2026 tarihli 125,50\u00a0₺ kaydı geri getir" }));
    expect(await screen.findByText("Kayıt geri getirildi.")).toBeTruthy();
    expect(await screen.findByText("İptal edilmiş kayıt yok.")).toBeTruthy();
    expect(bridge.callsOf("restore_transaction")).toEqual([{ bookId: 4, entryId: 7 }]);
  });

  it.each([
    ["a load failure", { list_cancelled: () => { throw errorReply("disk_full", {}, "ENVIRONMENT"); } }, "Bilgiler yüklenemedi", "disk_full"],
    ["a restore failure", { restore_transaction: () => { throw errorReply("period_locked"); } }, "Kayıt geri getirilemedi", "period_locked"],
  ] as const)("shows %s in a danger alert with the code", async (_name, overrides, title, code) => {
    cancelledBackend(1, overrides as Record<string, Handler>);
    const user = userEvent.setup();
    renderInWorkspace(<CancelledTab />);
    if (code === "period_locked") await user.click(await screen.findByRole("button", { name: /kaydı geri getir$/ }));
    expect(await screen.findByText(title)).toBeTruthy();
    expect(screen.getByText(tr.errors[code])).toBeTruthy();
  });
});
