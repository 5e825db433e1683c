// What the self-test scripts that drive a screen share, put before a script's
// own text by its test (the whole runs as the body of one async function).
// A script makes its `until` with untilWithin: how long a step may take by
// default, and how often the page is looked at meanwhile.
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const say = (text) => window.webkit.messageHandlers.orvantaSelftest.postMessage(String(text));
const untilWithin = (limit, every) => async (what, find, ms = limit) => {
  const end = Date.now() + ms;
  for (;;) {
    const found = find();
    if (found) return found;
    if (Date.now() > end) throw new Error("not seen in time: " + what);
    await wait(every);
  }
};
const text = (e) => (e.textContent || "").replace(/\u00a0/g, " ").trim();
const element = (selector, wanted) => [...document.querySelectorAll(selector)].find((e) => text(e) === wanted);
