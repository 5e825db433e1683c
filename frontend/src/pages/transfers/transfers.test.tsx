// The transfer forms: which accounts they offer, which fields a pair of accounts asks for, and what each save sends.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import type { AccountView } from "../../bridge/api_ledger_b";
import type { Book } from "../../bridge/shapes";
import { account } from "../../test/ledgerFixtures";
import { book, errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace, settle, workspaceOf } from "../../test/workspaceFixtures";
import { InterbookPanel } from "./InterbookPanel";
import { TransferPanel, transferPair } from "./TransferPanel";

const ev = book(4, "Ev") as Book;
const kasa = account(1, "Kasa") as AccountView;
const ziraat = account(2, "Ziraat", { kind: "BANK" }) as AccountView;
const kart = account(3, "Kart", { kind: "CREDIT_CARD" }) as AccountView;
const dolar = account(5, "Dolar", { kind: "BANK", currency: "USD" }) as AccountView;
const euro = account(6, "Euro", { kind: "BANK", currency: "EUR" }) as AccountView;

function backend(accounts: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_accounts: () => accounts,
    preview_amount: ({ text }) => ({ minor: String(text).replace(/\D/g, "") || "0", ambiguous: false }),
    preview_exchange: () => ({ baseMinor: "325000", baseCurrency: "TRY", rateText: "32,5" }),
    add_transfer: () => ({ entryId: 70, duplicate: false }),
    update_transfer: () => null,
    undo_transaction: () => null,
    restore_transaction: () => null,
    ...overrides,
  });
}

/** The panel as a page holds it: closing it on success lets the toast below it be used. */
function Transfer({ entryId = null, preset = null }: { entryId?: number | null; preset?: { toId?: number; amountText?: string } | null }) {
  const [open, setOpen] = useState(true);
  return <TransferPanel open={open} onOpenChange={setOpen} entryId={entryId} preset={preset} />;
}

function Interbook() {
  const [open, setOpen] = useState(true);
  return <InterbookPanel open={open} onOpenChange={setOpen} />;
}

async function choose(panel: HTMLElement, legend: string, label: string) {
  await userEvent.click(within(within(panel).getByRole("group", { name: legend })).getByText(label));
}

function openNew(preset: { toId?: number; amountText?: string } | null = null) {
  renderInWorkspace(<Transfer preset={preset} />);
  return screen.findByRole("dialog", { name: "Hesaplar arası transfer" });
}

/** The choosable options of a group; one shown but not choosable is not offered. */
const choices = (panel: HTMLElement, legend: string) =>
  within(within(panel).getByRole("group", { name: legend }))
    .getAllByRole("radio")
    .filter((radio) => !(radio as HTMLInputElement).disabled)
    .map((radio) => radio.closest("label")?.textContent);

describe("transfer pair", () => {
  it.each([
    ["cash to bank", [kasa, ziraat], 1, 2, { cardPayment: false, twoCurrencies: false, feeAllowed: true, previewable: false }],
    ["bank to card", [ziraat, kart], 2, 3, { cardPayment: true, twoCurrencies: false, feeAllowed: false, previewable: false }],
    ["lira to dollars", [kasa, dolar], 1, 5, { cardPayment: false, twoCurrencies: true, feeAllowed: false, previewable: true }],
    ["dollars to lira", [kasa, dolar], 5, 1, { cardPayment: false, twoCurrencies: true, feeAllowed: false, previewable: true }],
    ["euros to dollars", [euro, dolar], 6, 5, { cardPayment: false, twoCurrencies: true, feeAllowed: false, previewable: false }],
  ])("%s", (_name, accounts, from, to, flags) => {
    const pair = transferPair(accounts, "TRY", [], from, to);
    expect(pair.sender?.id).toBe(from);
    expect(pair.receiver?.id).toBe(to);
    expect({ cardPayment: pair.cardPayment, twoCurrencies: pair.twoCurrencies, feeAllowed: pair.feeAllowed, previewable: pair.previewable }).toEqual(flags);
  });

  it("never sends from a card, and moves the receiver when it is chosen as the sender", () => {
    expect(transferPair([kart, kasa], "TRY", [], 3, null).sender?.id).toBe(1);
    const moved = transferPair([kasa, ziraat, kart], "TRY", [], 2, 2);
    expect([moved.sender?.id, moved.receiver?.id]).toEqual([2, 1]);
    expect(transferPair([kasa, ziraat], "TRY", [], 2, 1).foreignSide?.id).toBe(1);
  });
});

describe("transfer panel", () => {
  it.each([
    ["a single account", [kasa]],
    ["only credit cards", [kart, account(4, "Diğer kart", { kind: "CREDIT_CARD" })]],
  ])("with %s shows the two-accounts notice instead of the form", async (_name, accounts) => {
    backend(accounts);
    const panel = await openNew();
    expect(await within(panel).findByText("Transfer için iki hesap gerekir")).toBeTruthy();
    expect(within(panel).queryByRole("button", { name: "Kaydet" })).toBeNull();
  });

  it("offers no card as sender; a card as receiver shows the card-payment notice and hides the fee", async () => {
    backend([kasa, ziraat, kart]);
    const panel = await openNew({ toId: 3, amountText: "500" });
    await within(panel).findByText("Bu bir kart borcu ödemesi");
    expect(choices(panel, "Gönderen hesap")).toEqual(["Kasa", "Ziraat"]);
    expect(choices(panel, "Alan hesap")).toEqual(["Ziraat", "Kart"]);
    expect(within(panel).queryByRole("button", { name: "Masraf ekle" })).toBeNull();
    expect((within(panel).getByLabelText("Tutar") as HTMLInputElement).value).toBe("500");
  });

  it("sends a new transfer with its key and the trimmed fee, and undoes it from the toast", async () => {
    const stub = backend([kasa, ziraat]);
    const panel = await openNew();
    await within(panel).findByLabelText("Tutar");
    await choose(panel, "Gönderen hesap", "Ziraat");
    await choose(panel, "Alan hesap", "Kasa");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(within(panel).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(stub.callsOf("add_transfer")).toEqual([]);

    await userEvent.type(within(panel).getByLabelText("Tutar"), " 1.000 ");
    await userEvent.click(within(panel).getByRole("button", { name: "Masraf ekle" }));
    await userEvent.type(within(panel).getByLabelText(/Transfer masrafı/), " 7,50 ");
    await userEvent.type(within(panel).getByLabelText(/Açıklama/), "  kira  ");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Transfer kaydedildi.");
    const [sent] = stub.callsOf("add_transfer");
    expect(sent).toEqual({
      bookId: 4,
      input: {
        fromId: 2,
        toId: 1,
        amount: " 1.000 ",
        receivedAmount: null,
        fee: "7,50",
        date: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
        description: "kira",
        idempotencyKey: expect.stringMatching(/^[0-9a-f-]{36}$/),
      },
    });
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Transfer geri alındı.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 70 }]);
  });

  it("keeps its idempotency key across a refused save and shows the refusal", async () => {
    let refuse = true;
    const stub = backend([kasa, ziraat], {
      add_transfer: () => {
        if (refuse) throw errorReply("period_locked", { date: "2025-01-31" });
        return { entryId: 71, duplicate: false };
      },
    });
    const panel = await openNew();
    await userEvent.type(await within(panel).findByLabelText("Tutar"), "10");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    const notice = await within(panel).findByRole("alert");
    expect(notice.textContent).toContain("Transfer kaydedilemedi");
    expect(notice.textContent).not.toContain("errors.");
    refuse = false;
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Transfer kaydedildi.");
    const keys = stub.callsOf("add_transfer").map((call) => (call.input as { idempotencyKey: string }).idempotencyKey);
    expect(keys).toHaveLength(2);
    expect(keys[0]).toBe(keys[1]);
  });

  it("from lira to dollars asks for the received amount and shows the rate of one dollar once both are typed", async () => {
    const stub = backend([kasa, dolar]);
    const panel = await openNew();
    const sent = await within(panel).findByLabelText("Gönderilen tutar");
    expect(within(panel).getByText("İki hesabın para birimi farklı. Karşı hesaba geçen tutarı yazın; kur kendiliğinden hesaplanır.")).toBeTruthy();
    await userEvent.type(sent, "3.250");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(within(panel).getByText("Karşı hesaba geçen tutarı yazın.")).toBeTruthy();
    await userEvent.type(within(panel).getByLabelText("Karşı hesaba geçen tutar (Dolar)"), "100");
    await settle();
    await within(panel).findByText("Kur: 1 USD = 32,5 ₺");
    expect(stub.callsOf("preview_exchange").at(-1)).toEqual({ bookId: 4, currency: "USD", amount: "100", rate: null, baseAmount: "3.250" });
  });

  it("between euros and dollars asks for the received amount without a rate, and shows the command's refusal", async () => {
    const stub = backend([euro, dolar], {
      add_transfer: () => {
        throw errorReply("transfer_between_currencies_unsupported");
      },
    });
    const panel = await openNew();
    await userEvent.type(await within(panel).findByLabelText("Gönderilen tutar"), "100");
    await userEvent.type(within(panel).getByLabelText("Karşı hesaba geçen tutar (Dolar)"), "110");
    await settle();
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    const notice = await within(panel).findByRole("alert");
    expect(notice.textContent).toContain("Transfer kaydedilemedi");
    expect(stub.callsOf("preview_exchange")).toEqual([]);
    expect(stub.callsOf("add_transfer")[0].input).toMatchObject({ amount: "100", receivedAmount: "110", fee: null });
  });

  it("editing offers an account archived since, sends no key, and cancels with an undo that restores", async () => {
    const stub = backend([kasa, { ...ziraat, archived: true }, account(9, "Eski kasa", { archived: true })], {
      get_transfer: () => ({
        id: 55, date: "2025-02-01", kind: "TRANSFER", description: null, fromId: 2, fromName: "Ziraat", toId: 1, toName: "Kasa",
        amount: "20000", currency: "TRY", received: "20000", receivedCurrency: "TRY", fee: "500", rateText: null,
        amountText: "200,00", receivedText: "", feeText: "5,00",
      }),
    });
    const first = renderInWorkspace(<Transfer entryId={55} />);
    let panel = await screen.findByRole("dialog", { name: "Transferi düzenle" });
    await within(panel).findByLabelText("Tutar");
    expect(stub.callsOf("list_accounts")).toEqual([{ bookId: 4, includeArchived: true }]);
    expect(choices(panel, "Gönderen hesap")).toEqual(["Kasa", "Ziraat"]);
    expect((within(panel).getByLabelText(/Transfer masrafı/) as HTMLInputElement).value).toBe("5,00");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Transfer güncellendi.");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(stub.callsOf("update_transfer")).toEqual([
      {
        bookId: 4,
        entryId: 55,
        input: { fromId: 2, toId: 1, amount: "200,00", receivedAmount: null, fee: "5,00", date: "2025-02-01", description: null, idempotencyKey: null },
      },
    ]);
    first.unmount();
    renderInWorkspace(<Transfer entryId={55} />);
    panel = await screen.findByRole("dialog", { name: "Transferi düzenle" });
    await userEvent.click(await within(panel).findByRole("button", { name: "Transferi iptal et" }));
    await screen.findByText("Transfer iptal edildi.");
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Transfer geri getirildi.");
    expect(stub.callsOf("restore_transaction")).toEqual([{ bookId: 4, entryId: 55 }]);
  });
});

describe("transfer between books", () => {
  it("with no other book in the same currency shows only the notice", async () => {
    backend([kasa]);
    const usd = book(7, "Dolar defteri", { currency: "USD" }) as Book;
    const demo = book(8, "Demo", { isSample: true }) as Book;
    const closed = book(9, "Eski", { archived: true }) as Book;
    renderInWorkspace(<Interbook />, workspaceOf(ev, [usd, demo, closed]));
    expect(await screen.findByText("Aktarılacak başka defter yok")).toBeTruthy();
  });

  it("resets the receiving account when another book is chosen, and sends the transfer with its key", async () => {
    const stub = backend([], {
      list_accounts: ({ bookId }) =>
        bookId === 4
          ? [kasa, kart, dolar, ziraat]
          : bookId === 5
            ? [account(50, "Dükkân kasası"), account(51, "Dükkân bankası", { kind: "BANK" })]
            : [account(60, "Tarla kasası")],
      add_interbook_transfer: () => ({ entryId: 80, duplicate: false }),
    });
    const workspace = workspaceOf(ev, [book(5, "Dükkân") as Book, book(6, "Tarla") as Book]);
    renderInWorkspace(<Interbook />, workspace);
    const panel = await screen.findByRole("dialog", { name: "Defterler arası transfer" });
    await within(panel).findByText("Dükkân bankası");
    expect(choices(panel, "Bu defterde gönderen hesap")).toEqual(["Kasa", "Ziraat"]);
    await choose(panel, "O defterde alan hesap", "Dükkân bankası");
    await choose(panel, "Hangi deftere?", "Tarla");
    await within(panel).findByText("Tarla kasası");
    await choose(panel, "Hangi deftere?", "Dükkân");
    await within(panel).findByText("Dükkân kasası");
    const receiving = within(within(panel).getByRole("group", { name: "O defterde alan hesap" })).getByRole("radio", { checked: true });
    expect(receiving.closest("label")?.textContent).toBe("Dükkân kasası");

    await userEvent.type(within(panel).getByLabelText("Tutar"), "1.000");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Aktarım kaydedildi.");
    expect(stub.callsOf("add_interbook_transfer")).toEqual([
      {
        bookId: 4,
        input: {
          fromAccountId: 1,
          toBookId: 5,
          toAccountId: 50,
          amount: "1.000",
          date: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
          description: null,
          idempotencyKey: expect.stringMatching(/^[0-9a-f-]{36}$/),
        },
      },
    ]);
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Aktarım geri alındı.");
    await waitFor(() => expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 80 }]));
  });
});
