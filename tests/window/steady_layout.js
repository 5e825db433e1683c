// Goes through the dialogs, panels and screens as a user does and reports
// what moved under the pointer, as laid out by the window's own engine. Run
// by steady_layout_test.py as the window's self-test script (the body of an
// async function), after page_waits.js (wait, frames, acted, settled). The test does
// what a hand does on its word: "click X Y" clicks at that place of the
// screen, "wheel DIRECTION 1 X Y" turns the wheel one notch there, "shot NAME"
// takes a picture; the page sees the real events. The last line is
// "result <JSON>": {moves: [...], unseen: [...], wrapped: [...]}, each an
// empty list when all was well, what was done where (checked), and the
// presses and notches that something else came under before they landed
// (missed), each kept from the page and made again.
const say = (text) => window.webkit.messageHandlers.orvantaSelftest.postMessage(String(text));
const until = async (find, what, ms = 60000) => {
  for (const end = performance.now() + ms; performance.now() < end; await wait(40)) {
    const found = find();
    if (found) return found;
  }
  throw new Error("no " + what + " on " + location.hash);
};
const text = (node) => node.textContent.replace(/\s+/g, " ").trim();
const named = (root, selector, name) => [...root.querySelectorAll(selector)].find((n) => text(n) === name && visible(n));
const visible = (node) => {
  const box = node.getBoundingClientRect();
  return box.width >= 2 && box.height >= 2;
};
const topDialog = () => [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].pop() ?? null;
const within = (node, target) => target instanceof Node && (target === node || node.contains(target));

const moves = [];
const checked = {};
const unseen = [];
const wrapped = [];
const missed = [];

/** A picture of the screen as it stands (taken when the test is asked for pictures): the test moves the pointer once it has it. */
async function picture(name) {
  await settled();
  const moved = new Promise((resolve) => {
    const seen = (event) => {
      if (!event.isTrusted) return;
      window.removeEventListener("mousemove", seen, true);
      resolve();
    };
    window.addEventListener("mousemove", seen, true);
  });
  say("shot " + name);
  await Promise.race([moved, wait(60000)]);
  acted();
}

// The real pointer: the page's corner is the window's, and the window fills the screen from its top left corner
// until the first event of the pointer tells where the page stands on the screen.
let corner = null;
const onScreen = ([x, y]) => `${x + (corner?.x ?? 0)} ${y + (corner?.y ?? 0)}`;

/** A press or notch that was sent but did not land where it was meant to: it was kept from the page. */
class Missed extends Error {}

/**
 * What the real pointer is meant for: each press (from its button going down to its click) and each notch of the
 * wheel that lands outside `aimed.node` is kept from the page, so that a page that changed under the point after it
 * was measured gets nothing it was not meant to, and the press is made again once it stands still.
 */
let aimed = null;
let gesture = null;
function guard(event) {
  if (!event.isTrusted) return;
  corner ??= { x: event.screenX - event.clientX, y: event.screenY - event.clientY };
  if (event.type === "wheel") {
    // A notch may come as more than one event: those after the one waited for go where they land.
    const kept = aimed !== null && !within(aimed.node, event.target);
    if (kept) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
    aimed?.seen({ event, kept });
    return;
  }
  if ((event.type === "pointerdown" || event.type === "mousedown") && gesture?.phase !== "down")
    gesture = { kept: !aimed || !within(aimed.node, event.target), phase: "down", target: event.target, on: aimed };
  if (!gesture) return;
  if (gesture.kept) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }
  if (event.type === "pointerup" || event.type === "mouseup") {
    gesture.phase = "up";
    if (gesture.kept) gesture.on?.seen({ event, kept: true, target: gesture.target });
  }
  if (event.type === "click") {
    if (!gesture.kept) gesture.on?.seen({ event, kept: false, target: event.target });
    gesture = null;
  }
}
for (const type of ["pointerdown", "mousedown", "pointerup", "mouseup", "click", "wheel"])
  window.addEventListener(type, guard, { capture: true, passive: false });

/** Scrolls `node` into view where it is not, as a user scrolls to a control below the fold before using it. */
async function bringIntoView(node) {
  if (inView(node)) return;
  node.scrollIntoView({ block: "nearest", behavior: "instant" });
  acted();
  await settled();
}

/**
 * The point of the screen where `node` is pressed (or, for `wheelAt`, turned): taken once the page has settled, in
 * view, and with `node` the element under it, so that what a toast, a dialog or a list still coming covers is never
 * aimed at. A toast of an earlier step that stands over the control is closed first, as a user would.
 */
async function aim(node, { wheelAt = false, settle = true } = {}) {
  for (let tries = 0; ; tries++) {
    if (!node.isConnected) throw new Error(`"${text(node).slice(0, 40)}" left the page on ${location.hash}`);
    if (settle || tries > 0) await settled();
    if (!wheelAt) await bringIntoView(node);
    const box = node.getBoundingClientRect();
    const point = [Math.round(box.x + box.width / 2), Math.round(box.y + (wheelAt ? Math.min(box.height / 2, 300) : box.height / 2))];
    const over = document.elementFromPoint(...point);
    if (within(node, over)) return point;
    if (tries >= 20) throw new Error(`"${text(node).slice(0, 40)}" stays under "${over ? text(over).slice(0, 40) : "nothing"}" on ${location.hash}`);
    const close = over?.closest("[role=status]")?.querySelector("button[aria-label=Kapat]");
    if (close && !close.closest("[role=status]").contains(node)) {
      close.click();
      acted();
    } else await wait(250);
  }
}

/** Waits for what the guard saw of the pointer sent for `node`, at most a minute. */
async function sent(node, line) {
  const seen = new Promise((resolve) => (aimed = { node, seen: resolve }));
  say(line);
  const got = await Promise.race([seen, wait(60000).then(() => null)]);
  aimed = null;
  acted();
  return got;
}

/**
 * Presses `node` with the real pointer once; `ready` runs right before, after the point is taken. Throws Missed when
 * the press landed elsewhere (and was kept from the page).
 */
async function press(node, ready = () => {}) {
  const point = await aim(node);
  ready();
  const got = await sent(node, "click " + onScreen(point));
  if (!got) throw new Error(`the click on "${text(node)}" did not come`);
  const landing = `the click at ${point} meant for "${text(node).slice(0, 40)}" came on "${text(got.target).slice(0, 40)}"`;
  if (got.kept) throw new Missed(landing);
  // Its button went down on `node`: it came up elsewhere only where the press itself changed the page.
  if (!within(node, got.target)) throw new Error(landing);
}

/** Runs `attempt` until no press of it was missed, a few times at most. */
async function again(attempt) {
  for (let n = 1; ; n++) {
    try {
      return await attempt();
    } catch (error) {
      if (!(error instanceof Missed) || n >= 5) throw error;
      missed.push(`${location.hash}: ${error.message}`);
    }
  }
}
const click = (node) => again(() => press(node));

/** The act of a step that presses `node`. */
const pressing = (node) => (ready) => press(node, ready);
/** The act of a step that picks `value` in the drop-down `select`, as React sees a choice. */
const picking = (select, value) => async (ready) => {
  await bringIntoView(select);
  await settled();
  ready();
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(select, value);
  select.dispatchEvent(new Event("change", { bubbles: true }));
  acted();
};

/**
 * Turns the wheel `notches` notches with the pointer over `node`, one at a time, each once the one before it is seen
 * (notches that queue up may reach the page as one); then waits until every scroller stands still.
 */
async function wheel(direction, notches, node) {
  for (let n = 0; n < notches; n++) {
    let settle = n === 0;
    await again(async () => {
      // The page is settled before the first notch, and again after one that missed; the ones between go on at once.
      const point = await aim(node, { wheelAt: true, settle });
      settle = true;
      const got = await sent(node, `wheel ${direction} 1 ${onScreen(point)}`);
      if (!got) throw new Error(`notch ${n + 1} of ${notches} did not come`);
      if (got.kept) throw new Missed(`notch ${n + 1} at ${point} meant for "${text(node).slice(0, 40)}" came on "${text(got.event.target).slice(0, 40)}"`);
    });
  }
  // A wheel scrolls smoothly: the places are taken once every scroller has stood still for a few frames and a moment.
  const places = () => JSON.stringify([...document.querySelectorAll("*")].filter((n) => n.scrollTop || n.scrollLeft).map((n) => [n.scrollTop, n.scrollLeft]).concat([[scrollX, scrollY]]));
  let was = places();
  for (let still = 0, since = performance.now(), end = performance.now() + 60000; still < 6 || performance.now() - since < 200; ) {
    if (performance.now() > end) throw new Error(`the scrollers of ${location.hash} did not stop after the wheel`);
    await frames();
    const now = places();
    if (now !== was) [still, since] = [0, performance.now()];
    else still++;
    was = now;
  }
}

/** Where the frame around the screens stands: the top bar, the menu, and the page root's scroll. */
function frame() {
  const at = (selector) => {
    const node = document.querySelector(selector);
    if (!node) return null;
    const box = node.getBoundingClientRect();
    return `${Math.round(box.x)},${Math.round(box.y)}`;
  };
  return { "the top bar": at(".app-topbar"), "the menu": at(".app-sidebar"), "the page root's scroll": `${scrollX},${scrollY}` };
}
function frameMoves(where, before) {
  const after = frame();
  for (const [part, was] of Object.entries(before)) {
    if (after[part] !== was) moves.push(`${where}: ${part} ${was} → ${after[part]}`);
  }
}

/** How far the boxes that scroll around `node` are scrolled, added up. */
function scrolledBy(node) {
  let x = 0, y = 0;
  for (let up = node.parentElement; up; up = up.parentElement) {
    x += up.scrollLeft;
    y += up.scrollTop;
  }
  return { x, y };
}

/**
 * The place of every visible control, legend and message in `root` (a choice's unseen input is its label's): on the
 * screen, or with `inContent` where it stands in what scrolls, so that scrolling moves nothing.
 */
function boxes(root, inContent = false) {
  const out = new Map();
  for (const node of root.querySelectorAll("input:not([type=radio]), select, textarea, button, label, legend, [role=alert], [role=tab], li")) {
    if (!visible(node)) continue;
    const box = node.getBoundingClientRect();
    const by = inContent ? scrolledBy(node) : { x: 0, y: 0 };
    const name = node.getAttribute("aria-label") || text(node).slice(0, 40) || node.id || node.tagName;
    out.set(node, { name, x: box.x + by.x, y: box.y + by.y, right: box.right + by.x, bottom: box.bottom + by.y });
  }
  return out;
}
const off = (a, b) => Math.abs(a - b) >= 0.5;

/**
 * Does `act` and lists what moved that stood above the change: every control whose top was above the bottom of
 * `pivot` (the control acted on) must keep its place and size. A press that answers with messages (`answered`) may
 * scroll to bring the first of them into view, and must: the places are then taken in what scrolls. `act(ready)`
 * calls `ready` once the page has settled, right before it acts, so that the places before are those the change
 * starts from; a press that missed was kept from the page, and the step is taken again.
 */
async function step(where, what, root, pivot, act, answered = false) {
  let before, frameBefore, limit, had;
  const ready = () => {
    before = boxes(root, answered);
    frameBefore = frame();
    limit = pivot.getBoundingClientRect().bottom + (answered ? scrolledBy(pivot).y : 0);
    had = new Set(document.querySelectorAll("[role=alert]"));
  };
  await again(() => act(ready));
  await settled();
  if (answered) {
    const first = [...document.querySelectorAll("[role=alert]")].find((n) => !had.has(n) && visible(n));
    if (first && !inView(first)) {
      const box = first.getBoundingClientRect();
      unseen.push(`${where}, ${what}: "${text(first).slice(0, 60)}" stands at ${Math.round(box.top)}–${Math.round(box.bottom)}`);
    }
  }
  (checked[where] ??= []).push(what);
  const after = boxes(root, answered);
  for (const [node, was] of before) {
    const now = after.get(node);
    if (!now || was.y >= limit - 0.5) continue;
    if (off(now.x, was.x) || off(now.y, was.y) || off(now.right, was.right) || off(now.bottom, was.bottom))
      moves.push(`${where}, ${what}: "${was.name}" ${Math.round(was.x)},${Math.round(was.y)}–${Math.round(was.right)},${Math.round(was.bottom)} → ${Math.round(now.x)},${Math.round(now.y)}–${Math.round(now.right)},${Math.round(now.bottom)}`);
  }
  frameMoves(`${where}, ${what}`, frameBefore);
}

/** Whether the whole of `node` can be seen: inside the window and inside every box that clips it. */
function inView(node) {
  const box = node.getBoundingClientRect();
  if (box.top < -0.5 || box.bottom > innerHeight + 0.5 || box.left < -0.5 || box.right > innerWidth + 0.5) return false;
  for (let up = node.parentElement; up; up = up.parentElement) {
    const style = getComputedStyle(up);
    if (style.overflowY === "visible" && style.overflowX === "visible") continue;
    const clip = up.getBoundingClientRect();
    if (box.top < clip.top - 0.5 || box.bottom > clip.bottom + 0.5) return false;
  }
  return true;
}

/** The first choice of each group and the second entry of each drop-down, found anew after each step, then saving empty. */
async function explore(where, dialog) {
  const done = new Set();
  const form = dialog.querySelector("form") ?? dialog;
  const submit = form === dialog ? null : [...form.querySelectorAll("button[type=submit]")].find((b) => visible(b) && !b.disabled);
  if (submit) await step(where, "saving with nothing typed", dialog, submit, pressing(submit), true);
  for (let n = 0; n < 24; n++) {
    let next = null;
    // Each option of a short group (the kinds, the accounts, the rates), the first free one of a long group.
    for (const group of form.querySelectorAll("fieldset")) {
      const legend = text(group.querySelector("legend") ?? group);
      const options = [...group.querySelectorAll("label")].filter((l) => l.querySelector("input[type=radio]") && visible(l));
      const option = options.find((l) => {
        const input = l.querySelector("input[type=radio]");
        const key = options.length <= 4 ? `choice:${legend}:${text(l)}` : `choice:${legend}`;
        return !input.checked && !input.disabled && !done.has(key);
      });
      if (option) {
        const key = options.length <= 4 ? `choice:${legend}:${text(option)}` : `choice:${legend}`;
        next = { key, what: `choosing "${text(option)}" in "${legend}"`, pivot: option, act: pressing(option) };
        break;
      }
    }
    for (const select of next ? [] : form.querySelectorAll("select")) {
      if (done.has("select:" + select.id) || !visible(select) || select.options.length < 2 || select.disabled) continue;
      const option = select.options[select.selectedIndex === 1 ? 0 : 1];
      next = { key: "select:" + select.id, what: `picking "${option.text}" in ${select.id}`, pivot: select, act: picking(select, option.value) };
      break;
    }
    if (!next) break;
    done.add(next.key);
    await step(where, next.what, dialog, next.pivot, next.act);
  }
}

async function go(route) {
  location.hash = route;
  acted();
  await until(() => document.querySelector("main h1, .app-topbar h1"), "screen " + route);
  await settled();
}

async function openDialog(where, route, opener) {
  await go(route);
  const button = await until(
    () => named(document.querySelector("main"), "button", opener) ?? [...document.querySelectorAll(`main button[aria-label="${opener}"]`)].find(visible),
    `"${opener}" on ${route}`,
  );
  await click(button);
  const dialog = await until(() => topDialog(), where);
  await settled();
  return dialog;
}
async function closeDialog() {
  document.activeElement?.blur?.();
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  acted();
  await until(() => !topDialog(), "closed dialog");
}

// Each with the part it is gone through in: the centred dialogs, the side panels.
const dialogs = [
  ["the activity form", "/activities", "Faaliyet ekle", "dialogs"],
  ["the field form", "/farm", "Tarla ekle", "dialogs"],
  ["the herd form", "/livestock", "Hayvan grubu ekle", "dialogs"],
  ["the receivable form", "/debts", "Alacak ekle", "panels"],
  ["the payable form", "/debts", "Borç ekle", "panels"],
  ["the loan form", "/loans", "Kredi ekle", "panels"],
  ["the recurring expense form", "/recurring", "Düzenli gider ekle", "dialogs"],
  ["the recurring income form", "/recurring", "Düzenli gelir ekle", "dialogs"],
  ["the goal form", "/goals", "Hedef ekle", "dialogs"],
  ["the monthly limit form", "/budget", "Aylık sınır koy", "panels"],
  ["the category limit form", "/budget", "Kategori sınırı ekle", "panels"],
  ["the account form", "/accounts", "Hesap ekle", "panels"],
  ["the transfer form", "/accounts", "Para aktar", "panels"],
  ["the person form", "/people", "Kişi ekle", "panels"],
  ["the gold purchase form", "/gold", "Altın alışı", "dialogs"],
  ["the expense form", "/expense", "Gider ekle", "panels"],
  ["the income form", "/income", "Gelir ekle", "panels"],
  ["the new book dialog", "/settings?tab=book", "Başka bir defter aç", "dialogs"],
  ["the category merge dialog", "/settings?tab=categories", "Birleştir: Market", "dialogs"],
  ["the recurring item's record dialog", "/recurring", "Aidat: kaydet", "dialogs"],
];

const screens = [
  "/", "/income", "/expense", "/accounts", "/debts", "/loans", "/people", "/calendar", "/recurring", "/budget", "/farm",
  "/livestock", "/activities", "/goals", "/gold", "/all-books", "/reports", "/import", "/help", "/no-such-screen",
  ...["book", "categories", "backup", "security", "cancelled", "history", "appearance", "about"].map((tab) => `/settings?tab=${tab}`),
];

const phase = (name) => say("phase " + name);
// Which part of the screens this run goes through (the parts run side by side), and the recovery code of the lock
// the test put on before the start of the part that begins on the lock screen.
const { part, code: recoveryCode } = JSON.parse(mark);

/** Types into a field as React sees typing. */
function type(field, value) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
  field.dispatchEvent(new Event("input", { bubbles: true }));
  acted();
}
const byLabel = (root, label) => {
  const node = named(root, "label", label);
  return node && document.getElementById(node.htmlFor);
};
async function alertAfter(where, act) {
  const had = new Set(document.querySelectorAll("[role=alert]"));
  await act();
  const shown = await until(() => [...document.querySelectorAll("[role=alert]")].find((n) => !had.has(n) && visible(n)), "message " + where);
  await settled();
  if (!inView(shown)) {
    const box = shown.getBoundingClientRect();
    unseen.push(`${where}: "${text(shown).slice(0, 60)}" stands at ${Math.round(box.top)}–${Math.round(box.bottom)} in a window ${innerHeight} high`);
  }
}

/** Whether a text is drawn on one line: every line box of its text starts at the same height. */
function lines(node) {
  const range = document.createRange();
  range.selectNodeContents(node);
  return new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
}

// The lock screen, which the application starts on: a wrong recovery code, then the right one.
if (part === "dialogs") {
  phase("lock screen");
  await until(() => named(document, "button", "Parolamı unuttum"), "lock screen");
  await settled();
  await click(named(document, "button", "Parolamı unuttum"));
  await settled();
  const lockMain = document.querySelector("main");
  const resetButton = () => named(lockMain, "button", "Yeni parolayı kaydet ve kilidi aç");
  type(byLabel(lockMain, "Kurtarma kodu"), "AAAA-BBBB-CCCC-DDDD-EEEE");
  type(byLabel(lockMain, "Yeni parola"), "yeniparola");
  type(byLabel(lockMain, "Parolayı bir kez daha yazın"), "yeniparola");
  await settled();
  await alertAfter("the lock screen, a wrong recovery code", () => click(resetButton()));
  type(byLabel(lockMain, "Kurtarma kodu"), recoveryCode);
  await settled();
  await click(resetButton());
  const codeBox = await until(() => document.querySelector("[role=group][aria-label='Kurtarma kodu']"), "new recovery code");
  await settled();
  await picture("lock-screen-new-recovery-code");
  if (lines(codeBox) !== 1) wrapped.push(`the lock screen's new recovery code "${text(codeBox)}" takes ${lines(codeBox)} lines`);
  await click(named(document, "label", "Kodu not ettim"));
  await settled();
  await click(named(document, "button", "Devam et"));
}
await until(() => document.querySelector(".app-topbar"), "main screen");
await settled();
const main = document.querySelector("#main-content");

// The security tab: the lock is taken off, then a password too short is set.
if (part === "dialogs") {
  phase("security tab");
  await go("/settings?tab=security");
  await click(named(main, "button", "Kilidi kaldır"));
  await settled();
  type(byLabel(main, "Şimdiki parola"), "yeniparola");
  await settled();
  await click([...main.querySelectorAll("form button[type=submit]")].find(visible));
  await until(() => named(main, "button", "Parola belirle"), "lock removed");
  await settled();
  await click(named(main, "button", "Parola belirle"));
  await settled();
  type(byLabel(main, "Parola"), "kisa5");
  type(byLabel(main, "Parolayı bir kez daha yazın"), "kisa5");
  await settled();
  await alertAfter("the security tab, a password of 5 characters", () => click([...main.querySelectorAll("form button[type=submit]")].find(visible)));
  await picture("security-tab-short-password");
}

// The dialogs and panels: the first choices and an empty save.
for (const [where, route, opener, inPart] of dialogs) {
  if (inPart !== part) continue;
  phase(where);
  const dialog = await openDialog(where, route, opener);
  await explore(where, dialog);
  if (where === "the activity form" || where === "the expense form") await picture(where.replace(/ /g, "-") + "-explored");
  await closeDialog();
}

if (part === "screens") {
  // The import steps: the columns of a picked file, then the preview.
  phase("import steps");
  await go("/import");
  await click(named(main, "button", "Dosya seç"));
  await until(() => main.querySelector("select[id^=import-column-]"), "columns step");
  await settled();
  {
    const done = new Set();
    for (let n = 0; n < 12; n++) {
      const select = [...main.querySelectorAll("select")].find((s) => !done.has(s.id) && visible(s) && !s.disabled && s.options.length > 1);
      if (!select) break;
      done.add(select.id);
      const option = select.options[select.selectedIndex === 1 ? 0 : 1];
      await step("the import's columns step", `picking "${option.text}" in ${select.id}`, main, select, picking(select, option.value));
    }
    // Back to what the file's columns were read as, and on to the preview.
    await click(named(main, "button", "Başka dosya seç"));
    await click(await until(() => named(main, "button", "Dosya seç"), "first step"));
    const onward = await until(() => named(main, "button", "Kayıtları ön izle"), "columns step again");
    await settled();
    await click(onward);
    await until(() => [...main.querySelectorAll("button")].find((b) => /kaydı aktar$/.test(text(b))), "preview step");
    await settled();
    const done2 = new Set();
    for (let n = 0; n < 8; n++) {
      const group = [...main.querySelectorAll("fieldset")].find((g) => !done2.has(text(g.querySelector("legend") ?? g)) && visible(g));
      if (!group) break;
      done2.add(text(group.querySelector("legend") ?? group));
      const option = [...group.querySelectorAll("label")].find((l) => !l.querySelector("input:checked") && visible(l));
      if (!option) continue;
      await step("the import's preview step", `choosing "${text(option)}"`, main, option, pressing(option));
    }
}

// A choice on the scrolled backup tab.
phase("backup tab");
await go("/settings?tab=backup");
{
  const before = frame();
  await wheel("down", 4, main);
  for (const option of ["Haftada bir", "30 gün"]) {
    const label = named(main, "label", option);
    await step("the backup tab scrolled down", `choosing "${option}"`, main, label, pressing(label));
  }
  frameMoves("the backup tab scrolled down, after its choices", before);
  await picture("backup-tab-scrolled-after-choices");
}

// The settings tabs, each chosen in turn.
phase("settings tabs");
await go("/settings?tab=book");
for (const name of ["Kategoriler", "Yedekleme", "Güvenlik", "İptal edilen kayıtlar", "İşlem geçmişi", "Görünüm", "Hakkında", "Defter"]) {
  const tab = named(main, "[role=tab], button", name);
  await step("the settings tabs", `choosing "${name}"`, main.querySelector("[role=tablist]") ?? main, tab, pressing(tab));
}

// Sideways on every screen.
phase("sideways");
for (const route of screens) {
  await go(route);
  const before = frame();
  const scrolled = main.scrollLeft;
  await wheel("right", 10, main);
  frameMoves(`${route} after ten notches to the right`, before);
  if (main.scrollLeft !== scrolled) moves.push(`${route} after ten notches to the right: the content area scrolled ${main.scrollLeft - scrolled} px sideways`);
  main.scrollLeft = 0;
}
}

return "result " + JSON.stringify({ moves, unseen, wrapped, checked, missed });
