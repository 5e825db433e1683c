// The recurring items page: list rows and badges, the item form, the detail sheet and the occurrence dialog.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { account, category, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { shiftDays, todayLocal } from "../../format/dates";
import { RecurringPage } from "./RecurringPage";
import { statusBadgeOf } from "./StatusBadge";
import { occurrenceReply as occurrence } from "../../test/planningFixtures";
import { dotted, rowNamed as rowOf } from "../../test/screenText";

const today = todayLocal();
const tomorrow = shiftDays(today, -1);
const lastWeek = shiftDays(today, 7);

const item = (id: number, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  income: false,
  name,
  amount: "150000",
  amountText: "1.500,00",
  categoryId: 7,
  category: "Kira",
  accountId: 1,
  account: "Kasa",
  unit: "MONTH",
  every: 1,
  endDate: null,
  autoPost: false,
  note: null,
  partyId: null,
  vatRatePercent: null,
  vatIncluded: true,
  vatDeductible: true,
  activityId: null,
  status: "ACTIVE",
  nextDate: tomorrow,
  nextAmount: "150000",
  dueCount: 0,
  overdue: false,
  blocked: null,
  ...extra,
});

function backend(items: unknown[], overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_recurring: () => items,
    list_categories: () => [category(7, "Kira"), category(8, "Eski", { archived: true })],
    list_accounts: () => [account(1, "Kasa"), account(2, "Ziraat", { kind: "BANK" })],
    list_loans: () => [],
    list_parties: () => [],
    list_activity_options: () => [],
    preview_amount: ({ text }) => ({ minor: String(text).replace(/\D/g, "") || "0", ambiguous: false }),
    add_recurring: ({ input }) => item(9, String((input as { name: string }).name)),
    update_recurring: () => item(1, "Kira"),
    run_recurring: () => ({ posted: 0, locked: 0, failed: 0 }),
    undo_transaction: () => null,
    restore_transaction: () => null,
    ...overrides,
  });
}

/** Opens the item's sheet and from it the edit form; the form. */
async function openEditForm(name: string) {
  await userEvent.click(await screen.findByRole("button", { name: `${name}: aç` }));
  const sheet = await screen.findByRole("dialog", { name: "Düzenli kalem" });
  await userEvent.click(await within(sheet).findByRole("button", { name: "Düzenle" }));
  return screen.findByRole("dialog", { name: "Düzenli kalemi düzenle" });
}

describe("recurring list", () => {
  it.each([
    ["MONTH", 2, "2 ayda bir"],
    ["MONTH", 3, "Üç ayda bir"],
    ["DAY", 15, "15 günde bir"],
    ["WEEK", 3, "3 haftada bir"],
  ])("words an item of %s every %i as «%s»", async (unit, every, text) => {
    backend([item(1, "Kira", { unit, every })]);
    renderInBook(<RecurringPage />);
    await screen.findByText("Kira");
    expect(within(rowOf("Kira")).getByText(new RegExp(`^${text} · Sıradaki: `))).toBeTruthy();
  });

  it("splits live and finished items, offers Kaydet only for due ones, and keeps it inert in the finished list", async () => {
    const stub = backend([
      item(1, "Kira", { dueCount: 1, overdue: true, nextDate: lastWeek }),
      item(2, "İnternet", { autoPost: true }),
      item(3, "Aidat", { status: "ENDED", dueCount: 1, nextDate: null }),
      item(4, "Maaş", { income: true, status: "PAUSED", nextDate: null }),
    ]);
    renderInBook(<RecurringPage />);
    await screen.findByText("Kira");
    expect(within(rowOf("Kira")).getByText("Gecikti")).toBeTruthy();
    expect(within(rowOf("İnternet")).getByText(/Kendiliğinden kaydedilir$/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "İnternet: kaydet" })).toBeNull();
    expect(within(rowOf("Maaş")).getByText("Durduruldu")).toBeTruthy();
    expect(screen.queryByText("Aidat")).toBeNull();

    await userEvent.click(screen.getByRole("button", { name: "Biten ve sonlandırılanlar (1)" }));
    const done = screen.getByRole("list", { name: "Biten ve sonlandırılan kalemler" });
    await userEvent.click(within(done).getByRole("button", { name: "Aidat: kaydet" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(stub.callsOf("get_occurrence")).toEqual([]);
  });

  it("shows the empty state, and a load failure in its own words with a retry", async () => {
    let fail = true;
    backend([], { list_recurring: () => (fail ? Promise.reject(errorReply("database_busy")) : []) });
    renderInBook(<RecurringPage />);
    expect(await screen.findByText("Bilgiler yüklenemedi")).toBeTruthy();
    fail = false;
    await userEvent.click(screen.getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByText("Henüz düzenli gelir ya da gideriniz yok")).toBeTruthy();
  });

  it.each([
    [{ status: "PAUSED", blocked: "period_locked", overdue: true, dueCount: 1 }, "recurring.statusPAUSED"],
    [{ status: "FINISHED", blocked: null, overdue: false, dueCount: 0 }, "recurring.statusFINISHED"],
    [{ status: "ACTIVE", blocked: "period_locked", overdue: true, dueCount: 1 }, "recurring.blockedShort"],
    [{ status: "ACTIVE", blocked: null, overdue: true, dueCount: 1 }, "loans.overdue"],
    [{ status: "ACTIVE", blocked: null, overdue: false, dueCount: 1 }, "recurring.dueNow"],
  ] as const)("badges %o with the first rule that applies", (state, key) => {
    expect(statusBadgeOf(state)?.key).toBe(key);
  });
});

describe("recurring form", () => {
  it.each(["0", "367", "1.5", "abc"])("refuses the custom step «%s» and sends nothing", async (step) => {
    const stub = backend([]);
    renderInBook(<RecurringPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenli gider ekle" }));
    const form = await screen.findByRole("dialog", { name: "Düzenli gider ekle" });
    await userEvent.type(within(form).getByLabelText("Giderin adı"), "Aidat");
    await userEvent.type(within(form).getByLabelText("Tutar"), "500");
    await waitFor(() => expect(within(form).getByRole("option", { name: "Kira" })).toBeTruthy());
    await userEvent.selectOptions(within(form).getByLabelText("Ne için?"), "7");
    await userEvent.selectOptions(within(form).getByLabelText("Ne sıklıkla tekrarlanıyor?"), "CUSTOM");
    const every = within(form).getByLabelText("Kaçta bir?");
    await userEvent.clear(every);
    await userEvent.type(every, step);
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("1 ile 366 arasında bir sayı yazın.")).toBeTruthy();
    expect(stub.callsOf("add_recurring")).toEqual([]);
  });

  it("marks missing fields only after the first attempt", async () => {
    const stub = backend([]);
    renderInBook(<RecurringPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenli gelir ekle" }));
    const form = await screen.findByRole("dialog", { name: "Düzenli gelir ekle" });
    expect(within(form).queryByText("Bir ad yazın.")).toBeNull();
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Bir ad yazın.")).toBeTruthy();
    expect(within(form).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(within(form).getByText("Listeden birini seçin ya da yenisini ekleyin.")).toBeTruthy();
    expect(stub.callsOf("add_recurring")).toEqual([]);
  });

  it("adds an expense with the typed amount, the first account and a null VAT, then starts the background run", async () => {
    const stub = backend([], {
      list_loans: () => [{ id: 3, closed: false }],
      list_accounts: () => [account(5, "Kart", { kind: "CREDIT_CARD" }), account(1, "Kasa"), account(6, "Dolar", { currency: "USD" })],
    });
    renderInBook(<RecurringPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Düzenli gider ekle" }));
    const form = await screen.findByRole("dialog", { name: "Düzenli gider ekle" });
    expect(await within(form).findByText("Kredi taksitini ve kart borcunu burada tanımlamayın")).toBeTruthy();
    const accounts = within(within(form).getByRole("group", { name: "Hangi hesaptan ödenecek?" })).getAllByRole("radio");
    expect(accounts.map((radio) => radio.closest("label")?.textContent)).toEqual(["Kart", "Kasa"]);
    await userEvent.type(within(form).getByLabelText("Giderin adı"), "  Aidat ");
    await userEvent.type(within(form).getByLabelText("Tutar"), "1.250,50");
    expect(within(form).queryByRole("option", { name: "Eski" })).toBeNull();
    await userEvent.selectOptions(within(form).getByLabelText("Ne için?"), "7");
    await userEvent.click(within(form).getByText("Kendiliğinden kaydet"));
    // A date missed while the program was closed is recorded on its planned date, the form's "İlk tarih".
    expect(within(form).getByText(/Program kapalıysa, açtığınızda planlanan tarihiyle eklenir\./)).toBeTruthy();
    expect(within(form).getByLabelText("İlk tarih")).toBeTruthy();
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Düzenli kalem eklendi.");
    expect(stub.callsOf("add_recurring")).toEqual([
      {
        bookId: 4,
        today,
        input: {
          income: false,
          name: "Aidat",
          amount: "1.250,50",
          categoryId: 7,
          accountId: 5,
          unit: "MONTH",
          every: 1,
          startDate: today,
          endDate: null,
          autoPost: true,
          note: null,
          partyId: null,
          activityId: null,
          vat: null,
        },
      },
    ]);
    await waitFor(() => expect(stub.callsOf("run_recurring")).toEqual([{ bookId: 4, today }]));
  });

  it("edits an item of every 15 days with that preset chosen and keeps its kind", async () => {
    const stub = backend([item(1, "Kira", { unit: "DAY", every: 15, income: true, accountId: 2, note: "Ev" })], {
      get_recurring: () => ({ item: item(1, "Kira", { unit: "DAY", every: 15, income: true, accountId: 2, note: "Ev" }), open: [], history: [] }),
    });
    renderInBook(<RecurringPage />);
    const form = await openEditForm("Kira");
    const preset = (await within(form).findByLabelText("Ne sıklıkla tekrarlanıyor?")) as HTMLSelectElement;
    expect(preset.value).toBe("DAYS15");
    expect(within(form).getByLabelText("Sonraki tarih")).toBeTruthy();
    expect((within(form).getByLabelText(/Açıklama/) as HTMLInputElement).value).toBe("Ev");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Düzenli kalem güncellendi.");
    const sent = stub.callsOf("update_recurring")[0] as { recurringId: number; input: Record<string, unknown> };
    expect(sent.recurringId).toBe(1);
    expect(sent.input).toMatchObject({ income: true, unit: "DAY", every: 15, accountId: 2, startDate: tomorrow, note: "Ev" });
  });

  it.each([
    [false, { ratePercent: "18", included: false, deductible: true }],
    [true, { ratePercent: "18", included: false, deductible: false }],
  ])("in a book without VAT keeps an item's stored rate choosable (income=%s) and sends it back", async (income, vat) => {
    const stored = item(1, "Kira", { income, vatRatePercent: "18", vatIncluded: false, vatDeductible: true });
    const stub = backend([stored], {
      get_recurring: () => ({ item: stored, open: [], history: [] }),
      list_vat_rates: () => [{ percent: "1" }, { percent: "10" }, { percent: "20" }],
    });
    renderInBook(<RecurringPage />);
    const form = await openEditForm("Kira");
    const rates = await within(form).findByRole("group", { name: "KDV" });
    await waitFor(() => expect(within(rates).getAllByRole("radio").map((radio) => radio.closest("label")?.textContent)).toEqual(["KDV yok", "%1", "%10", "%20", "%18"]));
    expect(within(rates).getByRole("radio", { checked: true }).closest("label")?.textContent).toBe("%18");
    expect(within(form).getByRole("radio", { name: "KDV hariç" })).toHaveProperty("checked", true);
    const deductible = within(form).queryByRole("checkbox", { name: "Bu KDV'yi indirim konusu yapacağım" });
    expect(deductible === null).toBe(income);
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Düzenli kalem güncellendi.");
    expect((stub.callsOf("update_recurring")[0] as { input: Record<string, unknown> }).input.vat).toEqual(vat);
  });
});

describe("recurring detail", () => {
  function openDetail(detail: unknown, overrides: Record<string, Handler> = {}) {
    const stub = backend([item(1, "Kira")], {
      get_recurring: () => detail,
      reopen_occurrence: () => null,
      set_recurring_status: () => item(1, "Kira", { status: "ENDED" }),
      ...overrides,
    });
    renderInBook(<RecurringPage />);
    return { stub, sheet: async () => {
      await userEvent.click(await screen.findByRole("button", { name: "Kira: aç" }));
      return screen.findByRole("dialog", { name: "Düzenli kalem" });
    } };
  }

  it("offers a one-time amount only for upcoming dates and Geri al only for skipped and cancelled history", async () => {
    const { stub, sheet } = openDetail({
      item: item(1, "Kira"),
      open: [occurrence(lastWeek, "OVERDUE", { daysLeft: -7 }), occurrence(tomorrow, "UPCOMING", { daysLeft: 1, customAmount: true })],
      history: [
        occurrence("2026-01-05", "DONE", { entryDate: "2026-01-06", entryId: 40 }),
        occurrence("2025-12-05", "SKIPPED"),
        occurrence("2025-11-05", "CANCELLED"),
      ],
    });
    const panel = await sheet();
    await within(panel).findByText("Sıradaki tarihler");
    expect(within(panel).getByText("7 gün gecikti")).toBeTruthy();
    expect(within(panel).getByText("Bu sefere özel tutar")).toBeTruthy();
    expect(within(panel).queryByRole("button", { name: `${dotted(lastWeek)} tarihlisinin tutarını değiştir` })).toBeNull();
    expect(within(panel).getByRole("button", { name: `${dotted(tomorrow)} tarihlisinin tutarını değiştir` })).toBeTruthy();
    expect(within(panel).getByText("06.01.2026")).toBeTruthy();
    expect(within(panel).queryByRole("button", { name: "05.01.2026 tarihlisini yeniden beklet" })).toBeNull();
    await userEvent.click(within(panel).getByRole("button", { name: "05.12.2025 tarihlisini yeniden beklet" }));
    await screen.findByText("Yeniden bekliyor.");
    expect(within(panel).getByRole("button", { name: "05.11.2025 tarihlisini yeniden beklet" })).toBeTruthy();
    expect(stub.callsOf("reopen_occurrence")).toEqual([{ bookId: 4, recurringId: 1, dueDate: "2025-12-05" }]);
  });

  it("an ended item has no actions and no Geri al in its history", async () => {
    const { sheet } = openDetail({
      item: item(1, "Kira", { status: "ENDED", nextDate: null }),
      open: [],
      history: [occurrence("2025-12-05", "SKIPPED")],
    });
    const panel = await sheet();
    await within(panel).findByText("Geçmiş");
    expect(within(panel).queryByRole("button", { name: /yeniden beklet/ })).toBeNull();
    expect(within(panel).queryByRole("button", { name: "Düzenle" })).toBeNull();
    expect(within(panel).queryByRole("button", { name: "Sonlandır" })).toBeNull();
  });

  it("ends an item after the confirmation and shows a refused change in its own words", async () => {
    let refuse = false;
    const { stub, sheet } = openDetail(
      { item: item(1, "Kira"), open: [], history: [] },
      {
        set_recurring_status: ({ action }) =>
          refuse ? Promise.reject(errorReply("recurring_status_invalid")) : item(1, "Kira", { status: String(action) === "PAUSE" ? "PAUSED" : "ENDED" }),
      },
    );
    const panel = await sheet();
    await userEvent.click(await within(panel).findByRole("button", { name: "Sonlandır" }));
    const confirm = await screen.findByRole("dialog", { name: "\"Kira\" sonlandırılsın mı?" });
    await userEvent.click(within(confirm).getByRole("button", { name: "Sonlandır" }));
    await screen.findByText("Sonlandırıldı.");
    expect(stub.callsOf("set_recurring_status")).toEqual([{ bookId: 4, recurringId: 1, action: "END", today }]);
    refuse = true;
    await userEvent.click(within(panel).getByRole("button", { name: "Geçici olarak durdur" }));
    expect(await within(panel).findByText("İşlem yapılamadı")).toBeTruthy();
  });
});

describe("occurrence dialog", () => {
  async function openConfirm(due: string, overrides: Record<string, Handler> = {}) {
    const stub = backend([item(1, "Kira", { dueCount: 1, nextDate: due })], {
      get_occurrence: ({ dueDate }) => occurrence(String(dueDate), "DUE", { accountId: 2 }),
      confirm_occurrence: () => ({ entryId: 55, duplicate: false }),
      skip_occurrence: () => null,
      ...overrides,
    });
    renderInBook(<RecurringPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kira: kaydet" }));
    const dialog = await screen.findByRole("dialog", { name: "Kaydet" });
    await within(dialog).findByText(`Planlanan tarih ${dotted(due)}`);
    return { stub, dialog };
  }

  // What kept the date from being recorded by itself, and what the dialog can and cannot do about it: the account can
  // be chosen here, the category cannot.
  it.each([
    ["period_locked", /kilitli bir döneme denk geliyor.*Tarihi değiştirerek kaydedebilir/],
    ["account_archived", /Arşivlenen hesapsa başka bir hesap seçerek kaydedebilirsiniz\. Arşivlenen kategoriyse burada kaydedemezsiniz/],
  ])("a date held back by %s says why and what can be done", async (blocked, said) => {
    const { dialog } = await openConfirm(lastWeek, {
      get_occurrence: ({ dueDate }) => occurrence(String(dueDate), "DUE", { accountId: 2, blocked }),
    });
    const notice = await within(dialog).findByText("Kendiliğinden kaydedilemedi");
    expect(notice.closest("[data-tone]")?.textContent).toMatch(said);
  });

  it.each([
    ["a date after today", tomorrow, today],
    ["an overdue date", lastWeek, lastWeek],
  ])("starts %s with the right entry date", async (_name, due, expected) => {
    const { dialog } = await openConfirm(due);
    expect((within(dialog).getByLabelText("Tarih") as HTMLInputElement).value).toBe(expected);
  });

  it("records the date with one key, and the toast's Geri al cancels the new entry", async () => {
    const { stub, dialog } = await openConfirm(lastWeek);
    const amount = within(dialog).getByLabelText("Tutar");
    await userEvent.clear(amount);
    await userEvent.type(amount, "1.600");
    await userEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Gider kaydedildi.");
    const [sent] = stub.callsOf("confirm_occurrence") as Array<{ input: Record<string, unknown> }>;
    expect(sent.input).toMatchObject({ dueDate: lastWeek, amount: "1.600", date: lastWeek, accountId: 2 });
    expect(String(sent.input.idempotencyKey)).toMatch(/^[0-9a-f-]{36}$/);
    await userEvent.click(screen.getByRole("button", { name: "Geri al" }));
    await screen.findByText("Kayıt iptal edildi.");
    expect(stub.callsOf("undo_transaction")).toEqual([{ bookId: 4, entryId: 55 }]);
  });

  it("a blank amount sends nothing; a refused confirmation is shown in its own words", async () => {
    const { stub, dialog } = await openConfirm(lastWeek, {
      confirm_occurrence: () => Promise.reject(errorReply("occurrence_not_pending")),
    });
    await userEvent.clear(within(dialog).getByLabelText("Tutar"));
    await userEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(within(dialog).getByText("Tutarı yazın. Örnek: 1.250,50")).toBeTruthy();
    expect(stub.callsOf("confirm_occurrence")).toEqual([]);
    await userEvent.type(within(dialog).getByLabelText("Tutar"), "10");
    await userEvent.click(within(dialog).getByRole("button", { name: "Kaydet" }));
    expect(await within(dialog).findByText(/Bu tarih artık beklemede değil/)).toBeTruthy();
  });

  it("skips the date", async () => {
    const { stub, dialog } = await openConfirm(lastWeek);
    await userEvent.click(within(dialog).getByRole("button", { name: "Bu seferi atla" }));
    await screen.findByText("Bu sefer atlandı.");
    expect(stub.callsOf("skip_occurrence")).toEqual([{ bookId: 4, recurringId: 1, dueDate: lastWeek }]);
  });

  it("in amount mode clears a one-time amount with null", async () => {
    const stub = backend([item(1, "Kira")], {
      get_recurring: () => ({ item: item(1, "Kira"), open: [occurrence(tomorrow, "UPCOMING", { customAmount: true, daysLeft: 1 })], history: [] }),
      get_occurrence: () => occurrence(tomorrow, "UPCOMING", { customAmount: true, amountText: "1.700,00" }),
      set_occurrence_amount: () => null,
    });
    renderInBook(<RecurringPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Kira: aç" }));
    const sheet = await screen.findByRole("dialog", { name: "Düzenli kalem" });
    await userEvent.click(await within(sheet).findByRole("button", { name: `${dotted(tomorrow)} tarihlisinin tutarını değiştir` }));
    const dialog = await screen.findByRole("dialog", { name: "Yalnız bu seferin tutarı" });
    expect(((await within(dialog).findByLabelText("Bu seferki tutar")) as HTMLInputElement).value).toBe("1.700,00");
    await userEvent.click(within(dialog).getByRole("button", { name: "Özel tutarı kaldır" }));
    await screen.findByText("Özel tutar kaldırıldı.");
    expect(stub.callsOf("set_occurrence_amount")).toEqual([{ bookId: 4, recurringId: 1, dueDate: tomorrow, amount: null }]);
  });
});
