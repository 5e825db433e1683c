// The import wizard against a stub back end: picking, templates, past imports and their undo, the column table,
// the preview's choices and the run with its progress.
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import type { ImportPreview, ImportPreviewRow, PickedImportFile } from "../../bridge/api_import";
import { answersIn } from "../../test/answersIn";
import { account, category, renderInBook } from "../../test/ledgerFixtures";
import { errorReply, heldReply, installBridge, type Handler } from "../../test/stubBridge";
import { tr } from "../../i18n/tr";
import { ImportPage } from "./ImportPage";
import { screenText as text } from "../../test/screenText";

const csvFile: PickedImportFile = {
  path: "C:\\Belgeler\\banka.csv",
  name: "banka.csv",
  kind: "csv",
  sheets: [{ name: "", rows: 12 }],
  alreadyImportedOn: null,
};

const workbook: PickedImportFile = {
  path: "C:\\Belgeler\\defter.xlsx",
  name: "defter.xlsx",
  kind: "xlsx",
  sheets: [
    { name: "Ocak", rows: 40 },
    { name: "Şubat", rows: 1250 },
    { name: "Boş", rows: 0 },
  ],
  alreadyImportedOn: null,
};

const columns = (extra: Record<string, unknown> = {}) => ({
  headerRow: 1,
  columns: [
    { index: 0, header: "Tarih", suggestion: "date", ambiguous: false, samples: ["05.03.2026", "06.03.2026"] },
    { index: 1, header: "Açıklama", suggestion: "description", ambiguous: false, samples: ["Market", "Kira"] },
    { index: 2, header: "Tutar", suggestion: "amount", ambiguous: false, samples: ["-120,50", "8000"] },
    { index: 3, header: "Borç", suggestion: null, ambiguous: true, samples: ["12"] },
    { index: 4, header: "", suggestion: null, ambiguous: false, samples: [] },
  ],
  dataRows: 11,
  remembered: false,
  ...extra,
});

const previewRow = (row: number, extra: Partial<ImportPreviewRow> = {}): ImportPreviewRow => ({
  row,
  status: "ready",
  problems: [],
  date: "2026-03-05",
  income: false,
  amount: "12050",
  description: "Market",
  category: "Gider › Market",
  account: "Cüzdan",
  party: "",
  included: false,
  repeated: false,
  ...extra,
});

const preview = (extra: Partial<ImportPreview> = {}): ImportPreview => ({
  currency: "TRY",
  needs: { dateOrder: false, decimal: false, amountMode: false },
  dateOrder: "DMY",
  decimal: ",",
  totalRows: 2,
  emptyRows: 0,
  readyRows: 2,
  errorRows: 0,
  duplicateRows: 0,
  importRows: 2,
  incomeTotal: "800000",
  expenseTotal: "12050",
  newCategories: [],
  newParties: [],
  unknownAccounts: [],
  rows: [previewRow(3), previewRow(4, { income: true, amount: "800000", description: "Maaş" })],
  canImport: true,
  ...extra,
});

const batch = (id: number, fileName: string, extra: Record<string, unknown> = {}) => ({
  id,
  fileName,
  sheet: null,
  date: "2026-03-02",
  rows: 25,
  incomeTotal: "1500000",
  expenseTotal: "320050",
  undone: false,
  ...extra,
});

const idle = { active: false, kind: null, stage: null, done: 0, total: 0 };

const runResult = {
  batchId: 17,
  imported: 2,
  incomeTotal: "800000",
  expenseTotal: "12050",
  skippedErrors: 1,
  skippedDuplicates: 0,
  backupFile: "C:\\Orvanta\\backups\\auto\\ice-aktarim-oncesi.zip",
};

function backend(overrides: Record<string, Handler> = {}) {
  return installBridge({
    list_imports: () => [],
    pick_import_file: () => csvFile,
    get_import_columns: () => columns(),
    list_accounts: () => [account(2, "Cüzdan"), account(3, "Eski kasa", { archived: true }), account(5, "Ziraat", { kind: "BANK" })],
    list_categories: ({ income }) =>
      income ? [category(30, "Satış")] : [category(40, "Market"), category(41, "Ekmek", { parentId: 40 })],
    preview_import: () => preview(),
    get_progress: () => idle,
    run_import: () => runResult,
    save_import_template: () => "C:\\Belgeler\\Orvanta şablonu - Çiftçi (örnekli).xlsx",
    ...overrides,
  });
}

const errors = tr.errors as Record<string, string>;

async function toColumns(user: ReturnType<typeof userEvent.setup>) {
  await user.click(await screen.findByRole("button", { name: "Dosya seç" }));
  return screen.findByRole("heading", { name: "Sütunları eşleştir" });
}

async function toPreview(user: ReturnType<typeof userEvent.setup>) {
  await toColumns(user);
  await user.click(screen.getByRole("button", { name: "Kayıtları ön izle" }));
  return screen.findByRole("heading", { name: "Kayıtların ön izlemesi" });
}

/** A handler that refuses with the given message code. */
const refusing =
  (code: string, params: Record<string, string> = {}, kind?: string) =>
  (): never => {
    throw errorReply(code, params, kind);
  };

/** The alert on the screen, with its title and the message table's words for the code. */
async function expectAlert(title: string, code: string) {
  const alert = await screen.findByRole("alert");
  expect(text(alert)).toContain(title);
  expect(text(alert)).toContain(errors[code]);
}

/** The alert of a run confirmed on the preview of the stub's file. */
async function refusedRun(user: ReturnType<typeof userEvent.setup>) {
  renderInBook(<ImportPage />);
  await toPreview(user);
  await user.click(screen.getByRole("button", { name: "Onayla ve 2 kaydı aktar" }));
  await user.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Aktar" }));
  return screen.findByRole("alert");
}

function currentStep() {
  const steps = screen.getByRole("list", { name: "Aktarım adımları" });
  return text(within(steps).getAllByRole("listitem").find((item) => item.getAttribute("aria-current") === "step") ?? null);
}

describe("step 1: file and templates", () => {
  it("a cancelled dialog stays on step 1 without a message; the dialog gets the screen's title and filter", async () => {
    const cancelled = heldReply();
    const stub = backend({ pick_import_file: cancelled.handler });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "Dosya seç" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Dosya seç" }).hasAttribute("disabled")).toBe(true));
    expect(stub.callsOf("pick_import_file")).toEqual([
      { bookId: 4, title: "Aktarılacak dosyayı seçin", filterName: "Excel ve CSV dosyaları" },
    ]);
    cancelled.answer(null);
    await waitFor(() => expect(screen.getByRole("button", { name: "Dosya seç" }).hasAttribute("disabled")).toBe(false));
    expect(currentStep()).toBe("1Dosya seç");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a file that cannot be read is told in the file card in the message table's words", async () => {
    backend({
      pick_import_file: refusing("import_password_protected", {}, "VALIDATION"),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "Dosya seç" }));
    await expectAlert("Dosya okunamadı", "import_password_protected");
    expect(currentStep()).toBe("1Dosya seç");
  });

  it("a template is saved with the chosen kind; a path shows the saved toast, a cancelled dialog nothing", async () => {
    const reply = "C:\\Belgeler\\Orvanta şablonu - Çiftçi (örnekli).xlsx";
    const cancelled = heldReply();
    const stub = backend({ save_import_template: (args) => (args.withSamples ? reply : cancelled.handler(args)) });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.selectOptions(await screen.findByLabelText("Şablon"), "farmer");
    await user.click(screen.getByRole("button", { name: "Örnekli şablonu indir" }));
    expect(await screen.findByText(`Kaydedildi: ${reply}`)).toBeTruthy();
    const [args] = stub.callsOf("save_import_template");
    expect(args).toMatchObject({ kind: "farmer", withSamples: true, dialogTitle: "Şablonu kaydet" });
    expect(args?.today).toMatch(/^\d{4}-\d{2}-\d{2}$/);

    await user.click(screen.getByRole("button", { name: "Boş şablonu indir" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Boş şablonu indir" }).hasAttribute("disabled")).toBe(true));
    expect(stub.callsOf("save_import_template")[1]).toMatchObject({ kind: "farmer", withSamples: false });
    cancelled.answer(null);
    await waitFor(() => expect(screen.getByRole("button", { name: "Boş şablonu indir" }).hasAttribute("disabled")).toBe(false));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a failed template download shows in the file card", async () => {
    backend({
      save_import_template: refusing("export_write_failed"),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "Boş şablonu indir" }));
    await expectAlert("Dosya okunamadı", "export_write_failed");
  });
});

describe("past imports", () => {
  it("is left out while there are none", async () => {
    const stub = backend();
    const { queryClient } = renderInBook(<ImportPage />);
    await waitFor(() => expect(stub.callsOf("list_imports")).toEqual([{ bookId: 4 }]));
    await answersIn(queryClient);
    expect(screen.queryByText("Önceki aktarımlar")).toBeNull();
  });

  it("lists each batch with its line; an undone one has its badge and no undo button", async () => {
    backend({ list_imports: () => [batch(9, "mart.xlsx"), batch(8, "subat.csv", { undone: true })] });
    renderInBook(<ImportPage />);
    const item = (await screen.findByText("mart.xlsx")).closest("li");
    expect(text(item)).toContain("02.03.2026 · 25 kayıt · gelir 15.000,00 ₺ · gider 3.200,50 ₺");
    expect(within(item as HTMLElement).getByRole("button", { name: "mart.xlsx aktarımını geri al" })).toBeTruthy();
    const undone = screen.getByText("subat.csv").closest("li") as HTMLElement;
    expect(within(undone).getByText("Geri alındı")).toBeTruthy();
    expect(within(undone).queryByRole("button")).toBeNull();
  });

  it.each([
    [{ removed: 20, keptEdited: 3, keptLinked: 2, alreadyCancelled: 0 },
      "20 kayıt iptal edilecek. Sonradan düzenlediğiniz 3 kayda dokunulmayacak. İade ya da başka işleme bağlı 2 kayda dokunulmayacak."],
    [{ removed: 0, keptEdited: 0, keptLinked: 0, alreadyCancelled: 25 }, "0 kayıt iptal edilecek. 25 kayıt zaten iptal edilmiş."],
  ])("the confirmation tells what the undo would do (%j)", async (result, description) => {
    const stub = backend({ list_imports: () => [batch(9, "mart.xlsx")], preview_import_undo: () => result });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "mart.xlsx aktarımını geri al" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("mart.xlsx aktarımı geri alınsın mı?")).toBeTruthy();
    expect(within(dialog).getByText(description)).toBeTruthy();
    expect(stub.callsOf("preview_import_undo")).toEqual([{ bookId: 4, batchId: 9 }]);
    await user.click(within(dialog).getByRole("button", { name: "Vazgeç" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(stub.callsOf("undo_import")).toHaveLength(0);
  });

  it("confirming undoes the batch, refreshes the list and tells how many entries were cancelled", async () => {
    let undone = false;
    let finish: (value: unknown) => void = () => {};
    const stub = backend({
      list_imports: () => [batch(9, "mart.xlsx", { undone })],
      preview_import_undo: () => ({ removed: 25, keptEdited: 0, keptLinked: 0, alreadyCancelled: 0 }),
      undo_import: () =>
        new Promise((resolve) => {
          finish = resolve;
        }),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "mart.xlsx aktarımını geri al" }));
    await user.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Aktarımı geri al" }));
    expect(await screen.findByText("Başlıyor…")).toBeTruthy();
    expect(screen.getByRole("button", { name: "mart.xlsx aktarımını geri al" }).hasAttribute("disabled")).toBe(true);
    expect(stub.callsOf("undo_import")).toEqual([{ bookId: 4, batchId: 9 }]);
    undone = true;
    finish({ removed: 25, keptEdited: 0, keptLinked: 0, alreadyCancelled: 0 });
    expect(await screen.findByText("Aktarım geri alındı: 25 kayıt iptal edildi.")).toBeTruthy();
    expect(await screen.findByText("Geri alındı")).toBeTruthy();
    expect(screen.queryByText("Başlıyor…")).toBeNull();
  });

  it("a refused undo is told in the card", async () => {
    backend({
      list_imports: () => [batch(9, "mart.xlsx")],
      preview_import_undo: refusing("import_already_undone"),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "mart.xlsx aktarımını geri al" }));
    await expectAlert("İşlem yapılamadı", "import_already_undone");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("step 2: sheet and columns", () => {
  it("a workbook with three sheets waits for the choice before reading columns", async () => {
    const stub = backend({ pick_import_file: () => workbook });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "Dosya seç" }));
    const select = await screen.findByLabelText("Çalışma sayfası");
    expect(within(select).getAllByRole("option").map((option) => option.textContent)).toEqual([
      "Sayfa seçin",
      "Ocak (40 satır)",
      "Şubat (1.250 satır)",
      "Boş (0 satır)",
    ]);
    expect(currentStep()).toBe("2Sütunları eşleştir");
    expect(stub.callsOf("get_import_columns")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Başka dosya seç" })).toBeTruthy();

    await user.selectOptions(select, "Şubat");
    await screen.findByRole("heading", { name: "Sütunları eşleştir" });
    expect(stub.callsOf("get_import_columns")).toEqual([
      { bookId: 4, path: "C:\\Belgeler\\defter.xlsx", sheet: "Şubat", headerRow: null },
    ]);
  });

  it("a single-sheet file goes straight to the column table, with an earlier import of it told", async () => {
    const stub = backend({ pick_import_file: () => ({ ...csvFile, alreadyImportedOn: "2026-02-14" }) });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    expect(screen.queryByLabelText("Çalışma sayfası")).toBeNull();
    expect(stub.callsOf("get_import_columns")).toEqual([{ bookId: 4, path: csvFile.path, sheet: "", headerRow: null }]);
    expect(screen.getByText("Bu dosya daha önce aktarılmış")).toBeTruthy();
    expect(screen.getByText(/Aynı dosya 14\.02\.2026 tarihinde aktarıldı\./)).toBeTruthy();
  });

  it("shows the columns with their samples, suggestions, the unclear direction and the header row", async () => {
    backend();
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    expect(screen.getByText(tr.import.mapHint)).toBeTruthy();
    expect(text(screen.getByText(tr.import.ambiguousTitle).parentElement)).toContain("Bu sütunlar (Borç) banka dökümünde");
    expect(screen.getByText("Yönü belirsiz")).toBeTruthy();
    expect(screen.getByText("-120,50 · 8000")).toBeTruthy();
    expect((screen.getByLabelText("Tarih") as HTMLSelectElement).value).toBe("date");
    expect((screen.getByLabelText("Tutar") as HTMLSelectElement).value).toBe("amount");
    expect((screen.getByLabelText("Borç") as HTMLSelectElement).value).toBe("");
    expect(screen.getByLabelText("5. sütun (başlıksız)")).toBeTruthy();
    expect(screen.getByText("Başlık 2. satırda bulundu; altında 11 satır var.")).toBeTruthy();
    const borc = within(screen.getByLabelText("Borç")).getAllByRole("option").map((option) => option.textContent);
    expect(borc).not.toContain("Tarih");
    expect(borc).not.toContain("Tutar");
    expect(borc.slice(0, 3)).toEqual(["Aktarılmasın", "Gelir", "Gider"]);
  });

  it("a remembered mapping says so", async () => {
    backend({ get_import_columns: () => columns({ remembered: true }) });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    expect(screen.getByText(tr.import.mapRemembered)).toBeTruthy();
  });

  it.each([
    ["no date column", [["Tarih", ""]], tr.import.needDate],
    ["no amount column", [["Tutar", ""]], tr.import.needAmount],
    ["amount with income", [["Borç", "income"]], errors.import_amount_columns_conflict],
  ])("%s keeps the preview closed with its message", async (_, changes, message) => {
    backend();
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    for (const [label, field] of changes as string[][]) await user.selectOptions(screen.getByLabelText(label as string), field as string);
    expect(screen.getByText(message as string)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Kayıtları ön izle" }).hasAttribute("disabled")).toBe(true);
  });

  it("a column read failure is told, and another file takes the wizard back to step 1", async () => {
    backend({
      get_import_columns: refusing("file_not_selected", {}, "VALIDATION"),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await user.click(await screen.findByRole("button", { name: "Dosya seç" }));
    await expectAlert("Dosya okunamadı", "file_not_selected");
    await user.click(screen.getByRole("button", { name: "Başka dosya seç" }));
    expect(currentStep()).toBe("1Dosya seç");
  });

  it("the defaults offer the active accounts and the categories under their parents", async () => {
    backend();
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    const options = (label: string) => within(screen.getByLabelText(label)).getAllByRole("option").map((o) => o.textContent);
    await waitFor(() => expect(options("Hesabı yazılmamış satırlar")).toEqual(["Seçilmedi", "Cüzdan", "Ziraat"]));
    await waitFor(() => expect(options("Kategorisi yazılmamış giderler")).toEqual(["Seçilmedi", "Market", "Market › Ekmek"]));
    expect(options("Kategorisi yazılmamış gelirler")).toEqual(["Seçilmedi", "Satış"]);
  });
});

describe("step 3: preview and run", () => {
  it("sends the spec of the column step and shows the figures and rows", async () => {
    const stub = backend();
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    await user.selectOptions(screen.getByLabelText("5. sütun (başlıksız)"), "account");
    await waitFor(() => expect(within(screen.getByLabelText("Hesabı yazılmamış satırlar")).getAllByRole("option")).toHaveLength(3));
    await user.selectOptions(screen.getByLabelText("Hesabı yazılmamış satırlar"), "5");
    await user.click(screen.getByRole("button", { name: "Kayıtları ön izle" }));
    await screen.findByRole("heading", { name: "Kayıtların ön izlemesi" });
    expect(stub.callsOf("preview_import")[0]).toEqual({
      bookId: 4,
      spec: {
        path: csvFile.path,
        sheet: "",
        headerRow: 1,
        mapping: ["date", "description", "amount", null, "account"],
        amountMode: null,
        dateOrder: null,
        decimal: null,
        defaultAccountId: 5,
        defaultIncomeCategoryId: null,
        defaultExpenseCategoryId: null,
        unknownAccountsToDefault: false,
        createMissing: false,
        includeDuplicates: [],
        includeAllDuplicates: false,
      },
    });
    const table = screen.getByRole("heading", { name: "Kayıtların ön izlemesi" }).closest("[data-slot=card]") as HTMLElement;
    expect(within(table).getAllByRole("columnheader").map((head) => head.textContent)).toEqual([
      "Satır", "Durum", "Tarih", "Açıklama", "Kategori", "Hesap", "Tutar",
    ]);
    expect(text(screen.getByText("Aktarılacak toplam").parentElement)).toContain("Gelir 8.000,00 ₺ · Gider 120,50 ₺");
    const market = screen.getByText("Market").closest("tr") as HTMLElement;
    expect(text(market)).toContain("05.03.2026");
    expect(text(market)).toContain("−120,50 ₺");
    expect(text(screen.getByText("Maaş").closest("tr"))).toContain("+8.000,00 ₺");
    expect(screen.getByRole("button", { name: "Onayla ve 2 kaydı aktar" }).hasAttribute("disabled")).toBe(false);
  });

  it("a date order the file leaves open is asked; the choice is sent and stays after it is settled", async () => {
    const stub = backend({
      preview_import: ({ spec }) =>
        (spec as { dateOrder: string | null }).dateOrder === null
          ? preview({ needs: { dateOrder: true, decimal: false, amountMode: false }, dateOrder: null, canImport: false })
          : preview(),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    expect(screen.getByText(tr.import.blockedChoice)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Onayla ve 2 kaydı aktar" }).hasAttribute("disabled")).toBe(true);
    await user.click(screen.getByLabelText("Gün önce (26/11/2026)"));
    await waitFor(() => expect(screen.queryByText(tr.import.blockedChoice)).toBeNull());
    expect(stub.callsOf("preview_import").at(-1)?.spec).toMatchObject({ dateOrder: "DMY" });
    expect((screen.getByLabelText("Gün önce (26/11/2026)") as HTMLInputElement).checked).toBe(true);
    expect(screen.queryByText("Tutar sütunu neyi gösteriyor?")).toBeNull();
  });

  it("ticking all duplicates hides the row boxes and keeps the rows chosen before", async () => {
    const duplicates = (spec: { includeDuplicates: number[] }) =>
      preview({
        duplicateRows: 2,
        readyRows: 0,
        rows: [
          previewRow(3, { status: "duplicate", included: spec.includeDuplicates.includes(3), repeated: true }),
          previewRow(4, { status: "duplicate", included: spec.includeDuplicates.includes(4) }),
        ],
      });
    const stub = backend({ preview_import: ({ spec }) => duplicates(spec as { includeDuplicates: number[] }) });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    expect(screen.getByText(/2 satır defterdeki bir kayıtla aynı görünüyor/)).toBeTruthy();
    expect(screen.getByText("Bu satır dosyada bir kez daha var.")).toBeTruthy();
    await user.click(screen.getByLabelText("4. satırı da aktar"));
    await waitFor(() => expect((screen.getByLabelText("4. satırı da aktar") as HTMLInputElement).checked).toBe(true));
    await user.click(screen.getByLabelText("Hepsi ayrı işlem; hepsini aktar"));
    await waitFor(() => expect(screen.queryByLabelText("3. satırı da aktar")).toBeNull());
    expect(screen.queryByLabelText("4. satırı da aktar")).toBeNull();
    await waitFor(() =>
      expect(stub.callsOf("preview_import").at(-1)?.spec).toMatchObject({ includeDuplicates: [4], includeAllDuplicates: true }),
    );
  });

  it("rows with problems show each in the message table's words, and a cut list says how much is shown", async () => {
    backend({
      preview_import: () =>
        preview({
          totalRows: 900,
          errorRows: 1,
          rows: [previewRow(7, { status: "error", problems: ["import_row_missing_date", "import_row_unknown_category"], date: null, amount: null })],
        }),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    const row = screen.getByText("Hatalı", { selector: "[data-slot=badge]" }).closest("tr") as HTMLElement;
    expect(within(row).getByText(errors.import_row_missing_date as string)).toBeTruthy();
    expect(within(row).getByText(errors.import_row_unknown_category as string)).toBeTruthy();
    expect(screen.getByText(/\(1 \/ 900\)/)).toBeTruthy();
    expect(screen.getByLabelText("Defterde olmayan kategorileri ve kişileri oluştur")).toBeTruthy();
  });

  it("new names and unknown accounts show with the choices that fit the defaults", async () => {
    const stub = backend({
      preview_import: ({ spec }) =>
        preview({
          newCategories: (spec as { createMissing: boolean }).createMissing ? ["Gider › Market › Ekmek"] : [],
          newParties: ["Ahmet Usta"],
          unknownAccounts: ["Akbank", "Nakit"],
        }),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    expect(screen.getByText("Defterde olmayan hesap adları: Akbank, Nakit.")).toBeTruthy();
    expect(screen.getByText(tr.import.unknownNeedDefault)).toBeTruthy();
    expect(screen.queryByLabelText("Defterde olmayan kategorileri ve kişileri oluştur")).toBeNull();
    expect(stub.callsOf("preview_import")).toHaveLength(1);
  });

  it("creating missing names shows what would be created", async () => {
    backend({
      preview_import: ({ spec }) =>
        preview({
          newCategories: ["Gider › Market › Ekmek"],
          newParties: (spec as { createMissing: boolean }).createMissing ? ["Ahmet Usta"] : [],
        }),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    await user.click(screen.getByLabelText("Defterde olmayan kategorileri ve kişileri oluştur"));
    expect(
      await screen.findByText("Oluşturulacak kategoriler: Gider › Market › Ekmek. Oluşturulacak kişiler: Ahmet Usta."),
    ).toBeTruthy();
  });

  it("a file with nothing to import says so", async () => {
    backend({ preview_import: () => preview({ importRows: 0, canImport: false }) });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    expect(screen.getByText(tr.import.blockedNothing)).toBeTruthy();
  });

  it("a preview that fails shows only its error and the way back", async () => {
    backend({
      preview_import: refusing("import_field_mapped_twice", {}, "VALIDATION"),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toColumns(user);
    await user.click(screen.getByRole("button", { name: "Kayıtları ön izle" }));
    await expectAlert("Ön izleme hazırlanamadı", "import_field_mapped_twice");
    expect(screen.queryByRole("button", { name: /kaydı aktar/ })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Eşleştirmeye dön" }));
    expect(await screen.findByRole("heading", { name: "Sütunları eşleştir" })).toBeTruthy();
  });

  it("the run is confirmed, follows the progress and ends on the result", async () => {
    let progress: unknown = idle;
    let finish: (value: unknown) => void = () => {};
    const result = { ...runResult, backupFile: "C:\\Orvanta\\backups\\auto\\oncesi.zip" };
    const stub = backend({
      get_progress: () => progress,
      run_import: () =>
        new Promise((resolve) => {
          finish = resolve;
        }),
    });
    const user = userEvent.setup();
    renderInBook(<ImportPage />);
    await toPreview(user);
    await user.click(screen.getByRole("button", { name: "Onayla ve 2 kaydı aktar" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("2 kayıt aktarılsın mı?")).toBeTruthy();
    expect(text(within(dialog).getByText(/^Toplam gelir/))).toContain("Toplam gelir 8.000,00 ₺, toplam gider 120,50 ₺.");
    await user.click(within(dialog).getByRole("button", { name: "Aktar" }));

    expect(await screen.findByText("Başlıyor…")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Aktarılıyor…" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Eşleştirmeye dön" }).hasAttribute("disabled")).toBe(true);
    const [args] = stub.callsOf("run_import");
    expect(args?.spec).toEqual(stub.callsOf("preview_import").at(-1)?.spec);
    expect(args?.today).toMatch(/^\d{4}-\d{2}-\d{2}$/);

    progress = { active: true, kind: "import", stage: "backup", done: 0, total: 0 };
    expect(await screen.findByText("Güvenlik yedeği alınıyor…", {}, { timeout: 2000 })).toBeTruthy();
    expect(screen.queryByText(/kayıt · %/)).toBeNull();
    progress = { active: true, kind: "import", stage: "writing", done: 1200, total: 2400 };
    expect(await screen.findByText("1.200 / 2.400 kayıt · %50", {}, { timeout: 2000 })).toBeTruthy();
    expect(screen.getByText("Kayıtlar aktarılıyor…")).toBeTruthy();

    finish(result);
    expect(await screen.findByRole("heading", { name: "2 kayıt aktarıldı" })).toBeTruthy();
    const list = screen.getByText("Toplam gelir").closest("dl") as HTMLElement;
    expect(text(list)).toContain("8.000,00 ₺");
    expect(text(list)).toContain("Aktarılmayan hatalı satır1");
    expect(within(list).queryByText("Aktarılmayan mükerrer satır")).toBeNull();
    expect(text(list)).toContain("Aktarım numarası17");
    expect(text(list)).toContain(result.backupFile);
    expect(currentStep()).toBe("4Aktarıldı");
    await user.click(screen.getByRole("button", { name: "Başka dosya aktar" }));
    expect(currentStep()).toBe("1Dosya seç");
  });

  it("a failed run stays on the preview with where it stopped and that nothing was written", async () => {
    backend({
      run_import: refusing("import_needs_choice", { row: "42" }, "VALIDATION"),
    });
    const alert = await refusedRun(userEvent.setup());
    expect(text(alert)).toBe(
      `Aktarım yapılamadı${errors.import_needs_choice} Durduğu satır: 42. Hiçbir kayıt yazılmadı; defteriniz aktarımdan önceki hâlinde.`,
    );
    expect(currentStep()).toBe("3Ön izle");
  });

  it("a run refused because the file or the book changed since the preview says so and shows the new preview", async () => {
    let changed = false;
    let refused = false;
    const stub = backend({
      preview_import: () =>
        changed ? preview({ totalRows: 3, readyRows: 3, importRows: 3, expenseTotal: "17050" }) : preview(),
      run_import: () => {
        if (refused) return { ...runResult, imported: 3, expenseTotal: "17050" };
        changed = refused = true;
        throw errorReply("import_changed_since_preview", {}, "BUSINESS_RULE");
      },
    });
    const user = userEvent.setup();
    const alert = await refusedRun(user);
    expect(text(alert)).toBe(
      `Aktarım yapılamadı${errors.import_changed_since_preview} Hiçbir kayıt yazılmadı; defteriniz aktarımdan önceki hâlinde.`,
    );
    const confirm = await screen.findByRole("button", { name: "Onayla ve 3 kaydı aktar" });
    expect(stub.callsOf("preview_import")).toHaveLength(2);
    expect(stub.callsOf("preview_import")[1]?.spec).toEqual(stub.callsOf("run_import")[0]?.spec);
    expect(currentStep()).toBe("3Ön izle");

    await user.click(confirm);
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("3 kayıt aktarılsın mı?")).toBeTruthy();
    await user.click(within(dialog).getByRole("button", { name: "Aktar" }));
    expect(await screen.findByRole("heading", { name: "3 kayıt aktarıldı" })).toBeTruthy();
  });
});
