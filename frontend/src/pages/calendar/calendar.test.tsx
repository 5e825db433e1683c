// The calendar page: the month grid and its day card, the 90-day list, the forecast, and what each item's button opens.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { account, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { monthRange, shiftDays, todayLocal } from "../../format/dates";
import { CalendarPage, leadingBlanks } from "./CalendarPage";
import { occurrenceReply } from "../../test/planningFixtures";
import { dotted } from "../../test/screenText";

const today = todayLocal();
const thisMonth = monthRange(today, 0);
const nextMonth = monthRange(today, 1);
// The weekday, then the first day of the month with its long name, as the month view names a day.
const MONTHS = "Ocak|Şubat|Mart|Nisan|Mayıs|Haziran|Temmuz|Ağustos|Eylül|Ekim|Kasım|Aralık";
const dayName = new RegExp(`(Pazartesi|Salı|Çarşamba|Perşembe|Cuma|Cumartesi|Pazar), 1 (${MONTHS})`);

const planItem = (kind: string, id: number, title: string, date: string, extra: Record<string, unknown> = {}) => ({
  kind,
  id,
  partId: null,
  title,
  date,
  amount: "50000",
  amountText: "500,00",
  daysLeft: 0,
  overdue: false,
  inflow: kind === "RECEIVABLE" || kind === "RECURRING_INCOME",
  autoPost: false,
  blocked: null,
  provisional: false,
  ...extra,
});

const calendarView = (from: string, to: string, items: unknown[], overdue: unknown[] = []) => ({
  currency: "TRY",
  from,
  to,
  items,
  overdue,
  inflowTotal: "120000",
  outflowTotal: "50000",
});

const debtDetail = (id: number, name: string, receivable: boolean) => ({
  debt: {
    id,
    receivable,
    origin: receivable ? "LENT" : "BORROWED",
    partyId: 1,
    partyName: name,
    date: "2025-03-01",
    dueDate: today,
    description: null,
    amount: "50000",
    paid: "0",
    remaining: "50000",
    writtenOff: "0",
    refunded: "0",
    done: false,
    overdue: false,
    daysLeft: 0,
  },
  amountText: "500,00",
  remainingText: "500,00",
  accountId: 1,
  editable: true,
  payments: [],
  writeOffs: [],
});

const loanDetail = (id: number, name: string) => ({
  loan: {
    id,
    name,
    calculated: false,
    amount: null,
    remaining: "50000",
    balance: "50000",
    paidCount: 0,
    termCount: 1,
    nextInstallmentId: 104,
    nextDue: today,
    nextAmount: "50000",
    overdue: false,
    closed: false,
    openEntryId: 50,
  },
  installments: [
    {
      id: 104,
      seq: 1,
      dueDate: today,
      payment: "50000",
      principal: "50000",
      interest: "0",
      tax: "0",
      paid: "0",
      remaining: "50000",
      status: "DUE",
      remainingText: "500,00",
      editable: true,
      paymentText: "500,00",
      interestText: "0,00",
      taxText: "0,00",
    },
  ],
  payments: [],
  rateText: null,
  balanceText: "500,00",
});

function backend(calendar: Handler, overrides: Record<string, Handler> = {}) {
  return installBridge({
    get_calendar: calendar,
    list_accounts: () => [account(1, "Kasa"), account(9, "Bonus Kart", { kind: "CREDIT_CARD" })],
    preview_amount: ({ text }) => ({ minor: String(text).replace(/\D/g, "") || "0", ambiguous: false }),
    get_occurrence: ({ dueDate }) => occurrenceReply(String(dueDate), "DUE", { recurringId: 3, amount: "50000", amountText: "500,00" }),
    ...overrides,
  });
}

describe("calendar month view", () => {
  it.each([
    ["2026-11-01", 6],
    ["2026-06-01", 0],
    ["2026-12-01", 1],
  ])("the month of %s starts its grid with %i blank cells", (first, blanks) => {
    expect(leadingBlanks(first)).toBe(blanks);
  });

  it("asks for the month, shows its totals and today's items, and another month lists every item of it", async () => {
    const stub = backend(({ from, to }) =>
      from === thisMonth.from
        ? calendarView(String(from), String(to), [planItem("RECURRING_EXPENSE", 3, "Kira", today, { autoPost: true })], [
            planItem("PAYABLE", 4, "Ahmet", shiftDays(today, 40), { overdue: true, daysLeft: -40 }),
          ])
        : calendarView(String(from), String(to), [
            planItem("RECEIVABLE", 5, "Ayşe", nextMonth.from, { daysLeft: 30 }),
            planItem("LOAN", 6, "Konut", nextMonth.to, { daysLeft: 50 }),
          ]),
    );
    renderInBook(<CalendarPage />);
    expect(await screen.findByText("Bu ay beklenen giriş: 1.200,00 ₺ · beklenen çıkış: 500,00 ₺")).toBeTruthy();
    expect(stub.callsOf("get_calendar")[0]).toEqual({ bookId: 4, from: thisMonth.from, to: thisMonth.to, today });
    const grid = screen.getByRole("group", { name: /takvimi$/ });
    expect(within(grid).getAllByRole("button")).toHaveLength(Number(thisMonth.to.slice(8, 10)));
    expect(within(grid).getByRole("button", { name: /, 1 kalem$/ }).getAttribute("aria-pressed")).toBe("true");
    // The day cell names its items as the day card does, by their kind's title.
    expect(within(grid).getByText("Kira · düzenli gider")).toBeTruthy();
    expect(screen.getAllByText("Kira · düzenli gider")).toHaveLength(2);
    expect(screen.getByText("Kendiliğinden")).toBeTruthy();
    expect(screen.getByText("Geciken 1 kalem var; hepsini Liste görünümünde görebilirsiniz.")).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: "Sonraki ay" }));
    expect(await screen.findByText("Bu ayın kalemleri")).toBeTruthy();
    expect(screen.getAllByText("Ayşe · tahsil edilecek")).toHaveLength(2);
    expect(screen.getAllByText("Konut · kredi taksiti")).toHaveLength(2);
    expect(screen.getByRole("button", { name: "Bu aya dön" })).toBeTruthy();
  });

  it("pressing an empty day shows that day's empty text; a failed month shows its retry", async () => {
    let fail = false;
    backend(({ from, to }) => (fail ? Promise.reject(errorReply("database_busy")) : calendarView(String(from), String(to), [])));
    renderInBook(<CalendarPage />);
    const grid = await screen.findByRole("group", { name: /takvimi$/ });
    const firstDay = within(grid).getAllByRole("button")[0];
    expect(firstDay.getAttribute("aria-label")).toMatch(new RegExp(`^${dayName.source}, 0 kalem$`));
    await userEvent.click(firstDay);
    expect(await screen.findByText("Bu gün için bekleyen bir şey yok.")).toBeTruthy();
    expect(screen.getByText(new RegExp(`^${dayName.source}$`))).toBeTruthy();
    fail = true;
    await userEvent.click(screen.getByRole("button", { name: "Önceki ay" }));
    expect(await screen.findByText("Bilgiler yüklenemedi")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Yeniden dene" })).toBeTruthy();
  });
});

describe("calendar list view", () => {
  it("asks for 90 days from today and shows the overdue and the upcoming cards", async () => {
    const stub = backend(({ from, to }) =>
      calendarView(String(from), String(to), [planItem("CARD", 9, "Bonus Kart", shiftDays(today, -3), { daysLeft: 3, provisional: true })], [
        planItem("PAYABLE", 4, "Ahmet", shiftDays(today, 5), { overdue: true, daysLeft: -5 }),
      ]),
    );
    renderInBook(<CalendarPage />);
    await screen.findByText(/^Bu ay beklenen giriş/);
    await userEvent.click(screen.getByText("Liste"));
    const overdue = await screen.findByRole("list", { name: "Geciken" });
    expect(within(overdue).getByText("5 gün gecikti")).toBeTruthy();
    const upcoming = screen.getByRole("list", { name: "Yaklaşan" });
    expect(within(upcoming).getByText("Şimdiye kadarki tutar")).toBeTruthy();
    expect(screen.getByText("Önümüzdeki 90 gün gösterilir. Buradakiler plandır; kaydedilene kadar hesaplarınızı değiştirmez.")).toBeTruthy();
    expect(stub.callsOf("get_calendar").at(-1)).toEqual({ bookId: 4, from: today, to: shiftDays(today, -90), today });
  });

  it("with nothing planned shows the empty state", async () => {
    backend(({ from, to }) => calendarView(String(from), String(to), []));
    renderInBook(<CalendarPage />);
    await screen.findByText(/^Bu ay beklenen giriş/);
    await userEvent.click(screen.getByText("Liste"));
    expect(await screen.findByText("Takvimde bekleyen bir şey yok")).toBeTruthy();
  });

  it("each kind's button opens what settles it", async () => {
    const due = shiftDays(today, -2);
    backend(({ from, to }) =>
      calendarView(String(from), String(to), [
        planItem("RECURRING_EXPENSE", 3, "Kira", due, { daysLeft: 2 }),
        planItem("CARD", 9, "Bonus Kart", due, { daysLeft: 2, amountText: "2.345,60" }),
      ]),
    );
    renderInBook(<CalendarPage />);
    await screen.findByText(/^Bu ay beklenen giriş/);
    await userEvent.click(screen.getByText("Liste"));
    const upcoming = await screen.findByRole("list", { name: "Yaklaşan" });
    expect(within(upcoming).queryAllByRole("link")).toEqual([]);

    await userEvent.click(within(upcoming).getByRole("button", { name: "Kaydet: Kira · düzenli gider" }));
    const dialog = await screen.findByRole("dialog", { name: "Kaydet" });
    expect(await within(dialog).findByText(`Planlanan tarih ${dotted(due)}`)).toBeTruthy();
    await userEvent.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());

    await userEvent.click(within(upcoming).getByRole("button", { name: "Öde: Bonus Kart · kart son ödemesi" }));
    const panel = await screen.findByRole("dialog", { name: "Hesaplar arası transfer" });
    expect(((await within(panel).findByLabelText("Tutar")) as HTMLInputElement).value).toBe("2.345,60");
    const receiver = within(within(panel).getByRole("group", { name: "Alan hesap" })).getByRole("radio", { checked: true });
    expect(receiver.closest("label")?.textContent).toBe("Bonus Kart");
  });

  it.each([
    ["RECEIVABLE", 5, "Ayşe", "Tahsil et: Ayşe · tahsil edilecek", "Tahsilat al", "get_debt", { debtId: 5 }],
    ["PAYABLE", 7, "Ahmet", "Öde: Ahmet · ödenecek", "Ödeme yap", "get_debt", { debtId: 7 }],
    ["LOAN", 6, "Konut", "Taksiti aç: Konut · kredi taksiti", "Ödeme planı", "get_loan", { loanId: 6 }],
  ])("a %s item opens its own dialog on this page", async (kind, id, title, buttonName, dialogName, command, args) => {
    const stub = backend(({ from, to }) => calendarView(String(from), String(to), [planItem(kind, id, title, today, { partId: kind === "LOAN" ? 104 : null })]), {
      get_debt: () => debtDetail(id, title, kind === "RECEIVABLE"),
      get_loan: () => loanDetail(id, title),
    });
    renderInBook(<CalendarPage />);
    await userEvent.click(await screen.findByRole("button", { name: buttonName }));
    const panel = await screen.findByRole("dialog", { name: dialogName });
    await waitFor(() => expect(stub.callsOf(command)).toEqual([{ bookId: 4, today, ...args }]));
    expect(await within(panel).findByText(title, { exact: false })).toBeTruthy();
  });

  it("a collection saved from the calendar posts against the debt and its toast can cancel it after the panel closed", async () => {
    const stub = backend(({ from, to }) => calendarView(String(from), String(to), [planItem("RECEIVABLE", 5, "Ayşe", today)]), {
      get_debt: () => debtDetail(5, "Ayşe", true),
      settle_debt: () => ({ entryId: 80, duplicate: false }),
      undo_transaction: () => null,
    });
    renderInBook(<CalendarPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tahsil et: Ayşe · tahsil edilecek" }));
    const panel = await screen.findByRole("dialog", { name: "Tahsilat al" });
    expect(((await within(panel).findByLabelText("Tutar")) as HTMLInputElement).value).toBe("500,00");
    await within(panel).findByText("Kasa");
    await userEvent.click(within(panel).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Tahsilat kaydedildi.");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(stub.callsOf("settle_debt")).toEqual([
      { bookId: 4, debtId: 5, input: { amount: "500,00", accountId: 1, date: today, description: null, idempotencyKey: expect.any(String) } },
    ]);
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Kayıt iptal edildi; kalan tutar geri açıldı.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 80 }]);
  });
});

describe("calendar forecast view", () => {
  const forecast = (extra: Record<string, unknown> = {}) => ({
    currency: "TRY",
    cashNow: "1000000",
    periods: [],
    income: "0",
    expense: "0",
    collections: "0",
    payments: "0",
    closing: "1000000",
    undatedReceivable: "0",
    undatedPayable: "0",
    items: [],
    ...extra,
  });

  it("without periods names today in the closing card and hides the undated notice", async () => {
    backend(({ from, to }) => calendarView(String(from), String(to), []), { get_forecast: () => forecast() });
    renderInBook(<CalendarPage />);
    await screen.findByText(/^Bu ay beklenen giriş/);
    await userEvent.click(screen.getByText("Tahmin"));
    expect(await screen.findByText(`${dotted(today)} tarihinde tahmini kalan para`)).toBeTruthy();
    expect(screen.queryByText("Tarihi belli olmayanlar tahmine girmedi")).toBeNull();
  });

  it("lays out the periods with the first as the rest of its month, a negative closing, the undated sums and the items", async () => {
    const stub = backend(({ from, to }) => calendarView(String(from), String(to), []), {
      get_forecast: ({ months }) =>
        forecast({
          periods: [
            { start: "2026-12-27", end: "2026-12-31", income: "0", expense: "50000", collections: "0", payments: "0", closing: "950000" },
            { start: "2027-01-01", end: "2027-01-31", income: "0", expense: "0", collections: "0", payments: "1200000", closing: "-250000" },
          ],
          closing: "-250000",
          undatedReceivable: "30000",
          items: [planItem("RECURRING_EXPENSE", 3, "Kira", "2026-12-30")],
          months,
        }),
    });
    renderInBook(<CalendarPage />);
    await screen.findByText(/^Bu ay beklenen giriş/);
    await userEvent.click(screen.getByText("Tahmin"));
    const table = await screen.findByRole("table", { name: "Tahmini nakit akışı" });
    expect(within(table).getByText("Aralık 2026 (kalan günler)")).toBeTruthy();
    expect(within(table).getByText("Ocak 2027")).toBeTruthy();
    expect(within(table).getByText("Toplam")).toBeTruthy();
    expect(screen.getByText("31.01.2027 tarihinde tahmini kalan para")).toBeTruthy();
    expect(screen.getAllByText("−2.500,00 ₺")[0].className).toContain("text-expense");
    expect(screen.getByText("Vadesi yazılmamış alacak: 300,00 ₺ · vadesi ya da son ödeme günü yazılmamış borç: 0,00 ₺")).toBeTruthy();
    expect(stub.callsOf("get_forecast")).toEqual([{ bookId: 4, today, months: 3 }]);
    await userEvent.click(screen.getByRole("button", { name: "Tahmine giren kalemler (1)" }));
    expect(within(screen.getByRole("list", { name: "Tahmine giren kalemler" })).getByText("Kira · düzenli gider")).toBeTruthy();
    await userEvent.click(screen.getByText("12 ay"));
    await waitFor(() => expect(stub.callsOf("get_forecast").at(-1)).toEqual({ bookId: 4, today, months: 12 }));
  });
});
