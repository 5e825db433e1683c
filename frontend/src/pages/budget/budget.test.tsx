// The budget page: moving between months, the usage of each limit, and what the limit form sends.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { monthRange, todayLocal } from "../../format/dates";
import { category } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { BudgetPage } from "./BudgetPage";
import { screenText as text } from "../../test/screenText";

const line = (categoryId: number | null, name: string, extra: Record<string, unknown> = {}) => ({
  categoryId,
  name,
  limit: "100000",
  spent: "40000",
  remaining: "60000",
  over: "0",
  percent: 40,
  limitText: "1.000,00",
  ...extra,
});

const view = (extra: Record<string, unknown> = {}) => ({
  currency: "TRY",
  monthStart: "2025-03-01",
  monthEnd: "2025-03-31",
  totalSpent: "250000",
  general: null,
  categories: [],
  ...extra,
});

function backend(reply: unknown, overrides: Record<string, Handler> = {}) {
  return installBridge({
    get_budget: () => reply,
    set_budget: () => view({ general: line(null, "Genel", { limit: "500000", limitText: "5.000,00" }) }),
    list_categories: () => [
      category(40, "Market"),
      category(41, "Meyve", { parentId: 40 }),
      category(42, "Kira"),
      category(43, "Eski", { archived: true }),
    ],
    preview_amount: () => ({ minor: "500000", ambiguous: false }),
    ...overrides,
  });
}

const thisMonth = () => monthRange(todayLocal(), 0).from;

describe("budget page", () => {
  it("asks for the first day of the month and allows at most twelve months ahead, any month back", async () => {
    const stub = backend(view());
    renderInWorkspace(<BudgetPage />);
    await screen.findByText("Aylık harcama sınırı");
    expect(stub.callsOf("get_budget")[0]).toEqual({ bookId: 4, month: thisMonth() });
    expect(screen.queryByRole("button", { name: "Bu aya dön" })).toBeNull();
    const next = screen.getByRole("button", { name: "Sonraki ay" });
    for (let step = 0; step < 12; step++) await userEvent.click(next);
    expect((next as HTMLButtonElement).disabled).toBe(true);
    await waitFor(() => expect(stub.callsOf("get_budget").at(-1)).toEqual({ bookId: 4, month: monthRange(todayLocal(), 12).from }));
    await userEvent.click(screen.getByRole("button", { name: "Bu aya dön" }));
    const prev = screen.getByRole("button", { name: "Önceki ay" });
    for (let step = 0; step < 13; step++) await userEvent.click(prev);
    expect((prev as HTMLButtonElement).disabled).toBe(false);
    await waitFor(() => expect(stub.callsOf("get_budget").at(-1)).toEqual({ bookId: 4, month: monthRange(todayLocal(), -13).from }));
  });

  it("an empty month says so and sets the overall limit from this month on", async () => {
    const stub = backend(view());
    renderInWorkspace(<BudgetPage />);
    expect(await screen.findByText("Henüz harcama sınırı koymadınız")).toBeTruthy();
    expect(text(screen.getByText(/Bu ay harcanan:/))).toBe("Bu ay harcanan: 2.500,00 ₺");
    await userEvent.click(screen.getByRole("button", { name: "Aylık sınır koy" }));
    const form = await screen.findByRole("dialog", { name: "Aylık harcama sınırı" });
    expect(within(form).queryByRole("button", { name: "Sınırı kaldır" })).toBeNull();
    expect(within(form).getByText("Bu aydan itibaren geçerli olur. Geçmiş ayların bütçesi değişmez.")).toBeTruthy();
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    await userEvent.type(within(form).getByLabelText("Aylık sınır"), "5.000");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Sınır kaydedildi.");
    expect(stub.callsOf("set_budget")).toEqual([
      { bookId: 4, input: { categoryId: null, amount: "5.000", onlyThisMonth: false }, month: thisMonth() },
    ]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("a line at 150 % shows a full bar in alarm, the over badge and the over line", async () => {
    backend(
      view({
        general: line(null, "Genel", { spent: "150000", remaining: "0", over: "50000", percent: 150 }),
        categories: [line(40, "Market")],
      }),
    );
    renderInWorkspace(<BudgetPage />);
    const bar = await screen.findByRole("progressbar", { name: "Bu ay harcanan kullanımı" });
    expect(bar.getAttribute("aria-valuenow")).toBe("100");
    expect(bar.getAttribute("aria-valuetext")).toBe("Yüzde 150 kullanıldı");
    const block = bar.parentElement as HTMLElement;
    expect(within(block).getByText("Aşıldı")).toBeTruthy();
    expect(text(block)).toContain("1.500,00 ₺ / 1.000,00 ₺");
    expect(text(block)).toContain("%150 kullanıldı · sınır 500,00 ₺ aşıldı");
    expect(screen.queryByText("Henüz harcama sınırı koymadınız")).toBeNull();

    const market = screen.getByRole("progressbar", { name: "Market kullanımı" });
    expect(market.getAttribute("aria-valuenow")).toBe("40");
    expect(text(market.parentElement as HTMLElement)).toContain("%40 kullanıldı · kalan 600,00 ₺");
    expect(within(market.parentElement as HTMLElement).queryByText("Aşıldı")).toBeNull();
  });

  it("removing a category limit for this month only sends amount null and onlyThisMonth true", async () => {
    const stub = backend(view({ categories: [line(40, "Market")] }));
    renderInWorkspace(<BudgetPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Market: düzenle" }));
    const form = await screen.findByRole("dialog", { name: "Kategori sınırı" });
    expect(within(form).getByText("Market")).toBeTruthy();
    expect(within(form).queryByLabelText("Ne için?")).toBeNull();
    expect((within(form).getByLabelText("Aylık sınır") as HTMLInputElement).value).toBe("1.000,00");
    await userEvent.click(within(form).getByRole("checkbox"));
    expect(within(form).getByText("Sonraki aylarda önceki sınır geçerli kalır. Geçmiş aylar değişmez.")).toBeTruthy();
    await userEvent.click(within(form).getByRole("button", { name: "Sınırı kaldır" }));
    await screen.findByText("Sınır kaldırıldı.");
    expect(stub.callsOf("set_budget")).toEqual([{ bookId: 4, input: { categoryId: 40, amount: null, onlyThisMonth: true }, month: thisMonth() }]);
  });

  it("a new category limit offers only the unlimited active expense categories and needs one chosen", async () => {
    const stub = backend(view({ categories: [line(42, "Kira")] }));
    renderInWorkspace(<BudgetPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kategori sınırı ekle" }));
    const form = await screen.findByRole("dialog", { name: "Kategori sınırı" });
    const select = within(form).getByLabelText("Ne için?");
    await within(form).findByRole("option", { name: "Market" });
    expect(within(select).getAllByRole("option").map((option) => option.textContent)).toEqual(["Kategori seçin", "Market", "Market › Meyve"]);
    expect(stub.callsOf("list_categories")).toEqual([{ bookId: 4, income: false, includeArchived: false }]);
    await userEvent.type(within(form).getByLabelText("Aylık sınır"), "300");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Listeden birini seçin ya da yenisini ekleyin.")).toBeTruthy();
    expect(stub.callsOf("set_budget")).toEqual([]);
    await userEvent.selectOptions(select, "Market › Meyve");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Sınır kaydedildi.");
    expect(stub.callsOf("set_budget")[0].input).toEqual({ categoryId: 41, amount: "300", onlyThisMonth: false });
  });

  it("a refused limit stays in the form with the error in its own words", async () => {
    backend(view({ general: line(null, "Genel") }), { set_budget: () => { throw errorReply("amount_must_be_positive", {}, "VALIDATION"); } });
    renderInWorkspace(<BudgetPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Bu ay harcanan: düzenle" }));
    const form = await screen.findByRole("dialog", { name: "Aylık harcama sınırı" });
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    const alert = await within(form).findByRole("alert");
    expect(alert.textContent).toContain("İşlem yapılamadı");
    expect(alert.textContent).toContain("Tutar sıfırdan büyük olmalı.");
  });

  it("a failed month shows the load failure with a retry", async () => {
    backend(null, { get_budget: () => { throw errorReply("not_found"); } });
    renderInWorkspace(<BudgetPage />);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Bilgiler yüklenemedi");
    expect(within(alert).getByRole("button", { name: "Yeniden dene" })).toBeTruthy();
  });
});
