// The history tab: groups and paging as sent, how each kind of item reads, and the entry-history dialog.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { HistoryItem } from "../../bridge/api_history_ui";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { HistoryTab } from "./HistoryTab";

function item(id: number, extra: Partial<HistoryItem> = {}): HistoryItem {
  return {
    id,
    at: "2026-03-15T09:05:00Z",
    action: "created",
    entryId: 70 + id,
    kind: "EXPENSE",
    date: "2026-03-14",
    description: "Market",
    amount: "12550",
    account: "Nakit",
    category: "Gıda",
    changes: [],
    fileName: null,
    rows: null,
    ...extra,
  };
}

function historyBackend(total: number, overrides: Record<string, Handler> = {}, make = (id: number) => item(id)) {
  return installBridge({
    get_history: ({ offset }) => {
      const start = Math.max(0, Number(offset));
      const items = Array.from({ length: Math.min(2, Math.max(0, total - start)) }, (_, index) => make(start + index + 1));
      return { items, count: total };
    },
    get_entry_history: () => [item(1), item(2, { action: "edited", changes: [{ field: "amount", before: "12550", after: "9900" }] })],
    ...overrides,
  });
}

describe("history tab", () => {
  it("starts with every group at offset 0 and goes back to the first page when the group changes", async () => {
    const bridge = historyBackend(250);
    const user = userEvent.setup();
    renderInWorkspace(<HistoryTab />);
    expect(await screen.findByText("250 satırdan 1–100 arası")).toBeTruthy();
    await user.click(screen.getByRole("button", { name: "Daha eskiler" }));
    await user.click(await screen.findByRole("button", { name: "Daha eskiler" }));
    expect(await screen.findByText("250 satırdan 201–250 arası")).toBeTruthy();
    await user.click(screen.getByRole("radio", { name: "Dönem kilidi" }));
    expect(await screen.findByText("250 satırdan 1–100 arası")).toBeTruthy();
    expect(bridge.callsOf("get_history")).toEqual([
      { bookId: 4, group: "all", offset: 0 },
      { bookId: 4, group: "all", offset: 100 },
      { bookId: 4, group: "all", offset: 200 },
      { bookId: 4, group: "locks", offset: 0 },
    ]);
    expect(screen.getByRole("group", { name: "Gösterilecek olaylar" })).toBeTruthy();
  });

  it("shows the empty panel for a group without events, and a load failure in its own words", async () => {
    historyBackend(0);
    const { unmount } = renderInWorkspace(<HistoryTab />);
    expect(await screen.findByText("Bu görünümde olay yok.")).toBeTruthy();
    unmount();
    historyBackend(0, {
      get_history: () => {
        throw errorReply("invalid_history_filter", {}, "VALIDATION");
      },
    });
    renderInWorkspace(<HistoryTab />);
    expect(await screen.findByText("Bilgiler yüklenemedi")).toBeTruthy();
    expect(screen.getByText(/Bu görünüm bulunamadı\./)).toBeTruthy();
  });

  it.each<[string, Partial<HistoryItem>, string[]]>([
    ["an entry", {}, ["Kayıt eklendi", "Gider · 14.03.2026 · 125,50 ₺ · Gıda · Nakit · Market"]],
    ["an import", { action: "imported", entryId: null, fileName: "banka.xlsx", rows: 12 }, ["Dosyadan toplu aktarım yapıldı", "banka.xlsx · 12 kayıt"]],
    ["an undone import without a name", { action: "importUndone", entryId: null, fileName: null, rows: null }, ["(boş) · 0 kayıt"]],
    [
      "a lock removed",
      { action: "unlocked", entryId: null, changes: [{ field: "lockDate", before: "2025-12-31", after: null }] },
      ["Dönem kilidi açıldı", "Dönem kilidi kaldırıldı", "Önceki durum: 31.12.2025"],
    ],
    [
      "a lock set for the first time",
      { action: "locked", entryId: null, changes: [{ field: "lockDate", before: null, after: "2026-01-31" }] },
      ["31.01.2026 ve öncesi kilitli", "Önceki durum: (boş)"],
    ],
  ])("reads %s", async (_name, extra, texts) => {
    historyBackend(1, {}, (id) => item(id, extra));
    renderInWorkspace(<HistoryTab />);
    const list = await screen.findByRole("list");
    for (const text of texts) expect(within(list).getByText(text)).toBeTruthy();
    expect(within(list).getByText("15.03.2026", { exact: false }).getAttribute("dateTime")).toBe("2026-03-15T09:05:00Z");
    expect(within(list).queryByRole("button", { name: "Bu kaydın bütün geçmişi" }) !== null).toBe(extra.entryId !== null);
  });

  it("lists an edit's changes old to new, with money, dates and emptied values as the user reads them", async () => {
    historyBackend(1, {}, (id) =>
      item(id, {
        action: "edited",
        changes: [
          { field: "amount", before: "12550", after: "9900" },
          { field: "date", before: "2026-03-14", after: "2026-03-10" },
          { field: "description", before: "Market", after: "" },
        ],
      }),
    );
    renderInWorkspace(<HistoryTab />);
    const amount = (await screen.findByText("Tutar")).nextElementSibling as HTMLElement;
    expect(amount.textContent).toBe("125,50\u00a0₺ → yerine 99,00\u00a0₺");
    expect(within(amount).getByText("→").getAttribute("aria-hidden")).toBe("true");
    expect(within(amount).getByText("99,00 ₺").tagName).toBe("STRONG");
    expect((screen.getByText("Tarih").nextElementSibling as HTMLElement).textContent).toBe("14.03.2026 → yerine 10.03.2026");
    const description = screen.getByText("Açıklama").nextElementSibling as HTMLElement;
    expect(within(description).getByText("(boş)").tagName).toBe("STRONG");
  });

  it("opens the entry's whole history in a dialog, fetched only while it is open, without entry links", async () => {
    const bridge = historyBackend(1);
    const user = userEvent.setup();
    renderInWorkspace(<HistoryTab />);
    await user.click(await screen.findByRole("button", { name: "Bu kaydın bütün geçmişi" }));
    const dialog = await screen.findByRole("dialog", { name: "Kaydın geçmişi" });
    expect(await within(dialog).findByText("Kayıt düzeltildi")).toBeTruthy();
    expect(bridge.callsOf("get_entry_history")).toEqual([{ bookId: 4, entryId: 71 }]);
    expect(within(dialog).queryByRole("button", { name: "Bu kaydın bütün geçmişi" })).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "Kapat" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });
});
