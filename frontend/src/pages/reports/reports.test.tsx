// The reports page against a stub back end: what it requests for each choice, how it draws the document, saving,
// printing, failures in their own words, and the exchange-rate form of the assets report.
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ReportCatalogEntry, ReportChart, ReportTable, ReportView } from "../../bridge/api_reports";
import { monthRange, todayLocal } from "../../format/dates";
import { tr } from "../../i18n/tr";
import { answersIn } from "../../test/answersIn";
import { account, party, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, heldReply, installBridge, type Handler } from "../../test/stubBridge";
import { ReportsPage } from "./ReportsPage";

const entry = (kind: string, title: string, extra: Partial<ReportCatalogEntry> = {}): ReportCatalogEntry => ({
  kind,
  title,
  description: `${title} açıklaması`,
  group: "general",
  period: true,
  picker: null,
  ...extra,
});

const CATALOGUE: ReportCatalogEntry[] = [
  entry("summary", "Gelir-gider özeti"),
  entry("accounts", "Hesap hareketleri", { picker: "account" }),
  entry("debts", "Borç ve alacaklar", { group: "credit", period: false }),
  entry("party", "Kişi hesap dökümü", { group: "credit", picker: "party" }),
  entry("cards", "Kredi kartı hareketleri", { group: "credit", picker: "card" }),
  entry("assets", "Varlıklar ve birikimler", { group: "assets", period: false }),
];

const view = (kind: string, extra: Partial<ReportView> = {}): ReportView => ({
  kind,
  title: CATALOGUE.find((candidate) => candidate.kind === kind)?.title ?? kind,
  period: "01.03.2026 – 31.03.2026",
  subject: null,
  currency: "TRY",
  generatedOn: "2026-03-15",
  stats: [],
  charts: [],
  tables: [],
  notes: [],
  ...extra,
});

const ACCOUNTS = [
  account(1, "Cüzdan"),
  account(2, "Bonus Kart", { kind: "CREDIT_CARD" }),
  account(3, "Dolar hesabı", { kind: "BANK", currency: "USD" }),
  account(4, "Eski Euro", { kind: "BANK", currency: "EUR", archived: true }),
  account(5, "İkinci dolar", { kind: "CASH", currency: "USD" }),
];

function reportsBackend(overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_reports: () => CATALOGUE,
    get_report: ({ request }) => view((request as { kind: string }).kind),
    list_accounts: () => ACCOUNTS,
    list_parties: () => [party(7, "Ayşe"), party(8, "Mehmet (eski)", true)],
    ...overrides,
  });
}

type SentRequest = { kind: string; from: string | null; to: string | null; accountId: number | null; partyId: number | null };
const lastRequest = (bridge: ReturnType<typeof installBridge>) =>
  bridge.callsOf("get_report").at(-1)?.request as SentRequest & { today: string };

const pick = () => screen.getByLabelText<HTMLSelectElement>("Rapor");
const button = (name: string | RegExp) => screen.getByRole<HTMLButtonElement>("button", { name });

/** Picks a report in the narrow window's select once the catalogue has filled it. */
async function choose(title: string) {
  const select = await screen.findByLabelText<HTMLSelectElement>("Rapor");
  await within(select).findByRole("option", { name: title });
  fireEvent.change(select, { target: { value: CATALOGUE.find((candidate) => candidate.title === title)!.kind } });
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("reports page requests", () => {
  it("opens on the summary for the current month without a click", async () => {
    const bridge = reportsBackend();
    renderInBook(<ReportsPage />);
    expect(await screen.findByRole("heading", { name: "Gelir-gider özeti" })).toBeTruthy();
    const month = monthRange(todayLocal(), 0);
    expect(bridge.callsOf("get_report")).toEqual([
      {
        bookId: 4,
        request: { kind: "summary", from: month.from, to: month.to, accountId: null, partyId: null, today: todayLocal() },
      },
    ]);
    expect(bridge.callsOf("list_reports")).toEqual([{ bookId: 4 }]);
    expect(button("Bu ay").getAttribute("aria-pressed")).toBe("true");
    expect(pick().value).toBe("summary");
    expect(screen.getByText("Gelir-gider özeti açıklaması")).toBeTruthy();
  });

  it("sends open ends for all time and for an empty custom start", async () => {
    const bridge = reportsBackend();
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button("Tümü"));
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ from: null, to: null }));
    await user.click(button("Özel tarih aralığı"));
    const month = monthRange(todayLocal(), 0);
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ from: month.from, to: month.to }));
    fireEvent.change(screen.getByLabelText("Başlangıç tarihi"), { target: { value: "" } });
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ from: null, to: month.to }));
  });

  it("marks a custom end before the start and asks for nothing until it is mended", async () => {
    const bridge = reportsBackend();
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button("Özel tarih aralığı"));
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    const before = bridge.callsOf("get_report").length;
    fireEvent.change(screen.getByLabelText("Başlangıç tarihi"), { target: { value: "2026-03-01" } });
    fireEvent.change(screen.getByLabelText("Bitiş tarihi"), { target: { value: "2026-02-28" } });
    expect(await screen.findByText(tr.errors.invalid_date_range)).toBeTruthy();
    expect(screen.getByLabelText("Bitiş tarihi").getAttribute("aria-invalid")).toBe("true");
    expect(screen.queryByText("Yükleniyor…")).toBeNull();
    expect(screen.queryByRole("heading", { name: "Gelir-gider özeti" })).toBeNull();
    expect(bridge.callsOf("get_report").length).toBe(before + 1);
    fireEvent.change(screen.getByLabelText("Bitiş tarihi"), { target: { value: "2026-03-01" } });
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ from: "2026-03-01", to: "2026-03-01" }));
    expect(screen.queryByText(tr.errors.invalid_date_range)).toBeNull();
  });

  it("shows no period buttons for a present-state report and requests it without dates", async () => {
    const bridge = reportsBackend();
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button("Geçen ay"));
    await choose("Borç ve alacaklar");
    expect(await screen.findByRole("heading", { name: "Borç ve alacaklar" })).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Dönem" })).toBeNull();
    expect(lastRequest(bridge)).toMatchObject({ kind: "debts", from: null, to: null });
  });

  it("requests the card report without a card, offers only cards, and keeps a chosen card across reports", async () => {
    const bridge = reportsBackend();
    renderInBook(<ReportsPage />);
    await choose("Kredi kartı hareketleri");
    await screen.findByRole("heading", { name: "Kredi kartı hareketleri" });
    const select = screen.getByLabelText<HTMLSelectElement>("Kredi kartı");
    await waitFor(() => expect(select.options).toHaveLength(2));
    expect(select.selectedOptions[0].textContent).toBe("İlk kart");
    expect([...select.options].map((option) => option.textContent)).toEqual(["İlk kart", "Bonus Kart"]);
    expect(lastRequest(bridge)).toMatchObject({ kind: "cards", accountId: null });
    fireEvent.change(select, { target: { value: "2" } });
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ kind: "cards", accountId: 2 }));
    await choose("Hesap hareketleri");
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ kind: "accounts", accountId: 2 }));
    expect(screen.getByLabelText<HTMLSelectElement>("Hesap").value).toBe("2");
  });

  it("does not send an account chosen on another report to the card report", async () => {
    const bridge = reportsBackend({
      get_report: ({ request }) => {
        const { kind, accountId } = request as SentRequest;
        if (kind === "cards" && accountId === 1) throw errorReply("account_not_found");
        return view(kind);
      },
    });
    renderInBook(<ReportsPage />);
    await choose("Hesap hareketleri");
    const select = await screen.findByLabelText<HTMLSelectElement>("Hesap");
    await waitFor(() => expect(select.options).toHaveLength(6));
    expect(select.options[0].textContent).toBe("Bütün hesaplar (özet)");
    fireEvent.change(select, { target: { value: "1" } });
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ kind: "accounts", accountId: 1 }));
    await choose("Kredi kartı hareketleri");
    expect(await screen.findByRole("heading", { name: "Kredi kartı hareketleri" })).toBeTruthy();
    expect(lastRequest(bridge)).toMatchObject({ kind: "cards", accountId: null });
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("offers every person, archived ones too, and sends the chosen one", async () => {
    const bridge = reportsBackend();
    renderInBook(<ReportsPage />);
    await choose("Kişi hesap dökümü");
    const select = await screen.findByLabelText<HTMLSelectElement>("Kişi");
    await waitFor(() => expect(select.options).toHaveLength(3));
    expect([...select.options].map((option) => option.textContent)).toEqual([
      "Bütün kişiler (özet)",
      "Ayşe",
      "Mehmet (eski)",
    ]);
    expect(bridge.callsOf("list_parties")).toEqual([{ bookId: 4, includeArchived: true }]);
    fireEvent.change(select, { target: { value: "8" } });
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ kind: "party", partyId: 8, accountId: null }));
  });

  it("shows a load failure in its own words and asks again on retry", async () => {
    let fail = true;
    const bridge = reportsBackend({
      get_report: ({ request }) => {
        if (fail) throw errorReply("unknown_report", {}, "VALIDATION");
        return view((request as SentRequest).kind);
      },
    });
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("Bilgiler yüklenemedi")).toBeTruthy();
    expect(within(alert).getByText(tr.errors.unknown_report)).toBeTruthy();
    expect(screen.queryByText("Yükleniyor…")).toBeNull();
    expect(button("Excel olarak kaydet").disabled).toBe(true);
    expect(button("Yazdır").disabled).toBe(true);
    fail = false;
    await user.click(within(alert).getByRole("button", { name: "Yeniden dene" }));
    expect(await screen.findByRole("heading", { name: "Gelir-gider özeti" })).toBeTruthy();
    expect(bridge.callsOf("get_report")).toHaveLength(2);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the loading text until the report arrives", async () => {
    let release: (value: ReportView) => void = () => {};
    reportsBackend({ get_report: () => new Promise<ReportView>((resolve) => (release = resolve)) });
    renderInBook(<ReportsPage />);
    expect(await screen.findByText("Yükleniyor…")).toBeTruthy();
    expect((await screen.findByRole<HTMLButtonElement>("button", { name: "PDF olarak kaydet" })).disabled).toBe(true);
    release(view("summary"));
    expect(await screen.findByRole("heading", { name: "Gelir-gider özeti" })).toBeTruthy();
    expect(screen.queryByText("Yükleniyor…")).toBeNull();
  });
});

describe("wide report list", () => {
  it("groups the catalogue in the fixed order, leaves out empty groups and marks the chosen report", async () => {
    vi.stubGlobal("matchMedia", (query: string) => ({
      matches: query.includes("min-width"),
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    const bridge = reportsBackend();
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    const list = await screen.findByRole("navigation", { name: "Raporlar" });
    await within(list).findByRole("button", { name: "Gelir-gider özeti" });
    expect(within(list).getAllByRole("heading").map((heading) => heading.textContent)).toEqual([
      "Gelir ve gider",
      "Borç, alacak ve kredi",
      "Varlıklar",
    ]);
    expect(within(list).getByRole("button", { name: "Gelir-gider özeti" }).getAttribute("aria-current")).toBe("page");
    expect(screen.queryByLabelText("Rapor")).toBeNull();
    expect(within(list).getByRole("link", { name: "Excel'den aktar" }).getAttribute("href")).toBe("/import");
    await user.click(within(list).getByRole("button", { name: "Borç ve alacaklar" }));
    await waitFor(() => expect(lastRequest(bridge)).toMatchObject({ kind: "debts" }));
    expect(within(list).getByRole("button", { name: "Borç ve alacaklar" }).getAttribute("aria-current")).toBe("page");
  });
});

const moneyCell = (v: string) => ({ t: "money" as const, v });
const textCell = (v: string) => ({ t: "text" as const, v });

describe("report document", () => {
  it("draws heading, coloured figures, tables with totals, sub-rows and the cut line, and notes", async () => {
    const rows = Array.from({ length: 300 }, (_, i) => [textCell(i === 1 ? "   Market" : `Satır ${i}`), moneyCell("100")]);
    const long: ReportTable = {
      title: "Kayıtlar",
      columns: [
        { label: "Açıklama", kind: "text" },
        { label: "Tutar", kind: "money" },
      ],
      rows,
      total: [textCell("Toplam"), moneyCell("125000")],
      rowCount: 1250,
      note: "Tablonun notu",
    };
    const empty: ReportTable = { title: null, columns: [{ label: "Tarih", kind: "date" }], rows: [], total: null, rowCount: 0, note: null };
    reportsBackend({
      get_report: () =>
        view("summary", {
          subject: "Cüzdan",
          stats: [
            { label: "Gelir", value: moneyCell("125050"), tone: "income", hint: "Dönemin geliri" },
            { label: "Fark", value: moneyCell("-1250"), tone: null, hint: null },
            { label: "Oran", value: { t: "percent", v: "205" }, tone: null, hint: null },
            { label: "Nötr", value: moneyCell("-5"), tone: "neutral", hint: null },
          ],
          tables: [long, empty],
          notes: ["Birinci not."],
        }),
    });
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    expect(screen.getByText("Cüzdan · 01.03.2026 – 31.03.2026")).toBeTruthy();
    const value = (label: string) => screen.getByText(label).nextElementSibling as HTMLElement;
    expect(value("Gelir").textContent).toBe("1.250,50\u00a0₺");
    expect(value("Gelir").className).toContain("text-income");
    expect(value("Fark").textContent).toBe("\u221212,50\u00a0₺");
    expect(value("Fark").className).toContain("text-expense");
    expect(value("Oran").textContent).toBe("%20,5");
    expect(value("Nötr").className).not.toContain("text-expense");
    expect(screen.getByText("Dönemin geliri")).toBeTruthy();

    const table = screen.getByRole("table", { name: "Kayıtlar" });
    const bodyRows = within(table).getAllByRole("row");
    expect(bodyRows).toHaveLength(302);
    const sub = within(table).getByText("Market");
    expect(sub.className).toContain("pl-8");
    expect(within(table).getByRole("columnheader", { name: "Tutar" }).className).toContain("text-right");
    expect(within(table).getByText("1.250,00 ₺").closest("tfoot")).toBeTruthy();
    expect(
      screen.getByText(
        "Ekranda 300 satır gösteriliyor; toplam 1.250 satır var. Toplamlar bütün satırları kapsar. Tamamı için raporu kaydedin.",
      ),
    ).toBeTruthy();
    expect(screen.getByText("Tablonun notu")).toBeTruthy();
    expect(screen.getByText("Bu dönemde kayıt yok.")).toBeTruthy();
    expect(screen.getByText("Birinci not.")).toBeTruthy();
    expect(screen.getByText("Orvanta · 15.03.2026 tarihinde hazırlandı")).toBeTruthy();
  });
});

const chartReport = (...charts: ReportChart[]) => reportsBackend({ get_report: () => view("summary", { charts }) });

describe("report charts", () => {
  it("draws a share of twelve labels as nine rows, the last one merging four with their exact sum", async () => {
    const labels = Array.from({ length: 12 }, (_, i) => `Kalem ${i + 1}`);
    const values = ["5000", "4000", "3000", "2000", "1000", "900", "800", "700", "9007199254740993", "7", "100", "0"];
    chartReport({ kind: "share", title: "Dağılım", labels, series: [{ name: "Gider", tone: "expense", values }] });
    renderInBook(<ReportsPage />);
    const card = (await screen.findByRole("heading", { name: "Dağılım" })).closest("[data-slot=card]") as HTMLElement;
    const items = within(card).getAllByRole("listitem");
    expect(items).toHaveLength(9);
    expect(items[8].textContent).toContain("Diğer (4 kalem)");
    expect(items[8].textContent).toContain("90.071.992.547.411,00\u00a0₺");
    expect(within(card).queryByText("Kalem 9")).toBeNull();
  });

  it("draws a progress value past the limit as a full bar in the expense colour with its mark", async () => {
    chartReport({
      kind: "progress",
      title: "Bütçe kullanımı",
      labels: ["Market", "Ulaşım"],
      series: [{ name: "Kullanım", tone: "neutral", values: ["1050", "455"] }],
    });
    renderInBook(<ReportsPage />);
    const card = (await screen.findByRole("heading", { name: "Bütçe kullanımı" })).closest("[data-slot=card]") as HTMLElement;
    const [over, under] = within(card).getAllByTestId("meter-bar");
    expect(over.style.width).toBe("100%");
    expect(over.style.backgroundColor).toBe("var(--chart-expense)");
    expect(under.style.width).toBe("45.5%");
    expect(under.style.backgroundColor).toBe("var(--primary)");
    const [first, second] = within(card).getAllByRole("listitem");
    expect(first.textContent).toContain("%105,0");
    expect(within(first).getByText("sınır aşıldı").tagName).toBe("STRONG");
    expect(second.textContent).not.toContain("sınır aşıldı");
  });

  it("draws bars with a legend for more than one series and switches to a table and back", async () => {
    chartReport({
      kind: "bars",
      title: "Aylar",
      labels: ["Ocak 2026", "Şubat 2026"],
      series: [
        { name: "Gelir", tone: "income", values: ["300000", "150000"] },
        { name: "Gider", tone: "expense", values: ["120000"] },
      ],
    });
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    const card = (await screen.findByRole("heading", { name: "Aylar" })).closest("[data-slot=card]") as HTMLElement;
    expect(within(card).getByRole("img", { name: "Aylar: 2 değer. Değerler tablo görünümünde." })).toBeTruthy();
    expect(within(card).getByRole("list", { name: "Grafik açıklaması" }).textContent).toBe("GelirGider");
    const bars = within(card).getAllByTestId("bar");
    expect(bars.map((bar) => bar.title)).toEqual([
      "Ocak 2026 · Gelir: 3.000,00\u00a0₺",
      "Ocak 2026 · Gider: 1.200,00\u00a0₺",
      "Şubat 2026 · Gelir: 1.500,00\u00a0₺",
      "Şubat 2026 · Gider: 0,00\u00a0₺",
    ]);
    expect(bars[0].style.height).toBe("100%");
    expect(bars[3].style.height).toBe("0%");
    expect(within(card).getByText("En yüksek sütun: 3.000,00 ₺")).toBeTruthy();

    await user.click(within(card).getByRole("button", { name: "Tablo olarak göster" }));
    const table = within(card).getByRole("table", { name: "Aylar" });
    expect(within(table).getAllByRole("row").map((row) => row.textContent)).toEqual([
      "GelirGider",
      "Ocak 20263.000,00\u00a0₺1.200,00\u00a0₺",
      "Şubat 20261.500,00\u00a0₺0,00\u00a0₺",
    ]);
    expect(within(card).queryByRole("list", { name: "Grafik açıklaması" })).toBeNull();
    await user.click(within(card).getByRole("button", { name: "Grafik olarak göster" }));
    expect(within(card).getByRole("img")).toBeTruthy();
  });

  it("draws a line with its range caption, and one without values without failing", async () => {
    chartReport(
      {
        kind: "line",
        title: "Bakiye",
        labels: ["1", "2", "3"],
        series: [{ name: "Bakiye", tone: "neutral", values: ["-5000", "10000", "2500"] }],
      },
      { kind: "line", title: "Boş çizgi", labels: [], series: [{ name: "Yok", tone: "neutral", values: [] }] },
    );
    renderInBook(<ReportsPage />);
    const card = (await screen.findByRole("heading", { name: "Bakiye" })).closest("[data-slot=card]") as HTMLElement;
    expect(within(card).getByText("En düşük \u221250,00 ₺ · en yüksek 100,00 ₺")).toBeTruthy();
    expect(card.querySelectorAll("circle")).toHaveLength(3);
    expect(card.querySelector("polyline")).toBeTruthy();
    const empty = screen.getByRole("heading", { name: "Boş çizgi" }).closest("[data-slot=card]") as HTMLElement;
    expect(empty.querySelectorAll("circle")).toHaveLength(0);
    expect(within(empty).queryByText(/En düşük/)).toBeNull();
  });
});

describe("saving and printing", () => {
  it.each([
    ["Excel olarak kaydet", "xlsx"],
    ["CSV olarak kaydet", "csv"],
    ["PDF olarak kaydet", "pdf"],
  ])("%s sends the shown request as %s and names the saved file", async (label, format) => {
    const bridge = reportsBackend({ export_report: () => `/home/ayse/Gelir-gider özeti 2026-03-15.${format}` });
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button(label));
    expect(await screen.findByText(`Kaydedildi: /home/ayse/Gelir-gider özeti 2026-03-15.${format}`)).toBeTruthy();
    expect(bridge.callsOf("export_report")).toEqual([
      { bookId: 4, request: bridge.callsOf("get_report")[0].request, format, dialogTitle: "Raporu kaydet" },
    ]);
  });

  it("leaves the page as it was when the dialog is cancelled", async () => {
    const cancelled = heldReply();
    const bridge = reportsBackend({ export_report: cancelled.handler });
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button("CSV olarak kaydet"));
    await waitFor(() => expect(button("CSV olarak kaydet").disabled).toBe(true));
    expect(bridge.callsOf("export_report")).toHaveLength(1);
    cancelled.answer(null);
    await waitFor(() => expect(button("CSV olarak kaydet").disabled).toBe(false));
    expect(screen.queryByText(/Kaydedildi/)).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows a failed save until the next export starts, and keeps the buttons off while one runs", async () => {
    let answer: (value: unknown) => void = () => {};
    let calls = 0;
    reportsBackend({
      export_report: () => {
        calls += 1;
        if (calls === 1) throw errorReply("export_write_failed");
        return new Promise((resolve) => (answer = resolve));
      },
    });
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button("PDF olarak kaydet"));
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("Rapor kaydedilemedi")).toBeTruthy();
    expect(within(alert).getByText(tr.errors.export_write_failed)).toBeTruthy();
    await user.click(button("Excel olarak kaydet"));
    await waitFor(() => expect(screen.queryByText("Rapor kaydedilemedi")).toBeNull());
    expect(button("Excel olarak kaydet").disabled).toBe(true);
    expect(button("CSV olarak kaydet").disabled).toBe(true);
    answer("/tmp/r.xlsx");
    expect(await screen.findByText("Kaydedildi: /tmp/r.xlsx")).toBeTruthy();
  });

  it("opens the print dialog once the report is shown", async () => {
    reportsBackend();
    const print = vi.spyOn(window, "print").mockImplementation(() => {});
    const user = userEvent.setup();
    renderInBook(<ReportsPage />);
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    await user.click(button("Yazdır"));
    expect(print).toHaveBeenCalledTimes(1);
  });
});

describe("exchange-rate form", () => {
  async function openAssets(overrides: Record<string, Handler> = {}) {
    const bridge = reportsBackend(overrides);
    const { queryClient } = renderInBook(<ReportsPage />);
    await choose("Varlıklar ve birikimler");
    await screen.findByRole("heading", { name: "Varlıklar ve birikimler" });
    return Object.assign(bridge, { queryClient });
  }

  it("offers the book's foreign currencies once each, archived accounts included, and only on the assets report", async () => {
    const bridge = await openAssets();
    const currency = await screen.findByLabelText<HTMLSelectElement>("Döviz");
    expect([...currency.options].map((option) => option.value)).toEqual(["USD", "EUR"]);
    expect(screen.getByLabelText("1 USD kaç TRY?")).toBeTruthy();
    expect(screen.getByText(tr.reports.rateHint)).toBeTruthy();
    expect(bridge.callsOf("list_accounts")).toEqual([{ bookId: 4, includeArchived: true }]);
    fireEvent.change(currency, { target: { value: "EUR" } });
    expect(screen.getByLabelText("1 EUR kaç TRY?")).toBeTruthy();
    await choose("Gelir-gider özeti");
    await screen.findByRole("heading", { name: "Gelir-gider özeti" });
    expect(screen.queryByLabelText("Döviz")).toBeNull();
  });

  it("is not shown for a book whose accounts are all in its own currency", async () => {
    const bridge = await openAssets({ list_accounts: () => [account(1, "Cüzdan"), account(2, "Kart", { kind: "CREDIT_CARD" })] });
    await waitFor(() => expect(bridge.callsOf("list_accounts")).toHaveLength(1));
    await answersIn(bridge.queryClient);
    expect(screen.getByRole("heading", { name: "Varlıklar ve birikimler" })).toBeTruthy();
    expect(screen.queryByLabelText("Döviz")).toBeNull();
    expect(screen.queryByRole("button", { name: "Kuru kaydet" })).toBeNull();
  });

  it("keeps the save button off for a blank text, then saves the text as typed and fetches the report again", async () => {
    const bridge = await openAssets({ set_currency_rate: () => null });
    const user = userEvent.setup();
    const field = await screen.findByLabelText<HTMLInputElement>("1 USD kaç TRY?");
    expect(field.getAttribute("inputmode")).toBe("decimal");
    expect(field.getAttribute("autocomplete")).toBe("off");
    expect(button("Kuru kaydet").disabled).toBe(true);
    await user.type(field, "   ");
    expect(button("Kuru kaydet").disabled).toBe(true);
    await user.clear(field);
    await user.type(field, " 38,25 ");
    const fetched = bridge.callsOf("get_report").length;
    await user.click(button("Kuru kaydet"));
    expect(await screen.findByText("Kur kaydedildi.")).toBeTruthy();
    expect(bridge.callsOf("set_currency_rate")).toEqual([{ bookId: 4, currency: "USD", rate: " 38,25 ", today: todayLocal() }]);
    expect(field.value).toBe("");
    await waitFor(() => expect(bridge.callsOf("get_report").length).toBe(fetched + 1));
    expect(lastRequest(bridge)).toMatchObject({ kind: "assets" });
  });

  it("shows a refused rate in its own words below the form", async () => {
    await openAssets({
      set_currency_rate: () => {
        throw errorReply("invalid_exchange_rate", {}, "VALIDATION");
      },
    });
    const user = userEvent.setup();
    await user.type(await screen.findByLabelText("1 USD kaç TRY?"), "abc");
    await user.click(button("Kuru kaydet"));
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("İşlem yapılamadı")).toBeTruthy();
    expect(within(alert).getByText(tr.errors.invalid_exchange_rate)).toBeTruthy();
    expect(screen.queryByText("Kur kaydedildi.")).toBeNull();
  });
});
