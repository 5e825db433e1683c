// The loans page, the loan form with its plan preview, and the plan sheet with its pay, correct and pay-off views.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { account } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { renderInWorkspace, settle } from "../../test/workspaceFixtures";
import { LoansPage } from "./LoansPage";
import { loanRecord, termCountOf, type LoanFormState } from "./LoanForm";
import { rowNamed as rowOf, screenText as text } from "../../test/screenText";

const loan = (id: number, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  calculated: true,
  amount: "1200000",
  remaining: "900000",
  balance: "800000",
  paidCount: 3,
  termCount: 12,
  nextInstallmentId: 104,
  nextDue: "2025-04-15",
  nextAmount: "110000",
  overdue: false,
  closed: false,
  openEntryId: 50,
  ...extra,
});

const row = (id: number, seq: number, extra: Record<string, unknown> = {}) => ({
  id,
  seq,
  dueDate: `2025-0${seq}-15`,
  payment: "110000",
  principal: "100000",
  interest: "9000",
  tax: "1000",
  paid: "0",
  remaining: "110000",
  status: "DUE",
  remainingText: "1.100,00",
  editable: true,
  paymentText: "1.100,00",
  interestText: "90,00",
  taxText: "10,00",
  ...extra,
});

const detail = (summary: ReturnType<typeof loan>, extra: Record<string, unknown> = {}) => ({
  loan: summary,
  installments: [
    row(101, 1, { status: "PAID", paid: "110000", remaining: "0", editable: false, tax: "0" }),
    row(102, 2, { status: "PARTIAL", paid: "10000", remaining: "100000", editable: false }),
    row(104, 3, { status: "OVERDUE" }),
    row(105, 4),
  ],
  payments: [
    { id: 61, date: "2025-02-15", amount: "10000", seq: 2 },
    { id: 60, date: "2025-01-15", amount: "110000", seq: 1 },
  ],
  rateText: "2,5",
  balanceText: "8.000,00",
  ...extra,
});

const preview = { currency: "TRY", payment: "110000", lastPayment: "110000", totalPayment: "1320000", totalCost: "120000", lastDue: "2026-01-15" };

function backend(loans: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_loans: () => loans,
    list_accounts: () => [account(1, "Cüzdan"), account(2, "Kart", { kind: "CREDIT_CARD" }), account(3, "Ziraat", { kind: "BANK" })],
    preview_amount: () => ({ minor: "100000", ambiguous: false }),
    preview_loan: () => preview,
    add_loan: () => loan(9, "Yeni"),
    get_loan: () => detail(loan(1, "Taşıt kredisi")),
    pay_loan_installment: () => ({ entryId: 70, duplicate: false }),
    pay_off_loan: () => ({ entryId: 71, duplicate: false }),
    update_loan_installment: () => detail(loan(1, "Taşıt kredisi")),
    undo_transaction: () => null,
    restore_transaction: () => null,
    ...overrides,
  });
}

async function openPlan(name = "Taşıt kredisi") {
  await userEvent.click(await screen.findByRole("button", { name: `Planı aç: ${name}` }));
  const sheet = await screen.findByRole("dialog", { name: "Ödeme planı" });
  await within(sheet).findByRole("table", { name: "Ödeme planı" });
  return sheet;
}

describe("loans page", () => {
  it("without loans shows the empty state", async () => {
    backend([]);
    renderInWorkspace(<LoansPage />);
    expect(await screen.findByText("Henüz kredi eklemediniz")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Kredi ekle" })).toBeTruthy();
  });

  it("lists running loans with their progress and keeps closed ones behind the toggle", async () => {
    const stub = backend([
      loan(1, "Taşıt kredisi", { overdue: true }),
      loan(2, "Eski kredi", { closed: true, paidCount: 12, nextDue: null, nextInstallmentId: null, remaining: "0" }),
    ]);
    renderInWorkspace(<LoansPage />);
    await screen.findByText("Taşıt kredisi");
    expect(stub.callsOf("list_loans")[0]).toEqual({ bookId: 4, today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) });
    const running = text(rowOf("Taşıt kredisi"));
    expect(running).toContain("Gecikti");
    expect(running).toContain("3 / 12 taksit ödendi · Sıradaki taksit: 15.04.2025 · 1.100,00 ₺");
    expect(running).toContain("Kalan ödeme9.000,00 ₺");
    expect(screen.queryByText("Eski kredi")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Kapanan krediler (1)" }));
    const closed = text(rowOf("Eski kredi"));
    expect(closed).toContain("Kapandı");
    expect(closed).toContain("12 / 12 taksit ödendi");
    expect(closed).not.toContain("Kalan ödeme");
  });

  it("shows a failed list with the error's message", async () => {
    backend([], { list_loans: () => { throw errorReply("database_error", {}, "UNEXPECTED"); } });
    renderInWorkspace(<LoansPage />);
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toContain("Bilgiler yüklenemedi");
    expect(alert.textContent).toContain("Kayıt sırasında beklenmeyen bir sorun oluştu.");
    expect(screen.getByRole("button", { name: "Yeniden dene" })).toBeTruthy();
  });
});

const formState = (extra: Partial<LoanFormState> = {}): LoanFormState => ({
  mode: "MANUAL",
  name: " Kredi ",
  amount: " 1.100 ",
  rate: "3,5",
  count: "12",
  firstDue: "2025-04-15",
  accountId: 3,
  advanced: true,
  tax1: " 15 ",
  tax2: "",
  fee: "",
  ...extra,
});

describe("loan record", () => {
  it.each([
    ["12", 12],
    [" 7 ", 7],
    ["12a", 0],
    ["1000", 0],
    ["", 0],
    ["-3", 0],
  ])("count %j is sent as %i", (typed, count) => {
    expect(termCountOf(typed)).toBe(count);
  });

  it("a known instalment sends only its amount; a computed loan its amount, rate, extras and account", () => {
    expect(loanRecord(formState())).toEqual({
      name: " Kredi ",
      mode: "MANUAL",
      amount: null,
      termCount: 12,
      firstDue: "2025-04-15",
      ratePercent: null,
      tax1Percent: null,
      tax2Percent: null,
      fee: null,
      installmentAmount: "1.100",
      accountId: null,
      idempotencyKey: null,
    });
    expect(loanRecord(formState({ mode: "CALCULATED" }))).toMatchObject({
      amount: "1.100",
      ratePercent: "3,5",
      tax1Percent: "15",
      tax2Percent: null,
      installmentAmount: null,
      accountId: 3,
    });
    expect(loanRecord(formState({ mode: "CALCULATED", advanced: false })).tax1Percent).toBeNull();
  });
});

describe("loan form", () => {
  it("a count typed as 12a asks for no preview and saving says fields are missing", async () => {
    const stub = backend([]);
    renderInWorkspace(<LoansPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kredi ekle" }));
    const form = await screen.findByRole("dialog", { name: "Kredi ekle" });
    await userEvent.type(within(form).getByLabelText("Kredinin adı"), "Ev kredisi");
    await userEvent.type(within(form).getByLabelText("Aylık taksit tutarı"), "1.100");
    await userEvent.type(within(form).getByLabelText("Kalan taksit sayısı"), "12a");
    await userEvent.type(within(form).getByLabelText("Sonraki ödeme tarihi"), "2025-04-15");
    await settle();
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Eksik alanları doldurun.")).toBeTruthy();
    expect(stub.callsOf("preview_loan")).toEqual([]);
    expect(stub.callsOf("add_loan")).toEqual([]);
  });

  it("previews a computed loan without an account and saves it with one key and today", async () => {
    const stub = backend([]);
    renderInWorkspace(<LoansPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kredi ekle" }));
    const form = await screen.findByRole("dialog", { name: "Kredi ekle" });
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.")).toBeTruthy();
    expect(within(form).getByText("Eksik alanları doldurun.")).toBeTruthy();

    await userEvent.click(within(form).getByText("Tutar ve faizden hesapla"));
    const accounts = within(form).getByRole("group", { name: "Para hangi hesaba geçti?" });
    await waitFor(() => expect(within(accounts).getByRole("radio", { checked: true }).closest("label")?.textContent).toBe("Ziraat"));
    await userEvent.click(within(accounts).getByText("Hesaba geçmedi (önceden kullanıldı)"));
    await userEvent.type(within(form).getByLabelText("Kredinin adı"), "Taşıt kredisi");
    await userEvent.type(within(form).getByLabelText("Kredi tutarı"), "12.000");
    await userEvent.type(within(form).getByLabelText("Aylık faiz oranı (%)"), "2,5");
    await userEvent.type(within(form).getByLabelText("Taksit sayısı"), "12");
    await userEvent.type(within(form).getByLabelText("İlk taksit tarihi"), "2025-02-15");
    const box = await within(form).findByText("Ödeme planı özeti");
    const summary = text(box.closest("[role=status]") as HTMLElement);
    expect(summary).toContain("Aylık taksit1.100,00 ₺");
    expect(summary).toContain("Toplam geri ödeme13.200,00 ₺");
    expect(summary).toContain("Toplam faiz ve vergi1.200,00 ₺");
    expect(summary).toContain("Son taksit: 15.01.2026 · Bu rakamları bankanızın ödeme planıyla karşılaştırın.");
    const sent = stub.callsOf("preview_loan").at(-1);
    expect(sent).toEqual({
      bookId: 4,
      input: {
        name: "Taşıt kredisi",
        mode: "CALCULATED",
        amount: "12.000",
        termCount: 12,
        firstDue: "2025-02-15",
        ratePercent: "2,5",
        tax1Percent: null,
        tax2Percent: null,
        fee: null,
        installmentAmount: null,
        accountId: null,
        idempotencyKey: null,
      },
    });

    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Kredi eklendi.");
    const [added] = stub.callsOf("add_loan");
    expect(added).toEqual({
      bookId: 4,
      input: { ...(sent?.input as object), idempotencyKey: expect.any(String) },
      today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
    });
  });

  it("a refused preview shows a warning with the error's message", async () => {
    backend([], { preview_loan: () => { throw errorReply("invalid_loan_terms", {}, "VALIDATION"); } });
    renderInWorkspace(<LoansPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kredi ekle" }));
    const form = await screen.findByRole("dialog", { name: "Kredi ekle" });
    await userEvent.type(within(form).getByLabelText("Aylık taksit tutarı"), "1.100");
    await userEvent.type(within(form).getByLabelText("Kalan taksit sayısı"), "12");
    await userEvent.type(within(form).getByLabelText("Sonraki ödeme tarihi"), "2025-04-15");
    const warning = await within(form).findByText("Ödeme planı hesaplanamadı");
    expect(warning.closest("[data-tone]")?.getAttribute("data-tone")).toBe("warning");
  });
});

describe("plan sheet", () => {
  it("shows the computed split, partial rows and the payments, and cancels a payment", async () => {
    const stub = backend([loan(1, "Taşıt kredisi")]);
    renderInWorkspace(<LoansPage />);
    const sheet = await openPlan();
    expect(stub.callsOf("get_loan")[0]).toEqual({ bookId: 4, loanId: 1, today: expect.any(String) });
    expect(text(sheet)).toContain("Kalan anapara8.000,00 ₺");
    const rows = within(within(sheet).getByRole("table")).getAllByRole("row").slice(1);
    expect(text(rows[0])).toBe("115.01.20251.100,00 ₺Anapara 1.000,00 ₺ · faiz 90,00 ₺Ödendi");
    expect(text(rows[1])).toContain("Anapara 1.000,00 ₺ · faiz 90,00 ₺ · vergi 10,00 ₺Kalan 1.000,00 ₺Kısmen ödendi");
    expect(within(rows[1]).queryByRole("button")).toBeNull();
    expect(within(rows[2]).getByRole("button", { name: "3. taksiti düzelt" })).toBeTruthy();
    expect(within(sheet).getByRole("button", { name: "3. taksiti öde" })).toBeTruthy();
    const payments = within(within(sheet).getByRole("list", { name: "Yapılan ödemeler" })).getAllByRole("listitem");
    expect(text(payments[0])).toContain("15.02.20252. taksit100,00 ₺");

    await userEvent.click(within(sheet).getByRole("button", { name: "İptal et: 15.02.2025 tarihli ödeme" }));
    await screen.findByText("Ödeme iptal edildi.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 61 }]);
  });

  it("a closed manual loan offers neither paying nor correcting, never splits a row, and can still be cancelled", async () => {
    const closed = loan(1, "Taşıt kredisi", { calculated: false, closed: true, nextInstallmentId: null });
    const stub = backend([closed], {
      get_loan: () =>
        detail(closed, {
          installments: [row(101, 1, { status: "PAID", editable: true }), row(102, 2, { status: "CANCELLED", editable: true })],
          payments: [{ id: 62, date: "2025-03-01", amount: "500000", seq: null }],
          rateText: null,
        }),
    });
    renderInWorkspace(<LoansPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kapanan krediler (1)" }));
    const sheet = await openPlan();
    expect(text(sheet)).not.toContain("Anapara");
    expect(text(sheet)).not.toContain("Kalan anapara");
    expect(within(sheet).getByText("İptal (erken kapatıldı)")).toBeTruthy();
    expect(within(sheet).queryByRole("button", { name: /taksiti öde|taksiti düzelt|Krediyi erken kapat/ })).toBeNull();
    expect(within(sheet).getByText("Erken kapatma")).toBeTruthy();
    await userEvent.click(within(sheet).getByRole("button", { name: "Krediyi iptal et" }));
    await screen.findByText("Kredi iptal edildi.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 50 }]);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  it("pays the next instalment from its remaining text with the extra fee, and the toast's undo cancels it", async () => {
    let refuse = true;
    const stub = backend([loan(1, "Taşıt kredisi")], {
      pay_loan_installment: () => {
        if (refuse) throw errorReply("payment_exceeds_remaining");
        return { entryId: 70, duplicate: false };
      },
    });
    renderInWorkspace(<LoansPage />);
    const sheet = await openPlan();
    await userEvent.click(within(sheet).getByRole("button", { name: "3. taksiti öde" }));
    expect(within(sheet).getByText("3. taksit ödemesi")).toBeTruthy();
    expect(within(sheet).getByText("Anapara borcunuzu azaltır. Yalnız faiz ve vergi gider sayılır.")).toBeTruthy();
    const amount = within(sheet).getByLabelText("Ödenen tutar") as HTMLInputElement;
    expect(amount.value).toBe("1.100,00");
    expect(text(within(sheet).getByText(/Taksitin kalanı/))).toContain("Taksitin kalanı: 1.100,00 ₺.");
    await within(sheet).findByText("Ziraat");
    await userEvent.click(within(sheet).getByRole("button", { name: "Gecikme faizi ya da masraf ekle" }));
    await userEvent.type(within(sheet).getByLabelText(/Gecikme faizi ya da ek masraf/), " 25 ");
    await userEvent.click(within(sheet).getByRole("button", { name: "Ödemeyi kaydet" }));
    expect((await within(sheet).findByRole("alert")).textContent).toContain("Ödeme kaydedilemedi");
    refuse = false;
    await userEvent.click(within(sheet).getByRole("button", { name: "Ödemeyi kaydet" }));
    await screen.findByText("Taksit ödemesi kaydedildi.");
    const [first, second] = stub.callsOf("pay_loan_installment");
    expect(first).toEqual({
      bookId: 4,
      loanId: 1,
      input: { installmentId: 104, amount: "1.100,00", accountId: 1, date: expect.any(String), extraFee: "25", idempotencyKey: expect.any(String) },
    });
    expect(second).toEqual(first);
    await within(sheet).findByRole("table", { name: "Ödeme planı" });
    // The toast sits outside the open sheet; the page's styles keep it clickable, which the test DOM does not know.
    await userEvent.setup({ pointerEventsCheck: 0 }).click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Ödeme iptal edildi.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 70 }]);
  });

  it("corrects an instalment with its interest and tax texts and today", async () => {
    const stub = backend([loan(1, "Taşıt kredisi")]);
    renderInWorkspace(<LoansPage />);
    const sheet = await openPlan();
    await userEvent.click(within(sheet).getByRole("button", { name: "4. taksiti düzelt" }));
    expect(within(sheet).getByText("Taşıt kredisi · 4. taksit")).toBeTruthy();
    const amount = within(sheet).getByLabelText("Tutar");
    await userEvent.clear(amount);
    await userEvent.click(within(sheet).getByRole("button", { name: "Kaydet" }));
    expect(within(sheet).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(stub.callsOf("update_loan_installment")).toEqual([]);
    await userEvent.type(amount, "1.050,00");
    await userEvent.clear(within(sheet).getByLabelText("İçindeki faiz"));
    await userEvent.click(within(sheet).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Taksit düzeltildi.");
    expect(stub.callsOf("update_loan_installment")).toEqual([
      {
        bookId: 4,
        loanId: 1,
        input: { installmentId: 105, dueDate: "2025-04-15", amount: "1.050,00", interest: "", tax: "10,00" },
        today: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/),
      },
    ]);
    await within(sheet).findByRole("table", { name: "Ödeme planı" });
  });

  it("a manual loan's correction sends no interest or tax, and a refusal shows in the message table's words", async () => {
    const manual = loan(1, "Taşıt kredisi", { calculated: false });
    const stub = backend([manual], {
      get_loan: () => detail(manual),
      update_loan_installment: () => { throw errorReply("installment_has_payment"); },
    });
    renderInWorkspace(<LoansPage />);
    const sheet = await openPlan();
    await userEvent.click(within(sheet).getByRole("button", { name: "4. taksiti düzelt" }));
    expect(within(sheet).queryByLabelText("İçindeki faiz")).toBeNull();
    await userEvent.click(within(sheet).getByRole("button", { name: "Kaydet" }));
    const alert = await within(sheet).findByRole("alert");
    expect(alert.textContent).toContain("İşlem yapılamadı");
    expect(alert.textContent).toContain("Bu taksite ödeme yapılmış");
    expect(stub.callsOf("update_loan_installment")[0].input).toMatchObject({ interest: null, tax: null });
  });

  it("pays the loan off from the balance text with the payoff fee", async () => {
    const stub = backend([loan(1, "Taşıt kredisi")]);
    renderInWorkspace(<LoansPage />);
    const sheet = await openPlan();
    await userEvent.click(within(sheet).getByRole("button", { name: "Krediyi erken kapat" }));
    expect((within(sheet).getByLabelText("Bankaya ödenen toplam tutar") as HTMLInputElement).value).toBe("8.000,00");
    expect(text(within(sheet).getByText(/Kalan anapara:/))).toBe("Kalan anapara: 8.000,00 ₺. Fazlası faiz gideri olarak kaydedilir.");
    await within(sheet).findByText("Ziraat");
    await userEvent.click(within(sheet).getByText("Ziraat"));
    await userEvent.click(within(sheet).getByRole("button", { name: "Erken kapatma masrafı ekle" }));
    await userEvent.type(within(sheet).getByLabelText(/Bunun içindeki erken kapatma masrafı/), "   ");
    await userEvent.click(within(sheet).getByRole("button", { name: "Krediyi kapat" }));
    await screen.findByText("Kredi kapatıldı.");
    expect(stub.callsOf("pay_off_loan")).toEqual([
      {
        bookId: 4,
        loanId: 1,
        input: { amount: "8.000,00", fee: null, accountId: 3, date: expect.any(String), idempotencyKey: expect.any(String) },
      },
    ]);
  });
});
