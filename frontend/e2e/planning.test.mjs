// Recurring items, the calendar, goals, gold and the farm page in a real browser against the real back end. The tests
// run in order on one data folder: each checks what the screen shows and what the back end stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, ok as okOn, shot as shotOf, localToday } from "./helpers.mjs";

let session, backend, page, bookId, kasaId;

before(async () => {
  session = await openSession();
  ({ backend, page } = session);
  const setup = await ok("complete_setup", { profiles: ["personal"], name: "Ev" });
  bookId = setup.activeBook.id;
  const kasa = await ok("add_account", {
    bookId,
    input: { kind: "CASH", name: "Kasa", currency: null, openingAmount: "50.000", openingRate: null, card: null },
    today: localToday(),
  });
  kasaId = kasa.id;
  for (const module of ["recurring", "calendar", "goals", "gold", "farm"]) {
    await ok("set_module_visible", { bookId, module, visible: true });
  }
});
after(() => closeSession(session));

const ok = (cmd, args = {}) => okOn(backend, cmd, args);
const shot = (name) => shotOf(page, name);
const panel = (name) => page.getByRole("dialog", { name });
const toast = (text) => page.getByRole("status").getByText(text).waitFor();
const plain = (text) => text.replace(/\u00a0/g, " ");
const balanceOf = async (accountId) => (await ok("list_accounts", { bookId, includeArchived: true })).find((a) => a.id === accountId).balance;

async function go(hash) {
  await page.goto(`${backend.url}#${hash}`);
}

test("a monthly expense is defined, recorded on its first date with another amount, and shows in its history", async () => {
  await go("/recurring");
  await page.getByText("Henüz düzenli gelir ya da gideriniz yok").waitFor();
  await page.getByRole("button", { name: "Düzenli gider ekle" }).click();
  const form = panel("Düzenli gider ekle");
  await form.getByLabel("Giderin adı").fill("Aidat");
  await form.getByLabel("Tutar").fill("1.250");
  await form.getByText("1.250,00 ₺ olarak kaydedilecek").waitFor();
  const category = form.getByLabel("Ne için?");
  await category.locator("option").nth(1).waitFor({ state: "attached" });
  await category.selectOption({ index: 1 });
  await shot("recurring-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Düzenli kalem eklendi.");
  const [stored] = await ok("list_recurring", { bookId, today: localToday() });
  assert.equal(stored.name, "Aidat");
  assert.equal(stored.amount, "125000");
  assert.equal(stored.unit, "MONTH");
  assert.equal(stored.every, 1);
  assert.equal(stored.autoPost, false);
  assert.equal(stored.accountId, kasaId);
  assert.equal(stored.dueCount, 1);

  await page.getByRole("button", { name: "Aidat: kaydet" }).click();
  const dialog = panel("Kaydet");
  const amount = dialog.getByLabel("Tutar");
  await amount.waitFor();
  assert.equal(await amount.inputValue(), "1.250,00");
  await amount.fill("1.300");
  await dialog.getByRole("button", { name: "Kaydet" }).click();
  await toast("Gider kaydedildi.");
  assert.equal(await balanceOf(kasaId), "4870000");
  const [after] = await ok("list_recurring", { bookId, today: localToday() });
  assert.equal(after.dueCount, 0);

  await page.getByRole("button", { name: "Aidat: aç" }).click();
  const sheet = panel("Düzenli kalem");
  const history = sheet.getByRole("list", { name: "Geçmiş" });
  await history.waitFor();
  assert.match(plain(await history.textContent()), /Kaydedildi.*1\.300,00 ₺/);
  await sheet.getByRole("list", { name: "Sıradaki tarihler" }).waitFor();
  await shot("recurring-detail");
  await sheet.getByRole("button", { name: "Geçici olarak durdur" }).click();
  await toast("Durduruldu.");
  await sheet.getByText("Bu kalem durduruldu").waitFor();
  assert.equal((await ok("list_recurring", { bookId, today: localToday() }))[0].status, "PAUSED");
  await sheet.getByRole("button", { name: "Yeniden başlat" }).click();
  await toast("Yeniden başlatıldı.");
  assert.equal((await ok("list_recurring", { bookId, today: localToday() }))[0].status, "ACTIVE");
});

test("the calendar lists the next date of the expense within 90 days and opens its dialog", async () => {
  await go("/calendar");
  await page.getByText(/^Bu ay beklenen giriş/).waitFor();
  await page.getByRole("group", { name: "Görünüm" }).getByText("Liste").click();
  const upcoming = page.getByRole("list", { name: "Yaklaşan" });
  await upcoming.waitFor();
  await upcoming.getByText("Aidat · düzenli gider").first().waitFor();
  await shot("calendar-list");
  await upcoming.getByRole("button", { name: "Kaydet: Aidat · düzenli gider" }).first().click();
  const dialog = panel("Kaydet");
  await dialog.getByText(/^Planlanan tarih /).waitFor();
  assert.equal(await dialog.getByLabel("Tarih").inputValue(), localToday());
  await dialog.getByRole("button", { name: "Vazgeç" }).click();
  await dialog.waitFor({ state: "detached" });

  await page.getByRole("group", { name: "Görünüm" }).getByText("Tahmin").click();
  await page.getByRole("table", { name: "Tahmini nakit akışı" }).waitFor();
  assert.match(plain(await page.getByText("Mevcut para (gerçekleşen)").locator("..").textContent()), /48\.700,00 ₺/);
});

test("a goal on a new account of its own name is added, and money is moved to it", async () => {
  await go("/goals");
  await page.getByText("Henüz birikim hedefi yok").waitFor();
  await page.getByRole("button", { name: "Hedef ekle" }).click();
  const form = panel("Hedef ekle");
  await form.getByLabel("Hedefin adı").fill("Tatil");
  await form.getByLabel("Hedef tutar").fill("10.000");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Hedef eklendi.");
  const [goal] = await ok("list_goals", { bookId, today: localToday() });
  assert.equal(goal.name, "Tatil");
  assert.equal(goal.target, "1000000");
  assert.notEqual(goal.accountId, kasaId);

  await page.getByRole("button", { name: "Tatil için para biriktir" }).click();
  const transfer = panel("Hesaplar arası transfer");
  await transfer.getByLabel("Tutar").fill("2.500");
  await transfer.getByRole("button", { name: "Kaydet" }).click();
  await toast("Transfer kaydedildi.");
  await page.getByText("%25 · kalan 7.500,00 ₺ · Tatil hesabında").waitFor();
  await shot("goals");
});

test("gold is bought, priced and its purchase cancelled", async () => {
  await go("/gold");
  await page.getByText("Henüz altın kaydı yok").waitFor();
  await page.getByRole("button", { name: "Altın alışı" }).click();
  const form = panel("Altın alışı");
  await form.getByLabel(/^Miktar/).fill("10");
  await form.getByLabel("Ödenen toplam tutar").fill("25.000");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Alış kaydedildi.");
  let gold = await ok("get_gold", { bookId, today: localToday() });
  assert.equal(gold.holdings.length, 1);
  assert.equal(gold.holdings[0].cost, "2500000");

  await page.getByRole("button", { name: `${gold.holdings[0].name} için fiyat gir` }).click();
  const price = panel("Fiyat gir");
  await price.getByLabel(/fiyatı$/).fill("2.600");
  await price.getByRole("button", { name: "Kaydet" }).click();
  await toast("Fiyat kaydedildi.");
  gold = await ok("get_gold", { bookId, today: localToday() });
  assert.equal(gold.totalValue, "2600000");
  assert.equal(gold.totalUnrealized, "100000");
  await page.getByText("Sizin girdiğiniz fiyatlara göre").waitFor();
  await shot("gold");

  await page.getByRole("button", { name: /tarihli hareketi iptal et$/ }).click();
  await toast("Hareket iptal edildi.");
  gold = await ok("get_gold", { bookId, today: localToday() });
  assert.equal(gold.holdings.length, 0);
});

test("a field is added on the farm page and a production recorded on it", async () => {
  await go("/farm");
  await page.getByText("Henüz tarla ya da üretim yok").waitFor();
  await page.getByRole("button", { name: "Tarla ekle" }).click();
  let form = panel("Tarla ekle");
  await form.getByLabel("Tarlanın adı").fill("Dere tarla");
  await form.getByLabel("Alan (dekar)").fill("20");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Eklendi.");

  await page.getByRole("button", { name: "Dere tarla durumunu aç" }).click();
  const sheet = panel("Faaliyet durumu");
  await sheet.getByRole("button", { name: "Üretim ekle" }).click();
  form = panel("Üretim ekle");
  assert.equal(await form.getByLabel("Ekilen alan (dekar)").inputValue(), "");
  await form.getByLabel("Ürün adı").fill("Buğday");
  await form.getByLabel("İlk hasat miktarı").fill("8.000");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Eklendi.");
  const { activities } = await ok("list_activities", { bookId, family: "FARM", period: null });
  const season = activities.find((a) => a.kind === "SEASON");
  assert.equal(season.name, "Buğday");
  assert.equal(season.parentName, "Dere tarla");
  assert.equal(season.outputUnit, "kg");
  await page.getByRole("button", { name: "Buğday durumunu aç" }).click();
  const detail = panel("Faaliyet durumu");
  await detail.getByText("Hasat kayıtları").waitFor();
  assert.match(plain(await detail.textContent()), /Toplam: 8\.000 kg/);
  await shot("farm-detail");
});
