// Forms that stay still under the pointer, in a real browser against the real back end: the box of every control of
// a form is taken before and after each choice, each typed value and each validation message, and none may move. A
// choice that brings fields of its own (a card's instalments, a deferred entry's party) may push what stands below
// it, never what stands above it or itself.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { openSession, closeSession, sessionHelpers, setUpBook, addAccount } from "./helpers.mjs";

let session, backend, page, bookId;
let ok, shot, go, panel;

before(async () => {
  session = await openSession();
  ({ backend, page } = session);
  ({ ok, shot, go, panel } = sessionHelpers(session));
  bookId = await setUpBook(session);
  await addAccount(session, bookId, { kind: "CASH", name: "Cüzdan", openingAmount: "5.000" });
  await addAccount(session, bookId, { kind: "BANK", name: "Banka", openingAmount: "20.000" });
  await addAccount(session, bookId, {
    kind: "CREDIT_CARD", name: "Kart", openingAmount: null, card: { limit: "20.000", statementDay: 5, dueDay: 15 },
  });
  await addAccount(session, bookId, { kind: "FOREIGN", name: "Dolar", currency: "USD", openingAmount: "100", openingRate: "30,00" });
});
after(() => closeSession(session));

/**
 * Every visible control of the form (fields, buttons, the choice boxes) by its node, with its place relative to the
 * form's own corner, so that scrolling the panel moves nothing.
 */
function boxes(form) {
  return form.evaluate((root) => {
    window.__steadyIds ??= new WeakMap();
    window.__steadyNext ??= 1;
    const corner = root.getBoundingClientRect();
    const out = {};
    for (const node of root.querySelectorAll("input, select, textarea, button, label")) {
      const box = node.getBoundingClientRect();
      if (box.width < 2 || box.height < 2) continue;
      if (!window.__steadyIds.has(node)) window.__steadyIds.set(node, window.__steadyNext++);
      const name = node.getAttribute("aria-label") || node.id || node.textContent.trim().slice(0, 40) || node.tagName;
      out[window.__steadyIds.get(node)] = { name, x: box.x - corner.x, y: box.y - corner.y, bottom: box.bottom - corner.y };
    }
    return out;
  });
}

/**
 * Waits until what the step set off has shown: the amount previews ask 250 ms after typing stops, their answers
 * and any other call come back, and the page draws the frame after.
 */
async function settled() {
  await sleep(300);
  for (let waited = 0; backend.pagePending > 0 && waited < 5000; waited += 20) await sleep(20);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function placeOf(form, locator) {
  const [corner, box] = await Promise.all([form.boundingBox(), locator.boundingBox()]);
  return { y: box.y - corner.y, bottom: box.y + box.height - corner.y };
}

/**
 * Runs the steps on the form and lists what moved: `[what, act]`, or `[what, act, target]` for a choice that brings
 * or takes fields of its own below `target`, the control it acts on.
 */
async function movesOf(form, steps) {
  const moves = [];
  for (const [what, act, target] of steps) {
    const before = await boxes(form);
    const below = target ? (await placeOf(form, target(form))).bottom : null;
    await act(form);
    await settled();
    const after = await boxes(form);
    for (const [id, was] of Object.entries(before)) {
      const now = after[id];
      if (!now || (Math.abs(now.x - was.x) < 0.5 && Math.abs(now.y - was.y) < 0.5)) continue;
      if (below !== null && was.y >= below - 0.5) continue;
      moves.push(`${what}: "${was.name}" ${Math.round(was.x)},${Math.round(was.y)} → ${Math.round(now.x)},${Math.round(now.y)}`);
    }
  }
  return moves;
}

const save = (form) => form.getByRole("button", { name: "Kaydet" }).click();
const choose = (group, option) => (form) => form.getByRole("group", { name: group }).getByText(option, { exact: true }).click();
const fill = (label, text) => (form) => form.getByLabel(label).fill(text);
const inGroup = (group) => (form) => form.getByRole("group", { name: group });

async function firstCategory(income) {
  const [category] = await ok("list_categories", { bookId, income, includeArchived: false });
  return category.name;
}

const forms = [
  {
    name: "the expense form",
    open: async () => {
      await go("/expense");
      await page.getByRole("button", { name: "Gider ekle" }).click();
      return panel("Gider ekle").locator("form");
    },
    steps: async () => {
      const category = await firstCategory(false);
      const account = "Para nereden çıktı?";
      return [
        ["saving with nothing typed", save],
        ["typing the amount", fill("Tutar", "120")],
        ["choosing a category", choose("Ne için?", category)],
        ["choosing another account", choose(account, "Banka")],
        ["choosing the card", choose(account, "Kart"), inGroup(account)],
        ["choosing three instalments", (form) => form.getByLabel("Taksit").selectOption({ label: "3 taksit" }), (form) => form.getByLabel("Taksit")],
        ["choosing the cash account", choose(account, "Cüzdan"), inGroup(account)],
        ["choosing the foreign account", choose(account, "Dolar"), inGroup(account)],
        ["saving without a rate", save],
        ["typing the rate", fill(/^Kur/, "34,50")],
        ["choosing the cash account again", choose(account, "Cüzdan"), inGroup(account)],
        ["choosing to pay later", choose(account, "Sonra ödeyeceğim (vadeli)"), inGroup(account)],
        ["saving without a person", save],
        ["choosing the bank", choose(account, "Banka"), inGroup(account)],
        ["choosing yesterday", (form) => form.getByRole("button", { name: "Dün" }).click()],
        ["typing a description", fill(/^Açıklama/, "Pazar")],
        ["ticking the repeat", (form) => form.getByLabel("Bu işlem düzenli tekrarlanıyor").check(), (form) => form.getByLabel("Bu işlem düzenli tekrarlanıyor")],
        ["choosing a custom interval", (form) => form.getByLabel("Ne sıklıkla tekrarlanıyor?").selectOption({ label: "Özel aralık" }), (form) => form.getByLabel("Ne sıklıkla tekrarlanıyor?")],
        ["typing an interval of 0 and saving", async (form) => {
          await form.getByLabel("Kaçta bir?").fill("0");
          await save(form);
        }],
        ["typing an interval of 5", fill("Kaçta bir?", "5")],
      ];
    },
  },
  {
    name: "the income form",
    open: async () => {
      await go("/income");
      await page.getByRole("button", { name: "Gelir ekle" }).click();
      return panel("Gelir ekle").locator("form");
    },
    steps: async () => {
      const category = await firstCategory(true);
      const account = "Para nereye girdi?";
      return [
        ["saving with nothing typed", save],
        ["choosing a category", choose("Ne için?", category)],
        ["typing the amount", fill("Tutar", "1.500")],
        ["choosing another account", choose(account, "Banka")],
        ["choosing to be paid later", choose(account, "Sonra alacağım (vadeli)"), inGroup(account)],
        ["saving without a person", save],
        ["choosing the cash account", choose(account, "Cüzdan"), inGroup(account)],
        ["choosing the foreign account", choose(account, "Dolar"), inGroup(account)],
        ["saving without a rate", save],
        ["typing the rate", fill(/^Kur/, "34,50")],
        ["choosing the bank", choose(account, "Banka"), inGroup(account)],
        ["choosing yesterday", (form) => form.getByRole("button", { name: "Dün" }).click()],
      ];
    },
  },
  {
    name: "the transfer form",
    open: async () => {
      await go("/accounts");
      await page.getByRole("button", { name: "Para aktar" }).click();
      return panel("Hesaplar arası transfer").locator("form");
    },
    steps: async () => [
      ["saving with nothing typed", save],
      ["choosing the sender", choose("Gönderen hesap", "Banka")],
      ["choosing the receiver", choose("Alan hesap", "Cüzdan")],
      ["typing the amount", fill("Tutar", "250")],
      ["choosing the card as receiver", choose("Alan hesap", "Kart"), inGroup("Alan hesap")],
      ["choosing the foreign account as receiver", choose("Alan hesap", "Dolar"), inGroup("Alan hesap")],
      ["saving without the received amount", save],
      ["typing the received amount", fill(/^Karşı hesaba geçen tutar/, "8")],
      ["choosing the cash account as receiver", choose("Alan hesap", "Cüzdan"), inGroup("Alan hesap")],
      ["choosing yesterday", (form) => form.getByRole("button", { name: "Dün" }).click()],
    ],
  },
];

/**
 * The steps of a form taken as it comes: saving with nothing typed, so that every message shows, then typing into
 * each text field, picking the second entry of each drop-down and each option of each choice group in turn (a
 * drop-down or a choice may bring fields of its own below it), so that the messages go. The fields are found anew
 * after each step.
 */
async function exploredMoves(form) {
  const moves = await movesOf(form, [["saving with nothing typed", save]]);
  const seen = new Set();
  for (;;) {
    const next = await form.evaluate((root, done) => {
      const visible = (node) => node.getBoundingClientRect().width > 2;
      for (const input of root.querySelectorAll("input[id], textarea[id]")) {
        const type = input.getAttribute("type") ?? "text";
        const key = `text:${input.id}`;
        if (["text", "search"].includes(type) && !input.readOnly && visible(input) && !done.includes(key)) {
          return { key, kind: "text", id: input.id, numeric: ["decimal", "numeric"].includes(input.inputMode) };
        }
      }
      for (const select of root.querySelectorAll("select[id]")) {
        const key = `select:${select.id}`;
        if (visible(select) && select.options.length > 1 && !done.includes(key)) {
          return { key, kind: "select", id: select.id, value: select.options[1].value };
        }
      }
      for (const group of root.querySelectorAll("fieldset")) {
        const legend = group.querySelector("legend")?.textContent?.trim() ?? "";
        const options = [...group.querySelectorAll("label:has(> input[type=radio]:not(:disabled))")].map((label) => label.textContent.trim());
        for (const option of options) {
          const key = `choice:${legend}:${option}`;
          if (legend !== "" && visible(group) && !done.includes(key)) return { key, kind: "choice", legend, option };
        }
      }
      return null;
    }, [...seen]);
    if (next === null) break;
    seen.add(next.key);
    if (next.kind === "text") {
      moves.push(...(await movesOf(form, [[`typing into ${next.id}`, (f) => f.locator(`#${next.id}`).fill(next.numeric ? "12" : "Deneme")]])));
    } else if (next.kind === "select") {
      const target = (f) => f.locator(`#${next.id}`);
      moves.push(...(await movesOf(form, [[`picking in ${next.id}`, (f) => target(f).selectOption(next.value), target]])));
    } else {
      const target = (f) => f.getByRole("group", { name: next.legend, exact: true }).first();
      const act = (f) => target(f).getByText(next.option, { exact: true }).click();
      moves.push(...(await movesOf(form, [[`choosing ${next.option} in ${next.legend}`, act, target]])));
    }
  }
  return moves;
}

// The other forms of the book: how each opens.
const otherForms = [
  ["the receivable form", "/debts", "Alacak ekle"],
  ["the payable form", "/debts", "Borç ekle"],
  ["the loan form", "/loans", "Kredi ekle"],
  ["the recurring expense form", "/recurring", "Düzenli gider ekle"],
  ["the recurring income form", "/recurring", "Düzenli gelir ekle"],
  ["the account form", "/accounts", "Hesap ekle"],
  ["the person form", "/people", "Kişi ekle"],
  ["the goal form", "/goals", "Hedef ekle"],
  ["the monthly limit form", "/budget", "Aylık sınır koy"],
  ["the category limit form", "/budget", "Kategori sınırı ekle"],
  ["the gold purchase form", "/gold", "Altın alışı"],
  ["the field form", "/farm", "Tarla ekle"],
];

for (const [name, route, button] of otherForms) {
  test(`no control of ${name} moves when another is chosen or a message comes or goes`, async () => {
    await go(route);
    await page.getByRole("button", { name: button, exact: true }).first().click();
    const form = page.getByRole("dialog").locator("form").first();
    await form.waitFor();
    assert.deepEqual(await exploredMoves(form), []);
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
  });
}

for (const { name, open, steps } of forms) {
  test(`no control of ${name} moves when another is chosen or a message comes or goes`, async () => {
    const form = await open();
    await form.waitFor();
    const moves = await movesOf(form, await steps());
    assert.deepEqual(moves, []);
    // The panel closes without saving.
    await page.keyboard.press("Escape");
  });
}

test("the income form before and after choosing a category", async () => {
  await go("/income");
  await page.getByRole("button", { name: "Gelir ekle" }).click();
  const form = panel("Gelir ekle").locator("form");
  await form.getByLabel("Tutar").fill("1.500");
  await save(form);
  await settled();
  await shot("steady-income-before-category");
  const before = await boxes(form);
  await choose("Ne için?", await firstCategory(true))(form);
  await sleep(300);
  await shot("steady-income-after-category");
  const after = await boxes(form);
  assert.deepEqual(
    Object.keys(before).filter((id) => after[id] && after[id].y !== before[id].y),
    [],
  );
  await page.keyboard.press("Escape");
});

/** Whether the whole of the element can be seen: inside the window and inside every box around it that clips. */
function wholeInView(locator) {
  return locator.evaluate((node) => {
    const box = node.getBoundingClientRect();
    if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth) return false;
    for (let up = node.parentElement; up; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX === "visible" && style.overflowY === "visible") continue;
      const clip = up.getBoundingClientRect();
      if (box.top < clip.top - 0.5 || box.bottom > clip.bottom + 0.5 || box.left < clip.left - 0.5 || box.right > clip.right + 0.5) return false;
    }
    return true;
  });
}

test("a save refused at the foot of a long panel brings its first message, at the form's head, into view; the page root never scrolls", async () => {
  await go("/expense");
  await page.getByRole("button", { name: "Gider ekle" }).click();
  const form = panel("Gider ekle").locator("form");
  await form.waitFor();
  // The click scrolls the panel down to the button, as a user does.
  await save(form);
  await settled();
  assert.ok(await wholeInView(form.getByText("Tutarı yazın. Örnek: 1.250,50")), "the amount's message is out of view");
  assert.deepEqual(await page.evaluate(() => [document.scrollingElement.scrollLeft, document.scrollingElement.scrollTop]), [0, 0]);
  await page.keyboard.press("Escape");
});
