// What a newcomer meets in a new book, in a real browser against the real back end: a form that cannot be saved says
// why, the demo book goes without a failed call behind it, calendar cells name their items, and counts are grouped.
// The tests run in order on one data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, localToday, sessionHelpers, setUpBook, addAccount, addTransaction } from "./helpers.mjs";

let session, page, bookId;
let ok, go, toast;

before(async () => {
  session = await openSession();
  ({ page } = session);
  ({ ok, go, toast } = sessionHelpers(session));
  bookId = await setUpBook(session);
});
after(() => closeSession(session));

test("in a book without accounts, saving an income says that an account is needed and leads to the accounts screen", async () => {
  assert.deepEqual(await ok("list_accounts", { bookId, includeArchived: true }), []);
  await go("/");
  await page.getByRole("button", { name: "Gelir ekle" }).click();
  const panel = page.getByRole("dialog", { name: "Gelir ekle" });
  await panel.getByLabel("Tutar").fill("2.500");
  await panel.getByRole("group", { name: "Ne için?" }).locator("label").first().click();
  await panel.getByRole("button", { name: "Kaydet" }).click();
  const notice = panel.getByRole("status").filter({ hasText: "Önce bir hesap ekleyin" });
  await notice.waitFor();
  assert.match(await notice.textContent(), /Hesaplar ekranından hesabınızı ekleyin/);
  assert.match(await notice.textContent(), /“Sonra alacağım \(vadeli\)” seçeneğiyle de kaydedebilirsiniz/);
  assert.equal((await ok("list_transactions", { bookId, income: true, filter: { from: null, to: null, categoryId: null, accountId: null, text: null }, offset: 0 })).count, 0);
  await notice.getByRole("link", { name: "Hesaplar ekranına git" }).click();
  await page.getByRole("heading", { level: 1, name: "Hesaplar" }).waitFor();
  assert.equal(await page.getByRole("dialog").count(), 0);
});

test("removing the demo book from the home page's banner brings the own book back, with no failed call after it", async () => {
  await go("/settings?tab=book");
  await page.getByRole("button", { name: "Örnek verilerle dene" }).click();
  await page.getByRole("banner").getByText("Demo", { exact: true }).waitFor();
  await go("/");
  const banner = page.getByRole("status").filter({ hasText: "Demo defterindesiniz" });
  await banner.getByRole("button", { name: "Demo defterini kaldır" }).click();
  await banner.waitFor({ state: "detached" });
  await page.getByRole("heading", { name: "Ana Sayfa" }).waitFor();
  const workspace = await ok("get_workspace");
  assert.equal(workspace.activeBook.id, bookId);
  assert.equal(workspace.books.some((book) => book.isSample), false);
});

test("a calendar day cell names its item with the kind's title, as the day card does", async () => {
  const kasa = await addAccount(session, bookId, { kind: "CASH", name: "Kasa", openingAmount: "1.000" });
  const party = await ok("add_party", { bookId, input: { name: "Mehmet Demir", phone: null, company: null, note: null, role: null } });
  await ok("add_debt", {
    bookId,
    input: {
      origin: "LENT",
      partyId: party.id,
      amount: "400",
      date: localToday(),
      dueDate: localToday(),
      description: null,
      accountId: kasa.id,
      categoryId: null,
      idempotencyKey: "newcomer-debt",
    },
  });
  await ok("set_module_visible", { bookId, module: "calendar", visible: true });
  await go("/calendar");
  const grid = page.getByRole("group", { name: /takvimi$/ });
  const today = grid.getByRole("button", { name: /, 1 kalem$/ });
  await today.waitFor();
  assert.equal(await today.getByText("Mehmet Demir · tahsil edilecek", { exact: true }).count(), 1);
  assert.equal(await today.getByText("Mehmet Demir", { exact: true }).count(), 0);
});

test("the data check writes its count with the Turkish grouping", async () => {
  const before = (await ok("check_data")).entries;
  const [kasa] = await ok("list_accounts", { bookId, includeArchived: false });
  const [category] = await ok("list_categories", { bookId, income: false, includeArchived: false });
  const added = 1000;
  await Promise.all(
    Array.from({ length: added }, (_, index) =>
      addTransaction(session, bookId, {
        amount: "1",
        categoryId: category.id,
        accountId: kasa.id,
        idempotencyKey: `newcomer-${index}`,
      }),
    ),
  );
  const total = before + added;
  // Dots between the groups of three digits, counted from the right: 1004 is written 1.004.
  const grouped = String(total).replace(/\B(?=(\d{3})+$)/g, ".");
  assert.match(grouped, /^\d\.\d{3}$/);
  await go("/settings?tab=security");
  await page.getByRole("button", { name: "Şimdi denetle" }).click();
  await page.getByText(`${grouped} kayıt denetlendi; sorun bulunmadı.`, { exact: true }).waitFor();
});

test("at 800 pixels of height the menu of a book with every module scrolls, and every entry can be reached", async () => {
  const modules = ["accounts", "debts", "loans", "people", "calendar", "recurring", "budget", "farm", "livestock", "activities", "goals", "gold"];
  for (const module of modules) await ok("set_module_visible", { bookId, module, visible: true });
  // A second real book brings "Tüm Defterler"; the first stays the active one.
  await ok("create_book", { profiles: ["personal"], name: "Dükkân", currency: null });
  await ok("set_active_book", { bookId });
  await page.setViewportSize({ width: 1280, height: 800 });
  // A fresh page, so that the workspace with the new modules is read anew.
  await page.goto("about:blank");
  await go("/");
  const menu = page.getByRole("navigation", { name: "Ana menü" });
  const links = menu.getByRole("link");
  await menu.getByRole("link", { name: "Yardım" }).waitFor();
  assert.equal(await links.count(), 20);
  const inView = async (locator) => {
    const box = await locator.boundingBox();
    return box !== null && box.y >= 0 && box.y + box.height <= 800;
  };
  // The menu's foot stays on screen, and the wheel over the menu brings its last entries up.
  assert.ok(await inView(page.getByRole("button", { name: "Menüyü daralt" })));
  const help = menu.getByRole("link", { name: "Yardım" });
  const box = await menu.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, 2000);
  await page.waitForFunction(() => {
    const link = [...document.querySelectorAll("nav a")].find((a) => a.textContent === "Yardım");
    return link && link.getBoundingClientRect().bottom <= window.innerHeight;
  });
  assert.ok(await inView(menu.getByRole("link", { name: "Ayarlar" })));
  assert.ok(await inView(page.getByRole("button", { name: "Menüyü daralt" })));
  await help.click();
  await page.getByRole("heading", { level: 1, name: "Yardım" }).waitFor();

  // Reached another way, the screen's entry scrolls into the menu's view on its own, also back at the top.
  for (const [route, entry] of [["/", "Ana Sayfa"], ["/settings", "Ayarlar"], ["/income", "Gelirler"]]) {
    await go(route);
    const link = menu.getByRole("link", { name: entry });
    await page.waitForFunction((name) => {
      const found = [...document.querySelectorAll("nav a")].find((a) => a.textContent === name);
      return found?.getAttribute("aria-current") === "page";
    }, entry);
    assert.ok(await inView(link), entry);
  }
});
