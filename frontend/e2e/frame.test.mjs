// The frame in a real browser against the real back end: setup, the main
// layout, an error in Turkish and the lock screen. The tests run in order on
// one data folder, as a newcomer would meet them.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession } from "./helpers.mjs";

let session, backend, page;

before(async () => {
  session = await openSession();
  ({ backend, page } = session);
  await page.goto(backend.url);
});
after(() => closeSession(session));

async function firstProfileLabel() {
  const reply = await backend.call("list_profiles");
  assert.ok("ok" in reply, JSON.stringify(reply));
  return reply.ok[0].label;
}

test("an empty data folder opens on the setup screen, in Turkish", async () => {
  await page.getByRole("heading", { name: "Orvanta'ya hoş geldiniz" }).waitFor();
  assert.ok(await page.getByText("Programı ne için kullanacaksınız?").isVisible());
  assert.equal(await page.title(), "Orvanta'ya hoş geldiniz · Orvanta");
});

test("a name of blanks is refused with its Turkish message and nothing is stored", async () => {
  await page.getByText(await firstProfileLabel(), { exact: true }).click();
  await page.getByLabel("Defterinizin adı").fill("   ");
  await page.getByRole("button", { name: "Başla" }).click();
  await page.getByText("Bir ad yazmanız gerekiyor. Kaydınız yapılmadı.").waitFor();
  const ws = await backend.call("get_workspace");
  assert.equal(ws.ok.books.length, 0);
});

async function activeBookInTopBar() {
  const switcher = page.getByRole("banner").getByLabel("Defter");
  await switcher.waitFor();
  return switcher.evaluate((select) => select.options[select.selectedIndex].text);
}

test("setting up a book lands in the main layout with the book in the top bar", async () => {
  await page.getByLabel("Defterinizin adı").fill("Ev Defterim");
  await page.getByRole("button", { name: "Başla" }).click();
  await page.getByRole("heading", { name: "Ana Sayfa" }).waitFor();
  const ws = await backend.call("get_workspace");
  assert.equal(ws.ok.setupComplete, true);
  assert.equal(ws.ok.activeBook.name, "Ev Defterim");
  // The switcher shows once a second book exists; the active one stays selected.
  assert.ok("ok" in (await backend.call("create_book", { profiles: ["family"], name: "Aile Defteri", currency: null })));
  assert.ok("ok" in (await backend.call("set_active_book", { bookId: ws.ok.activeBook.id })));
  await page.reload();
  assert.equal(await activeBookInTopBar(), "Ev Defterim");
});

test("after lock_app the lock screen is shown, and the password opens it again", async () => {
  assert.ok("ok" in (await backend.call("enable_app_lock", { password: "gizli-parola" })));
  const locked = await backend.call("lock_app");
  assert.equal(locked.ok.locked, true);
  await page.reload();
  await page.getByRole("heading", { name: "Orvanta kilitli" }).waitFor();
  await page.getByLabel(/Parola/).fill("gizli-parola");
  await page.getByRole("button", { name: "Kilidi aç" }).click();
  assert.equal(await activeBookInTopBar(), "Ev Defterim");
  const status = await backend.call("get_lock_status");
  assert.equal(status.ok.locked, false);
});
