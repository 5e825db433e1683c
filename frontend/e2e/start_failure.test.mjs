// The start-failure screen in a real browser: the data file is there but is no database, so the application starts
// without it and the screen must say that the file could not be read, not speak of a failed save.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { openSession, closeSession, expectErrors } from "./helpers.mjs";

const DAMAGED = "Bu bir veritabanı değil; yalnız adını taşıyan bir metin dosyası.\n";
let session, page, backend;

before(async () => {
  session = await openSession({
    prepare: (dataDir) => {
      mkdirSync(join(dataDir, "data"), { recursive: true });
      writeFileSync(join(dataDir, "data", "orvanta.db"), DAMAGED);
    },
  });
  ({ page, backend } = session);
});
after(() => closeSession(session));

test("a data file that is no database shows that it could not be read, and leaves the file as it was", async () => {
  // Every command that reads the database answers with the stored opening error: that is what this test is about.
  // The lock status is one of them; the root gate takes its failure as unlocked.
  expectErrors("get_workspace:database_error", "get_lock_status:database_error");
  await page.goto(backend.url);
  const notice = page.getByRole("alert").filter({ hasText: "Program verilerinizi açamadı" });
  await notice.waitFor();
  const text = await notice.textContent();
  assert.match(text, /Veri dosyası okunamadı; bozulmuş olabilir ya da bu programın dosyası değil\./);
  assert.doesNotMatch(text, /Kayıt sırasında|Kaydınız yapılmadı/);
  await notice.getByRole("button", { name: "Yeniden dene" }).click();
  await notice.waitFor();
  assert.equal(readFileSync(join(backend.dataDir, "data", "orvanta.db"), "utf8"), DAMAGED);
  await page.getByRole("button", { name: "Yedekten geri yükle" }).waitFor();
});
