// Takes the box of every control of the income, expense and transfer forms
// before and after each first choice a user makes in a fresh form (a
// category, an account, a day) and reports what moved: "moves <JSON list>",
// empty when nothing did. Run by steady_form_test.py as the window's
// self-test script (the body of an async function), so that the layout is
// the window's own engine's. It runs after page_waits.js (wait, frames, acted, settled).
const until = async (find, what) => {
  for (const end = performance.now() + 60000; performance.now() < end; await wait(50)) {
    const found = find();
    if (found) return found;
  }
  throw new Error("no " + what);
};
const named = (selector, text) => [...document.querySelectorAll(selector)].find((n) => n.textContent.trim() === text);
const group = (form, legend) => [...form.querySelectorAll("fieldset")].find((f) => f.querySelector("legend")?.textContent.trim() === legend);

function boxes(form) {
  const corner = form.getBoundingClientRect();
  const out = new Map();
  for (const node of form.querySelectorAll("input, select, textarea, button, label")) {
    const box = node.getBoundingClientRect();
    if (box.width < 2 || box.height < 2) continue;
    const name = node.getAttribute("aria-label") || node.id || node.textContent.trim().slice(0, 40) || node.tagName;
    out.set(node, { name, x: box.x - corner.x, y: box.y - corner.y });
  }
  return out;
}

const chip = (legend, option) => (form) => {
  const field = group(form, legend);
  const label = option === null ? field.querySelector("label") : [...field.querySelectorAll("label")].find((l) => l.textContent.trim() === option);
  label.click();
};
const button = (text) => (form) => [...form.querySelectorAll("button, label")].find((n) => n.textContent.trim() === text).click();

const forms = [
  ["income", "#/income", "Gelir ekle", [["a category", chip("Ne için?", null)], ["an account", chip("Para nereye girdi?", "Banka")], ["yesterday", button("Dün")]]],
  ["expense", "#/expense", "Gider ekle", [["a category", chip("Ne için?", null)], ["an account", chip("Para nereden çıktı?", "Banka")], ["yesterday", button("Dün")]]],
  ["transfer", "#/accounts", "Para aktar", [["the sender", chip("Gönderen hesap", "Banka")], ["the receiver", chip("Alan hesap", "Cüzdan")]]],
];

await until(() => document.querySelector("main"), "main screen");
const moves = [];
for (const [name, route, opener, steps] of forms) {
  location.hash = route;
  acted();
  // The screen left behind may have a button of the same name until the new one is drawn.
  await settled();
  (await until(() => named("main button", opener), opener + " button")).click();
  const form = await until(() => document.querySelector("[role=dialog] form fieldset") && document.querySelector("[role=dialog] form"), name + " form");
  await settled();  // the panel's entrance and the form's first queries
  for (const [what, act] of steps) {
    const before = boxes(form);
    act(form);
    acted();
    await settled();
    const after = boxes(form);
    for (const [node, was] of before) {
      const now = after.get(node);
      if (now && (Math.abs(now.x - was.x) >= 0.5 || Math.abs(now.y - was.y) >= 0.5))
        moves.push(`${name}, choosing ${what}: "${was.name}" ${Math.round(was.x)},${Math.round(was.y)} → ${Math.round(now.x)},${Math.round(now.y)}`);
    }
  }
  document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  await until(() => !document.querySelector("[role=dialog]"), "closed " + name + " panel");
}
return "moves " + JSON.stringify(moves);
