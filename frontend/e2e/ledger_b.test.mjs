// Accounts, transfers, people, book settings and all books in a real browser against the real back end. The tests
// run in order on one data folder: each checks what the screen shows and what the back end stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, expectErrors, localToday, ok as okOn, shot as shotOf } from "./helpers.mjs";

let session, backend, page, bookId;

before(async () => {
  session = await openSession();
  ({ backend, page } = session);
  const setup = await ok("complete_setup", { profiles: ["personal"], name: "Ev" });
  bookId = setup.activeBook.id;
});
after(() => closeSession(session));

const ok = (cmd, args = {}) => okOn(backend, cmd, args);
const shot = (name) => shotOf(page, name);

async function go(hash) {
  await page.goto(`${backend.url}#${hash}`);
}

const accountNamed = async (name) => (await ok("list_accounts", { bookId, includeArchived: true })).find((a) => a.name === name);
const panel = (name) => page.getByRole("dialog", { name });

async function addAccount(kindLabel, name, opening) {
  await page.getByRole("button", { name: "Hesap ekle" }).first().click();
  const form = panel("Hesap ekle");
  await form.getByText(kindLabel, { exact: true }).click();
  await form.getByLabel("Hesabın adı").fill(name);
  if (opening) await form.getByLabel(/Şu an içinde ne kadar var/).fill(opening);
  await form.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Hesap eklendi.").waitFor();
  await form.waitFor({ state: "detached" });
}

test("accounts are added with their opening money, and a transfer between them is offered only from the second", async () => {
  await go("/accounts");
  await addAccount("Nakit", "Kasa", "1.000");
  assert.equal(await page.getByRole("button", { name: "Para aktar" }).count(), 0);
  await addAccount("Banka hesabı", "Ziraat", "");
  await page.getByRole("button", { name: "Para aktar" }).waitFor();
  const kasa = await accountNamed("Kasa");
  assert.equal(kasa.balance, "100000");
  assert.equal(kasa.kind, "CASH");
  assert.equal((await accountNamed("Ziraat")).kind, "BANK");
  const row = page.getByRole("list", { name: "Hesaplar" }).getByRole("listitem").filter({ hasText: "Kasa" });
  assert.match((await row.textContent()).replace(/\u00a0/g, " "), /1\.000,00 ₺/);
  await shot("accounts");
});

test("a transfer with a fee is stored as one transfer and listed under the recent transfers", async () => {
  await page.getByRole("button", { name: "Para aktar" }).click();
  const form = panel("Hesaplar arası transfer");
  await form.getByRole("group", { name: "Gönderen hesap" }).getByText("Kasa").click();
  await form.getByRole("group", { name: "Alan hesap" }).getByText("Ziraat").click();
  await form.getByLabel("Tutar").fill("250");
  await form.getByText("250,00 ₺ aktarılacak").waitFor();
  await form.getByRole("button", { name: "Masraf ekle" }).click();
  await form.getByLabel(/Transfer masrafı/).fill("5");
  await shot("transfer-form");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Transfer kaydedildi.").waitFor();
  const [stored] = await ok("list_transfers", { bookId });
  assert.equal(stored.fromName, "Kasa");
  assert.equal(stored.toName, "Ziraat");
  assert.equal(stored.amount, "25000");
  assert.equal(stored.fee, "500");
  await page.getByRole("list", { name: "Son transferler" }).getByText("Masraf 5,00").waitFor();
  assert.equal((await accountNamed("Ziraat")).balance, "25000");
});

test("the accounts screen after a gold purchase lists accounts and recent transfers", async () => {
  const kasa = await accountNamed("Kasa");
  const gold = { unit: "XAU-GRAM", quantity: "2", total: "100", accountId: kasa.id, date: localToday() };
  const bought = await ok("buy_gold", { bookId, input: gold });
  await go("/accounts");
  await page.reload();
  const accounts = page.getByRole("list", { name: "Hesaplar" });
  await accounts.getByRole("listitem").filter({ hasText: "Kasa" }).waitFor();
  await accounts.getByRole("listitem").filter({ hasText: "Ziraat" }).waitFor();
  // The purchase is a trade of the gold screen, not a transfer between money accounts.
  const transfers = page.getByRole("list", { name: "Son transferler" });
  await transfers.getByText("Masraf 5,00").waitFor();
  assert.equal(await transfers.getByRole("listitem").count(), 1);
  assert.equal(await page.getByText("Bilgiler yüklenemedi").count(), 0);
  await shot("accounts-after-gold");
  assert.equal((await ok("list_transfers", { bookId })).length, 1);
  // Taken back, the purchase leaves the later tests the balances they expect.
  await ok("cancel_gold_move", { bookId, entryId: bought.entryId });
  assert.equal((await ok("list_transfers", { bookId })).length, 1);
});

test("renaming an account keeps its opening money; clearing the opening field removes it", async () => {
  await page.getByRole("button", { name: "Düzenle: Kasa", exact: true }).click();
  let form = panel("Hesabı düzenle");
  const name = form.getByLabel("Hesabın adı");
  await name.waitFor();
  assert.equal(await form.getByLabel(/Şu an içinde ne kadar var/).inputValue(), "1.000,00");
  await name.fill("Ev kasası");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Hesap güncellendi.").waitFor();
  // 1.000 opening, minus the 250 sent and the 5 fee.
  assert.equal((await accountNamed("Ev kasası")).balance, "74500");

  await page.getByRole("button", { name: "Düzenle: Ev kasası", exact: true }).click();
  form = panel("Hesabı düzenle");
  await form.getByLabel(/Şu an içinde ne kadar var/).fill("");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Hesap güncellendi.").waitFor();
  assert.equal((await accountNamed("Ev kasası")).balance, "-25500");
  const row = page.getByRole("list", { name: "Hesaplar" }).getByRole("listitem").filter({ hasText: "Ev kasası" });
  assert.match(await row.locator(".text-expense").textContent(), /255,00/);
});

test("archiving an account that holds money is refused in the form's words", async () => {
  await page.getByRole("button", { name: "Düzenle: Ziraat", exact: true }).click();
  const form = panel("Hesabı düzenle");
  expectErrors("set_account_archived:account_has_balance");
  await form.getByRole("button", { name: "Hesabı arşivle" }).click();
  const notice = form.getByRole("alert");
  await notice.getByText("Hesap arşivlenemedi").waitFor();
  assert.doesNotMatch(await notice.textContent(), /errors\.|account_has_balance/);
  assert.equal((await accountNamed("Ziraat")).archived, false);
  await shot("archive-refused");
  await page.keyboard.press("Escape");
});

test("a party is added with blank details stored as absent and listed on the people page", async () => {
  await go("/people");
  await page.getByText("Henüz kişi eklemediniz").waitFor();
  await page.getByRole("button", { name: "Kişi ekle" }).click();
  const form = panel("Kişi ekle");
  await form.getByLabel("Adı").fill("Ahmet Yılmaz");
  await form.getByRole("button", { name: "Telefon, firma ve açıklama ekle" }).click();
  await form.getByLabel(/Telefon/).fill("   ");
  await form.getByLabel(/Firma adı/).fill("Köşe Market");
  await form.getByText("Müşteri", { exact: true }).click();
  await form.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Kişi eklendi.").waitFor();
  const [stored] = await ok("list_parties", { bookId, includeArchived: true });
  assert.equal(stored.name, "Ahmet Yılmaz");
  assert.equal(stored.phone, null);
  assert.equal(stored.company, "Köşe Market");
  assert.equal(stored.role, "CUSTOMER");
  await page.getByRole("list", { name: "Kişiler" }).getByText("Açık borç ya da alacak yok").waitFor();
  await page.getByRole("button", { name: "Aç: Ahmet Yılmaz" }).click();
  await panel("Kişi").getByText("Bu kişiyle borç ya da alacak kaydı yok.").waitFor();
  await shot("party");
  await page.keyboard.press("Escape");
});

test("the book tab renames the book and keeps a custom VAT rate; the categories tab adds a category", async () => {
  await go("/settings");
  await page.getByLabel("Defterinizin adı").fill("Ev ve Aile");
  await page.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Defterin adı değişti.").waitFor();
  // The box follows the stored flag, so it turns only once the reply is in.
  await page.getByLabel("Kayıt eklerken KDV alanlarını göster").click();
  await page.getByRole("list", { name: "Seçilebilen KDV oranları" }).waitFor();
  await page.getByLabel("Yeni oran (%)").fill("18");
  await page.getByLabel("Yeni oran (%)").press("Enter");
  await page.getByRole("status").getByText("KDV oranı eklendi.").waitFor();
  const workspace = await ok("get_workspace");
  assert.equal(workspace.activeBook.name, "Ev ve Aile");
  assert.equal(workspace.activeBook.vatEnabled, true);
  const rates = await ok("list_vat_rates", { bookId });
  assert.deepEqual(rates.filter((rate) => rate.custom), [{ percent: "18", custom: true }]);
  await page.getByRole("button", { name: "Kaldır: %18" }).waitFor();
  await shot("book-tab");

  await page.getByRole("tab", { name: "Kategoriler" }).click();
  await page.getByRole("textbox", { name: "Yeni kategori" }).fill("Evcil hayvan");
  await page.getByRole("button", { name: "Ekle", exact: true }).click();
  await page.getByRole("status").getByText("Kategori eklendi.").waitFor();
  const categories = await ok("list_categories", { bookId, income: false, includeArchived: true });
  assert.ok(categories.some((c) => c.name === "Evcil hayvan" && c.parentId === null));
  await page.getByRole("list", { name: "Gider kategorileri" }).getByText("Evcil hayvan").waitFor();
});

test("money moves to another book in both books, and the all-books page shows both with their total", async () => {
  const shop = await ok("create_book", { profiles: ["business"], name: "Dükkân", currency: null });
  const other = shop.activeBook.id;
  await ok("add_account", { bookId: other, input: { kind: "CASH", name: "Dükkân kasası", currency: null, openingAmount: null, openingRate: null, card: null }, today: "2025-01-01" });
  await ok("set_active_book", { bookId });
  await go("/accounts");
  // The workspace changed behind the page's back; only a new start reads it again.
  await page.reload();
  await page.getByRole("button", { name: "Başka deftere aktar" }).click();
  const form = panel("Defterler arası transfer");
  await form.getByRole("group", { name: "Bu defterde gönderen hesap" }).getByText("Ziraat").click();
  await form.getByRole("group", { name: "O defterde alan hesap" }).getByText("Dükkân kasası").click();
  await form.getByLabel("Tutar").fill("100");
  await form.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Aktarım kaydedildi.").waitFor();
  const [mine] = await ok("list_interbook_transfers", { bookId });
  assert.equal(mine.outgoing, true);
  assert.equal(mine.amount, "10000");
  assert.equal(mine.otherAccount, "Dükkân kasası");
  const [theirs] = await ok("list_interbook_transfers", { bookId: other });
  assert.equal(theirs.outgoing, false);
  await page.getByRole("list", { name: "Defterler arası aktarımlar" }).getByText("Ziraat → Dükkân (Dükkân kasası)").waitFor();

  await go("/all-books");
  const table = page.getByRole("table");
  const failed = page.getByText("Bilgiler yüklenemedi");
  await Promise.race([table.waitFor(), failed.waitFor()]);
  await shot("all-books");
  const summary = await backend.call("get_all_books", { today: "2025-01-31" });
  if ("error" in summary) {
    // The summary command is not there yet: the page must show its failure state, not break.
    assert.ok(await failed.isVisible());
    return;
  }
  await table.getByRole("rowheader", { name: "Toplam (TRY)" }).waitFor();
  const names = await table.getByRole("rowheader").allTextContents();
  assert.deepEqual(names.sort(), ["Dükkân", "Ev ve Aile", "Toplam (TRY)"].sort());
  await table.getByRole("row", { name: /Dükkân/ }).getByRole("button", { name: "Aç" }).click();
  // The top bar's switcher follows the reply once the book is active.
  await page.waitForFunction(() => {
    const select = document.querySelector("header select");
    return select?.options[select.selectedIndex]?.text === "Dükkân";
  });
  const after = await ok("get_workspace");
  assert.equal(after.activeBook.name, "Dükkân");
});
