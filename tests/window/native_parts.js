// Takes the window through its native parts for native_parts_test.py, as the
// window's self-test script (the body of an async function), step by step:
// - "title <document.title>" on each of a few pages (the test reads the
//   window's native title meanwhile and answers with any key);
// - "date-field <left> <top> <width> <height>": a date field showing
//   2026-12-28, for the test to click on its day and type a new date;
//   "key <name>" for each key the page receives;
// - "typed <value>" once the keys have moved the focus out of the field;
// - "choose": the test clicks on the field's day again and then on a day of
//   the pop-up; "chosen <value>" once the field has it;
// - then asks for the import screen's file dialog, which the test closes;
//   the result is the pick's answer.
const until = untilWithin(60000, 20);
// The test answers a step with a key press.
let keys = 0;
document.addEventListener("keydown", (e) => {
  keys += 1;
  say("key " + e.key);
}, true);
const answered = async () => {
  const seen = keys;
  await until("the test's answer", () => keys > seen);
};

await until("the main layout", () => document.querySelector("main") && document.querySelector("h1"));
let before = null;
for (const path of ["/", "/settings", "/import", "/yok-boyle-bir-sayfa"]) {
  location.hash = "#" + path;
  // The layout names the page once it has rendered it.
  await until("the title of " + path, () => document.title !== "Orvanta" && document.title !== before, 5000)
    .catch(() => null);
  before = document.title;
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  say("title " + document.title);
  await answered();
}

// Above the page, at a fixed place, in a size that is easy to click.
const field = document.createElement("input");
field.type = "date";
field.value = "2026-12-28";
Object.assign(field.style, {
  position: "fixed", left: "40px", top: "40px", width: "400px", padding: "8px", fontSize: "32px",
  zIndex: "2147483647", background: "white", color: "black",
});
document.body.appendChild(field);
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const left = new Promise((resolve) => field.addEventListener("blur", resolve, { once: true }));
const r = field.getBoundingClientRect();
say(["date-field", r.left, r.top, r.width, r.height].map((v) => (typeof v === "number" ? Math.round(v) : v)).join(" "));
await Promise.race([left, wait(30000)]);
say("typed " + field.value);
const chosen = new Promise((resolve) => field.addEventListener("input", resolve, { once: true }));
say("choose");
await Promise.race([chosen, wait(30000)]);
say("chosen " + field.value);
field.remove();

const workspace = await window.__ORVANTA_BRIDGE__.invoke("get_workspace", {});
return await window.__ORVANTA_BRIDGE__.invoke("pick_import_file", {
  bookId: workspace.activeBook.id, title: "Aktarılacak dosyayı seçin", filterName: "Tablolar",
}).then((v) => "picked " + JSON.stringify(v), (e) => "pick failed " + JSON.stringify(e));
