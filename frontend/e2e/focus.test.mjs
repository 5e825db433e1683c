// Keyboard focus around the panels and dialogs in a real browser: each one is opened from the keyboard, closed once
// with Escape and once with its own close control, and the focus must be back on the control that opened it.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openSession, closeSession, localToday, sessionHelpers, setUpBook, addAccount, addTransaction } from "./helpers.mjs";

let session, page, bookId;
let ok, go;

before(async () => {
  session = await openSession();
  ({ page } = session);
  ({ ok, go } = sessionHelpers(session));
  bookId = await setUpBook(session);
  for (const module of ["recurring", "budget", "goals", "gold", "activities", "loans", "debts", "people"]) {
    await ok("set_module_visible", { bookId, module, visible: true });
  }
  const kasa = await addAccount(session, bookId, { kind: "CASH", name: "Kasa", openingAmount: "5.000" });
  await addAccount(session, bookId, { kind: "BANK", name: "Banka", openingAmount: "5.000" });
  const [market] = await ok("list_categories", { bookId, income: false, includeArchived: false });
  await addTransaction(session, bookId, {
    amount: "120",
    categoryId: market.id,
    accountId: kasa.id,
    description: "Pazar alışverişi",
    idempotencyKey: "focus-1",
  });
  await ok("add_recurring", {
    bookId,
    input: {
      income: false,
      name: "Aidat",
      amount: "300",
      categoryId: market.id,
      accountId: kasa.id,
      unit: "MONTH",
      every: 1,
      startDate: localToday(),
      endDate: null,
      autoPost: false,
      note: null,
      partyId: null,
      activityId: null,
      vat: null,
    },
    today: localToday(),
  });
  // A second book brings the books card's list with its "Sil: …" buttons; the first stays active.
  await ok("create_book", { profiles: ["family"], name: "Aile", currency: null });
  await ok("set_active_book", { bookId });
});
after(() => closeSession(session));

/** Waits until the focus stands on the element of the locator; false when it never does (half a minute, however busy). */
async function focusReturnsTo(locator) {
  const element = await locator.elementHandle();
  return page
    .waitForFunction((target) => document.activeElement === target, element, { timeout: 30_000 })
    .then(() => true)
    .catch(() => false);
}

async function describeFocus() {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return "the page body";
    return `${active.tagName.toLowerCase()} "${(active.getAttribute("aria-label") ?? active.textContent ?? "").trim().slice(0, 60)}"`;
  });
}

/** Opens the dialog from the keyboard on its opener, which has the focus; the dialog, once shown. */
async function openFromKeyboard(opener, dialogName) {
  await opener.focus();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name: dialogName });
  await dialog.waitFor();
  return dialog;
}

const SIDE_PANEL_CLOSE = "Kapat";

// route, the opener's accessible name, the dialog's name, its close control's name
const CASES = [
  ["/", "Gelir ekle", "Gelir ekle", SIDE_PANEL_CLOSE],
  ["/", "Gider ekle", "Gider ekle", SIDE_PANEL_CLOSE],
  ["/expense", "Düzenle: Pazar alışverişi", "Gideri düzenle", SIDE_PANEL_CLOSE],
  ["/accounts", "Hesap ekle", "Hesap ekle", SIDE_PANEL_CLOSE],
  ["/accounts", "Düzenle: Kasa", "Hesabı düzenle", SIDE_PANEL_CLOSE],
  ["/accounts", "Para aktar", "Hesaplar arası transfer", SIDE_PANEL_CLOSE],
  ["/people", "Kişi ekle", "Kişi ekle", SIDE_PANEL_CLOSE],
  ["/debts", "Alacak ekle", "Alacak ekle", SIDE_PANEL_CLOSE],
  ["/debts", "Borç ekle", "Borç ekle", SIDE_PANEL_CLOSE],
  ["/loans", "Kredi ekle", "Kredi ekle", SIDE_PANEL_CLOSE],
  ["/recurring", "Düzenli gider ekle", "Düzenli gider ekle", "Vazgeç"],
  ["/recurring", "Aidat: aç", "Düzenli kalem", SIDE_PANEL_CLOSE],
  ["/recurring", "Aidat: kaydet", "Kaydet", "Vazgeç"],
  ["/budget", "Aylık sınır koy", "Aylık harcama sınırı", SIDE_PANEL_CLOSE],
  ["/goals", "Hedef ekle", "Hedef ekle", "Vazgeç"],
  ["/gold", "Altın alışı", "Altın alışı", "Vazgeç"],
  ["/activities", "Faaliyet ekle", "Faaliyet ekle", "Vazgeç"],
  ["/settings?tab=book", "Başka bir defter aç", "Başka bir defter aç", "Kapat"],
  ["/settings?tab=book", "Sil: Aile", "“Aile” defteri kalıcı olarak silinsin mi?", "Vazgeç"],
  ["/settings?tab=categories", "Birleştir: Market", "“Market” başka bir kategoriyle birleştirilsin mi?", "Kapat"],
  ["/settings?tab=history", "Bu kaydın bütün geçmişi", "Kaydın geçmişi", "Kapat"],
];

for (const [route, openerName, dialogName, closeName] of CASES) {
  test(`${route} · ${openerName}: the focus comes back after Escape and after "${closeName}"`, async () => {
    await go(route);
    const opener = page.getByRole("main").getByRole("button", { name: openerName, exact: true }).first();
    await opener.waitFor();

    await openFromKeyboard(opener, dialogName);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    assert.ok(await focusReturnsTo(opener), `after Escape the focus is on ${await describeFocus()}`);

    const dialog = await openFromKeyboard(opener, dialogName);
    const close = dialog.getByRole("button", { name: closeName, exact: true }).last();
    await close.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    assert.ok(await focusReturnsTo(opener), `after "${closeName}" the focus is on ${await describeFocus()}`);
  });
}

test("a sheet that hands over to its edit form closes; closing the form takes the focus to the sheet's opener", async () => {
  await go("/recurring");
  const opener = page.getByRole("button", { name: "Aidat: aç" });
  const sheet = await openFromKeyboard(opener, "Düzenli kalem");
  await sheet.getByRole("button", { name: "Düzenle" }).click();
  await page.getByRole("dialog", { name: "Düzenli kalemi düzenle" }).waitFor();
  await page.keyboard.press("Escape");
  await page.getByRole("dialog").waitFor({ state: "detached" });
  assert.ok(await focusReturnsTo(opener), `the focus is on ${await describeFocus()}`);
});
