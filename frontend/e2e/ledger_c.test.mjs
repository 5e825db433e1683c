// The transaction form's VAT, card instalment and on-credit roads in a real browser against the real back end: an
// expense with VAT included, a card expense in instalments and a sale on credit to a person, each checked on screen
// and in what the back end stored. The tests run in order on one data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, ok as okOn, shot as shotOf, localToday } from "./helpers.mjs";

let session, backend, page, bookId, cash;

before(async () => {
  session = await openSession();
  ({ backend, page } = session);
  const setup = await ok("complete_setup", { profiles: ["personal"], name: "Ev" });
  bookId = setup.activeBook.id;
  cash = await ok("add_account", {
    bookId,
    input: { kind: "CASH", name: "Kasa", currency: null, openingAmount: "5.000", openingRate: null, card: null },
    today: localToday(),
  });
});
after(() => closeSession(session));

const ok = (cmd, args = {}) => okOn(backend, cmd, args);
const shot = (name) => shotOf(page, name);
const panel = (name) => page.getByRole("dialog", { name });
const toast = (text) => page.getByRole("status").filter({ hasText: text });
const plain = (text) => text.replace(/\u00a0/g, " ");
const accountNamed = async (name) => (await ok("list_accounts", { bookId, includeArchived: true })).find((a) => a.name === name);
const listed = async (income) => ok("list_transactions", { bookId, income, filter: null, offset: 0 });

async function go(hash) {
  await page.goto(`${backend.url}#${hash}`);
}

/** Opens a new income or expense form on its list page and types the amount and the first category. */
async function startEntry(income, amount) {
  await go(income ? "/income" : "/expense");
  const [category] = await ok("list_categories", { bookId, income, includeArchived: false });
  const title = income ? "Gelir ekle" : "Gider ekle";
  await page.getByRole("button", { name: title }).first().click();
  const form = panel(title);
  await form.getByLabel("Tutar").fill(amount);
  await form.getByText(category.name, { exact: true }).click();
  return form;
}

test("with VAT turned on in the book tab, an expense with 18 % included stores its VAT line beside the net expense", async () => {
  await go("/settings");
  const vatBox = page.getByLabel("Kayıt eklerken KDV alanlarını göster");
  await vatBox.click();
  await page.getByRole("list", { name: "Seçilebilen KDV oranları" }).waitFor();
  assert.equal(await vatBox.isChecked(), true);
  assert.equal((await ok("get_workspace")).activeBook.vatEnabled, true);
  // The built-in rates are 1, 10 and 20; 18 is the book's own.
  await ok("add_vat_rate", { bookId, percent: "18" });

  const form = await startEntry(false, "1.180,00");
  await form.getByRole("group", { name: "Para nereden çıktı?" }).getByText("Kasa", { exact: true }).click();
  await form.getByLabel(/Açıklama/).fill("Kırtasiye");
  const vat = form.getByRole("group", { name: "KDV" });
  await vat.getByText("%18", { exact: true }).click();
  const included = form.getByRole("group", { name: "Yazdığınız tutar" });
  await included.waitFor();
  assert.equal(await included.getByLabel("KDV dahil").isChecked(), true);
  assert.equal(await form.getByLabel("Bu KDV'yi indirim konusu yapacağım").isChecked(), true);
  await shot("vat-expense-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Gider kaydedildi.").waitFor();

  // 1.180,00 with 18 % inside is 1.000,00 of expense and 180,00 of deductible VAT; the cash pays the whole.
  const list = await listed(false);
  assert.equal(list.count, 1);
  const [row] = list.rows;
  assert.deepEqual({ amount: row.amount, description: row.description, account: row.account }, { amount: "100000", description: "Kırtasiye", account: "Kasa" });
  const detail = await ok("get_transaction", { bookId, entryId: row.id });
  assert.equal(detail.amountText, "1.180,00");
  assert.deepEqual(detail.vat, { ratePercent: "18", deductible: true });
  const [created] = await ok("get_entry_history", { bookId, entryId: row.id });
  assert.equal(created.amount, "118000");
  assert.match(created.account, /İndirilecek KDV/);
  assert.equal((await accountNamed("Kasa")).balance, "382000");

  const table = page.getByRole("table", { name: "Giderler" });
  const shown = table.getByRole("row").filter({ hasText: "Kırtasiye" });
  await shown.waitFor();
  assert.match(plain(await shown.textContent()), /−1\.000,00/);
  assert.equal(await page.getByTestId("tx-status").textContent(), "1 kayıt");
  await shot("vat-expense-list");

  // Opened again, the form shows the rate the entry carries.
  await table.getByRole("button", { name: "Düzenle: Kırtasiye" }).click();
  const edit = panel("Gideri düzenle");
  await edit.getByLabel("Tutar").waitFor();
  assert.equal(await edit.getByLabel("Tutar").inputValue(), "1.180,00");
  assert.equal(await edit.getByRole("group", { name: "KDV" }).getByLabel("%18").isChecked(), true);
  await edit.getByRole("button", { name: "Vazgeç" }).click();
  await edit.waitFor({ state: "detached" });
});

test("an expense on a credit card in 3 instalments is listed with its whole amount and stores the plan", async () => {
  await ok("add_account", {
    bookId,
    input: { kind: "CREDIT_CARD", name: "Bonus Kart", currency: null, openingAmount: null, openingRate: null, card: { limit: "20.000", statementDay: 5, dueDay: 15 } },
    today: localToday(),
  });
  const form = await startEntry(false, "3.600");
  const repeat = form.getByText("Bu işlem düzenli tekrarlanıyor");
  await form.getByRole("group", { name: "Para nereden çıktı?" }).getByText("Bonus Kart", { exact: true }).click();
  const instalments = form.getByLabel("Taksit");
  await instalments.waitFor();
  assert.equal(await instalments.evaluate((select) => select.options[select.selectedIndex].text), "Tek çekim");
  // A single payment on the card may still repeat; a plan may not.
  assert.equal(await repeat.isVisible(), true);
  await instalments.selectOption({ label: "3 taksit" });
  await form.getByText("Giderin tamamı kaydın tarihinde yazılır. Taksit sayısı yalnız kart ekstresine nasıl düşeceğini belirler.").waitFor();
  assert.equal(await repeat.count(), 0);
  await form.getByLabel(/Açıklama/).fill("Buzdolabı");
  await shot("card-expense-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Gider kaydedildi.").waitFor();

  const card = await accountNamed("Bonus Kart");
  const row = (await listed(false)).rows.find((r) => r.description === "Buzdolabı");
  assert.ok(row, "the card expense is listed");
  assert.deepEqual({ amount: row.amount, account: row.account }, { amount: "360000", account: "Bonus Kart" });
  const detail = await ok("get_transaction", { bookId, entryId: row.id });
  assert.equal(detail.installments, 3);
  assert.equal(detail.accountId, card.id);
  assert.equal(detail.amountText, "3.600,00");
  // The whole amount weighs on the card at once; the cash is untouched.
  assert.equal(card.available, "1640000");
  assert.equal((await accountNamed("Kasa")).balance, "382000");

  const table = page.getByRole("table", { name: "Giderler" });
  const shown = table.getByRole("row").filter({ hasText: "Buzdolabı" });
  await shown.waitFor();
  assert.match(plain(await shown.textContent()), /Bonus Kart.*−3\.600,00/);
  assert.equal(await page.getByTestId("tx-status").textContent(), "2 kayıt");
  await shot("card-expense-list");

  await table.getByRole("button", { name: "Düzenle: Buzdolabı" }).click();
  const edit = panel("Gideri düzenle");
  const stored = edit.getByLabel("Taksit");
  await stored.waitFor();
  assert.equal(await stored.evaluate((select) => select.options[select.selectedIndex].text), "3 taksit");
  await edit.getByRole("button", { name: "Vazgeç" }).click();
  await edit.waitFor({ state: "detached" });
});

test("a sale on credit to a person needs the person, moves no money and shows as their receivable", async () => {
  await go("/people");
  await page.getByRole("button", { name: "Kişi ekle" }).click();
  const partyForm = panel("Kişi ekle");
  await partyForm.getByLabel("Adı").fill("Ayşe Demir");
  await partyForm.getByRole("button", { name: "Kaydet" }).click();
  await toast("Kişi eklendi.").waitFor();
  const party = (await ok("list_parties", { bookId, includeArchived: true })).find((p) => p.name === "Ayşe Demir");
  assert.ok(party, "the person is stored");

  const form = await startEntry(true, "2.500");
  const account = form.getByRole("group", { name: "Para nereye girdi?" });
  // The income side never takes money into a card.
  assert.equal(await account.getByText("Bonus Kart", { exact: true }).count(), 0);
  await account.getByText("Sonra alacağım (vadeli)", { exact: true }).click();
  await form
    .getByText("Gelir, kaydın tarihinde yazılır. Para henüz gelmediği için hesaplarınız değişmez; alacağınız Borç ve Alacak ekranında izlenir.")
    .waitFor();
  await form.getByLabel(/Açıklama/).fill("El işi satışı");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await form.getByText("Bir kişi seçin ya da yenisini ekleyin.").waitFor();
  assert.equal((await listed(true)).count, 0);

  await form.getByLabel("Kimden alacaksınız?").selectOption({ label: "Ayşe Demir" });
  await shot("deferred-sale-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Gelir kaydedildi.").waitFor();

  const list = await listed(true);
  assert.equal(list.count, 1);
  const [row] = list.rows;
  assert.deepEqual({ amount: row.amount, description: row.description, account: row.account }, { amount: "250000", description: "El işi satışı", account: null });
  const detail = await ok("get_transaction", { bookId, entryId: row.id });
  assert.equal(detail.deferred, true);
  assert.equal(detail.partyId, party.id);
  assert.equal(detail.dueDate, null);
  const stored = await ok("get_party", { bookId, partyId: party.id, today: localToday() });
  assert.equal(stored.party.receivable, "250000");
  assert.equal(stored.party.payable, "0");
  assert.deepEqual(
    stored.debts.map((d) => ({ origin: d.origin, done: d.done, amount: d.amount, remaining: d.remaining })),
    [{ origin: "SALE", done: false, amount: "250000", remaining: "250000" }],
  );
  assert.equal((await accountNamed("Kasa")).balance, "382000");
  await page.getByRole("table", { name: "Gelirler" }).getByText("El işi satışı").waitFor();
  await shot("deferred-sale-list");

  await go("/people");
  const partyRow = page.getByRole("list", { name: "Kişiler" }).getByRole("listitem").filter({ hasText: "Ayşe Demir" });
  await partyRow.getByText("Alacağınız").waitFor();
  assert.match(plain(await partyRow.textContent()), /Alacağınız\s*2\.500,00 ₺/);
  assert.equal(await partyRow.getByText("Borcunuz").count(), 0);
  await shot("people-receivable");
  await page.getByRole("button", { name: "Aç: Ayşe Demir" }).click();
  const detailPanel = panel("Kişi");
  const debts = detailPanel.getByRole("list", { name: "Borç ve alacak kayıtları" });
  await debts.getByText("Vadeli satış").waitFor();
  assert.match(plain(await debts.textContent()), /Vadesiz.*2\.500,00/);
  const history = detailPanel.getByRole("list", { name: "Son işlemler" });
  await history.getByText("El işi satışı").waitFor();
  await shot("party-receivable");
  await page.keyboard.press("Escape");
});

test("the sale on credit, corrected, keeps its person and its debt and takes a due date", async () => {
  await go("/income");
  await page.getByRole("table", { name: "Gelirler" }).getByRole("button", { name: "Düzenle: El işi satışı" }).click();
  const form = panel("Geliri düzenle");
  await form.getByText("Vadeli kayıt").waitFor();
  assert.equal(await form.getByRole("group", { name: "Para nereye girdi?" }).count(), 0);
  assert.equal(await form.getByLabel("Kimden alacaksınız?").count(), 0);
  await form.getByLabel(/Vade tarihi/).fill("2099-01-31");
  await form.getByLabel("Tutar").fill("2.750");
  await shot("deferred-sale-edit");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await toast("Kayıt güncellendi.").waitFor();

  const [row] = (await listed(true)).rows;
  assert.equal(row.amount, "275000");
  const detail = await ok("get_transaction", { bookId, entryId: row.id });
  assert.deepEqual({ deferred: detail.deferred, dueDate: detail.dueDate, amountText: detail.amountText }, { deferred: true, dueDate: "2099-01-31", amountText: "2.750,00" });
  const party = (await ok("list_parties", { bookId, includeArchived: true })).find((p) => p.name === "Ayşe Demir");
  assert.equal(detail.partyId, party.id);
  assert.equal(party.receivable, "275000");
  const stored = await ok("get_party", { bookId, partyId: party.id, today: localToday() });
  assert.deepEqual(
    stored.debts.map((d) => ({ origin: d.origin, dueDate: d.dueDate, remaining: d.remaining })),
    [{ origin: "SALE", dueDate: "2099-01-31", remaining: "275000" }],
  );
  assert.equal((await accountNamed("Kasa")).balance, "382000");

  await go("/people");
  await page.getByRole("button", { name: "Aç: Ayşe Demir" }).click();
  const debts = panel("Kişi").getByRole("list", { name: "Borç ve alacak kayıtları" });
  await debts.getByText(/Vade 31\.01\.2099/).waitFor();
  assert.match(plain(await debts.textContent()), /2\.750,00/);
  await shot("party-due-date");
  await page.keyboard.press("Escape");
});
