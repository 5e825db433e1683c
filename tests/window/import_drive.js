// Takes the import screen through a file of many rows and follows the run:
// each new reading of its progress bar is reported as "progress <percent>
// <left> <top> <width> <height>" (the bar's place in the window), and the
// result as the last line. Run by import_repaint_test.py as the
// window's self-test script (the body of an async function).
const until = untilWithin(120000, 50);
const startsWith = (selector, prefix) => [...document.querySelectorAll(selector)].find((e) => text(e).startsWith(prefix));
// A React-controlled select changes through the element's own value setter and a
// change event, once its options (which come from the book) are there.
const choose = async (label, pick) => {
  const control = element("label", label).control;
  const option = await until("the choice under " + label, () => [...control.options].find(pick));
  Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(control, option.value);
  control.dispatchEvent(new Event("change", { bubbles: true }));
};

await until("the main layout", () => document.querySelector("main"));
location.hash = "#/import";
(await until("the file button", () => element("button", "Dosya seç"))).click();
await until("the columns step", () => element("h2", "Sütunları eşleştir"));
await choose("Hesabı yazılmamış satırlar", (o) => text(o) === "Cüzdan");
await choose("Kategorisi yazılmamış giderler", (o) => o.value !== "");
(await until("the preview button", () => element("button", "Kayıtları ön izle"))).click();
await until("the preview", () => element("h2", "Kayıtların ön izlemesi"));
const mode = await until("the preview's figures or a choice", () =>
  element("label", "Artı tutarlar gelir, eksi tutarlar gider") || startsWith("button", "Onayla ve"));
if (!text(mode).startsWith("Onayla ve")) mode.click();
const run = await until("an enabled run button", () => {
  const b = startsWith("button", "Onayla ve");
  return b && !b.disabled ? b : null;
});
say("rows " + text(run));
run.click();
(await until("the confirmation", () => element("[role=dialog] button", "Aktar"))).click();

// Once the rows are being written (the import holds the database), a command
// that needs the database is sent and left waiting: the window must go on.
let last = null;
let waiting = null;
for (;;) {
  const done = [...document.querySelectorAll("h2, h3")].find((h) => / kayıt aktarıldı$/.test(text(h)));
  if (done) return "done " + text(done);
  const failed = element("p, div", "Aktarım yapılamadı");
  if (failed) return "failed " + text(failed.parentElement);
  const bar = document.querySelector("[role=progressbar]");
  const now = bar ? bar.getAttribute("aria-valuenow") : null;
  if (now !== null && now !== last) {
    if (waiting === null && Number(now) > 0) {
      const sent = Date.now();
      waiting = window.__ORVANTA_BRIDGE__.invoke("get_lock_status", {}).then(
        () => say("waited " + (Date.now() - sent)),
        () => say("waited " + (Date.now() - sent)),
      );
    }
    last = now;
    const r = bar.getBoundingClientRect();
    say(["progress", now, Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)].join(" "));
  }
  await wait(20);
}
