// The debts page, the debt form and the settle panel: what is listed from the replies, what each save sends, and the keys.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { answersIn } from "../../test/answersIn";
import { account, category, party } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace } from "../../test/workspaceFixtures";
import { DebtsPage } from "./DebtsPage";
import { rowNamed as rowOf, screenText as text } from "../../test/screenText";

const debt = (id: number, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  receivable: true,
  origin: "LENT",
  partyId: 1,
  partyName: name,
  date: "2025-03-01",
  dueDate: null,
  description: null,
  amount: "100000",
  paid: "0",
  remaining: "100000",
  writtenOff: "0",
  refunded: "0",
  done: false,
  overdue: false,
  daysLeft: null,
  ...extra,
});

const list = (debts: unknown[], extra: Record<string, unknown> = {}) => ({
  currency: "TRY",
  receivableTotal: "150000",
  receivableRemaining: "120000",
  payableTotal: "5000",
  payableRemaining: "5000",
  debts,
  ...extra,
});

const detailOf = (view: ReturnType<typeof debt>, extra: Record<string, unknown> = {}) => ({
  debt: view,
  amountText: "1.000,00",
  remainingText: "1.000,00",
  accountId: 2,
  editable: true,
  payments: [],
  writeOffs: [],
  ...extra,
});

function backend(debts: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_debts: () => list(debts),
    list_accounts: () => [
      account(1, "Kart", { kind: "CREDIT_CARD" }),
      account(2, "Cüzdan"),
      account(3, "Dolar", { kind: "BANK", currency: "USD" }),
      account(4, "Ziraat", { kind: "BANK" }),
    ],
    list_parties: () => [party(1, "Ahmet"), party(2, "Ayşe")],
    list_categories: ({ income }) => (income ? [category(30, "Satış")] : [category(40, "Market")]),
    preview_amount: () => ({ minor: "100000", ambiguous: false }),
    add_debt: () => ({ entryId: 70, duplicate: false }),
    update_debt: () => null,
    settle_debt: () => ({ entryId: 80, duplicate: false }),
    write_off_debt: () => ({ entryId: 81, duplicate: false }),
    undo_transaction: () => null,
    restore_transaction: () => null,
    ...overrides,
  });
}

describe("debts page", () => {
  it("a book without debts shows the two add buttons and the empty state, without figures or tabs", async () => {
    backend([]);
    renderInWorkspace(<DebtsPage />);
    expect(await screen.findByText("Henüz borç ya da alacak kaydı yok")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Alacak ekle" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Borç ekle" })).toBeTruthy();
    expect(screen.queryByText("Alacaklarım")).toBeNull();
    expect(screen.queryByRole("group", { name: "Hangi kayıtlar?" })).toBeNull();
  });

  it("shows the failure in the message table's words and loads again on retry", async () => {
    let fail = true;
    backend([], {
      list_debts: () => {
        if (fail) throw errorReply("database_error", {}, "UNEXPECTED");
        return list([]);
      },
    });
    renderInWorkspace(<DebtsPage />);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Bilgiler yüklenemedi");
    expect(alert.textContent).toContain("Kayıt sırasında beklenmeyen bir sorun oluştu.");
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByText("Henüz borç ya da alacak kaydı yok")).toBeTruthy();
  });

  it("lists the totals, the open debts with their due texts and badges, and the finished ones behind the second tab", async () => {
    const stub = backend([
      debt(1, "Ahmet", { description: "Düğün", paid: "20000", remaining: "80000" }),
      debt(2, "Ayşe", { receivable: false, origin: "PURCHASE", dueDate: "2025-03-11", daysLeft: 1, overdue: false }),
      debt(3, "Mehmet", { origin: "SALE", dueDate: "2025-02-01", daysLeft: -5, overdue: true, refunded: "1500" }),
      debt(4, "Zeynep", { done: true, paid: "50000", remaining: "0", writtenOff: "50000" }),
    ]);
    renderInWorkspace(<DebtsPage />);
    await screen.findByText("Ahmet");
    expect(stub.callsOf("list_debts")[0]).toEqual({ bookId: 4, today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) });
    expect(text(screen.getByText("Alacaklarım").parentElement as HTMLElement)).toBe("Alacaklarım1.200,00 ₺kalanToplam 1.500,00 ₺");
    expect(screen.getByText("1.200,00 ₺").className).toContain("text-income");
    expect(screen.getByText("50,00 ₺").className).toContain("text-expense");
    expect(screen.getAllByText("Toplam 1.500,00 ₺").length).toBe(1);
    expect(screen.getByText("Toplam 50,00 ₺")).toBeTruthy();

    const ahmet = text(rowOf("Ahmet"));
    expect(ahmet).toContain("Verilen borç · Düğün · Vadesiz");
    expect(ahmet).toContain("Toplam 1.000,00 ₺ · Tahsil edilen 200,00 ₺");
    expect(within(rowOf("Ahmet")).getByRole("button", { name: "Tahsilat al: Ahmet" })).toBeTruthy();
    expect(text(rowOf("Ayşe"))).toContain("Vadeli alış · Vade 11.03.2025 · Yarın");
    expect(within(rowOf("Ayşe")).getByRole("button", { name: "Ödeme yap: Ayşe" })).toBeTruthy();
    const mehmet = text(rowOf("Mehmet"));
    expect(mehmet).toContain("Gecikti");
    expect(mehmet).toContain("15,00 ₺ iade edildi");
    expect(mehmet).toContain("Vade 01.02.2025 · 5 gün gecikti");
    expect(screen.queryByText("Zeynep")).toBeNull();

    await userEvent.click(screen.getByText("Tamamlanan (1)"));
    const zeynep = rowOf("Zeynep");
    expect(text(zeynep)).toContain("Tahsil edilemedi");
    expect(text(zeynep)).toContain("Verilen borç · Tamamlandı");
    expect(text(zeynep)).toContain("Toplam 1.000,00 ₺");
    expect(text(zeynep)).not.toContain("Toplam 1.000,00 ₺ ·");
    expect(within(zeynep).queryByRole("button", { name: /Tahsilat al/ })).toBeNull();
    expect(within(zeynep).getByRole("button", { name: "Düzenle: Zeynep" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Tamamlanan kayıtlar" })).toBeTruthy();
  });

  it("with only finished debts the open tab says there is none", async () => {
    backend([debt(4, "Zeynep", { done: true })]);
    renderInWorkspace(<DebtsPage />);
    expect(await screen.findByText("Açık borç ya da alacak yok.")).toBeTruthy();
    expect(screen.getByText("Açık (0)")).toBeTruthy();
  });
});

describe("debt form", () => {
  // A sale or purchase on credit is written on the entry's own date, which the form asks for.
  it.each([
    ["Alacak ekle", "Vadeli satış yaptım", "Gelir, kaydın tarihinde yazılır."],
    ["Borç ekle", "Vadeli alış yaptım", "Gider, kaydın tarihinde yazılır."],
  ])("«%s» with «%s» says the entry is written on its date", async (opener, origin, said) => {
    backend([]);
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: opener }));
    const form = await screen.findByRole("dialog", { name: opener });
    await userEvent.click(within(form).getByText(origin));
    expect(within(form).getByText(new RegExp(`^${said}`))).toBeTruthy();
    expect(within(form).getByLabelText("Tarih")).toBeTruthy();
  });

  it("refuses a new loan given without person or amount, then sends the record with the usable account", async () => {
    const stub = backend([]);
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Alacak ekle" }));
    const form = await screen.findByRole("dialog", { name: "Alacak ekle" });
    expect(within(form).getByText("Para seçtiğiniz hesaptan çıkar. Gider sayılmaz.")).toBeTruthy();
    // Cards and foreign-currency accounts carry no debt money.
    const accounts = within(form).getByRole("group", { name: "Para hangi hesaptan çıktı?" });
    expect(within(accounts).getAllByRole("radio").map((radio) => radio.closest("label")?.textContent)).toEqual(["Cüzdan", "Ziraat"]);
    await within(form).findByRole("option", { name: "Ahmet" });

    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Bir kişi seçin ya da yenisini ekleyin.")).toBeTruthy();
    expect(within(form).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(stub.callsOf("add_debt")).toEqual([]);

    await userEvent.selectOptions(within(form).getByLabelText("Kimden alacaksınız?"), "Ahmet");
    await userEvent.type(within(form).getByLabelText("Tutar"), "1.000");
    await userEvent.click(within(accounts).getByText("Ziraat"));
    await userEvent.type(within(form).getByLabelText(/Açıklama/), "  Düğün  ");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Kayıt eklendi.");
    expect(stub.callsOf("add_debt")).toEqual([
      {
        bookId: 4,
        input: {
          origin: "LENT",
          partyId: 1,
          amount: "1.000",
          date: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
          dueDate: null,
          description: "Düğün",
          accountId: 4,
          categoryId: null,
          idempotencyKey: expect.any(String),
        },
      },
    ]);
  });

  it("a purchase on credit asks for an expense category and sends no account", async () => {
    const stub = backend([]);
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Borç ekle" }));
    const form = await screen.findByRole("dialog", { name: "Borç ekle" });
    await userEvent.click(within(form).getByText("Vadeli alış yaptım"));
    await within(form).findByText("Market");
    expect(within(form).queryByRole("group", { name: "Para hangi hesaba girdi?" })).toBeNull();
    await within(form).findByRole("option", { name: "Ayşe" });
    await userEvent.selectOptions(within(form).getByLabelText("Kime borçlusunuz?"), "Ayşe");
    await userEvent.type(within(form).getByLabelText("Tutar"), "50");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Listeden birini seçin ya da yenisini ekleyin.")).toBeTruthy();
    await userEvent.click(within(form).getByText("Market"));
    const due = within(form).getByLabelText(/Vade tarihi/);
    await userEvent.type(due, "2025-06-30");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await waitFor(() => expect(stub.callsOf("add_debt")).toHaveLength(1));
    expect(stub.callsOf("add_debt")[0].input).toMatchObject({
      origin: "PURCHASE",
      partyId: 2,
      amount: "50",
      dueDate: "2025-06-30",
      description: null,
      accountId: null,
      categoryId: 40,
    });
    expect(stub.callsOf("list_categories")).toContainEqual({ bookId: 4, income: false, includeArchived: false });
  });

  it("a refused save shows the error in its own words and keeps the form", async () => {
    backend([], { add_debt: () => { throw errorReply("period_locked"); } });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Borç ekle" }));
    const form = await screen.findByRole("dialog", { name: "Borç ekle" });
    await within(form).findByRole("option", { name: "Ayşe" });
    await userEvent.selectOptions(within(form).getByLabelText("Kime borçlusunuz?"), "Ayşe");
    await userEvent.type(within(form).getByLabelText("Tutar"), "50");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    const alert = await within(form).findByText("Kayıt yapılamadı");
    expect(alert.closest("[role=alert]")?.textContent).toContain("Bu tarih kilitli bir döneme ait.");
  });

  it("edits a loan given from its stored values and cancels one of its collections", async () => {
    const view = debt(5, "Ahmet", { paid: "20000", remaining: "80000", description: "Düğün", dueDate: "2025-04-01" });
    const stub = backend([view], {
      get_debt: () =>
        detailOf(view, {
          accountId: 4,
          payments: [{ id: 90, date: "2025-03-05", amount: "20000", account: "Ziraat" }],
          writeOffs: [{ id: 91, date: "2025-03-06", amount: "1000" }],
        }),
    });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenle: Ahmet" }));
    const form = await screen.findByRole("dialog", { name: "Kaydı düzenle" });
    await within(form).findByText("Yapılan tahsilatlar");
    expect(within(form).getByRole("status").textContent).toContain("Verilen borç");
    expect(within(form).queryByLabelText("Kimden alacaksınız?")).toBeNull();
    expect((within(form).getByLabelText("Tutar") as HTMLInputElement).value).toBe("1.000,00");
    const accounts = within(form).getByRole("group", { name: "Para hangi hesaptan çıktı?" });
    expect(within(accounts).getByRole("radio", { checked: true }).closest("label")?.textContent).toBe("Ziraat");
    expect(within(form).getByText("Kapatma tahsilat sayılmaz; hiçbir hesabınıza para girmemiştir. İptal ederseniz alacak yeniden açılır.")).toBeTruthy();

    await userEvent.click(within(form).getByRole("button", { name: "İptal et: 05.03.2025 tarihli 200,00\u00a0₺" }));
    await screen.findByText("Kayıt iptal edildi; kalan tutar geri açıldı.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 90 }]);

    const amount = within(form).getByLabelText("Tutar");
    await userEvent.clear(amount);
    await userEvent.type(amount, "1.200");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Kayıt güncellendi.");
    expect(stub.callsOf("update_debt")).toEqual([
      {
        bookId: 4,
        debtId: 5,
        input: { amount: "1.200", date: "2025-03-01", dueDate: "2025-04-01", description: "Düğün", accountId: 4 },
      },
    ]);
  });

  it("cancelling the debt's entry closes the form and its toast brings it back", async () => {
    const view = debt(5, "Ahmet", { origin: "OLD_RECEIVABLE" });
    const stub = backend([view], { get_debt: () => detailOf(view, { accountId: null }) });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenle: Ahmet" }));
    const form = await screen.findByRole("dialog", { name: "Kaydı düzenle" });
    await userEvent.click(await within(form).findByRole("button", { name: "Kaydı iptal et" }));
    await screen.findByText("Kayıt iptal edildi.");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Kayıt geri getirildi.");
    expect(stub.callsOf("restore_transaction")).toEqual([{ bookId: 4, entryId: 5 }]);
  });

  it.each([
    ["SALE", "Geliri düzenle"],
    ["PURCHASE", "Gideri düzenle"],
  ])("editing a %s debt opens the transaction form on its entry", async (origin, title) => {
    const stub = backend([debt(6, "Ayşe", { origin, receivable: origin === "SALE" })], {
      get_transaction: () => {
        throw errorReply("entry_not_found");
      },
    });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenle: Ayşe" }));
    await screen.findByRole("dialog", { name: title });
    await waitFor(() => expect(stub.callsOf("get_transaction")).toEqual([{ bookId: 4, entryId: 6 }]));
    expect(stub.callsOf("get_debt")).toEqual([]);
  });
});

describe("settle panel", () => {
  it("starts at the remaining text, sends the same key on a second save, and the toast's undo cancels the collection", async () => {
    const view = debt(5, "Ahmet", { paid: "20000", remaining: "80000" });
    let refuse = true;
    const stub = backend([view], {
      get_debt: () => detailOf(view, { remainingText: "800,00" }),
      settle_debt: () => {
        if (refuse) throw errorReply("payment_exceeds_remaining");
        return { entryId: 80, duplicate: false };
      },
    });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tahsilat al: Ahmet" }));
    const panel = await screen.findByRole("dialog", { name: "Tahsilat al" });
    const amount = (await within(panel).findByLabelText("Tutar")) as HTMLInputElement;
    expect(amount.value).toBe("800,00");
    expect(text(within(panel).getByText(/Kalan tutar:/))).toBe("Kalan tutar: 800,00 ₺");
    await within(panel).findByText("Ziraat");

    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect((await within(panel).findByRole("alert")).textContent).toContain("Kayıt yapılamadı");
    refuse = false;
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Tahsilat kaydedildi.");
    const [first, second] = stub.callsOf("settle_debt");
    expect(first).toEqual({
      bookId: 4,
      debtId: 5,
      input: { amount: "800,00", accountId: 2, date: expect.any(String), description: null, idempotencyKey: expect.any(String) },
    });
    expect((second.input as { idempotencyKey: string }).idempotencyKey).toBe((first.input as { idempotencyKey: string }).idempotencyKey);

    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Kayıt iptal edildi; kalan tutar geri açıldı.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 80 }]);
  });

  it("with no account money may move through offers no account choice and sends nothing", async () => {
    const view = debt(5, "Ahmet");
    const stub = backend([view], {
      get_debt: () => detailOf(view),
      list_accounts: () => [account(1, "Kart", { kind: "CREDIT_CARD" }), account(3, "Dolar", { kind: "BANK", currency: "USD" })],
    });
    const { queryClient } = renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tahsilat al: Ahmet" }));
    const panel = await screen.findByRole("dialog", { name: "Tahsilat al" });
    expect(((await within(panel).findByLabelText("Tutar")) as HTMLInputElement).value).toBe("1.000,00");
    await waitFor(() => expect(stub.callsOf("list_accounts")).not.toEqual([]));
    await answersIn(queryClient);
    expect(within(panel).queryByRole("group", { name: "Para hangi hesaba girdi?" })).toBeNull();
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(stub.callsOf("settle_debt")).toEqual([]);
  });

  it("an empty amount sends nothing; a payable offers no write-off", async () => {
    const view = debt(7, "Ayşe", { receivable: false, origin: "BORROWED" });
    const stub = backend([view], { get_debt: () => detailOf(view) });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Ödeme yap: Ayşe" }));
    const panel = await screen.findByRole("dialog", { name: "Ödeme yap" });
    await userEvent.clear(await within(panel).findByLabelText("Tutar"));
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    expect(within(panel).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(within(panel).getByRole("group", { name: "Para hangi hesaptan çıktı?" })).toBeTruthy();
    expect(within(panel).queryByRole("button", { name: "Tahsil edemeyeceğim, kapat" })).toBeNull();
    expect(stub.callsOf("settle_debt")).toEqual([]);
  });

  it("writes a receivable off after confirmation with the panel's key followed by -kapat", async () => {
    const view = debt(5, "Ahmet", { remaining: "80000" });
    const stub = backend([view], { get_debt: () => detailOf(view, { remainingText: "800,00" }) });
    renderInWorkspace(<DebtsPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tahsilat al: Ahmet" }));
    const panel = await screen.findByRole("dialog", { name: "Tahsilat al" });
    await userEvent.click(await within(panel).findByRole("button", { name: "Tahsil edemeyeceğim, kapat" }));
    const confirm = await screen.findByRole("dialog", { name: "Ahmet adlı kişiden alacağınız kapatılsın mı?" });
    expect(text(confirm)).toContain("Kalan 800,00 ₺ tahsil edilmemiş olarak kapatılır");
    await userEvent.click(within(confirm).getByRole("button", { name: "Tahsil edemeyeceğim, kapat" }));
    await screen.findByText("Alacak kapatıldı.");
    const [call] = stub.callsOf("write_off_debt");
    expect(call).toEqual({
      bookId: 4,
      debtId: 5,
      input: { date: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/), description: null, idempotencyKey: expect.stringMatching(/-kapat$/) },
    });
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Kapatma iptal edildi; alacak yeniden açıldı.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 81 }]);
  });
});
