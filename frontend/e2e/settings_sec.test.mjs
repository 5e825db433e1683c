// The backup tab and the application-lock card in a real browser against the real back end: a manual backup, an
// automatic-backup rule, turning the lock on and locking, and restoring a backup without and with a lock password.
// The file dialog answers from a file named by ORVANTA_DENEME_SECIM. The tests run in order on one data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { openSession, closeSession, expectErrors, ok as okOn, shot as shotOf } from "./helpers.mjs";

const pickFile = join(mkdtempSync(join(tmpdir(), "orvanta-pick-")), "secim.txt");
const PASSWORD = "gizli-parola-1";
let session, backend, page, unlockedBackup, lockedBackup;

before(async () => {
  writeFileSync(pickFile, "");
  process.env.ORVANTA_DENEME_SECIM = pickFile;
  session = await openSession();
  ({ backend, page } = session);
  await ok("complete_setup", { profiles: ["personal"], name: "Ev" });
});
after(async () => {
  await closeSession(session);
  rmSync(dirname(pickFile), { recursive: true, force: true });
});

const ok = (cmd, args = {}) => okOn(backend, cmd, args);
const shot = (name) => shotOf(page, name);
const toast = (text) => page.getByRole("status").filter({ hasText: text });
const newestBackup = async () => {
  const status = await ok("get_backup_status");
  return join(status.location, status.lastBackupFile);
};

async function go(hash) {
  await page.goto(`${backend.url}#${hash}`);
}

test("an empty folder shows no backup yet; «Şimdi yedek al» takes one and the tab shows it", async () => {
  await go("/settings?tab=backup");
  await page.getByText("Henüz yedek alınmadı").waitFor();
  await page.getByText("0 adet, toplam 0 KB").waitFor();
  await page.getByRole("button", { name: "Şimdi yedek al" }).click();
  await toast("Yedek alındı.").waitFor();
  await page.getByText(/^1 adet, toplam \d+ KB$/).waitFor();
  assert.equal(await page.getByText("Henüz yedek alınmadı").count(), 0);
  const status = await ok("get_backup_status");
  assert.equal(status.backupCount, 1);
  unlockedBackup = await newestBackup();
  await shot("settings-backup");
});

test("an automatic-backup choice is stored at once, and a cancelled file dialog opens nothing", async () => {
  await go("/settings?tab=backup");
  await page.getByText("Süresiz").click();
  for (let i = 0; i < 600 && (await ok("get_backup_status")).settings.keepDays !== 0; i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal((await ok("get_backup_status")).settings.keepDays, 0);
  await page.getByRole("button", { name: "Yedekten geri yükle" }).click();
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await page.getByRole("dialog").count(), 0);
});

test("the lock is turned on in the security tab, its code shown once, and «Şimdi kilitle» brings the lock screen", async () => {
  await go("/settings?tab=security");
  await page.getByText("Kilit kullanılmıyor.").waitFor();
  await page.getByRole("button", { name: "Parola belirle" }).click();
  await page.getByLabel("Parola", { exact: true }).fill(PASSWORD);
  await page.getByLabel("Parolayı bir kez daha yazın").fill(PASSWORD);
  await page.getByRole("button", { name: "Kilidi kur ve kurtarma kodunu göster" }).click();
  const codeBox = page.getByRole("group", { name: "Kurtarma kodu" });
  const code = (await codeBox.textContent()).trim();
  assert.match(code, /^[A-Z0-9]{4}(-[A-Z0-9]{4}){4}$/);
  await shot("settings-recovery-code");
  await page.getByLabel("Kodu not ettim").check();
  await page.getByRole("button", { name: "Devam et" }).click();
  await page.getByText("Kilit etkin: program her açılışta parola sorar.").waitFor();
  assert.deepEqual(await ok("get_lock_status"), { enabled: true, locked: false, waitSeconds: 0 });

  await page.getByRole("button", { name: "Şimdi kilitle" }).click();
  await page.getByRole("heading", { name: "Orvanta kilitli" }).waitFor();
  await page.getByLabel("Parola", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: "Kilidi aç" }).click();
  await page.getByText("Kilit etkin: program her açılışta parola sorar.").waitFor();
  await ok("backup_now", { today: "2026-01-02" });
  lockedBackup = await newestBackup();
});

test("restoring the backup taken before the lock shows its contents, restores it and leaves no lock", async () => {
  writeFileSync(pickFile, unlockedBackup);
  await go("/settings?tab=backup");
  await page.getByRole("button", { name: "Yedekten geri yükle" }).click();
  const dialog = page.getByRole("dialog", { name: "Bu yedek geri yüklensin mi?" });
  await dialog.getByText("Ev", { exact: true }).waitFor();
  await shot("settings-restore-dialog");
  await dialog.getByRole("button", { name: "Geri yükle" }).click();
  await toast("Yedek geri yüklendi.").waitFor();
  assert.equal(await page.getByRole("dialog").count(), 0);
  assert.equal((await ok("get_lock_status")).enabled, false);
  await go("/settings?tab=security");
  await page.getByText("Kilit kullanılmıyor.").waitFor();
});

test("restoring a backup that carries a lock password ends on the lock screen", async () => {
  writeFileSync(pickFile, lockedBackup);
  // The restore answers app_locked on purpose: the restored data carries a lock password.
  expectErrors("restore_backup:app_locked");
  await go("/settings?tab=backup");
  await page.getByRole("button", { name: "Yedekten geri yükle" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Geri yükle" }).click();
  await page.getByRole("heading", { name: "Orvanta kilitli" }).waitFor();
  assert.equal(await page.getByRole("dialog").count(), 0);
  await page.getByLabel("Parola", { exact: true }).fill(PASSWORD);
  await page.getByRole("button", { name: "Kilidi aç" }).click();
  await page.getByText("Yedekleme", { exact: true }).first().waitFor();
  assert.deepEqual(await ok("get_lock_status"), { enabled: true, locked: false, waitSeconds: 0 });
});
