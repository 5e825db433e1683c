// The home page over a stub bridge: figures and their hints, debt and budget lines, upcoming items, recent entries, failures.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { todayLocal } from "../../format/dates";
import { answersIn } from "../../test/answersIn";
import { dashboard, renderInBook, row } from "../../test/ledgerFixtures";
import { appInfo, errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { HomePage } from "./HomePage";

const item = (n: number, extra: Record<string, unknown> = {}) => ({
  kind: "RECEIVABLE",
  id: n,
  partId: null,
  title: `Kalem ${n}`,
  date: "2025-03-12",
  amount: "50000",
  amountText: "500,00",
  daysLeft: 2,
  overdue: false,
  inflow: true,
  autoPost: false,
  blocked: false,
  provisional: false,
  ...extra,
});

function backend(reply: unknown, extra: Record<string, Handler> = {}) {
  return installBridge({
    get_dashboard: () => reply,
    get_backup_status: () => ({ lastFailureAt: null }),
    get_app_info: () => appInfo,
    ...extra,
  });
}

function figure(label: string) {
  const card = screen.getByText(label, { selector: "p" }).closest("[data-slot=card]") as HTMLElement;
  return card.textContent ?? "";
}

describe("home page", () => {
  it("a book with no entries shows four zero figures, no debt, budget or upcoming block, and the empty state", async () => {
    const stub = backend(dashboard());
    const { queryClient } = renderInBook(<HomePage />);
    expect(await screen.findByText("Henüz kayıt yok")).toBeTruthy();
    await answersIn(queryClient);
    expect(figure("Mevcut para")).toBe("Mevcut para0,00\u00a0₺Nakit ve banka hesaplarınızın toplamı.");
    expect(figure("Bu ay gelir")).toBe("Bu ay gelir0,00\u00a0₺");
    expect(figure("Bu ay gider")).toBe("Bu ay gider0,00\u00a0₺");
    expect(figure("Fark")).toContain("0,00\u00a0₺");
    expect(screen.queryByText(/Kişilerden alacağınız/)).toBeNull();
    expect(screen.queryByTestId("budget-line")).toBeNull();
    expect(screen.queryByText("Yaklaşan ve geciken")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(stub.callsOf("get_dashboard")).toEqual([{ bookId: 4, today: todayLocal() }]);
  });

  it("shows a dashboard that cannot be read as a failure with its message, keeps the buttons, and asks again", async () => {
    let fail = true;
    const stub = backend(null, {
      get_dashboard: () => {
        if (fail) throw errorReply("not_implemented", {}, "UNEXPECTED");
        return dashboard();
      },
    });
    renderInBook(<HomePage />);
    const notice = await screen.findByRole("alert");
    expect(notice.textContent).toContain("Bilgiler yüklenemedi");
    expect(notice.textContent).toContain("Beklenmeyen bir sorun oluştu.");
    expect(screen.getByRole("button", { name: "Gelir ekle" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Gider ekle" })).toBeTruthy();
    fail = false;
    await userEvent.click(within(notice).getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByText("Henüz kayıt yok")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(stub.callsOf("get_dashboard")).toHaveLength(2);
  });

  it.each([
    [["personal"], false, false],
    [["personal", "farmer"], false, true],
    [["ecommerce"], true, true],
  ])("a book of %j with a card=%s gives the accrual sentence=%s under the difference", async (profiles, hasCard, accrual) => {
    backend(dashboard({ hasCard, monthNet: "-2500", monthIncome: "10000", monthExpense: "12500" }));
    renderInBook(<HomePage />, { book: { profiles } });
    await screen.findByText("Fark");
    const text = figure("Fark");
    expect(text.includes("Gelir ve gider, paranın elinize geçtiği güne değil işlemin tarihine göre sayılır.")).toBe(accrual);
    expect(text.includes("Kartla yapılan harcama giderdir;")).toBe(hasCard);
    expect(figure("Mevcut para").includes("Kredi kartı borcu bu tutardan düşülmemiştir.")).toBe(hasCard);
  });

  it("writes a negative difference in the expense colour and the month's income and expense in their own", async () => {
    backend(dashboard({ monthIncome: "10000", monthExpense: "12500", monthNet: "-2500" }));
    renderInBook(<HomePage />);
    // The matcher folds the no-break space of the amounts into a plain one.
    expect((await screen.findByText("−25,00 ₺")).className).toContain("text-expense");
    expect(screen.getByText("100,00 ₺").className).toContain("text-income");
    expect(screen.getByText("125,00 ₺").className).toContain("text-expense");
  });

  it("lists foreign money in its own currencies under the cash figure, joined by a dot", async () => {
    backend(
      dashboard({
        cashTotal: "123456",
        foreign: [
          { currency: "USD", amount: "1050" },
          { currency: "EUR", amount: "200000" },
        ],
      }),
    );
    renderInBook(<HomePage />);
    await screen.findByText("Mevcut para");
    expect(figure("Mevcut para")).toBe(
      "Mevcut para1.234,56\u00a0₺Nakit ve banka hesaplarınızın toplamı. Ayrıca dövizli hesaplarınızda: 10,50\u00a0$ · 2.000,00\u00a0€",
    );
  });

  it("shows the debt line when either total is not zero, with the link to debts", async () => {
    backend(dashboard({ receivableTotal: "0", payableTotal: "75000" }));
    renderInBook(<HomePage />);
    const line = (await screen.findByText(/Kişilerden alacağınız/)).closest("p") as HTMLElement;
    expect(line.textContent).toBe("Kişilerden alacağınız: 0,00\u00a0₺ · Kişilere borcunuz: 750,00\u00a0₺ Borç ve alacakları aç");
    expect(within(line).getByRole("link").getAttribute("href")).toBe("/debts");
  });

  it.each([
    [
      "only category limits with one exceeded",
      { general: null, categoryCount: 3, overCount: 1 },
      "1 kategori sınırı aşıldı. Bütçeyi aç",
    ],
    [
      "a general line at 120 percent",
      { general: { spent: "120000", limit: "100000", percent: 120 }, categoryCount: 0, overCount: 0 },
      "Bu ay bütçe: 1.200,00\u00a0₺ / 1.000,00\u00a0₺ (%120). Aylık sınır aşıldı. Bütçeyi aç",
    ],
    [
      "a general line at exactly 100 percent",
      { general: { spent: "100000", limit: "100000", percent: 100 }, categoryCount: 2, overCount: 2 },
      "Bu ay bütçe: 1.000,00\u00a0₺ / 1.000,00\u00a0₺ (%100). 2 kategori sınırı aşıldı. Bütçeyi aç",
    ],
    ["limits none of which is exceeded", { general: null, categoryCount: 2, overCount: 0 }, "Bütçeyi aç"],
  ])("a budget with %s reads as its sentences", async (_name, budget, text) => {
    backend(dashboard({ budget }));
    renderInBook(<HomePage />);
    const line = await screen.findByTestId("budget-line");
    expect(line.textContent).toBe(text);
    expect(within(line).getByRole("link", { name: "Bütçeyi aç" }).getAttribute("href")).toBe("/budget");
    for (const over of within(line).queryAllByText(/aşıldı/)) expect(over.className).toContain("text-destructive");
  });

  it("ten upcoming items show eight, then how many more and the calendar link", async () => {
    backend(dashboard({ upcoming: Array.from({ length: 10 }, (_, index) => item(index + 1)) }));
    renderInBook(<HomePage />);
    const card = (await screen.findByText("Yaklaşan ve geciken")).closest("[data-slot=card]") as HTMLElement;
    expect(within(card).getAllByRole("listitem")).toHaveLength(8);
    const more = within(card).getByText("2 kalem daha var.", { exact: false });
    expect(more.textContent).toBe("2 kalem daha var. Takvimi aç");
    expect(within(more).getByRole("link").getAttribute("href")).toBe("/calendar");
  });

  it.each([
    ["RECEIVABLE", "Ayşe · tahsil edilecek", "/debts"],
    ["PAYABLE", "Ayşe · ödenecek", "/debts"],
    ["LOAN", "Ayşe · kredi taksiti", "/loans"],
    ["CARD", "Ayşe · kart son ödemesi", "/accounts"],
    ["RECURRING_INCOME", "Ayşe · düzenli gelir", "/calendar"],
    ["RECURRING_EXPENSE", "Ayşe · düzenli gider", "/calendar"],
  ])("an upcoming %s item reads %j and links to %s", async (kind, title, href) => {
    backend(dashboard({ upcoming: [item(1, { kind, title: "Ayşe" })] }));
    renderInBook(<HomePage />);
    const link = (await screen.findByText(title)).closest("a") as HTMLElement;
    expect(link.getAttribute("href")).toBe(href);
    expect(link.textContent).toBe(`12.03.2025${title}2 gün kaldı500,00\u00a0₺`);
  });

  it.each([
    [{ daysLeft: 0 }, "Bugün", "outline"],
    [{ daysLeft: 1 }, "Yarın", "outline"],
    [{ daysLeft: -3, overdue: true }, "3 gün gecikti", "destructive"],
  ])("an item with %j carries the badge %j in the %s style", async (extra, text, variant) => {
    backend(dashboard({ upcoming: [item(1, extra)] }));
    renderInBook(<HomePage />);
    expect((await screen.findByText(text)).getAttribute("data-variant")).toBe(variant);
  });

  it("marks a provisional item and tells items apart that share an id but not their part", async () => {
    backend(
      dashboard({
        upcoming: [item(7, { kind: "LOAN", partId: 1, provisional: true }), item(7, { kind: "LOAN", partId: 2 })],
      }),
    );
    renderInBook(<HomePage />);
    const card = (await screen.findByText("Yaklaşan ve geciken")).closest("[data-slot=card]") as HTMLElement;
    expect(within(card).getAllByRole("listitem")).toHaveLength(2);
    expect(within(card).getAllByText("Şimdiye kadarki tutar")).toHaveLength(1);
  });

  it("lists the recent entries with their main and second lines and the amount by side", async () => {
    backend(
      dashboard({
        recent: [
          row(1, { description: "Mart maaşı", category: "Maaş", account: "Banka", amount: "2500000", income: true }),
          row(2, { description: null, category: "Market", account: "Cüzdan", amount: "4550" }),
          row(3, { description: null, category: null, account: null, amount: "100" }),
        ],
      }),
    );
    renderInBook(<HomePage />);
    const list = await screen.findByRole("list", { name: "Son işlemler" });
    expect(within(list).getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "10.03.2025Mart maaşıMaaş · Banka+25.000,00\u00a0₺ gelir",
      "10.03.2025MarketCüzdan−45,50\u00a0₺ gider",
      "10.03.2025Kayıt−1,00\u00a0₺ gider",
    ]);
  });

  it.each([
    [{ lastFailureAt: "2025-03-01T09:05:07Z" }, true],
    [{ lastFailureAt: null }, false],
  ])("with the backup status %j the failure notice shows=%s", async (status, shown) => {
    backend(dashboard(), { get_backup_status: () => status });
    renderInBook(<HomePage />);
    await screen.findByText("Henüz kayıt yok");
    await waitFor(() => expect(screen.queryByText("Son yedek alınamadı") !== null).toBe(shown));
    if (shown) {
      expect(screen.getByRole("link", { name: "Yedeklemeyi aç" }).getAttribute("href")).toBe("/settings?tab=backup");
    }
  });

  it("warns about a data folder in a synchronised folder", async () => {
    backend(dashboard(), { get_app_info: () => ({ ...appInfo, dataDirLooksSynced: true }) });
    renderInBook(<HomePage />);
    expect(await screen.findByText("Veri klasörü bir bulut eşitleme klasöründe görünüyor")).toBeTruthy();
  });

  it("opens the expense form from its button", async () => {
    backend(dashboard(), { list_categories: () => [], list_accounts: () => [], list_activity_options: () => [] });
    renderInBook(<HomePage />);
    await userEvent.click(screen.getByRole("button", { name: "Gider ekle" }));
    expect(await screen.findByRole("dialog", { name: "Gider ekle" })).toBeTruthy();
    expect(screen.getByText("Tutarı yazın, ne için olduğunu seçin, kaydedin.")).toBeTruthy();
  });
});
