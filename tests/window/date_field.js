// Reports the language the page is told the user reads, and lets the test
// type a date into a native date field as a user would: "language <JSON>",
// then "shown <left> <top> <width> <height>" (the place of a field showing
// 2026-12-28, for a screenshot), then "typing" once an empty field has the
// keyboard; the result is that field's value once the keyboard has left it
// again. Run by
// date_field_test.py as the window's self-test script (the body of an async
// function).
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const say = (text) => window.webkit.messageHandlers.orvantaSelftest.postMessage(String(text));
const root = () => document.getElementById("root");
for (let i = 0; i < 200 && !(root() && root().firstChild); i++) await wait(50);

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
const left = new Promise((resolve) => typed.addEventListener("blur", resolve, { once: true }));
typed.focus();
say("typing");
await Promise.race([left, wait(20000)]);
return JSON.stringify({ typed: typed.value });
