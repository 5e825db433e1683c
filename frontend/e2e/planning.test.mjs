// Recurring items, the calendar, goals, gold and the farm page in a real browser against the real back end. The tests
// run in order on one data folder: each checks what the screen shows and what the back end stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, localToday, plain, sessionHelpers, setUpBook, addAccount } from "./helpers.mjs";

let session, page, bookId, kasaId;
let ok, shot, panel, toast, go, accountBalance;

before(async () => {
  session = await openSession();
  ({ page } = session);
  ({ ok, shot, panel, toast, go, balanceOf: accountBalance } = sessionHelpers(session));
  bookId = await setUpBook(session);
  kasaId = (await addAccount(session, bookId, { kind: "CASH", name: "Kasa", openingAmount: "50.000" })).id;
  for (const module of ["recurring", "calendar", "goals", "gold", "farm"]) {
    await ok("set_module_visible", { bookId, module, visible: true });
  }
});
after(() => closeSession(session));

const balanceOf = (accountId) => accountBalance(bookId, accountId);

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

test("the calendar's debt, loan and card items open the settle panel, the plan sheet and the transfer form", async () => {
  const today = localToday();
  const inDays = (n) => {
    const [y, m, d] = today.split("-").map(Number);
    const day = new Date(y, m - 1, d + n);
    return `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, "0")}-${String(day.getDate()).padStart(2, "0")}`;
  };
  const party = await ok("add_party", { bookId, input: { name: "Ayşe", phone: null, company: null, note: null, role: null } });
  const { entryId } = await ok("add_debt", {
    bookId,
    input: { origin: "OLD_RECEIVABLE", partyId: party.id, amount: "300", date: today, dueDate: inDays(5), description: null, accountId: null, categoryId: null, idempotencyKey: "takvim-alacak" },
  });
  assert.ok(entryId > 0);
  await ok("add_loan", {
    bookId,
    input: { name: "Konut", mode: "MANUAL", amount: null, termCount: 2, firstDue: inDays(10), ratePercent: null, tax1Percent: null, tax2Percent: null, fee: null, installmentAmount: "1.000", accountId: null, idempotencyKey: null },
    today,
  });
  await addAccount(session, bookId, {
    kind: "CREDIT_CARD", name: "Bonus", openingAmount: "1.500", card: { limit: "20.000", statementDay: 10, dueDay: 20 },
  });
  const before = await balanceOf(kasaId);

  await go("/calendar");
  await page.getByText(/^Bu ay beklenen giriş/).waitFor();
  await page.getByRole("group", { name: "Görünüm" }).getByText("Liste").click();
  const upcoming = page.getByRole("list", { name: "Yaklaşan" });
  await upcoming.waitFor();
  assert.equal(await upcoming.getByRole("link").count(), 0);

  await upcoming.getByRole("button", { name: "Tahsil et: Ayşe · tahsil edilecek" }).click();
  const settle = panel("Tahsilat al");
  assert.equal(await settle.getByLabel("Tutar").inputValue(), "300,00");
  await settle.getByRole("group", { name: "Para hangi hesaba girdi?" }).getByText("Kasa").click();
  await shot("calendar-settle");
  await settle.getByRole("button", { name: "Kaydet" }).click();
  await toast("Tahsilat kaydedildi.");
  await settle.waitFor({ state: "detached" });
  assert.equal(BigInt(await balanceOf(kasaId)) - BigInt(before), 30000n);
  const [debt] = (await ok("list_debts", { bookId, today })).debts;
  assert.equal(debt.done, true);
  await upcoming.getByText("Ayşe · tahsil edilecek").waitFor({ state: "detached" });

  await upcoming.getByRole("button", { name: "Taksiti aç: Konut · kredi taksiti" }).first().click();
  const plan = panel("Ödeme planı");
  await plan.getByRole("table", { name: "Ödeme planı" }).waitFor();
  await plan.getByRole("button", { name: "1. taksiti öde" }).waitFor();
  await shot("calendar-loan-plan");
  await plan.getByRole("button", { name: "Kapat", exact: true }).click();
  await plan.waitFor({ state: "detached" });

  const cardButton = upcoming.getByRole("button", { name: "Öde: Bonus · kart son ödemesi" }).first();
  const cardRow = cardButton.locator("xpath=ancestor::li[1]");
  const shownAmount = plain(await cardRow.textContent());
  await cardButton.click();
  const transfer = panel("Hesaplar arası transfer");
  const amount = await transfer.getByLabel("Tutar").inputValue();
  assert.ok(amount !== "" && shownAmount.includes(`${amount} ₺`), `${amount} in ${shownAmount}`);
  const receiver = transfer.getByRole("group", { name: "Alan hesap" }).getByRole("radio", { checked: true });
  assert.equal(await receiver.locator("xpath=ancestor::label[1]").textContent(), "Bonus");
  await shot("calendar-card-transfer");
});
