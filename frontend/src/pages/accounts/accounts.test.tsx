// The accounts page and the account form: what is listed from the replies, what each save sends, and where refusals show.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { Book } from "../../bridge/shapes";
import { account } from "../../test/ledgerFixtures";
import { book, errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace, workspaceOf } from "../../test/workspaceFixtures";
import { accountDisplayKind } from "./accountDisplay";
import { AccountsPage } from "./AccountsPage";

const ev = book(4, "Ev") as Book;

function backend(accounts: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_accounts: () => accounts,
    list_transfers: () => [],
    list_interbook_transfers: () => [],
    list_currencies: () => [
      { code: "TRY", name: "Türk lirası", symbol: "₺" },
      { code: "EUR", name: "Euro", symbol: "€" },
      { code: "USD", name: "ABD doları", symbol: "$" },
    ],
    preview_amount: () => ({ minor: "100", ambiguous: false }),
    add_account: () => account(99, "Yeni"),
    update_account: () => account(1, "Kasa"),
    set_account_archived: () => account(1, "Kasa"),
    ...overrides,
  });
}

const rowOf = (name: string) => screen.getByText(name, { selector: "span" }).closest("li") as HTMLElement;

describe("account display kind", () => {
  it.each([
    [{ kind: "BANK", variant: null, currency: "USD" }, "FOREIGN"],
    [{ kind: "CASH", variant: null, currency: "USD" }, "FOREIGN"],
    [{ kind: "BANK", variant: "OTHER", currency: "USD" }, "FOREIGN"],
    [{ kind: "BANK", variant: "OTHER", currency: "TRY" }, "OTHER"],
    [{ kind: "CREDIT_CARD", variant: null, currency: "TRY" }, "CREDIT_CARD"],
    [{ kind: "CASH", variant: null, currency: "TRY" }, "CASH"],
  ])("%o in a TRY book is %s", (view, expected) => {
    expect(accountDisplayKind(view as never, "TRY")).toBe(expected);
  });
});

describe("accounts page", () => {
  it("offers a transfer only from the second active account on, and shows only the accounts card without transfers", async () => {
    backend([account(1, "Kasa"), account(2, "Eski", { archived: true })]);
    const first = renderInWorkspace(<AccountsPage />, workspaceOf(ev));
    await screen.findByText("Kasa");
    expect(screen.queryByRole("button", { name: "Para aktar" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Başka deftere aktar" })).toBeNull();
    expect(screen.getAllByRole("heading").map((h) => h.textContent)).toEqual(["Hesaplar"]);
    first.unmount();

    backend([account(1, "Kasa"), account(2, "Ziraat", { kind: "BANK" })]);
    renderInWorkspace(<AccountsPage />, workspaceOf(ev, [book(5, "Dükkân") as Book]));
    expect(await screen.findByRole("button", { name: "Para aktar" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Başka deftere aktar" })).toBeTruthy();
  });

  it("labels a dollar account as a currency account, and warns with the expense colour for card debt and cash below zero", async () => {
    backend([
      account(1, "Kasa", { balance: "-5000" }),
      account(2, "Dolar", { kind: "BANK", currency: "USD", balance: "12000" }),
      account(3, "Kart", { kind: "CREDIT_CARD", balance: "150000", creditLimit: "1000000", available: "850000" }),
      account(4, "Cüzdan", { balance: "2500" }),
    ]);
    renderInWorkspace(<AccountsPage />);
    await screen.findByText("Kasa");
    expect(within(rowOf("Dolar")).getByText("Döviz hesabı")).toBeTruthy();
    expect(rowOf("Dolar").dataset.displayKind).toBe("FOREIGN");
    const card = rowOf("Kart");
    expect(within(card).getByText("Borç")).toBeTruthy();
    expect(within(card).getByText("Kredi kartı · Kullanılabilir 8.500,00 ₺")).toBeTruthy();
    expect(within(card).getByText("1.500,00 ₺").className).toContain("text-expense");
    expect(within(rowOf("Kasa")).getByText("−50,00 ₺").className).toContain("text-expense");
    expect(within(rowOf("Cüzdan")).getByText("25,00 ₺").className).not.toContain("text-expense");
    expect(within(rowOf("Kasa")).queryByText("Borç")).toBeNull();
  });

  it("brings an archived account back from the closed toggle and says so", async () => {
    const stub = backend([account(1, "Kasa"), account(2, "Eski", { archived: true }), account(3, "Daha eski", { archived: true })]);
    renderInWorkspace(<AccountsPage />);
    const toggle = await screen.findByRole("button", { name: "Arşivdeki hesaplar (2)" });
    expect(screen.queryByRole("list", { name: "Arşivdeki hesaplar" })).toBeNull();
    await userEvent.click(toggle);
    const list = screen.getByRole("list", { name: "Arşivdeki hesaplar" });
    await userEvent.click(within(list).getAllByRole("button", { name: "Arşivden çıkar" })[0]);
    await screen.findByText("Hesap arşivden çıkarıldı.");
    expect(stub.callsOf("set_account_archived")).toEqual([{ bookId: 4, accountId: 2, archived: false }]);
  });

  it("lists transfers with their notes and transfers between books, and cancels one of the latter in both books", async () => {
    const stub = backend([account(1, "Kasa"), account(2, "Ziraat")], {
      list_transfers: () => [
        {
          id: 30, date: "2025-03-10", kind: "CARD_PAYMENT", description: "Mart", fromId: 2, fromName: "Ziraat", toId: 3, toName: "Kart",
          amount: "50000", currency: "TRY", received: "50000", receivedCurrency: "TRY", fee: "0", rateText: null,
          amountText: "500,00", receivedText: "", feeText: "",
        },
        {
          id: 31, date: "2025-03-11", kind: "EXCHANGE", description: null, fromId: 2, fromName: "Ziraat", toId: 5, toName: "Dolar",
          amount: "325000", currency: "TRY", received: "10000", receivedCurrency: "USD", fee: "0", rateText: "32,5",
          amountText: "3.250,00", receivedText: "100,00", feeText: "",
        },
        {
          id: 32, date: "2025-03-12", kind: "TRANSFER", description: null, fromId: 2, fromName: "Ziraat", toId: 1, toName: "Kasa",
          amount: "10000", currency: "TRY", received: "10000", receivedCurrency: "TRY", fee: "750", rateText: null,
          amountText: "100,00", receivedText: "", feeText: "7,50",
        },
      ],
      list_interbook_transfers: () => [
        { id: 40, date: "2025-03-05", description: "Sermaye", outgoing: true, account: "Kasa", amount: "100000", otherBook: "Dükkân", otherAccount: "Dükkân kasası" },
        { id: 41, date: "2025-03-06", description: null, outgoing: false, account: "Ziraat", amount: "2000", otherBook: "Dükkân", otherAccount: "Banka" },
      ],
      undo_transaction: () => null,
    });
    renderInWorkspace(<AccountsPage />);
    const transfers = await screen.findByRole("list", { name: "Son transferler" });
    const rows = within(transfers).getAllByRole("listitem");
    expect(rows[0].textContent).toContain("Kart borcu ödemesi · Mart");
    expect(rows[0].textContent).toContain("Ziraat hesabından");
    expect(rows[1].textContent).toContain("Kur 32,5");
    expect(within(rows[1]).getByText("100,00 $")).toBeTruthy();
    expect(rows[2].textContent).toContain("Masraf 7,50");
    expect(within(transfers).getByRole("button", { name: "Düzenle: Ziraat → Kasa transferi" })).toBeTruthy();

    const between = screen.getByRole("list", { name: "Defterler arası aktarımlar" });
    expect(within(between).getByText("Kasa → Dükkân (Dükkân kasası)")).toBeTruthy();
    expect(within(between).getByText("Dükkân (Banka) → Ziraat")).toBeTruthy();
    await userEvent.click(within(between).getByRole("button", { name: "İptal et: 05.03.2025 tarihli aktarım" }));
    await screen.findByText("Aktarım iki defterde de iptal edildi.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 40 }]);
  });

  it("shows a failed load with the message table's text and reloads on retry", async () => {
    let fail = true;
    backend([], {
      list_accounts: () => {
        if (fail) throw errorReply("database_closed", {}, "ENVIRONMENT");
        return [account(1, "Kasa")];
      },
    });
    renderInWorkspace(<AccountsPage />);
    const notice = await screen.findByRole("alert");
    expect(notice.textContent).toContain("Bilgiler yüklenemedi");
    expect(notice.textContent).not.toContain("errors.");
    fail = false;
    await userEvent.click(within(notice).getByRole("button", { name: "Yeniden dene" }));
    await screen.findByText("Kasa");
  });
});

async function openNewAccount() {
  await userEvent.click(await screen.findByRole("button", { name: "Hesap ekle" }));
  return screen.findByRole("dialog", { name: "Hesap ekle" });
}

describe("account form", () => {
  it("a new foreign account with an opening amount needs a rate; without one no rate is asked", async () => {
    const stub = backend([account(1, "Kasa")]);
    renderInWorkspace(<AccountsPage />);
    const panel = await openNewAccount();
    await userEvent.click(within(panel).getByText("Döviz hesabı"));
    await within(panel).findByText("Hangi para birimi?");
    await userEvent.type(within(panel).getByLabelText("Hesabın adı"), "Dolar hesabım");
    expect(within(panel).queryByLabelText(/^Kur/)).toBeNull();
    await userEvent.type(within(panel).getByLabelText(/Şu an içinde ne kadar var/), "1.000");
    expect(within(panel).getByLabelText("Kur (1 EUR)")).toBeTruthy();
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(within(panel).getByText("Kuru yazın. Örnek: 34,50")).toBeTruthy();
    expect(stub.callsOf("add_account")).toEqual([]);

    await userEvent.click(within(panel).getByText("ABD doları ($)"));
    await userEvent.type(within(panel).getByLabelText("Kur (1 USD)"), " 34,5 ");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Hesap eklendi.");
    expect(stub.callsOf("add_account")).toEqual([
      {
        bookId: 4,
        input: { kind: "FOREIGN", name: "Dolar hesabım", currency: "USD", openingAmount: "1.000", openingRate: "34,5", card: null },
        today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
      },
    ]);
  });

  it("refuses an empty name with its own words, and sends a card's limit and days; letters in a day field are dropped", async () => {
    const stub = backend([account(1, "Kasa")]);
    renderInWorkspace(<AccountsPage />);
    const panel = await openNewAccount();
    await userEvent.click(within(panel).getByText("Kredi kartı"));
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(within(panel).getByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.")).toBeTruthy();
    const statementDay = within(panel).getByLabelText(/Hesap kesim günü/) as HTMLInputElement;
    await userEvent.type(statementDay, "1a5x9");
    expect(statementDay.value).toBe("15");
    await userEvent.type(within(panel).getByLabelText(/Son ödeme günü/), "ş7");
    await userEvent.type(within(panel).getByLabelText("Hesabın adı"), "Bonus");
    await userEvent.type(within(panel).getByLabelText(/Kart limiti/), " 20.000 ");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Hesap eklendi.");
    expect(stub.callsOf("add_account")[0].input).toEqual({
      kind: "CREDIT_CARD",
      name: "Bonus",
      currency: null,
      openingAmount: null,
      openingRate: null,
      card: { limit: "20.000", statementDay: 15, dueDay: 7 },
    });
  });

  it.each([
    ["several opening entries (empty texts), only the name changed", "", null, "Kasa 2", null],
    ["one opening entry, only the name changed", "1.250,00", null, "Kasa 2", null],
    ["one opening entry, the amount cleared", "1.250,00", "", "Kasa", ""],
    ["one opening entry, the amount changed", "1.250,00", "2.000", "Kasa", "2.000"],
    ["no opening entry, an amount typed", "", "300", "Kasa", "300"],
  ])("editing with %s sends only a changed opening amount", async (_case, openingText, typed, newName, expected) => {
    const stub = backend([account(1, "Kasa", { balance: "125000" })], {
      get_account: () => ({ account: account(1, "Kasa"), openingText, openingRateText: "", card: null }),
    });
    renderInWorkspace(<AccountsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenle: Kasa" }));
    const panel = await screen.findByRole("dialog", { name: "Hesabı düzenle" });
    const name = await within(panel).findByLabelText("Hesabın adı");
    await userEvent.clear(name);
    await userEvent.type(name, newName);
    const opening = within(panel).getByLabelText(/Şu an içinde ne kadar var/);
    if (typed !== null) {
      await userEvent.clear(opening);
      if (typed !== "") await userEvent.type(opening, typed);
    }
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Hesap güncellendi.");
    expect(stub.callsOf("update_account")[0].input).toEqual({ name: newName, openingAmount: expected, openingRate: null, card: null });
  });

  it("shows a refused archiving in the form's notice and keeps the panel open", async () => {
    backend([account(1, "Kasa", { balance: "125000" })], {
      get_account: () => ({ account: account(1, "Kasa"), openingText: "1.250,00", openingRateText: "", card: null }),
      set_account_archived: () => {
        throw errorReply("account_has_balance");
      },
    });
    renderInWorkspace(<AccountsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenle: Kasa" }));
    const panel = await screen.findByRole("dialog", { name: "Hesabı düzenle" });
    await userEvent.click(await within(panel).findByRole("button", { name: "Hesabı arşivle" }));
    const notice = await within(panel).findByRole("alert");
    expect(notice.textContent).toContain("Hesap arşivlenemedi");
    expect(notice.textContent).not.toContain("errors.");
    await waitFor(() => expect(screen.getByRole("dialog", { name: "Hesabı düzenle" })).toBeTruthy());
  });

  // The panel's button that opens it, the panel, the refused command, and the title that names what failed.
  it.each([
    ["Hesap ekle", "Hesap ekle", "add_account", "Hesap eklenemedi"],
    ["Düzenle: Kasa", "Hesabı düzenle", "update_account", "Hesap kaydedilemedi"],
  ])("a refusal after «%s» is titled by its own action", async (opener, panelName, command, title) => {
    backend([account(1, "Kasa")], {
      get_account: () => ({ account: account(1, "Kasa"), openingText: "", openingRateText: "", card: null }),
      [command]: () => {
        throw errorReply("name_too_long", {}, "VALIDATION");
      },
    });
    renderInWorkspace(<AccountsPage />);
    await userEvent.click(await screen.findByRole("button", { name: opener }));
    const panel = await screen.findByRole("dialog", { name: panelName });
    const name = await within(panel).findByLabelText("Hesabın adı");
    await userEvent.clear(name);
    await userEvent.type(name, "Kasa");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    const notice = await within(panel).findByRole("alert");
    expect(notice.textContent).toContain(title);
  });
});
