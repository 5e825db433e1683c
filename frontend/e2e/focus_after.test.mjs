// Where the keyboard focus stands after an action that changes the screen, in a real browser against the real back
// end: it never falls to the page body (where the next Tab would start again from the top), it goes where the next
// key press is expected, and it never waits on a control that a second Enter would turn against what the first asked.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, sessionHelpers, setUpBook, addAccount, addTransaction } from "./helpers.mjs";

let session, page, bookId;
let ok, go, toast;

before(async () => {
  session = await openSession();
  ({ page } = session);
  ({ ok, go, toast } = sessionHelpers(session));
  bookId = await setUpBook(session);
  await ok("set_module_visible", { bookId, module: "debts", visible: true });
  const kasa = await addAccount(session, bookId, { kind: "CASH", name: "Kasa", openingAmount: "5.000" });
  await addAccount(session, bookId, { kind: "BANK", name: "Banka", openingAmount: "5.000" });
  const [market] = await ok("list_categories", { bookId, income: false, includeArchived: false });
  for (const [n, description] of ["Birinci", "İkinci", "Üçüncü"].entries()) {
    await addTransaction(session, bookId, { amount: "10", categoryId: market.id, accountId: kasa.id, description, idempotencyKey: `after-${n}` });
  }
  await ok("add_activity", {
    bookId,
    input: {
      kind: "PROJECT",
      name: "Düğün",
      ...Object.fromEntries(
        ["parentId", "startDate", "endDate", "note", "partyId", "measure", "ownership", "season", "output", "outputUnit", "outputDate", "agreed"].map(
          (key) => [key, null],
        ),
      ),
    },
  });
  // Three books for the switcher; the first stays active.
  await ok("create_book", { profiles: ["family"], name: "Aile", currency: null });
  await ok("create_book", { profiles: ["business"], name: "İş", currency: null });
  await ok("set_active_book", { bookId });
});
after(() => closeSession(session));

/** The element that has the focus, in words for a failed assertion. */
function describeFocus(target = page) {
  return target.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return "the page body";
    const name = active.getAttribute("aria-label") ?? active.textContent ?? "";
    return `${active.tagName.toLowerCase()}${active.id ? `#${active.id}` : ""} "${name.trim().slice(0, 60)}"`;
  });
}

/** Waits until `holds(arg)`, run in the page, is true; false when it is not within ten seconds. */
async function focusComesTo(holds, arg = null, target = page) {
  return target
    .waitForFunction(holds, arg, { timeout: 10_000 })
    .then(() => true)
    .catch(() => false);
}

/** Waits until the focus stands on the element of the locator; false when it does not within ten seconds. */
async function focusIsOn(locator) {
  const element = await locator.elementHandle();
  return focusComesTo((target) => document.activeElement === target, element);
}

/** The label of the focused control starts with `text`. */
const focusedLabelStartsWith = (text) => document.activeElement?.labels?.[0]?.textContent?.startsWith(text) === true;

async function press(locator, key = "Enter") {
  await locator.focus();
  await page.keyboard.press(key);
}

test("Ctrl+B leaves the focus on the menu entry it stood on, collapsed and expanded", async () => {
  await go("/");
  const menu = page.getByRole("navigation", { name: "Ana menü" });
  await press(menu.getByRole("link", { name: "Hesaplar" }), "Control+b");
  await page.locator('aside[data-collapsed="true"]').waitFor();
  const onEntry = () => document.activeElement?.getAttribute("href") === "#/accounts";
  assert.ok(await focusComesTo(onEntry), `collapsed, the focus is on ${await describeFocus()}`);
  await page.keyboard.press("Control+b");
  await page.locator('aside[data-collapsed="false"]').waitFor();
  assert.ok(await focusComesTo(onEntry), `expanded, the focus is on ${await describeFocus()}`);
});

test("the book switcher keeps the focus through each switch, so the arrows reach every book", async () => {
  await go("/");
  const switcher = page.getByRole("combobox", { name: "Defter" });
  const order = await switcher.locator("option").evaluateAll((options) => options.map((option) => Number(option.value)));
  assert.equal(order.length, 3);
  try {
    await ok("set_active_book", { bookId: order[0] });
    await page.reload();
    await switcher.focus();
    for (const next of order.slice(1)) {
      await page.keyboard.press("ArrowDown");
      for (let waited = 0; (await ok("get_workspace")).activeBook.id !== next && waited < 10_000; waited += 50) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      assert.equal((await ok("get_workspace")).activeBook.id, next, "the arrow has not reached the next book");
      await page.getByRole("heading", { level: 1, name: "Ana Sayfa" }).waitFor();
      assert.ok(await focusIsOn(switcher), `after switching to book ${next} the focus is on ${await describeFocus()}`);
    }
  } finally {
    await ok("set_active_book", { bookId });
    await page.reload();
  }
});

test("cancelling an entry from its panel puts the focus on the row that followed it", async () => {
  await go("/expense");
  const table = page.getByRole("table");
  await table.getByRole("button", { name: "Düzenle: İkinci" }).waitFor();
  const names = await table.getByRole("button", { name: /^Düzenle: / }).evaluateAll((buttons) => buttons.map((b) => b.getAttribute("aria-label")));
  const next = names[names.indexOf("Düzenle: İkinci") + 1];
  assert.ok(next, `no row follows İkinci in ${names.join(", ")}`);
  await press(table.getByRole("button", { name: "Düzenle: İkinci" }));
  const panel = page.getByRole("dialog", { name: "Gideri düzenle" });
  await press(panel.getByRole("button", { name: "Kaydı iptal et" }));
  await toast("Kayıt iptal edildi.");
  await table.getByRole("button", { name: "Düzenle: İkinci" }).waitFor({ state: "detached" });
  assert.ok(await focusIsOn(table.getByRole("button", { name: next })), `the focus is on ${await describeFocus()}`);
});

// The route, the button pressed, and the field the focus must go to (by id) or the button it must stay on.
const OPENERS = [
  ["/settings?tab=security", "Parola belirle", { field: "lock-card-new" }],
  ["/settings?tab=security", "Dönem kilitle", { field: "period-lock-date" }],
  ["/settings?tab=backup", "Şimdi yedek al", { stays: true, toast: "Yedek alındı." }],
];

for (const [route, name, where] of OPENERS) {
  test(`${route} · "${name}": the focus goes ${where.stays ? "nowhere else" : "into the form it opens"}`, async () => {
    await go(route);
    const button = page.getByRole("main").getByRole("button", { name, exact: true });
    await press(button);
    if (where.toast) await toast(where.toast);
    const arrived = where.stays ? await focusIsOn(button) : await focusComesTo((id) => document.activeElement?.id === id, where.field);
    assert.ok(arrived, `the focus is on ${await describeFocus()}`);
  });
}

test("closing the lock card's form or the period-lock form gives the focus back to the button that opened it", async () => {
  await go("/settings?tab=security");
  for (const name of ["Parola belirle", "Dönem kilitle"]) {
    const opener = page.getByRole("main").getByRole("button", { name, exact: true });
    await press(opener);
    await focusComesTo(() => document.activeElement?.tagName === "INPUT");
    await press(page.getByRole("main").getByRole("button", { name: "Vazgeç" }));
    assert.ok(await focusIsOn(opener), `after "Vazgeç" of "${name}" the focus is on ${await describeFocus()}`);
  }
});

// In a side panel: the route, the panel's opener, the panel, the button that reveals a field, the field's label.
const REVEALS = [
  ["/", "Gelir ekle", "Gelir ekle", "Kişi ekle", "Yeni kişinin adı"],
  ["/expense", "Gider ekle", "Gider ekle", "Bir faaliyete bağla", "Faaliyet"],
  ["/accounts", "Para aktar", "Hesaplar arası transfer", "Masraf ekle", "Transfer masrafı"],
];

for (const [route, opener, panelName, reveal, label] of REVEALS) {
  test(`"${reveal}" in "${panelName}" puts the focus on the field it reveals`, async () => {
    await go(route);
    await press(page.getByRole("main").getByRole("button", { name: opener, exact: true }));
    const panel = page.getByRole("dialog", { name: panelName });
    await press(panel.getByRole("button", { name: reveal }));
    assert.ok(await focusComesTo(focusedLabelStartsWith, label), `the focus is on ${await describeFocus()}`);
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
  });
}

test("the receivable and payable panels open with the focus on their first field", async () => {
  await go("/debts");
  for (const name of ["Alacak ekle", "Borç ekle"]) {
    await press(page.getByRole("main").getByRole("button", { name, exact: true }));
    const panel = page.getByRole("dialog", { name });
    await panel.waitFor();
    const first = panel.getByRole("radio", { checked: true }).first();
    assert.ok(await focusIsOn(first), `"${name}" opens with the focus on ${await describeFocus()}`);
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
  }
});

// A half-filled panel, and a shortcut that would leave the screen.
const SHORTCUTS = [
  ["/", "Gelir ekle", "Control+Comma"],
  ["/expense", "Gider ekle", "Control+1"],
];

for (const [route, name, shortcut] of SHORTCUTS) {
  test(`${shortcut} with a half-filled "${name}" panel keeps the panel and what was typed`, async () => {
    await go(route);
    await press(page.getByRole("main").getByRole("button", { name, exact: true }));
    const panel = page.getByRole("dialog", { name });
    await panel.getByLabel("Tutar").fill("250");
    await page.keyboard.press(shortcut);
    // A keyboard shortcut is handled at once; a screen change would have begun by the time the back end answers.
    await ok("get_workspace");
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal(new URL(page.url()).hash, `#${route}`);
    assert.equal(await panel.getByLabel("Tutar").inputValue(), "250");
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
  });
}

test("the settings tabs move with the arrow keys, Home and End", async () => {
  await go("/settings?tab=book");
  const tabs = page.getByRole("tablist", { name: "Ayarlar" });
  const names = await tabs.getByRole("tab").allTextContents();
  const steps = [
    ["ArrowRight", names[1]],
    ["ArrowLeft", names[0]],
    ["ArrowLeft", names[names.length - 1]],
    ["ArrowRight", names[0]],
    ["End", names[names.length - 1]],
    ["Home", names[0]],
  ];
  await tabs.getByRole("tab", { name: names[0] }).focus();
  for (const [key, expected] of steps) {
    await page.keyboard.press(key);
    const tab = tabs.getByRole("tab", { name: expected, exact: true });
    assert.ok(await focusIsOn(tab), `after ${key} the focus is on ${await describeFocus()}, not "${expected}"`);
    const selected = await tabs
      .getByRole("tab", { name: expected, exact: true, selected: true })
      .waitFor({ timeout: 10_000 })
      .then(() => true)
      .catch(() => false);
    assert.ok(selected, `after ${key} "${expected}" is not selected`);
  }
});

test("the books' rows name their book on every button, and Enter in the deletion's name field deletes it", async () => {
  await go("/settings?tab=book");
  const list = page.getByRole("list", { name: "Defterler" });
  for (const name of ["Ev", "Aile", "İş"]) await list.getByRole("button", { name: `Sil: ${name}`, exact: true }).waitFor();
  await press(list.getByRole("button", { name: "Sil: İş", exact: true }));
  const dialog = page.getByRole("dialog", { name: "“İş” defteri kalıcı olarak silinsin mi?" });
  await dialog.getByRole("textbox").fill("İş");
  await page.keyboard.press("Enter");
  await toast("Defter silindi. Silmeden önce yedeği alındı.");
  assert.deepEqual((await ok("get_workspace")).books.map((book) => book.name).sort(), ["Aile", "Ev"]);
});

test("after trying the demo, the focus is not on the button that removes it; removing it from the banner keeps the focus in the page", async () => {
  await go("/settings?tab=book");
  await press(page.getByRole("main").getByRole("button", { name: "Örnek verilerle dene" }));
  const banner = page.getByRole("status").filter({ hasText: "Demo defterindesiniz" });
  await banner.waitFor();
  // Not the page body, and no button: the one that stood in the demo card's place would remove the demo at once.
  const harmless = () => document.activeElement !== null && document.activeElement !== document.body && document.activeElement.tagName !== "BUTTON";
  assert.ok(await focusComesTo(harmless), `the focus is on ${await describeFocus()}`);

  await press(banner.getByRole("button", { name: "Demo defterini kaldır" }));
  await banner.waitFor({ state: "detached" });
  assert.ok(await focusComesTo(() => document.activeElement !== null && document.activeElement !== document.body), `the focus is on ${await describeFocus()}`);
});

// The first run, on a data folder of its own each (last here: its session takes over the watch of the page's calls).
// Each step: the button pressed, and the heading of the screen that takes the place of the one it stood in.
const FIRST_RUN = [
  [["Başla", "Ana Sayfa"]],
  [
    ["Önce örnek verilerle denemek istiyorum", "Ana Sayfa"],
    // The demo's banner before any book of the user's leads back to the first run.
    ["Demoyu kaldır ve kendi defterimi oluştur", "Orvanta'ya hoş geldiniz"],
  ],
];

for (const steps of FIRST_RUN) {
  test(`the first run's "${steps[0][0]}" leaves the focus in each screen that follows`, async () => {
    const own = await openSession();
    try {
      await sessionHelpers(own).go("/");
      await own.page.getByRole("radio").first().focus();
      await own.page.keyboard.press("Space");
      for (const [name, heading] of steps) {
        await own.page.getByRole("button", { name, exact: true }).focus();
        await own.page.keyboard.press("Enter");
        await own.page.getByRole("heading", { level: 1, name: heading }).waitFor();
        const inPage = () => document.activeElement !== null && document.activeElement !== document.body;
        assert.ok(await focusComesTo(inPage, null, own.page), `after "${name}" the focus is on ${await describeFocus(own.page)}`);
      }
    } finally {
      await closeSession(own);
    }
  });
}
