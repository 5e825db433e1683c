// Screens that wait for the database in a real browser against the real back end: a list opened while a backup or
// an import holds the database shows its loading state, then what it waits behind, then its rows; the start of the
// day says that a backup is being taken; and every screen shows its loading state while its first query waits.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { openSession, closeSession, sessionHelpers, setUpBook, addAccount, addTransaction, localToday } from "./helpers.mjs";

const scratch = mkdtempSync(join(tmpdir(), "orvanta-wait-"));
const pickFile = join(scratch, "secim.txt");
let session, backend, page, bookId, accountId, categoryId, incomeCategoryId;
let ok, shot, go;

before(async () => {
  writeFileSync(pickFile, "");
  process.env.ORVANTA_DENEME_SECIM = pickFile;
  session = await openSession();
  ({ backend, page } = session);
  ({ ok, shot, go } = sessionHelpers(session));
  bookId = await setUpBook(session);
  accountId = (await addAccount(session, bookId, { kind: "CASH", name: "Cüzdan", openingAmount: "5.000" })).id;
  [{ id: categoryId }] = await ok("list_categories", { bookId, income: false, includeArchived: false });
  [{ id: incomeCategoryId }] = await ok("list_categories", { bookId, income: true, includeArchived: false });
  await addTransaction(session, bookId, { amount: "12,50", categoryId, accountId, description: "Pazar alışverişi", idempotencyKey: "bekleme-1" });
});
after(async () => {
  await closeSession(session);
  rmSync(scratch, { recursive: true, force: true });
});

const loading = () => page.locator('[data-slot="loading"]');

/** Opens a screen on a fresh page, so that its first query finds nothing in the cache. */
async function openFresh(route) {
  await page.goto("about:blank");
  await go(route);
}

async function listed(name, n) {
  await page.getByRole("table", { name }).waitFor({ timeout: 60_000 });
  await page.getByTestId("tx-status").getByText(`${n.toLocaleString("tr-TR")} kayıt`, { exact: true }).waitFor();
  assert.equal(await loading().count(), 0);
}

/** An income file of `rows` rows, picked through the dialog hook; the ImportSpec that imports it. */
async function pickedIncomeFile(rows) {
  const file = join(scratch, "gelirler.csv");
  const lines = ["Tarih;Tutar;Açıklama"];
  for (let i = 1; i <= rows; i++) lines.push(`01.03.2026;${i},25;gelir ${i}`);
  writeFileSync(file, lines.join("\n") + "\n");
  writeFileSync(pickFile, file);
  const picked = await ok("pick_import_file", { bookId, title: "Dosya", filterName: "CSV" });
  return {
    path: picked.path,
    mapping: ["date", "amount", "description"],
    amountMode: "signed",
    decimal: ",",
    defaultAccountId: accountId,
    defaultIncomeCategoryId: incomeCategoryId,
  };
}

test("a list opened while the page's own backup runs says so, then shows its rows", async () => {
  await go("/settings?tab=backup");
  await page.getByRole("button", { name: "Şimdi yedek al" }).waitFor();
  const backup = backend.hold("backup_now");
  const list = backend.hold("list_transactions");
  await page.getByRole("button", { name: "Şimdi yedek al" }).click();
  await backup.arrived;
  await page.getByRole("navigation", { name: "Ana menü" }).getByRole("link", { name: "Giderler" }).click();
  await list.arrived;
  assert.equal(await loading().textContent(), "Yükleniyor…");
  await loading().getByText("Yedek alınıyor…").waitFor({ timeout: 30_000 });
  await loading().getByText("Bu ekranın bilgileri o iş bitince kendiliğinden gelecek. Kayıtlarınız yerinde.").waitFor();
  await shot("wait-list-behind-backup");
  backup.release();
  list.release();
  await listed("Giderler", 1);
});

test("a list opened while an import holds the database names the import's stage, then shows the imported rows", async () => {
  const rows = 30_000;
  const spec = await pickedIncomeFile(rows);
  await ok("preview_import", { bookId, spec }); // as the screen does: a run posts what its preview showed
  const running = backend.call("run_import", { bookId, spec, today: localToday() });
  let progress;
  for (let tries = 0; !(progress = await ok("get_progress")).active; tries++) {
    assert.ok(tries < 6000, "the import never started");
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  // Within the page: the income list has not been asked for yet, and only it waits. It is held here, and the page
  // is told the stage the back end reported while the import ran, for as long as the screen is looked at: on a busy
  // machine the import could otherwise end before the screen had said what it waits behind.
  const list = backend.hold("list_transactions");
  const stopStandIn = backend.standIn("get_progress", () => progress);
  await page.getByRole("navigation", { name: "Ana menü" }).getByRole("link", { name: "Gelirler" }).click();
  await list.arrived;
  const shown = page.getByRole("main").locator('[data-slot="loading"]');
  await shown.waitFor();
  const stages = /Dosya okunuyor ve satırlar denetleniyor…|Güvenlik yedeği alınıyor…|Kayıtlar aktarılıyor…/;
  await shown.getByText(stages).waitFor({ timeout: 30_000 });
  await shot("wait-list-behind-import");
  stopStandIn();
  list.release();
  const result = await running;
  assert.equal(result.ok?.imported, rows, JSON.stringify(result));
  await listed("Gelirler", rows);
});

test("the start of the day says that a backup is being taken", async () => {
  const lockStatus = backend.hold("get_lock_status");
  const stopStandIn = backend.standIn("get_progress", () => ({
    active: false,
    kind: null,
    stage: null,
    done: 0,
    total: 0,
    autoBackup: true,
  }));
  await openFresh("/");
  await lockStatus.arrived;
  assert.equal(await loading().textContent(), "Yükleniyor…");
  await loading().getByText("Otomatik yedek alınıyor…").waitFor({ timeout: 30_000 });
  await loading().getByText("Program o iş bitince kendiliğinden açılacak. Kayıtlarınız yerinde.").waitFor();
  await shot("wait-start-of-day");
  stopStandIn();
  lockStatus.release();
  await page.getByRole("navigation", { name: "Ana menü" }).waitFor();
  // The first screen's own query may still be on its way, the longer the busier the machine: every loading state
  // goes once the answers are in.
  await page.waitForFunction(() => document.querySelectorAll('[data-slot="loading"]').length === 0, null, { timeout: 30_000 });
  assert.equal(await loading().count(), 0);
});

// Each screen by its route and the command of its first query.
const screens = [
  ["/", "get_dashboard"],
  ["/income", "list_transactions"],
  ["/expense", "list_transactions"],
  ["/accounts", "list_accounts"],
  ["/debts", "list_debts"],
  ["/loans", "list_loans"],
  ["/people", "list_parties"],
  ["/calendar", "get_calendar"],
  ["/recurring", "list_recurring"],
  ["/budget", "get_budget"],
  ["/farm", "list_activities"],
  ["/livestock", "list_activities"],
  ["/activities", "list_activities"],
  ["/goals", "list_goals"],
  ["/gold", "get_gold"],
  ["/all-books", "get_all_books"],
  ["/reports", "list_reports"],
  ["/import", "list_imports"],
  ["/settings?tab=categories", "list_categories"],
  ["/settings?tab=backup", "get_backup_status"],
  ["/settings?tab=security", "get_period_lock"],
  ["/settings?tab=cancelled", "list_cancelled"],
  ["/settings?tab=history", "get_history"],
];

for (const [route, command] of screens) {
  test(`${route} shows its loading state while ${command} waits`, async () => {
    const held = backend.hold(command);
    await openFresh(route);
    await held.arrived;
    const shown = page.getByRole("main").locator('[data-slot="loading"]');
    await shown.waitFor({ timeout: 30_000 });
    assert.equal(await shown.getByText("Yükleniyor…").count(), 1);
    held.release();
    await shown.waitFor({ state: "detached", timeout: 30_000 });
  });
}
