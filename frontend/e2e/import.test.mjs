// The import screen in a real browser against the real back end: a template saved without a dialog, a small
// semicolon-separated bank file taken through the four steps, then the import listed and undone. The file dialog
// answers from the file named by ORVANTA_DENEME_SECIM, the save dialog writes into ORVANTA_DENEME_KAYIT. A file saved
// again between its preview and the run is not imported unseen. The tests run in order on one data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { openSession, closeSession, expectErrors, sessionHelpers, setUpBook, addAccount } from "./helpers.mjs";

const bankFile = fileURLToPath(new URL("./fixtures/import/banka.csv", import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), "orvanta-import-"));
const pickFile = join(scratch, "secim.txt");
const saveFolder = mkdtempSync(join(scratch, "kayit-"));
let session, page, bookId, accountName;
let ok, shot, go;

before(async () => {
  writeFileSync(pickFile, "");
  process.env.ORVANTA_DENEME_SECIM = pickFile;
  process.env.ORVANTA_DENEME_KAYIT = saveFolder;
  session = await openSession();
  ({ page } = session);
  ({ ok, shot, go } = sessionHelpers(session));
  bookId = await setUpBook(session);
  // A new book starts without money accounts; the rows of the file name none, so they go to this one.
  accountName = "Cüzdan";
  await addAccount(session, bookId, { kind: "CASH", name: accountName, openingAmount: "5.000" });
});
after(async () => {
  await closeSession(session);
  rmSync(scratch, { recursive: true, force: true });
});

const plain = async (locator) => ((await locator.textContent()) ?? "").replace(/\u00a0/g, " ");
const currentStep = () => page.getByRole("list", { name: "Aktarım adımları" }).locator("[aria-current=step]");

/** Picks `file` and takes it to its preview: rows naming no account or category go to the book's account and first
 * expense category, and the amounts are signed. */
async function previewed(file) {
  writeFileSync(pickFile, file);
  await go("/import");
  await page.getByRole("button", { name: "Dosya seç" }).click();
  await page.getByRole("heading", { name: "Sütunları eşleştir" }).waitFor();
  await page.getByLabel("Hesabı yazılmamış satırlar").selectOption({ label: accountName });
  await page.getByLabel("Kategorisi yazılmamış giderler").selectOption({ index: 1 });
  await page.getByRole("button", { name: "Kayıtları ön izle" }).click();
  await page.getByText("Artı tutarlar gelir, eksi tutarlar gider").click();
}

/** The button of exactly this text once it can be pressed: no preview is loading any more. */
async function pressable(name) {
  await page.waitForFunction((text) => {
    const button = [...document.querySelectorAll("button")].find((b) => b.textContent === text);
    return button && !button.disabled;
  }, name);
  return page.getByRole("button", { name });
}

test("a cancelled file dialog stays on the first step; a template is saved under its suggested name", async () => {
  await go("/import");
  await page.getByRole("button", { name: "Dosya seç" }).click();
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await plain(currentStep()), "1Dosya seç");
  assert.equal(await page.getByRole("alert").count(), 0);

  await page.getByLabel("Şablon").selectOption("farmer");
  await page.getByRole("button", { name: "Örnekli şablonu indir" }).click();
  const saved = join(saveFolder, "Orvanta şablonu - Çiftçi (örnekli).xlsx");
  await page.getByRole("status").getByText(`Kaydedildi: ${saved}`).waitFor();
  assert.ok(existsSync(saved));
  assert.equal(await page.getByText("Önceki aktarımlar").count(), 0);
  await shot("import-start");
});

test("a bank file is matched, previewed with its choice and problems, and imported", async () => {
  writeFileSync(pickFile, bankFile);
  await page.getByRole("button", { name: "Dosya seç" }).click();
  await page.getByRole("heading", { name: "Sütunları eşleştir" }).waitFor();
  assert.equal(await plain(currentStep()), "2Sütunları eşleştir");
  assert.equal(await page.getByLabel("Tarih", { exact: true }).inputValue(), "date");
  assert.equal(await page.getByLabel("Açıklama", { exact: true }).inputValue(), "description");
  assert.equal(await page.getByLabel("Tutar", { exact: true }).inputValue(), "amount");
  assert.equal(await page.getByLabel("Kategori", { exact: true }).inputValue(), "category");
  await page.getByText("Başlık 1. satırda bulundu; altında 5 satır var.").waitFor();
  await page.getByLabel("Hesabı yazılmamış satırlar").selectOption({ label: accountName });
  await shot("import-columns");
  await page.getByRole("button", { name: "Kayıtları ön izle" }).click();

  await page.getByRole("heading", { name: "Kayıtların ön izlemesi" }).waitFor();
  await page.getByText("Aktarmadan önce yukarıdaki seçimi yapın.").waitFor();
  await page.getByText("Artı tutarlar gelir, eksi tutarlar gider").click();
  await page.getByText("Aktarmadan önce yukarıdaki seçimi yapın.").waitFor({ state: "detached" });
  await page.getByText("1 boş satır sayılmadı.").waitFor();
  // Until the categories may be created, every row naming one is a faulty row.
  await page.getByText("Aktarılacak satır yok. Hatalı satırların nedenlerine bakın ya da eşleştirmeye dönün.").waitFor();
  await page.getByLabel("Defterde olmayan kategorileri ve kişileri oluştur").check();
  await page.getByText(/^Oluşturulacak kategoriler: .*Deneme gideri.*Deneme geliri.*\.$/).waitFor();
  const run = page.getByRole("button", { name: "Onayla ve 3 kaydı aktar" });
  await run.waitFor();
  const failed = page.getByRole("row").filter({ hasText: "Hatalı" });
  assert.equal(await failed.count(), 1);
  assert.match(await plain(failed), /^6/);
  assert.match(await plain(page.getByText("Aktarılacak toplam").locator("..")), /Gelir 8\.000,00 ₺ · Gider 570,50 ₺/);
  await shot("import-preview");
  await (await pressable("Onayla ve 3 kaydı aktar")).click();
  const confirm = page.getByRole("dialog", { name: "3 kayıt aktarılsın mı?" });
  await confirm.getByRole("button", { name: "Aktar" }).click();

  await page.getByRole("heading", { name: "3 kayıt aktarıldı" }).waitFor();
  assert.equal(await plain(currentStep()), "4Aktarıldı");
  const result = await plain(page.getByText("Toplam gelir").locator(".."));
  assert.match(result, /8\.000,00 ₺/);
  assert.match(result, /570,50 ₺/);
  assert.match(result, /Aktarılmayan hatalı satır1/);
  const [batch] = await ok("list_imports", { bookId });
  assert.equal(batch.rows, 3);
  assert.equal(batch.undone, false);
  assert.match(result, new RegExp(`Aktarım numarası${batch.id}`));
  await shot("import-done");

  await page.getByRole("button", { name: "Giderleri gör" }).click();
  await page.getByText("Market alışverişi").first().waitFor();
});

test("the import is listed on the first step and undone after its confirmation", async () => {
  await go("/import");
  const item = page.getByRole("listitem").filter({ hasText: "banka.csv" });
  await item.waitFor();
  assert.match(await plain(item), /3 kayıt · gelir 8\.000,00 ₺ · gider 570,50 ₺/);
  await page.getByRole("button", { name: "banka.csv aktarımını geri al" }).click();
  const confirm = page.getByRole("dialog", { name: "banka.csv aktarımı geri alınsın mı?" });
  await confirm.getByText("3 kayıt iptal edilecek.").waitFor();
  await confirm.getByRole("button", { name: "Aktarımı geri al" }).click();
  await page.getByRole("status").getByText("Aktarım geri alındı: 3 kayıt iptal edildi.").waitFor();
  await item.getByText("Geri alındı").waitFor();
  assert.equal(await page.getByRole("button", { name: "banka.csv aktarımını geri al" }).count(), 0);
  const [batch] = await ok("list_imports", { bookId });
  assert.equal(batch.undone, true);
  await shot("import-undone");
});

test("picking the same file again after the undo shows no earlier import", async () => {
  await page.getByRole("button", { name: "Dosya seç" }).click();
  await page.getByRole("heading", { name: "Sütunları eşleştir" }).waitFor();
  assert.equal(await page.getByText("Bu dosya daha önce aktarılmış").count(), 0);
  await page.getByText("Bu düzendeki bir dosyayı daha önce aktardınız; o zamanki eşleştirme hazır geldi. Denetleyin.").waitFor();
  await page.getByRole("button", { name: "Başka dosya seç" }).click();
  assert.equal(await plain(currentStep()), "1Dosya seç");
});

test("over a long preview the step's actions stay in view at the bottom of the window", async () => {
  const longFile = join(scratch, "uzun.csv");
  const lines = ["Tarih;Açıklama;Tutar"];
  for (let i = 1; i <= 300; i++) lines.push(`0${(i % 9) + 1}.04.2026;satır ${i};-${i},00`);
  writeFileSync(longFile, lines.join("\n") + "\n");
  await previewed(longFile);
  const run = page.getByRole("button", { name: "Onayla ve 300 kaydı aktar" });
  await run.waitFor();
  const viewport = page.viewportSize();
  const inView = async (locator) => {
    const box = await locator.boundingBox();
    return box !== null && box.y >= 0 && box.y + box.height <= viewport.height;
  };
  // The table runs far below the window; the button stands at its bottom without any scrolling, and stays there.
  const main = page.getByRole("main");
  assert.ok(await main.evaluate((node) => node.scrollHeight > node.clientHeight * 3));
  for (const fraction of [0, 0.5, 1]) {
    await main.evaluate((node, at) => node.scrollTo(0, (node.scrollHeight - node.clientHeight) * at), fraction);
    assert.ok(await inView(run), `at ${fraction * 100}% of the preview`);
    assert.ok(await inView(page.getByRole("button", { name: "Eşleştirmeye dön" }).last()), `at ${fraction * 100}% of the preview`);
  }
  await shot("import-long-preview");
  await page.getByRole("button", { name: "Eşleştirmeye dön" }).last().click();
  await page.getByRole("button", { name: "Başka dosya seç" }).click();
});

test("a file saved again after its preview is not imported: the screen says so and shows what the file now holds", async () => {
  const file = join(scratch, "degisen.csv");
  writeFileSync(file, "Tarih;Açıklama;Tutar\n02.04.2026;Alfa;-100,00\n03.04.2026;Beta;-200,00\n");
  await previewed(file);
  const confirmed = await pressable("Onayla ve 2 kaydı aktar");
  const batches = (await ok("list_imports", { bookId })).length;

  // Saved again from a spreadsheet program while the preview stood on the screen.
  writeFileSync(file, "Tarih;Açıklama;Tutar\n02.04.2026;Gama;-900,00\n03.04.2026;Delt;-800,00\n04.04.2026;Epsi;-50,00\n");
  expectErrors("run_import:import_changed_since_preview");
  await confirmed.click();
  await page.getByRole("dialog", { name: "2 kayıt aktarılsın mı?" }).getByRole("button", { name: "Aktar" }).click();
  const alert = page.getByRole("alert").filter({ hasText: "Aktarım yapılamadı" });
  await alert.waitFor();
  assert.equal(
    await plain(alert),
    "Aktarım yapılamadıÖn izlemeden sonra dosya ya da defter değişti. Ön izleme yenilendi; kayıtları denetleyip yeniden " +
      "onaylayın. Hiçbir kayıt yazılmadı; defteriniz aktarımdan önceki hâlinde.",
  );
  // Beside the button it answers, not hidden under the actions that stay at the bottom of the window.
  const seen = await alert.evaluate((node) => {
    const box = node.getBoundingClientRect();
    return node.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
  });
  assert.ok(seen, "the refusal is out of sight");
  await page.getByRole("cell", { name: "Gama" }).waitFor();
  assert.match(await plain(page.getByText("Aktarılacak toplam").locator("..")), /Gider 1\.750,00 ₺/);
  assert.equal((await ok("list_imports", { bookId })).length, batches);
  await shot("import-changed-since-preview");

  await (await pressable("Onayla ve 3 kaydı aktar")).click();
  await page.getByRole("dialog", { name: "3 kayıt aktarılsın mı?" }).getByRole("button", { name: "Aktar" }).click();
  await page.getByRole("heading", { name: "3 kayıt aktarıldı" }).waitFor();
  assert.equal((await ok("list_imports", { bookId })).length, batches + 1);
});
