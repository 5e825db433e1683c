// The reports screen in a real browser against the real back end: the month's summary on opening, moving between
// reports and periods, saving a report to a file, and today's exchange rate on the assets report. The tests run in
// order on one data folder; saved files go to a folder of their own instead of the save dialog.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openSession, closeSession, localToday, plain, sessionHelpers, setUpBook, addAccount } from "./helpers.mjs";

let session, page, bookId, cash;
let ok, shot, go;
const saveDir = mkdtempSync(join(tmpdir(), "orvanta-reports-"));

before(async () => {
  process.env.ORVANTA_DENEME_KAYIT = saveDir;
  session = await openSession();
  ({ page } = session);
  ({ ok, shot, go } = sessionHelpers(session));
  bookId = await setUpBook(session);
  cash = await addAccount(session, bookId, { kind: "CASH", name: "Kasa", openingAmount: "5.000" });
  await addAccount(session, bookId, {
    kind: "FOREIGN", name: "Dolar kasası", currency: "USD", openingAmount: "100", openingRate: "30,00",
  });
  await entry(true, "12.500,00", "Maaş");
  await entry(false, "1.250,50", "Market");
});
after(async () => {
  await closeSession(session);
  delete process.env.ORVANTA_DENEME_KAYIT;
  rmSync(saveDir, { recursive: true, force: true });
});

const toast = (text) => page.getByRole("status").filter({ hasText: text });
const reportList = () => page.getByRole("navigation", { name: "Raporlar" });
const heading = (name) => page.getByRole("heading", { name, level: 2, exact: true });

async function entry(income, amount, description) {
  const [category] = await ok("list_categories", { bookId, income, includeArchived: false });
  const input = {
    amount, categoryId: category.id, accountId: cash.id, date: localToday(), description, idempotencyKey: null,
    rate: null, vat: null, partyId: null, deferred: null, installments: null, activityId: null, repeat: null,
  };
  await ok("add_transaction", { bookId, income, input });
}

/** The figure under a stat card's label, as the screen shows it. */
async function statValue(label) {
  const card = page.locator("dl > div").filter({ has: page.locator("dt", { hasText: label }) });
  return plain(await card.locator("dd").first().textContent());
}

test("the page opens on this month's summary with the book's figures", async () => {
  await go("/reports");
  await heading("Gelir-gider özeti").waitFor();
  assert.equal(await page.getByRole("button", { name: "Bu ay" }).getAttribute("aria-pressed"), "true");
  assert.equal(await reportList().getByRole("button", { name: "Gelir-gider özeti" }).getAttribute("aria-current"), "page");
  assert.equal(await statValue("Toplam gelir"), "12.500,00 ₺");
  assert.equal(await statValue("Toplam gider"), "1.250,50 ₺");
  assert.equal(await statValue("Gelir-gider farkı"), "11.249,50 ₺");
  await shot("reports-summary");
});

test("a reversed custom range is marked and not asked for; all time asks without dates", async () => {
  await page.getByRole("button", { name: "Özel tarih aralığı" }).click();
  await page.getByLabel("Başlangıç tarihi").fill("2026-03-01");
  await page.getByLabel("Bitiş tarihi").fill("2026-02-28");
  await page.getByText("Tarih aralığı geçerli değil.", { exact: false }).waitFor();
  assert.equal(await page.getByLabel("Bitiş tarihi").getAttribute("aria-invalid"), "true");
  assert.equal(await heading("Gelir-gider özeti").count(), 0);
  await page.getByRole("button", { name: "Tümü" }).click();
  await heading("Gelir-gider özeti").waitFor();
  await page.getByText("Tüm zamanlar").waitFor();
  assert.equal(await statValue("Toplam gelir"), "12.500,00 ₺");
});

test("the expense report shows its records, and the account report names the chosen account", async () => {
  await reportList().getByRole("button", { name: "Gider raporu" }).click();
  await heading("Gider raporu").waitFor();
  await page.getByRole("cell", { name: "Market" }).first().waitFor();
  await reportList().getByRole("button", { name: "Hesap hareketleri" }).click();
  await heading("Hesap hareketleri").waitFor();
  await page.getByLabel("Hesap", { exact: true }).selectOption({ label: "Kasa" });
  await page.getByText(/^Kasa · /).waitFor();
  await shot("reports-account");
});

test("saving the report writes the file under its suggested name and says where", async () => {
  await reportList().getByRole("button", { name: "Gelir-gider özeti" }).click();
  await heading("Gelir-gider özeti").waitFor();
  await page.getByRole("button", { name: "Excel olarak kaydet" }).click();
  const path = join(saveDir, `Gelir-gider özeti ${localToday()}.xlsx`);
  await toast(`Kaydedildi: ${path}`).waitFor();
  assert.ok(existsSync(path));
  assert.ok(statSync(path).size > 0);
  await page.getByRole("button", { name: "PDF olarak kaydet" }).click();
  await toast(`Kaydedildi: ${join(saveDir, `Gelir-gider özeti ${localToday()}.pdf`)}`).waitFor();
});

test("today's dollar rate saved on the assets report revalues the dollars shown", async () => {
  await reportList().getByRole("button", { name: "Varlıklar ve birikimler" }).click();
  await heading("Varlıklar ve birikimler").waitFor();
  assert.equal(await page.getByRole("group", { name: "Dönem" }).count(), 0);
  const field = page.getByLabel("1 USD kaç TRY?");
  await field.waitFor();
  const save = page.getByRole("button", { name: "Kuru kaydet" });
  await field.fill("   ");
  assert.equal(await save.isDisabled(), true);
  await field.fill("40,00");
  await save.click();
  await toast("Kur kaydedildi.").waitFor();
  assert.equal(await field.inputValue(), "");
  // 100 dollars at 40 lira each.
  await page.locator("dl > div").filter({ hasText: "Döviz (güncel değer)" }).getByText("4.000,00", { exact: false }).waitFor();
  const request = { kind: "assets", from: null, to: null, accountId: null, partyId: null, today: localToday() };
  const stored = await ok("get_report", { bookId, request });
  assert.equal(stored.stats.find((stat) => stat.label === "Döviz (güncel değer)").value.v, "400000");
  await shot("reports-assets");
});
