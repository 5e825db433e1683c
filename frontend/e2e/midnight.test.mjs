// A window left open across local midnight, in a real browser against the real back end: an expense form opened
// before midnight with "Bugün" pressed and saved after it stores the new day, and the home screen counts it in the
// new month. The page's clock is Playwright's; the page runs in Istanbul's time zone.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, ok as okOn, plain, shot as shotOf } from "./helpers.mjs";

let session, backend, page;

before(async () => {
  session = await openSession({ timezoneId: "Europe/Istanbul" });
  ({ backend, page } = session);
});
after(() => closeSession(session));

const ok = (cmd, args = {}) => okOn(backend, cmd, args);

test("an expense opened at 23:59:35 and saved at 00:00:20 with 'Bugün' pressed is dated the new day", async () => {
  const ws = await ok("complete_setup", { profiles: ["personal"], name: "Ev" });
  const bookId = ws.activeBook.id;
  await ok("add_account", {
    bookId,
    input: { kind: "CASH", name: "Cüzdan", currency: null, openingAmount: "5.000", openingRate: null, card: null },
    today: "2028-02-29",
  });
  const [category] = await ok("list_categories", { bookId, income: false, includeArchived: false });

  await page.clock.install({ time: new Date("2028-02-29T23:59:30+03:00") });
  await page.goto(backend.url);
  await page.getByText("Bu ay gider", { exact: true }).waitFor();
  await page.clock.pauseAt(new Date("2028-02-29T23:59:35+03:00"));
  await page.clock.resume();
  await page.getByRole("button", { name: "Gider ekle" }).click();
  const panel = page.getByRole("dialog", { name: "Gider ekle" });
  await panel.getByLabel("Tutar").fill("75,00");
  await panel.getByText(category.name, { exact: true }).click();
  assert.equal(await panel.getByLabel("Tarih").inputValue(), "2028-02-29");
  assert.equal(await panel.getByRole("button", { name: "Bugün" }).getAttribute("aria-pressed"), "true");
  await shotOf(page, "midnight-before");

  // The clock reaches 00:00:20 while the form stays open, then runs on.
  await page.clock.pauseAt(new Date("2028-03-01T00:00:20+03:00"));
  await page.clock.resume();
  await panel.getByRole("button", { name: "Kaydet" }).click();
  await page.getByRole("status").getByText("Gider kaydedildi.").waitFor();

  const list = await ok("list_transactions", { bookId, income: false, filter: null, offset: 0 });
  assert.deepEqual(
    list.rows.map((row) => ({ date: row.date, amount: row.amount })),
    [{ date: "2028-03-01", amount: "7500" }],
  );
  const expense = page.locator("[data-slot=card]").filter({ has: page.getByText("Bu ay gider", { exact: true }) });
  await expense.getByText("75,00", { exact: false }).waitFor();
  assert.match(plain(await expense.innerText()), /75,00 ₺/);
  await shotOf(page, "midnight-after");
});
