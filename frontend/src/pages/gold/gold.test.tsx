// The gold page: figures and rows from the reply, the trade form with a type added in place, prices and cancelling a move.
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { account, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { todayLocal } from "../../format/dates";
import { GoldPage } from "./GoldPage";

const today = todayLocal();
const gram = { code: "XAU-GRAM", name: "Gram altın", symbol: "gr", custom: false };
const ceyrek = { code: "XAU-CEYREK", name: "Çeyrek altın", symbol: "adet", custom: false };

const holding = (extra: Record<string, unknown> = {}) => ({
  code: "XAU-GRAM",
  name: "Gram altın",
  symbol: "gr",
  quantityText: "10",
  cost: "2500000",
  priceText: null,
  priceDate: null,
  priceStale: false,
  value: null,
  unrealized: null,
  ...extra,
});

const move = (id: number, extra: Record<string, unknown> = {}) => ({
  id,
  date: "2026-11-02",
  name: "Gram altın",
  buy: true,
  quantityText: "10",
  symbol: "gr",
  amount: "2500000",
  realized: null,
  ...extra,
});

const view = (extra: Record<string, unknown> = {}) => ({
  currency: "TRY",
  types: [gram, ceyrek],
  holdings: [],
  totalCost: "0",
  totalValue: null,
  totalUnrealized: null,
  realizedTotal: "0",
  moves: [],
  ...extra,
});

function backend(gold: unknown, overrides: Record<string, Handler> = {}) {
  return installBridge({
    get_gold: () => gold,
    list_accounts: () => [account(5, "Kart", { kind: "CREDIT_CARD" }), account(1, "Kasa"), account(6, "Dolar", { currency: "USD" })],
    preview_amount: ({ text }) => ({ minor: String(text).replace(/\D/g, "") || "0", ambiguous: false }),
    buy_gold: () => ({ entryId: 80, duplicate: false }),
    sell_gold: () => ({ entryId: 81, duplicate: false }),
    cancel_gold_move: () => null,
    set_gold_price: () => null,
    add_gold_type: ({ name, byWeight }) => ({ code: "USR-BILEZIK", name: String(name), symbol: byWeight ? "gr" : "adet", custom: true }),
    ...overrides,
  });
}

describe("gold page", () => {
  it("with moves but no holdings hides the figures, the holdings and the sell button", async () => {
    backend(view({ moves: [move(7, { buy: false, realized: "-15000" })], realizedTotal: "-15000" }));
    renderInBook(<GoldPage />);
    expect(await screen.findByText("Alış ve satışlar")).toBeTruthy();
    expect(screen.queryByText("Alış maliyeti")).toBeNull();
    expect(screen.queryByText("Eldeki altın")).toBeNull();
    expect(screen.queryByRole("button", { name: "Altın satışı" })).toBeNull();
    expect(screen.getByText("−150,00 ₺").className).toContain("text-expense");
    expect(screen.getByText("fark −150,00 ₺")).toBeTruthy();
  });

  it("shows a holding without a price as unknown, and one with a stale price with its warning", async () => {
    backend(
      view({
        holdings: [
          holding(),
          holding({ code: "XAU-CEYREK", name: "Çeyrek altın", symbol: "adet", quantityText: "2", cost: "1000000", priceText: "5.250", priceDate: "2026-10-01", priceStale: true, value: "1050000", unrealized: "50000" }),
        ],
        totalCost: "3500000",
      }),
    );
    renderInBook(<GoldPage />);
    await screen.findByText("Gram altın · 10 gr");
    expect(screen.getByText("Maliyet 25.000,00 ₺ · Fiyat girilmedi")).toBeTruthy();
    expect(screen.getByText("Maliyet 10.000,00 ₺ · Fiyat 5.250 (01.10.2026) · fiyat 30 günden eski, güncelleyin")).toBeTruthy();
    expect(screen.getByText("fark 500,00 ₺").className).toContain("text-income");
    expect(screen.getByText("Her tür için fiyat girilince gösterilir")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Altın satışı" })).toBeTruthy();
  });

  it("buys with a type added in the form, chosen at once, and sends the texts as typed", async () => {
    const stub = backend(view());
    renderInBook(<GoldPage />);
    expect(await screen.findByText("Henüz altın kaydı yok")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Altın alışı" }));
    const form = await screen.findByRole("dialog", { name: "Altın alışı" });
    await userEvent.click(within(form).getByRole("button", { name: "Başka bir tür ekle" }));
    const add = within(form).getByRole("button", { name: "Ekle" });
    expect((add as HTMLButtonElement).disabled).toBe(true);
    await userEvent.type(within(form).getByLabelText("Yeni türün adı"), " Bilezik ");
    await userEvent.click(add);
    expect(await within(form).findByRole("option", { name: "Bilezik" })).toBeTruthy();
    expect((within(form).getByLabelText("Altın türü") as HTMLSelectElement).value).toBe("USR-BILEZIK");
    expect(stub.callsOf("add_gold_type")).toEqual([{ name: "Bilezik", byWeight: true }]);
    const accounts = within(within(form).getByRole("group", { name: "Para hangi hesaptan çıktı?" })).getAllByRole("radio");
    expect(accounts.map((radio) => radio.closest("label")?.textContent)).toEqual(["Kasa"]);
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Miktarı yazın.")).toBeTruthy();
    await userEvent.type(within(form).getByLabelText("Miktar (gr)"), "12,5");
    await userEvent.type(within(form).getByLabelText("Ödenen toplam tutar"), "40.000");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Alış kaydedildi.");
    expect(stub.callsOf("buy_gold")).toEqual([
      { bookId: 4, input: { unit: "USR-BILEZIK", quantity: "12,5", total: "40.000", accountId: 1, date: today } },
    ]);
  });

  it("starts a purchase at XAU-GRAM when the reply has no types", async () => {
    const stub = backend(view({ types: [] }));
    renderInBook(<GoldPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Altın alışı" }));
    const form = await screen.findByRole("dialog", { name: "Altın alışı" });
    await userEvent.type(within(form).getByLabelText(/^Miktar/), "1");
    await userEvent.type(within(form).getByLabelText("Ödenen toplam tutar"), "3.000");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Alış kaydedildi.");
    expect((stub.callsOf("buy_gold")[0] as { input: { unit: string } }).input.unit).toBe("XAU-GRAM");
  });

  it("sells the unit of the row's button with the held quantity as hint, and shows a refusal in its own words", async () => {
    const stub = backend(view({ holdings: [holding({ code: "XAU-CEYREK", name: "Çeyrek altın", symbol: "adet", quantityText: "2" })] }), {
      sell_gold: () => Promise.reject(errorReply("insufficient_gold")),
    });
    renderInBook(<GoldPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Çeyrek altın sat" }));
    const form = await screen.findByRole("dialog", { name: "Altın satışı" });
    expect(within(form).getByText("Elinizde 2 adet var.")).toBeTruthy();
    expect(within(form).queryByRole("button", { name: "Başka bir tür ekle" })).toBeNull();
    await userEvent.type(within(form).getByLabelText("Miktar (adet)"), "3");
    await userEvent.type(within(form).getByLabelText("Alınan toplam tutar"), "15.000");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(await within(form).findByText("İşlem yapılamadı")).toBeTruthy();
    expect((stub.callsOf("sell_gold")[0] as { input: { unit: string } }).input.unit).toBe("XAU-CEYREK");
  });

  it("enters a price for today and cancels a move", async () => {
    const stub = backend(view({ holdings: [holding({ priceText: "3.100,5", priceDate: "2026-12-01", value: "3100500" })], moves: [move(7)] }));
    renderInBook(<GoldPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Gram altın için fiyat gir" }));
    const form = await screen.findByRole("dialog", { name: "Fiyat gir" });
    const price = within(form).getByLabelText("Bir gr fiyatı");
    expect((price as HTMLInputElement).value).toBe("3.100,5");
    await userEvent.clear(price);
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    await userEvent.type(price, "3.200");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Fiyat kaydedildi.");
    expect(stub.callsOf("set_gold_price")).toEqual([{ bookId: 4, unit: "XAU-GRAM", price: "3.200", today }]);
    await userEvent.click(screen.getByRole("button", { name: "02.11.2026 tarihli hareketi iptal et" }));
    await screen.findByText("Hareket iptal edildi.");
    expect(stub.callsOf("cancel_gold_move")).toEqual([{ bookId: 4, entryId: 7 }]);
  });
});
