// The card panel opened from a card's row: its figures and statements, and the pay and edit actions handed to the page.
import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { account } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { AccountsPage } from "./AccountsPage";
import { screenText as text } from "../../test/screenText";

const overview = (extra: Record<string, unknown> = {}) => ({
  accountId: 2,
  name: "Bonus",
  currency: "TRY",
  debt: "350000",
  limit: "1000000",
  available: "650000",
  statementDay: 10,
  dueDay: 20,
  lastStatement: { closing: "2025-03-10", due: "2025-03-20", balance: "200000", paid: "50000", remaining: "150000", overdue: true },
  nextClosing: "2025-04-10",
  nextSoFar: "120000",
  purchases: [
    {
      entryId: 30,
      date: "2025-01-05",
      description: "Buzdolabı",
      category: "Ev eşyası",
      total: "1200000",
      count: 6,
      monthly: "200000",
      remainingCount: 3,
      remainingAmount: "600000",
    },
    { entryId: 31, date: "2025-02-07", description: null, category: null, total: "30000", count: 3, monthly: "10000", remainingCount: null, remainingAmount: null },
  ],
  history: [{ closing: "2025-02-10", due: "2025-02-20", balance: "80000", paid: "80000", remaining: "0", overdue: false }],
  payText: "1.500,00",
  ...extra,
});

function backend(card: unknown, overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_accounts: () => [account(1, "Cüzdan", { balance: "500000" }), account(2, "Bonus", { kind: "CREDIT_CARD", balance: "350000" })],
    list_transfers: () => [],
    list_interbook_transfers: () => [],
    preview_amount: () => ({ minor: "150000", ambiguous: false }),
    get_card: () => card,
    get_account: () => ({
      account: account(2, "Bonus", { kind: "CREDIT_CARD" }),
      openingText: "",
      openingRateText: "",
      card: { limitText: "", statementDay: null, dueDay: null },
    }),
    ...overrides,
  });
}

async function openCard() {
  await userEvent.click(await screen.findByRole("button", { name: "Ekstre: Bonus" }));
  const panel = await screen.findByRole("dialog", { name: "Ekstre" });
  await within(panel).findByText("Toplam kart borcu");
  return panel;
}

describe("card panel", () => {
  it("is offered on card rows only and shows the debt, limit, statements, purchases and history", async () => {
    const stub = backend(overview());
    renderInWorkspace(<AccountsPage />);
    await screen.findByText("Cüzdan");
    expect(screen.queryByRole("button", { name: "Ekstre: Cüzdan" })).toBeNull();
    const panel = await openCard();
    expect(stub.callsOf("get_card")).toEqual([{ bookId: 4, accountId: 2, today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) }]);
    const all = text(panel);
    expect(all).toContain("Toplam kart borcu3.500,00 ₺");
    expect(all).toContain("Kullanılabilir limit6.500,00 ₺Limit 10.000,00 ₺");
    expect(all).toContain("Ekstreye henüz yansımamış taksitler dahil.");

    const last = text(within(panel).getByText("Son ekstre").closest("section") as HTMLElement);
    expect(last).toContain("Son ödeme günü geçti");
    expect(last).toContain("Hesap kesim: 10.03.2025 · Son ödeme: 20.03.2025");
    expect(last).toContain("Ekstre borcu2.000,00 ₺Ödenen500,00 ₺Kalan1.500,00 ₺");
    expect(last).not.toContain("Bu ekstrenin borcu ödendi.");
    expect(text(within(panel).getByText("Sonraki ekstre").closest("section") as HTMLElement)).toBe(
      "Sonraki ekstreHesap kesim: 10.04.2025Şimdiye kadar1.200,00 ₺",
    );

    const purchases = within(within(panel).getByRole("list", { name: "Taksitli alışverişler" })).getAllByRole("listitem");
    expect(text(purchases[0])).toBe("Buzdolabı05.01.2025 · 6 taksit · aylık 2.000,00 ₺ · Kalan 3 taksit · 6.000,00 ₺12.000,00 ₺");
    expect(text(purchases[1])).toBe("07.02.202507.02.2025 · 3 taksit · aylık 100,00 ₺300,00 ₺");
    const history = within(within(panel).getByRole("list", { name: "Önceki ekstreler" })).getAllByRole("listitem");
    expect(history.map(text)).toEqual(["Hesap kesim: 10.02.2025800,00 ₺"]);
  });

  it("pays the card through the transfer form with the panel's pay text and the card as the receiver", async () => {
    backend(overview());
    renderInWorkspace(<AccountsPage />);
    const panel = await openCard();
    expect(within(panel).getByText("Ödeme gider sayılmaz; gider, harcama yaptığınız gün yazılmıştı.")).toBeTruthy();
    await userEvent.click(within(panel).getByRole("button", { name: "Kart borcunu öde" }));
    const form = await screen.findByRole("dialog", { name: "Hesaplar arası transfer" });
    expect(screen.queryByRole("dialog", { name: "Ekstre" })).toBeNull();
    expect((within(form).getByLabelText("Tutar") as HTMLInputElement).value).toBe("1.500,00");
    const receiver = within(within(form).getByRole("group", { name: "Alan hesap" })).getByRole("radio", { checked: true });
    expect(receiver.closest("label")?.textContent).toBe("Bonus");
  });

  it("without a statement day shows the alert whose button opens the card's account form, and no statement boxes", async () => {
    const stub = backend(overview({ statementDay: null, dueDay: null, lastStatement: null, nextClosing: null }));
    renderInWorkspace(<AccountsPage />);
    const panel = await openCard();
    expect(within(panel).getByText("Ekstre takibi için hesap kesim gününü girin")).toBeTruthy();
    expect(within(panel).queryByText("Son ekstre")).toBeNull();
    expect(within(panel).queryByText("Sonraki ekstre")).toBeNull();
    await userEvent.click(within(panel).getByRole("button", { name: "Kart bilgilerini düzenle" }));
    await screen.findByRole("dialog", { name: "Hesabı düzenle" });
    expect(stub.callsOf("get_account")).toEqual([{ bookId: 4, accountId: 2 }]);
  });

  it.each([
    ["no debt", { debt: "0", payText: "" }],
    ["a credit balance", { debt: "-2500", payText: "" }],
  ])("with %s offers no pay button", async (_name, extra) => {
    backend(overview(extra));
    renderInWorkspace(<AccountsPage />);
    const panel = await openCard();
    expect(within(panel).queryByRole("button", { name: "Kart borcunu öde" })).toBeNull();
  });

  it("without a limit shows no available line; a paid statement says so; no statement yet says that", async () => {
    backend(
      overview({
        limit: null,
        available: null,
        lastStatement: { closing: "2025-03-10", due: null, balance: "200000", paid: "200000", remaining: "0", overdue: false },
        purchases: [],
        history: [],
      }),
    );
    const view = renderInWorkspace(<AccountsPage />);
    let panel = await openCard();
    expect(within(panel).queryByText("Kullanılabilir limit")).toBeNull();
    expect(within(panel).getByText("Bu ekstrenin borcu ödendi.")).toBeTruthy();
    expect(within(panel).getByText("Hesap kesim: 10.03.2025")).toBeTruthy();
    expect(within(panel).queryByRole("list")).toBeNull();
    view.unmount();

    backend(overview({ lastStatement: null }));
    renderInWorkspace(<AccountsPage />);
    panel = await openCard();
    expect(within(panel).getByText("Henüz kesilmiş ekstre yok.")).toBeTruthy();
  });

  it("shows a refused overview in the message table's words", async () => {
    backend(null, { get_card: () => { throw errorReply("invalid_account_kind"); } });
    renderInWorkspace(<AccountsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Ekstre: Bonus" }));
    const panel = await screen.findByRole("dialog", { name: "Ekstre" });
    const alert = await within(panel).findByRole("alert");
    expect(alert.textContent).toContain("Bilgiler yüklenemedi");
    expect(alert.textContent).toContain("Bu hesap burada kullanılamaz.");
  });
});
