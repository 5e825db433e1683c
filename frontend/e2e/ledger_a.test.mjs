// The income and expense road in a real browser against the real back end: an expense added from the home page,
// listed, corrected, refunded, its refund cancelled and restored, and the entry itself cancelled and restored.
// The tests run in order on one data folder and check what the screen shows and what the back end stored.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, expectErrors, ok as okOn, shot as shotOf, localToday } from "./helpers.mjs";

let session, backend, page, bookId;

before(async () => {
  session = await openSession();
  ({ backend, page } = session);
});
after(() => closeSession(session));

const ok = (cmd, args = {}) => okOn(backend, cmd, args);
const shot = (name) => shotOf(page, name);

async function expenses() {
  return ok("list_transactions", { bookId, income: false, filter: null, offset: 0 });
}

const toast = (text) => page.getByRole("status").filter({ hasText: text });

test("a new book's home page shows its four figures and the empty state", async () => {
  const [profile] = await ok("list_profiles");
  const ws = await ok("complete_setup", { profiles: [profile.id], name: "Ev Defterim" });
  bookId = ws.activeBook.id;
  // A new book starts without money accounts; the expense needs one to come out of.
  await ok("add_account", {
    bookId,
    input: { kind: "CASH", name: "Cüzdan", currency: null, openingAmount: "5.000", openingRate: null, card: null },
    today: localToday(),
  });
  await page.goto(backend.url);
  await page.getByText("Henüz kayıt yok").waitFor();
  for (const label of ["Mevcut para", "Bu ay gelir", "Bu ay gider", "Fark"]) {
    assert.ok(await page.getByText(label, { exact: true }).isVisible(), label);
  }
  assert.equal(await page.getByRole("alert").count(), 0);
  await shot("home-empty");
});

test("an expense added from the home page is stored as typed and listed on the page", async () => {
  const [firstCategory] = await ok("list_categories", { bookId, income: false, includeArchived: false });
  const [firstAccount] = await ok("list_accounts", { bookId, includeArchived: false });
  await page.getByRole("button", { name: "Gider ekle" }).click();
  const panel = page.getByRole("dialog", { name: "Gider ekle" });
  await panel.getByLabel("Tutar").fill("1.250,50");
  await panel.getByText("1.250,50\u00a0₺ olarak kaydedilecek").waitFor();
  await panel.getByText(firstCategory.name, { exact: true }).click();
  await panel.getByLabel(/Açıklama/).fill("Market alışverişi");
  await shot("expense-form");
  await panel.getByRole("button", { name: "Kaydet" }).click();
  await toast("Gider kaydedildi.").waitFor();
  const list = await expenses();
  assert.equal(list.count, 1);
  assert.deepEqual(
    { amount: list.rows[0].amount, description: list.rows[0].description, category: list.rows[0].category, account: list.rows[0].account },
    { amount: "125050", description: "Market alışverişi", category: firstCategory.name, account: firstAccount.name },
  );
  const recent = page.getByRole("list", { name: "Son işlemler" });
  await recent.getByText("Market alışverişi").waitFor();
  assert.match(await recent.textContent(), /−1\.250,50\s₺/);
  await shot("home-with-entry");
});

test("the expense list shows the entry, and correcting it stores the new amount", async () => {
  await page.getByRole("navigation", { name: "Ana menü" }).getByRole("link", { name: "Giderler" }).click();
  const table = page.getByRole("table", { name: "Giderler" });
  await table.getByText("Market alışverişi").waitFor();
  assert.equal(await page.getByTestId("tx-status").textContent(), "1 kayıt");
  await shot("expense-list");
  await table.getByRole("button", { name: "Düzenle: Market alışverişi" }).click();
  const panel = page.getByRole("dialog", { name: "Gideri düzenle" });
  const amount = panel.getByLabel("Tutar");
  await amount.waitFor();
  assert.equal(await amount.inputValue(), "1.250,50");
  await amount.fill("1.300");
  await panel.getByRole("button", { name: "Kaydet" }).click();
  await toast("Kayıt güncellendi.").waitFor();
  const [row] = (await expenses()).rows;
  assert.equal(row.amount, "130000");
  const detail = await ok("get_transaction", { bookId, entryId: row.id });
  assert.equal(detail.amountText, "1.300,00");
  assert.equal(detail.revision > 0, true);
  await table.getByText("−1.300,00").waitFor();
});

test("a refund posts against the entry, and cancelling it from the list can be undone", async () => {
  const table = page.getByRole("table", { name: "Giderler" });
  await table.getByRole("button", { name: "Düzenle: Market alışverişi" }).click();
  const panel = page.getByRole("dialog", { name: "Gideri düzenle" });
  await panel.getByRole("button", { name: "İade al" }).click();
  const amount = panel.getByLabel("İade tutarı");
  assert.equal(await amount.inputValue(), "1.300,00");
  await amount.fill("100");
  await shot("refund-form");
  await panel.getByRole("button", { name: "İadeyi kaydet" }).click();
  await toast("İade kaydedildi.").waitFor();
  let list = await expenses();
  const original = list.rows.find((r) => r.kind === "EXPENSE");
  const refund = list.rows.find((r) => r.kind === "REFUND");
  assert.ok(refund, JSON.stringify(list.rows));
  assert.equal(list.total, "120000");
  assert.equal((await ok("get_transaction", { bookId, entryId: original.id })).refunded, "10000");

  await table.getByRole("button", { name: /^İadeyi iptal et:/ }).click();
  await toast("İade iptal edildi.").waitFor();
  list = await expenses();
  assert.deepEqual(list.rows.map((r) => r.kind), ["EXPENSE"]);
  await page.getByRole("status").getByRole("button", { name: "Geri al" }).click();
  await toast("Kayıt geri getirildi.").waitFor();
  list = await expenses();
  assert.equal(list.rows.some((r) => r.id === refund.id), true);
  await table.getByText("İade", { exact: true }).first().waitFor();
});

test("cancelling an entry with a refund is refused in its own words; without the refund it cancels and comes back", async () => {
  const table = page.getByRole("table", { name: "Giderler" });
  await table.getByRole("button", { name: "Düzenle: Market alışverişi" }).click();
  let panel = page.getByRole("dialog", { name: "Gideri düzenle" });
  expectErrors("undo_transaction:entry_has_refunds");
  await panel.getByRole("button", { name: "Kaydı iptal et" }).click();
  const alert = panel.getByRole("alert");
  await alert.waitFor();
  assert.match(await alert.textContent(), /^Kayıt yapılamadı/);
  assert.doesNotMatch(await alert.textContent(), /Beklenmeyen bir sorun/);
  await shot("cancel-refused");
  await panel.getByRole("button", { name: "Vazgeç" }).click();

  const refund = (await expenses()).rows.find((r) => r.kind === "REFUND");
  await ok("undo_transaction", { bookId, entryId: refund.id });
  await page.reload();
  await table.getByRole("button", { name: "Düzenle: Market alışverişi" }).click();
  panel = page.getByRole("dialog", { name: "Gideri düzenle" });
  await panel.getByRole("button", { name: "Kaydı iptal et" }).click();
  await toast("Kayıt iptal edildi.").waitFor();
  assert.equal((await expenses()).count, 0);
  await page.getByText("Henüz gider kaydı yok").waitFor();
  await page.getByRole("status").getByRole("button", { name: "Geri al" }).click();
  await toast("Kayıt geri getirildi.").waitFor();
  assert.equal((await expenses()).count, 1);
  await table.getByText("Market alışverişi").waitFor();
});
