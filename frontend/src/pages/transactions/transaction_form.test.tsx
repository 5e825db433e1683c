// The transaction panel over a stub bridge: what a save sends in each form state, refusals, failures, undo chains and refunds.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { todayLocal } from "../../format/dates";
import { account, category, party, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { TransactionPanel } from "./TransactionPanel";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const accounts = [
  account(1, "Cüzdan"),
  account(2, "Banka", { kind: "BANK" }),
  account(3, "Kart", { kind: "CREDIT_CARD" }),
  account(4, "Dolar hesabı", { kind: "BANK", currency: "USD" }),
  account(6, "Eski kasa", { archived: true }),
];

const detail = (extra: Record<string, unknown> = {}) => ({
  id: 40,
  income: false,
  date: "2025-03-10",
  description: "Fatura",
  amountText: "250,00",
  categoryId: 5,
  accountId: 2,
  rateText: null,
  vat: null,
  revision: 0,
  editable: true,
  partyId: null,
  activityId: null,
  deferred: false,
  dueDate: null,
  installments: 1,
  refunded: "0",
  refundableText: "250,00",
  canRefund: true,
  refundCurrency: "TRY",
  refundAccountFixed: false,
  refundOpenText: null,
  refundPaidText: null,
  ...extra,
});

function backend(extra: Record<string, Handler> = {}) {
  return installBridge({
    list_categories: () => [category(5, "Fatura"), category(8, "Market"), category(9, "Eski", { archived: true })],
    list_accounts: ({ includeArchived }) => (includeArchived ? accounts : accounts.filter((a) => !a.archived)),
    list_parties: () => [party(21, "Ahmet")],
    list_vat_rates: () => [
      { percent: "1", custom: false },
      { percent: "10", custom: false },
      { percent: "20", custom: false },
    ],
    list_activity_options: () => [],
    preview_amount: () => ({ minor: "0", ambiguous: false }),
    add_transaction: () => ({ entryId: 77, duplicate: false }),
    update_transaction: () => null,
    undo_transaction: () => null,
    restore_transaction: () => null,
    run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }),
    ...extra,
  });
}

/** The panel as a page holds it: closing it really closes it, so the toast behind becomes reachable. */
function Opened({ income, entryId = null }: { income: boolean; entryId?: number | null }) {
  const [open, setOpen] = useState(true);
  return <TransactionPanel open={open} onOpenChange={setOpen} income={income} entryId={entryId} />;
}

function openNew(income: boolean, book: Record<string, unknown> = {}) {
  return renderInBook(<Opened income={income} />, { book });
}

function openEdit(income: boolean, entryId = 40) {
  return renderInBook(<Opened income={income} entryId={entryId} />);
}

async function fillBasics(amount = "1.250,50", categoryName = "Market") {
  await userEvent.type(await screen.findByLabelText("Tutar"), amount);
  await userEvent.click(screen.getByRole("radio", { name: categoryName }));
}

function radios(legend: string) {
  const group = screen.getByRole("group", { name: legend });
  return within(group)
    .getAllByRole("radio")
    .map((radio) => (radio.closest("label") as HTMLElement).textContent);
}

const save = () => userEvent.click(screen.getByRole("button", { name: "Kaydet" }));

const baseInput = {
  amount: "1.250,50",
  categoryId: 8,
  accountId: 1,
  date: todayLocal(),
  description: null,
  rate: null,
  vat: null,
  partyId: null,
  deferred: null,
  installments: null,
  activityId: null,
  repeat: null,
};

describe("new income or expense", () => {
  it("sends the amount as typed with the first account and a fresh key, remembers the account, and undoes from the toast", async () => {
    const stub = backend();
    openNew(false);
    await fillBasics();
    await userEvent.type(screen.getByLabelText(/Açıklama/), "  Haftalık  ");
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    const [call] = stub.callsOf("add_transaction");
    expect(call).toEqual({ bookId: 4, income: false, input: { ...baseInput, description: "Haftalık", idempotencyKey: expect.stringMatching(UUID) } });
    expect(await screen.findByText("Gider kaydedildi.")).toBeTruthy();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(window.localStorage.getItem("ov.lastAccount.4")).toBe("1");
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    expect(await screen.findByText("Kayıt geri alındı.")).toBeTruthy();
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 77 }]);
    expect(stub.callsOf("run_recurring")).toHaveLength(0);
  });

  it("refuses an empty form with every field's error and sends nothing", async () => {
    const stub = backend();
    openNew(true);
    await screen.findByLabelText("Tutar");
    await save();
    expect(screen.getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(screen.getByText("Listeden birini seçin ya da yenisini ekleyin.")).toBeTruthy();
    expect(stub.callsOf("add_transaction")).toHaveLength(0);
  });

  it("keeps everything and the same key after a failed save, so the second press cannot post twice", async () => {
    let fail = true;
    const stub = backend({
      add_transaction: () => {
        if (fail) throw errorReply("period_locked");
        return { entryId: 78, duplicate: true };
      },
    });
    openNew(false);
    await fillBasics();
    await save();
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe(
      "Kayıt yapılamadıBu tarih kilitli bir döneme ait. Kaydınız değişmedi. Değişiklik için önce dönem kilidinin kaldırılması gerekir.",
    );
    expect((screen.getByLabelText("Tutar") as HTMLInputElement).value).toBe("1.250,50");
    fail = false;
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(2));
    const [first, second] = stub.callsOf("add_transaction").map((args) => (args.input as { idempotencyKey: string }).idempotencyKey);
    expect(second).toBe(first);
    expect(window.localStorage.getItem("ov.lastAccount.4")).toBe("1");
  });

  it.each([
    ["2", 2],
    ["6", 1],
    ["3", 1],
    ["abc", 1],
  ])("a remembered account %j gives the account in use %i", async (stored, expected) => {
    window.localStorage.setItem("ov.lastAccount.4", stored);
    const stub = backend();
    openNew(true);
    await fillBasics();
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect((stub.callsOf("add_transaction")[0].input as { accountId: number }).accountId).toBe(expected);
  });

  it("never offers a credit card on the income side, nor archived accounts; the expense side offers the card", async () => {
    backend();
    openNew(true);
    await screen.findByLabelText("Tutar");
    expect(radios("Para nereye girdi?")).toEqual(["Cüzdan", "Banka", "Dolar hesabı", "Sonra alacağım (vadeli)"]);
    expect(radios("Ne için?")).toEqual(["Fatura", "Market"]);
  });

  it("on a card offers instalments; more than one shows the hint, hides the repeat and is sent", async () => {
    const stub = backend();
    openNew(false);
    await fillBasics();
    expect(radios("Para nereden çıktı?")).toEqual(["Cüzdan", "Banka", "Kart", "Dolar hesabı", "Sonra ödeyeceğim (vadeli)"]);
    expect(screen.queryByLabelText("Taksit")).toBeNull();
    await userEvent.click(screen.getByRole("radio", { name: "Kart" }));
    const count = screen.getByLabelText("Taksit");
    const options = within(count).getAllByRole("option").map((o) => o.textContent);
    expect(options).toHaveLength(36);
    expect(options.slice(0, 3)).toEqual(["Tek çekim", "2 taksit", "3 taksit"]);
    expect(screen.getByLabelText("Bu işlem düzenli tekrarlanıyor")).toBeTruthy();
    await userEvent.selectOptions(count, "3 taksit");
    expect(screen.getByText(/Giderin tamamı kaydın tarihinde yazılır/)).toBeTruthy();
    expect(screen.queryByLabelText("Bu işlem düzenli tekrarlanıyor")).toBeNull();
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect(stub.callsOf("add_transaction")[0].input).toMatchObject({ accountId: 3, installments: 3, repeat: null });
  });

  it("a foreign account hides VAT and repeat, asks for the rate, previews its worth and sends it trimmed", async () => {
    const stub = backend({
      preview_exchange: ({ rate }) => ({ baseMinor: rate === "34,50" ? "345000" : "1", baseCurrency: "TRY", rateText: "34,5" }),
    });
    openNew(false, { vatEnabled: true });
    await fillBasics("100");
    expect(screen.getByRole("group", { name: "KDV" })).toBeTruthy();
    await userEvent.click(screen.getByRole("radio", { name: "Dolar hesabı" }));
    expect(screen.queryByRole("group", { name: "KDV" })).toBeNull();
    expect(screen.queryByLabelText("Bu işlem düzenli tekrarlanıyor")).toBeNull();
    expect(document.querySelector("[aria-hidden=true].pointer-events-none")?.textContent).toBe("$");
    expect(screen.getByText("1 USD kaç TRY ediyordu? Örnek: 34,50")).toBeTruthy();
    await save();
    expect(screen.getByText("Kuru yazın. Örnek: 34,50")).toBeTruthy();
    expect(stub.callsOf("add_transaction")).toHaveLength(0);
    await userEvent.type(screen.getByLabelText("Kur (1 USD)"), " 34,50 ");
    expect(await screen.findByText("Karşılığı 3.450,00 ₺ olarak kaydedilecek", {}, { timeout: 2000 })).toBeTruthy();
    expect(stub.callsOf("preview_exchange").at(-1)).toEqual({
      bookId: 4,
      currency: "USD",
      amount: "100",
      rate: "34,50",
      baseAmount: null,
    });
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect(stub.callsOf("add_transaction")[0].input).toMatchObject({ accountId: 4, rate: "34,50", vat: null });
  });

  it("a deferred expense needs a party, sends account 0 with the due date, and leaves the remembered account alone", async () => {
    window.localStorage.setItem("ov.lastAccount.4", "2");
    const stub = backend();
    openNew(false);
    await fillBasics();
    await userEvent.click(screen.getByRole("radio", { name: "Sonra ödeyeceğim (vadeli)" }));
    expect(screen.getByText(/Gider, kaydın tarihinde yazılır. Para henüz çıkmadığı için/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Kişi ekle" })).toBeNull();
    await save();
    expect(await screen.findByText("Bir kişi seçin ya da yenisini ekleyin.")).toBeTruthy();
    expect(stub.callsOf("add_transaction")).toHaveLength(0);
    await userEvent.selectOptions(screen.getByLabelText("Kime ödeyeceksiniz?"), "Ahmet");
    const due = screen.getByLabelText(/Vade tarihi/) as HTMLInputElement;
    expect(due.max).toBe("9999-12-31");
    await userEvent.type(due, "2025-06-30");
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect(stub.callsOf("add_transaction")[0].input).toMatchObject({
      accountId: 0,
      partyId: 21,
      deferred: { dueDate: "2025-06-30" },
      repeat: null,
    });
    expect(window.localStorage.getItem("ov.lastAccount.4")).toBe("2");
  });

  it("sends the optional party only once its field is shown", async () => {
    const stub = backend();
    openNew(true);
    await fillBasics();
    await userEvent.click(screen.getByRole("button", { name: "Kişi ekle" }));
    await userEvent.selectOptions(await screen.findByLabelText(/^Kişi/), "Ahmet");
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect(stub.callsOf("add_transaction")[0].input).toMatchObject({ partyId: 21, deferred: null });
  });

  it.each([["0"], ["400"]])("a custom repeat of %s refuses the save and names the allowed range", async (every) => {
    const stub = backend();
    openNew(false);
    await fillBasics();
    await userEvent.click(screen.getByLabelText("Bu işlem düzenli tekrarlanıyor"));
    await userEvent.selectOptions(screen.getByLabelText("Ne sıklıkla tekrarlanıyor?"), "Özel aralık");
    const field = screen.getByLabelText("Kaçta bir?");
    await userEvent.clear(field);
    await userEvent.type(field, every);
    await save();
    expect(screen.getByText("1 ile 366 arasında bir sayı yazın.")).toBeTruthy();
    expect(stub.callsOf("add_transaction")).toHaveLength(0);
  });

  it("sends a ticked repeat with its frequency and posting choice, then starts the recurring run", async () => {
    const stub = backend();
    openNew(false);
    await fillBasics();
    await userEvent.click(screen.getByLabelText("Bu işlem düzenli tekrarlanıyor"));
    expect(radios("Tarihi gelince ne olsun?")).toEqual(["Hatırlat, ben onaylayınca kaydet", "Kendiliğinden kaydet"]);
    expect(screen.getByRole("radio", { name: "Hatırlat, ben onaylayınca kaydet" })).toHaveProperty("checked", true);
    await userEvent.selectOptions(screen.getByLabelText("Ne sıklıkla tekrarlanıyor?"), "Üç ayda bir");
    await userEvent.click(screen.getByRole("radio", { name: "Kendiliğinden kaydet" }));
    await save();
    await waitFor(() => expect(stub.callsOf("run_recurring")).toEqual([{ bookId: 4, today: todayLocal() }]));
    expect(stub.callsOf("add_transaction")[0].input).toMatchObject({
      repeat: { unit: "MONTH", every: 3, endDate: null, autoPost: true },
    });
  });

  it.each([
    [false, { ratePercent: "20", included: false, deductible: true }],
    [true, { ratePercent: "20", included: false, deductible: false }],
  ])("with VAT on (income=%s) sends the chosen rate and treatment", async (income, vat) => {
    const stub = backend();
    openNew(income, { vatEnabled: true });
    await fillBasics("100", "Fatura");
    await waitFor(() => expect(radios("KDV")).toEqual(["KDV yok", "%1", "%10", "%20"]));
    expect(screen.queryByRole("group", { name: "Yazdığınız tutar" })).toBeNull();
    await userEvent.click(screen.getByRole("radio", { name: "%20" }));
    await userEvent.click(screen.getByRole("radio", { name: "KDV hariç" }));
    expect(screen.queryByLabelText("Bu KDV'yi indirim konusu yapacağım") !== null).toBe(!income);
    await save();
    await waitFor(() => expect(stub.callsOf("add_transaction")).toHaveLength(1));
    expect((stub.callsOf("add_transaction")[0].input as { vat: unknown }).vat).toEqual(vat);
  });

  it("adds a missing category in place and chooses it; a refusal stays under the name", async () => {
    let fail = true;
    const stub = backend({
      add_category: ({ name }) => {
        if (fail) throw errorReply("already_exists");
        return category(30, String(name).trim());
      },
    });
    openNew(false);
    await userEvent.click(await screen.findByRole("button", { name: "Listede yok, yenisini ekle" }));
    const name = screen.getByLabelText("Yeni kategorinin adı");
    expect(document.activeElement).toBe(name);
    await userEvent.type(name, "Kırtasiye{Enter}");
    expect(await screen.findByText("Bu adla bir kayıt zaten var. Yeni kayıt yapılmadı. Başka bir ad seçin.")).toBeTruthy();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Ekle" }));
    expect(await screen.findByRole("radio", { name: "Kırtasiye" })).toHaveProperty("checked", true);
    expect(stub.callsOf("add_category").at(-1)).toEqual({ bookId: 4, income: false, name: "Kırtasiye", parentId: null });
    expect(stub.callsOf("add_transaction")).toHaveLength(0);
  });
});

describe("editing an entry", () => {
  it("fills the form from the entry, sends no key and says it was updated", async () => {
    const stub = backend({ get_transaction: () => detail() });
    openEdit(false);
    expect(((await screen.findByLabelText("Tutar")) as HTMLInputElement).value).toBe("250,00");
    expect(screen.getByRole("radio", { name: "Banka" })).toHaveProperty("checked", true);
    expect(screen.getByRole("heading", { name: "Gideri düzenle" })).toBeTruthy();
    expect(screen.getByText("Yanlış yazdığınızı düzeltin ve kaydedin. Kaydın önceki hali geçmişte saklanır.")).toBeTruthy();
    // Editing offers no deferred choice, and lists archived records so that the entry's own stay choosable.
    expect(radios("Para nereden çıktı?")).toEqual(["Cüzdan", "Banka", "Kart", "Dolar hesabı"]);
    expect(stub.callsOf("list_accounts")).toEqual([{ bookId: 4, includeArchived: true }]);
    await save();
    await waitFor(() => expect(stub.callsOf("update_transaction")).toHaveLength(1));
    expect(stub.callsOf("update_transaction")[0]).toEqual({
      bookId: 4,
      entryId: 40,
      input: { ...baseInput, amount: "250,00", categoryId: 5, accountId: 2, date: "2025-03-10", description: "Fatura", idempotencyKey: null },
    });
    expect(await screen.findByText("Kayıt güncellendi.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Geri al" })).toBeNull();
  });

  it("keeps an archived own account and category choosable", async () => {
    backend({ get_transaction: () => detail({ accountId: 6, categoryId: 9 }) });
    openEdit(false);
    await screen.findByLabelText("Tutar");
    expect(screen.getByRole("radio", { name: "Eski kasa" })).toHaveProperty("checked", true);
    expect(screen.getByRole("radio", { name: "Eski" })).toHaveProperty("checked", true);
  });

  it("follows the entry's own side, not the page's", async () => {
    const stub = backend({ get_transaction: () => detail({ income: true, accountId: 1 }) });
    openEdit(false);
    await screen.findByLabelText("Tutar");
    expect(screen.getByRole("group", { name: "Para nereye girdi?" })).toBeTruthy();
    expect(stub.callsOf("list_categories")).toEqual([{ bookId: 4, income: true, includeArchived: true }]);
  });

  it("a deferred entry shows the notice instead of accounts, no party field, an editable due date, and sends its party", async () => {
    const stub = backend({
      get_transaction: () => detail({ deferred: true, accountId: 15, partyId: 21, dueDate: "2025-05-01" }),
    });
    openEdit(false);
    await screen.findByLabelText("Tutar");
    expect(screen.getByText("Vadeli kayıt")).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Para nereden çıktı?" })).toBeNull();
    expect(screen.queryByLabelText(/Kişi/)).toBeNull();
    expect(screen.queryByRole("button", { name: "Kişi ekle" })).toBeNull();
    const due = screen.getByLabelText(/Vade tarihi/) as HTMLInputElement;
    expect(due.value).toBe("2025-05-01");
    await userEvent.clear(due);
    await save();
    await waitFor(() => expect(stub.callsOf("update_transaction")).toHaveLength(1));
    expect(stub.callsOf("update_transaction")[0].input).toMatchObject({
      accountId: 0,
      partyId: 21,
      deferred: { dueDate: null },
      idempotencyKey: null,
    });
  });

  it("offers an entry's 48 instalments beside 1 to 36", async () => {
    backend({ get_transaction: () => detail({ accountId: 3, installments: 48 }) });
    openEdit(false);
    const count = (await screen.findByLabelText("Taksit")) as HTMLSelectElement;
    const options = within(count).getAllByRole("option").map((o) => o.textContent);
    expect(options).toHaveLength(37);
    expect(options.at(-1)).toBe("48 taksit");
    expect(count.value).toBe("48");
  });

  it("shows an entry that cannot be edited as a notice only", async () => {
    backend({ get_transaction: () => detail({ editable: false }) });
    openEdit(false);
    expect(await screen.findByText("Bu kayıt buradan düzenlenemiyor")).toBeTruthy();
    expect(screen.getByText("Kayıt iptal edilmiş ya da birden çok kategoriye bölünmüş. Kayda dokunulmadı.")).toBeTruthy();
    expect(screen.queryByLabelText("Tutar")).toBeNull();
  });

  it("shows a failed load with its message", async () => {
    backend({
      get_transaction: () => {
        throw errorReply("entry_kind_is_fixed");
      },
    });
    openEdit(false);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Bilgiler yüklenemedi");
  });

  it("cancels the entry with an undo that restores it", async () => {
    const stub = backend({ get_transaction: () => detail() });
    openEdit(false);
    await userEvent.click(await screen.findByRole("button", { name: "Kaydı iptal et" }));
    expect(await screen.findByText("Kayıt iptal edildi.")).toBeTruthy();
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 40 }]);
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    expect(await screen.findByText("Kayıt geri getirildi.")).toBeTruthy();
    expect(stub.callsOf("restore_transaction")).toEqual([{ bookId: 4, entryId: 40 }]);
  });

  it("shows a refused cancellation under the save failure title", async () => {
    backend({
      get_transaction: () => detail(),
      undo_transaction: () => {
        throw errorReply("entry_has_refunds");
      },
    });
    openEdit(false);
    await userEvent.click(await screen.findByRole("button", { name: "Kaydı iptal et" }));
    expect((await screen.findByRole("alert")).textContent).toContain("Kayıt yapılamadı");
  });

  it.each([
    [{ canRefund: true, refunded: "0" }, null, true],
    [{ canRefund: true, refunded: "5000" }, "Şimdiye kadar iade edilen: 50,00\u00a0₺", true],
    [{ canRefund: false, refunded: "25000" }, "Şimdiye kadar iade edilen: 250,00\u00a0₺", false],
    [{ canRefund: false, refunded: "0" }, null, false],
  ])("the refund section of %j reads %j and offers the refund=%s", async (extra, line, button) => {
    backend({ get_transaction: () => detail(extra) });
    openEdit(false);
    await screen.findByLabelText("Tutar");
    expect(screen.queryByText(/Şimdiye kadar iade edilen/)?.textContent ?? null).toBe(line);
    expect(screen.queryByRole("button", { name: "İade al" }) !== null).toBe(button);
  });
});

describe("refund", () => {
  async function openRefund(extra: Record<string, unknown>, handlers: Record<string, Handler> = {}) {
    const stub = backend({ get_transaction: () => detail(extra), ...handlers });
    openEdit(false);
    await userEvent.click(await screen.findByRole("button", { name: "İade al" }));
    await screen.findByLabelText("İade tutarı");
    return stub;
  }
  const amount = () => (screen.getByLabelText("İade tutarı") as HTMLInputElement).value;

  it("a cash refund starts at the refundable amount on the entry's account and posts with its own key", async () => {
    const stub = await openRefund({}, {
      refund_transaction: () => ({ entryId: 90, duplicate: false }),
    });
    expect(screen.getByText("Gider iadesi")).toBeTruthy();
    expect(amount()).toBe("250,00");
    expect(screen.getByText("En çok 250,00 iade edilebilir.")).toBeTruthy();
    expect(radios("Para hangi hesaba döndü?")).toEqual(["Cüzdan", "Banka", "Kart"]);
    expect(screen.getByRole("radio", { name: "Banka" })).toHaveProperty("checked", true);
    await userEvent.clear(screen.getByLabelText("İade tutarı"));
    await userEvent.type(screen.getByLabelText("İade tutarı"), "100");
    await userEvent.click(screen.getByRole("radio", { name: "Cüzdan" }));
    await userEvent.click(screen.getByRole("button", { name: "İadeyi kaydet" }));
    await waitFor(() => expect(stub.callsOf("refund_transaction")).toHaveLength(1));
    expect(stub.callsOf("refund_transaction")[0]).toEqual({
      bookId: 4,
      entryId: 40,
      input: {
        amount: "100",
        accountId: 1,
        date: todayLocal(),
        description: "Fatura",
        idempotencyKey: expect.stringMatching(UUID),
        fromOpenBalance: false,
      },
    });
    expect(await screen.findByText("İade kaydedildi.")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    expect(await screen.findByText("İade iptal edildi.")).toBeTruthy();
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 90 }]);
  });

  it("a deferred entry whose open text is 0,00 starts in cash", async () => {
    await openRefund({ deferred: true, refundOpenText: "0,00", refundPaidText: "80,00" });
    expect(screen.getByRole("radio", { name: "Ödediğim parayı geri al (en çok 80,00)" })).toHaveProperty("checked", true);
    expect(screen.getByRole("radio", { name: "Borçtan düş (para alıp vermeden; en çok 0,00)" })).toBeTruthy();
    expect(amount()).toBe("80,00");
    expect(screen.getByRole("group", { name: "Para hangi hesaba döndü?" })).toBeTruthy();
  });

  it("a deferred entry with an open balance starts from it without an account, and switching ways resets the amount", async () => {
    const stub = await openRefund(
      { deferred: true, accountId: 15, refundOpenText: "150,00", refundPaidText: null },
      { refund_transaction: () => ({ entryId: 91, duplicate: false }) },
    );
    expect(amount()).toBe("150,00");
    expect(screen.queryByRole("group", { name: "Para hangi hesaba döndü?" })).toBeNull();
    await userEvent.click(screen.getByRole("radio", { name: "Ödediğim parayı geri al (en çok 0,00)" }));
    expect(amount()).toBe("");
    expect(screen.getByText("En çok 250,00 iade edilebilir.")).toBeTruthy();
    await userEvent.click(screen.getByRole("radio", { name: "Borçtan düş (para alıp vermeden; en çok 150,00)" }));
    expect(amount()).toBe("150,00");
    await userEvent.click(screen.getByRole("button", { name: "İadeyi kaydet" }));
    await waitFor(() => expect(stub.callsOf("refund_transaction")).toHaveLength(1));
    expect(stub.callsOf("refund_transaction")[0].input).toMatchObject({ accountId: 15, fromOpenBalance: true, amount: "150,00" });
  });

  it("a refund in a foreign account goes back to that account in its currency", async () => {
    const stub = await openRefund(
      { accountId: 4, refundAccountFixed: true, refundCurrency: "USD", refundableText: "100,00" },
      {
        refund_transaction: () => {
          throw errorReply("refund_exceeds_original");
        },
      },
    );
    expect(screen.getByText("İade, kaydın yapıldığı hesaba, kayıttaki kurla döner. Tutarı USD olarak yazın.")).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Para hangi hesaba döndü?" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "İadeyi kaydet" }));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe("İade kaydedilemediİade tutarı, ilk kaydın tutarından fazla olamaz. Kaydınız yapılmadı.");
    expect(stub.callsOf("refund_transaction")[0].input).toMatchObject({ accountId: 4, fromOpenBalance: false });
  });

  it("refuses an empty amount, and goes back to the form", async () => {
    const stub = await openRefund({});
    await userEvent.clear(screen.getByLabelText("İade tutarı"));
    await userEvent.click(screen.getByRole("button", { name: "İadeyi kaydet" }));
    expect(screen.getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(stub.callsOf("refund_transaction")).toHaveLength(0);
    await userEvent.click(screen.getByRole("button", { name: "Geri dön" }));
    expect(await screen.findByRole("button", { name: "Kaydet" })).toBeTruthy();
  });
});
