// The activity pages: add buttons by the book's purpose, the period chooser, list rows, the detail sheet, production records and the form.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { party, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, installBridge, type Handler } from "../../test/stubBridge";
import { todayLocal } from "../../format/dates";
import { ActivitiesPage, FarmPage, LivestockPage } from "./ActivityPages";

const today = todayLocal();
const year = Number(today.slice(0, 4));

const activity = (id: number, kind: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  kind,
  name,
  parentId: null,
  parentName: null,
  startDate: null,
  endDate: null,
  note: null,
  partyId: null,
  partyName: null,
  ownership: null,
  season: null,
  measureText: null,
  outputText: null,
  outputUnit: null,
  agreedText: null,
  archived: false,
  income: "0",
  expense: "0",
  net: "0",
  receivable: "0",
  payable: "0",
  entryCount: 0,
  costPerMeasure: null,
  outputPerMeasureText: null,
  costPerOutput: null,
  agreed: null,
  unbilled: null,
  ...extra,
});

const list = (activities: unknown[], extra: Record<string, unknown> = {}) => ({
  currency: "TRY",
  activities,
  seasons: [],
  income: "0",
  expense: "0",
  net: "0",
  ...extra,
});

const detail = (view: unknown, extra: Record<string, unknown> = {}) => ({ activity: view, children: [], outputs: [], entries: [], ...extra });

function backend(overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_activities: () => list([]),
    list_parties: () => [],
    preview_amount: ({ text }) => ({ minor: String(text).replace(/\D/g, "") || "0", ambiguous: false }),
    add_activity: ({ input }) => activity(50, String((input as { kind: string }).kind), "Yeni"),
    update_activity: ({ input }) => activity(1, String((input as { kind: string }).kind), "Eski"),
    set_activity_archived: () => null,
    ...overrides,
  });
}

describe("activity list", () => {
  it.each([
    [["freelancer"], "İş ekle"],
    [["ecommerce"], "Satış kanalı ekle"],
    [["freelancer", "business"], "Faaliyet ekle"],
    [["personal"], "Faaliyet ekle"],
  ])("a book for %j adds with «%s»", async (profiles, label) => {
    backend();
    renderInBook(<ActivitiesPage />, { book: { profiles } });
    expect(await screen.findByRole("button", { name: label })).toBeTruthy();
  });

  it("hides the period chooser with no activities at all, and keeps it once another period was chosen", async () => {
    const stub = backend({
      list_activities: ({ period }) => (period === null ? list([activity(1, "FIELD", "Dere tarla")]) : list([])),
    });
    renderInBook(<FarmPage />);
    await screen.findByText("Dere tarla");
    expect(screen.getByRole("button", { name: "Tarla ekle" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Üretim ekle" })).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Bu yıl" }));
    expect(await screen.findByText("Henüz tarla ya da üretim yok")).toBeTruthy();
    expect(screen.getByRole("group", { name: "Dönem" })).toBeTruthy();
    expect(stub.callsOf("list_activities").at(-1)).toEqual({
      bookId: 4,
      family: "FARM",
      period: { from: `${year}-01-01`, to: `${year}-12-31` },
    });
  });

  it("with an empty book and Tümü shows no period chooser", async () => {
    backend();
    renderInBook(<LivestockPage />);
    expect(await screen.findByText("Henüz hayvan grubu yok")).toBeTruthy();
    expect(screen.queryByRole("group", { name: "Dönem" })).toBeNull();
  });

  it("a reversed custom range shows the range error, asks for nothing and shows no figures", async () => {
    const stub = backend({ list_activities: () => list([activity(1, "JOB", "Web sitesi")], { income: "100000" }) });
    renderInBook(<ActivitiesPage />);
    await screen.findByText("Web sitesi");
    await userEvent.click(screen.getByRole("button", { name: "Özel tarih aralığı" }));
    await waitFor(() => expect(stub.callsOf("list_activities")).toHaveLength(2));
    const start = screen.getByLabelText("Başlangıç tarihi");
    await userEvent.clear(start);
    await userEvent.type(start, `${year + 1}-02-01`);
    expect(await screen.findByText(/Tarih aralığı geçerli değil/)).toBeTruthy();
    expect(screen.queryByText("Web sitesi")).toBeNull();
    expect(screen.queryByText("Toplam gelir")).toBeNull();
    const sent = stub.callsOf("list_activities").map((call) => call.period as { from: string | null } | null);
    expect(sent.some((period) => period?.from === `${year + 1}-02-01`)).toBe(false);
  });

  it("a row without expenses shows no cost figures but still its yield per dekar", async () => {
    backend({
      list_activities: () =>
        list([
          activity(1, "SEASON", "Buğday", {
            season: "2026",
            parentName: "Dere tarla",
            measureText: "20",
            outputText: "8.000",
            outputUnit: "kg",
            outputPerMeasureText: "400",
            costPerMeasure: "0",
            costPerOutput: "0",
            income: "500000",
            net: "500000",
          }),
          activity(2, "HERD", "Süt inekleri", { measureText: "12", expense: "600000", net: "-600000", costPerMeasure: "50000" }),
        ]),
    });
    renderInBook(<FarmPage />);
    await screen.findByText("Buğday");
    expect(screen.getByText("2026 · Dere tarla · 20 dekar · 8.000 kg")).toBeTruthy();
    expect(screen.getByText("Dekar başına verim 400 kg")).toBeTruthy();
    const row = screen.getByText("Buğday", { selector: "span" }).closest("li") as HTMLElement;
    expect(within(row).queryByText(/maliyet/)).toBeNull();
    expect(screen.getByText("12 hayvan")).toBeTruthy();
    expect(screen.getByText("Hayvan başına maliyet 500,00 ₺")).toBeTruthy();
  });
});

describe("activity detail", () => {
  it("an archived production has no add buttons, but can be edited, unarchived and its records removed", async () => {
    const season = activity(1, "SEASON", "Buğday", { archived: true, outputText: "500", outputUnit: "kg" });
    const stub = backend({
      list_activities: () => list([season]),
      get_activity: () => detail(season, { outputs: [{ id: 31, date: "2026-07-10", quantityText: "500", note: null }] }),
      remove_activity_output: () => detail(season),
    });
    renderInBook(<FarmPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Arşivdekiler (1)" }));
    await userEvent.click(screen.getByRole("button", { name: "Buğday durumunu aç" }));
    const sheet = await screen.findByRole("dialog", { name: "Faaliyet durumu" });
    await within(sheet).findByText("Hasat kayıtları");
    for (const name of ["Gider ekle", "Gelir ekle", "Üretim ekle", "Hasat ekle"]) {
      expect(within(sheet).queryByRole("button", { name })).toBeNull();
    }
    expect(within(sheet).getByRole("button", { name: "Düzenle" })).toBeTruthy();
    await userEvent.click(within(sheet).getByRole("button", { name: "10.07.2026 tarihli 500 kg kaydını sil" }));
    await screen.findByText("Kayıt silindi.");
    expect(stub.callsOf("remove_activity_output")).toEqual([{ bookId: 4, activityId: 1, outputId: 31 }]);
    await userEvent.click(within(sheet).getByRole("button", { name: "Arşivden çıkar" }));
    await screen.findByText("Arşivden çıkarıldı.");
    expect(stub.callsOf("set_activity_archived")).toEqual([{ bookId: 4, activityId: 1, archived: false }]);
  });

  it("a record removed meanwhile is said to be gone, with nothing changed", async () => {
    const season = activity(1, "SEASON", "Buğday", { outputText: "500", outputUnit: "kg" });
    backend({
      list_activities: () => list([season]),
      get_activity: () => detail(season, { outputs: [{ id: 31, date: "2026-07-10", quantityText: "500", note: null }] }),
      remove_activity_output: () => {
        throw errorReply("output_not_found");
      },
    });
    renderInBook(<FarmPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Buğday durumunu aç" }));
    const sheet = await screen.findByRole("dialog", { name: "Faaliyet durumu" });
    await userEvent.click(await within(sheet).findByRole("button", { name: "10.07.2026 tarihli 500 kg kaydını sil" }));
    expect((await within(sheet).findByRole("alert")).textContent).toContain(
      "Bu hasat ya da üretim kaydı bulunamadı; daha önce silinmiş olabilir. Hiçbir şey değiştirilmedi.",
    );
  });

  it("adds a production record with the quantity as typed and a blank note as null", async () => {
    const herd = activity(2, "HERD", "Süt inekleri", { measureText: null });
    const stub = backend({
      list_activities: () => list([herd]),
      get_activity: () => detail(herd),
      add_activity_output: () => detail(herd),
    });
    renderInBook(<LivestockPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Süt inekleri durumunu aç" }));
    const sheet = await screen.findByRole("dialog", { name: "Faaliyet durumu" });
    expect(await within(sheet).findByText("Hayvan sayısı girilmediği için hayvan başına değerler hesaplanmıyor.")).toBeTruthy();
    expect(within(sheet).getByText("Henüz kayıt yok. Toplam miktar, eklediğiniz kayıtların toplamıdır.")).toBeTruthy();
    await userEvent.click(within(sheet).getByRole("button", { name: "Üretim ekle" }));
    await userEvent.click(within(sheet).getByRole("button", { name: "Kaydet" }));
    expect(within(sheet).getByText("Miktarı yazın.")).toBeTruthy();
    await userEvent.type(within(sheet).getByLabelText("Miktar (litre)"), "1.250,5");
    await userEvent.type(within(sheet).getByLabelText(/^Açıklama/), "   ");
    await userEvent.click(within(sheet).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Kayıt eklendi.");
    expect(stub.callsOf("add_activity_output")).toEqual([
      { bookId: 4, activityId: 2, input: { date: today, quantity: "1.250,5", note: null } },
    ]);
  });
});

describe("activity form", () => {
  it("adds a production on a field: the field's area is copied, the first harvest is dated today", async () => {
    const field = activity(1, "FIELD", "Dere tarla", { measureText: "20" });
    const stub = backend({ list_activities: () => list([field]) });
    renderInBook(<FarmPage />);
    await screen.findByText("Dere tarla");
    await userEvent.click(screen.getByRole("button", { name: "Üretim ekle" }));
    const form = await screen.findByRole("dialog", { name: "Üretim ekle" });
    expect((within(form).getByLabelText(/^Sezon/) as HTMLInputElement).value).toBe(String(year));
    await userEvent.selectOptions(await within(form).findByLabelText(/^Tarla/), "1");
    expect((within(form).getByLabelText("Ekilen alan (dekar)") as HTMLInputElement).value).toBe("20");
    await userEvent.type(within(form).getByLabelText("Ürün adı"), " Buğday ");
    await userEvent.type(within(form).getByLabelText("İlk hasat miktarı"), "4.000");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Eklendi.");
    expect(stub.callsOf("add_activity")).toEqual([
      {
        bookId: 4,
        input: {
          kind: "SEASON",
          name: "Buğday",
          parentId: 1,
          startDate: null,
          endDate: null,
          note: null,
          partyId: null,
          measure: "20",
          ownership: null,
          season: String(year),
          output: "4.000",
          outputUnit: "kg",
          outputDate: today,
          agreed: null,
        },
      },
    ]);
  });

  it("editing a herd never sends an output quantity and keeps an unusual unit offered", async () => {
    const herd = activity(2, "HERD", "Tavuklar", { measureText: "300", outputUnit: "düzine", outputText: "40", note: "Kümes" });
    const stub = backend({ list_activities: () => list([herd]), get_activity: () => detail(herd) });
    renderInBook(<LivestockPage />);
    await userEvent.click(await screen.findByRole("button", { name: "Tavuklar durumunu aç" }));
    const sheet = await screen.findByRole("dialog", { name: "Faaliyet durumu" });
    await userEvent.click(await within(sheet).findByRole("button", { name: "Düzenle" }));
    const form = await screen.findByRole("dialog", { name: "Faaliyeti düzenle" });
    expect(within(form).queryByLabelText("İlk üretim miktarı")).toBeNull();
    expect((within(form).getByLabelText("Birim") as HTMLSelectElement).value).toBe("düzine");
    expect((within(form).getByLabelText(/^Açıklama/) as HTMLInputElement).value).toBe("Kümes");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Güncellendi.");
    expect(stub.callsOf("update_activity")[0]).toMatchObject({
      activityId: 2,
      input: { kind: "HERD", output: null, outputDate: null, outputUnit: "düzine", measure: "300", note: "Kümes" },
    });
  });

  it("on the general page lets a new activity take another kind, and refuses a blank name", async () => {
    const stub = backend({ list_parties: () => [party(3, "Ayşe")] });
    renderInBook(<ActivitiesPage />, { book: { profiles: ["freelancer"] } });
    await userEvent.click(await screen.findByRole("button", { name: "İş ekle" }));
    const form = await screen.findByRole("dialog", { name: "İş ekle" });
    expect(within(form).getByLabelText("İşin adı")).toBeTruthy();
    expect(await within(form).findByLabelText(/^Müşteri/)).toBeTruthy();
    await userEvent.click(within(form).getByText("Satış kanalı"));
    expect(within(form).getByLabelText("Satış kanalının adı")).toBeTruthy();
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    expect(within(form).getByText("Bir ad yazın.")).toBeTruthy();
    expect(stub.callsOf("add_activity")).toEqual([]);
    await userEvent.type(within(form).getByLabelText("Satış kanalının adı"), "Pazar yeri");
    await userEvent.click(within(form).getByRole("button", { name: "Kaydet" }));
    await screen.findByText("Eklendi.");
    expect(stub.callsOf("add_activity")[0]).toMatchObject({ input: { kind: "CHANNEL", name: "Pazar yeri", partyId: null, agreed: null } });
  });
});
