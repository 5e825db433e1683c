// Reports the language the page is told the user reads, and lets the test
// type a date into a native date field as a user would: "language <JSON>",
// then "shown <left> <top> <width> <height>" (the place of a field showing
// 2026-12-28, for a screenshot), then "typing" once an empty field has the
// focus, then "key <name>" for each key the page receives; the result is
// that field's value once the keys have moved the focus out of it. Run by
// date_field_test.py as the window's self-test script (the body of an async
// function).
const root = () => document.getElementById("root");
for (let i = 0; i < 1200 && !(root() && root().firstChild); i++) await wait(50);

// Above the page, at a fixed place, in a size that reads well on a screenshot.
const field = (top, value) => {
  const f = document.createElement("input");
  f.type = "date";
  f.value = value;
  Object.assign(f.style, {
    position: "fixed", left: "40px", top: top + "px", width: "400px", padding: "8px", fontSize: "32px",
    zIndex: "2147483647", background: "white", color: "black",
  });
  document.body.appendChild(f);
  return f;
};
const shown = field(40, "2026-12-28");
const typed = field(140, "");
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

say("language " + JSON.stringify({
  language: navigator.language,
  languages: navigator.languages,
  intl: new Intl.DateTimeFormat().resolvedOptions().locale,
}));
const r = shown.getBoundingClientRect();
say(["shown", r.left, r.top, r.width, r.height].map((v) => (typeof v === "number" ? Math.round(v) : v)).join(" "));
// The window's activation, when the test gives it the keyboard, may move the
// focus; the field takes it again at the first key (one that changes
// nothing), and only from then on does its blur end the typing.
let armed = false;
const left = new Promise((resolve) => {
  document.addEventListener("keydown", (e) => {
    if (!armed) {
      armed = true;
      typed.focus();
      typed.addEventListener("blur", resolve, { once: true });
    }
    say("key " + e.key);
  }, true);
});
typed.focus();
say("typing");
await Promise.race([left, wait(30000)]);
return JSON.stringify({ typed: typed.value });
