// The cancelled-entries tab and the security tab in a real browser against the real back end: a cancelled expense is
// listed and brought back, one inside a locked period cannot be, the period lock refuses tomorrow and is removed, and
// the data check reports a sound database.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, expectErrors, localToday, sessionHelpers, addAccount } from "./helpers.mjs";

let session, page, bookId;
let ok, shot, go;

before(async () => {
  session = await openSession();
  ({ page } = session);
  ({ ok, shot, go } = sessionHelpers(session));
  const [profile] = await ok("list_profiles");
  const ws = await ok("complete_setup", { profiles: [profile.id], name: "Ev" });
  bookId = ws.activeBook.id;
  await addAccount(session, bookId, { kind: "CASH", name: "Cüzdan", openingAmount: "5.000" });
});
after(() => closeSession(session));

const toast = (text) => page.getByRole("status").filter({ hasText: text });

/** Loads the tab afresh: going to the address already shown would keep the list read before the back end changed. */
async function openTab() {
  await go("/settings?tab=cancelled");
  await page.reload();
}

async function cancelledExpense(date, amount, description) {
  const [category] = await ok("list_categories", { bookId, income: false, includeArchived: false });
  const [account] = await ok("list_accounts", { bookId, includeArchived: false });
  const input = {
    amount, categoryId: category.id, accountId: account.id, date, description, idempotencyKey: null, rate: null,
    vat: null, partyId: null, deferred: null, installments: null, activityId: null, repeat: null,
  };
  await ok("add_transaction", { bookId, income: false, input });
  const list = await ok("list_transactions", { bookId, income: false, filter: null, offset: 0 });
  const row = list.rows.find((r) => r.description === description);
  await ok("undo_transaction", { bookId, entryId: row.id });
  return row.id;
}

test("an empty book's tab says nothing is cancelled", async () => {
  await go("/settings?tab=cancelled");
  await page.getByText("İptal edilmiş kayıt yok.").waitFor();
});

test("a cancelled expense is listed and «Geri getir» brings it back into the book", async () => {
  const id = await cancelledExpense("2026-01-10", "250,75", "Fatura");
  await openTab();
  await page.getByText(/Fatura$/).waitFor();
  await page.getByText("1 satırdan 1–1 arası").waitFor();
  await shot("settings-cancelled");
  await page.getByRole("button", { name: /^10\.01\.2026 tarihli 250,75\s₺ kaydı geri getir$/ }).click();
  await toast("Kayıt geri getirildi.").waitFor();
  await page.getByText("İptal edilmiş kayıt yok.").waitFor();
  assert.equal((await ok("list_cancelled", { bookId, offset: 0 })).count, 0);
  const detail = await ok("get_transaction", { bookId, entryId: id });
  assert.ok(detail);
});

test("a cancelled entry inside the locked period shows the note and cannot be brought back", async () => {
  await cancelledExpense("2026-01-05", "40", "Otopark");
  await ok("set_period_lock", { bookId, lockDate: "2026-01-31", today: localToday() });
  await openTab();
  await page.getByText("Kilitli dönemde; geri getirmek için önce dönem kilidini kaldırın.").waitFor();
  const restore = page.getByRole("button", { name: /^05\.01\.2026 tarihli 40,00\s₺ kaydı geri getir$/ });
  assert.equal(await restore.isDisabled(), true);
  assert.equal((await ok("list_cancelled", { bookId, offset: 0 })).count, 1);
});

test("«Şimdi denetle» on the security tab reports a sound database with its entry count", async () => {
  const { ok: sound, entries } = await ok("check_data");
  assert.equal(sound, true);
  await go("/settings?tab=security");
  await page.getByRole("button", { name: "Şimdi denetle" }).click();
  await page.getByText("Verileriniz sağlam").waitFor();
  await page.getByText(`${entries} kayıt denetlendi; sorun bulunmadı.`).waitFor();
  await shot("settings-data-check");
});

test("the period lock refuses tomorrow, keeps its status, and is removed after the confirmation", async () => {
  await go("/settings?tab=security");
  await page.reload();
  await page.getByText(/^31\.01\.2026 ve öncesi kilitli \(\d+ kayıt\)\.$/).waitFor();
  await page.getByRole("button", { name: "Tarihi değiştir" }).click();
  expectErrors("set_period_lock:lock_date_in_future");
  const tomorrow = new Date();
  tomorrow.setDate(tomorrow.getDate() + 1);
  const pad = (n) => String(n).padStart(2, "0");
  await page.getByLabel("Bu tarihe kadar kilitle").fill(`${tomorrow.getFullYear()}-${pad(tomorrow.getMonth() + 1)}-${pad(tomorrow.getDate())}`);
  await page.getByRole("button", { name: "Kilitle", exact: true }).click();
  await page.getByText("İşlem yapılamadı").waitFor();
  await page.getByText(/^31\.01\.2026 ve öncesi kilitli \(\d+ kayıt\)\.$/).waitFor();
  assert.equal((await ok("get_period_lock", { bookId })).lockDate, "2026-01-31");
  await page.getByRole("button", { name: "Vazgeç" }).click();
  await page.getByRole("button", { name: "Kilidi kaldır" }).click();
  await page.getByRole("dialog", { name: "Dönem kilidi kaldırılsın mı?" }).getByRole("button", { name: "Kilidi kaldır" }).click();
  await toast("Dönem kilidi kaldırıldı.").waitFor();
  await page.getByText("Dönem kilidi yok: bütün kayıtlar değiştirilebilir.").waitFor();
  assert.equal((await ok("get_period_lock", { bookId })).lockDate, null);
  await shot("settings-period-lock");
});

test("the history tab lists the lock changes and the cancellations, and opens one entry's whole history", async () => {
  await go("/settings?tab=history");
  await page.reload();
  await page.getByRole("heading", { name: "İşlem geçmişi" }).waitFor();
  await page.getByText("Dönem kilidi açıldı").first().waitFor();
  await page.getByText("Dönem kilidi kaldırıldı", { exact: true }).first().waitFor();
  await page.getByText("Önceki durum: 31.01.2026").first().waitFor();
  await page.getByRole("radio", { name: "İptal ve geri getirme" }).check({ force: true });
  await page.getByText("İptal edilen kayıt geri getirildi").first().waitFor();
  assert.equal(await page.getByText("Dönem kilidi açıldı").count(), 0);
  await page.getByRole("button", { name: "Bu kaydın bütün geçmişi" }).first().click();
  const dialog = page.getByRole("dialog", { name: "Kaydın geçmişi" });
  await dialog.getByText("Kayıt eklendi").waitFor();
  await dialog.getByText("Kayıt iptal edildi").first().waitFor();
  await shot("settings-entry-history");
  await dialog.getByRole("button", { name: "Kapat" }).last().click();
  await dialog.waitFor({ state: "detached" });
});
