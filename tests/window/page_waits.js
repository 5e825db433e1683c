// The waits the window's self-test scripts share, put before a script's own
// text by its test (the whole runs as the body of one async function).
// The script's own timers are the page's originals, which the watch of the page's timers below leaves alone.
const setTimer = window.setTimeout;
const clearTimer = window.clearTimeout;
const wait = (ms) => new Promise((r) => setTimer.call(window, r, ms));
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

// When the page last changed, was last busy, or was last acted on by the script (acted()), as far as can be seen.
let lastChange = performance.now();
new MutationObserver(() => (lastChange = performance.now())).observe(document.documentElement, {
  subtree: true, childList: true, attributes: true, characterData: true,
});

// The page's own work still to come. A timer due within a second is waited for until it has run (a value settling
// after typing, a line shown after a wait). A posted message counts as a change: React's scheduler goes on with a
// render it splits by posting one to itself, as it does for a change of screen, which draws nothing until it is done.
const soonTimers = new Set();
window.setTimeout = function (callback, delay, ...rest) {
  if (typeof callback !== "function" || !((Number(delay) || 0) <= 1000)) return setTimer.call(window, callback, delay, ...rest);
  const id = setTimer.call(window, function (...given) {
    soonTimers.delete(id);
    lastChange = performance.now();
    return callback.apply(this, given);
  }, delay, ...rest);
  soonTimers.add(id);
  return id;
};
window.clearTimeout = function (id) {
  soonTimers.delete(id);
  return clearTimer.call(window, id);
};
const post = MessagePort.prototype.postMessage;
MessagePort.prototype.postMessage = function (...args) {
  lastChange = performance.now();
  return post.apply(this, args);
};

// A call in flight, a timer soon due, or an animation that ends running.
const ending = (a) => a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity;
const busy = () => window.__ORVANTA_BRIDGE__.inFlight() > 0 || soonTimers.size > 0 || document.getAnimations().some(ending);
setInterval(() => busy() && (lastChange = performance.now()), 25);
/** Marks that the script has just done something to the page (typed, pressed, gone elsewhere): settled() waits from here. */
const acted = () => (lastChange = performance.now());

/**
 * One turn of each queue the page's own work waits in: a timer that is due, a posted message (where React's scheduler
 * runs the effects of a render, which may send the next command) and two drawn frames (the page's own frame callbacks,
 * and the style changes that start a transition).
 */
async function turn() {
  await wait(0);
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    post.call(channel.port2, null);
  });
  await frames();
}

/**
 * Waits until the page has no call in flight and no animation that ends running, nothing has changed for a while since
 * (the document, a call, an act of the script), and a turn of the page's queues changes nothing of that: the answers a
 * step set off have come, however long they took, what they set off in turn has run, and all is drawn. A stretch with a
 * call in flight counts as a change, so that an answer drawn a moment after it came is waited for too. Throws when the
 * page never settles.
 */
async function settled(what = location.hash) {
  for (const end = performance.now() + 60000; performance.now() < end; ) {
    if (busy()) lastChange = performance.now();
    if (performance.now() - lastChange < 250) {
      await wait(25);
      continue;
    }
    const mark = lastChange;
    await turn();
    if (!busy() && lastChange === mark) return;
  }
  throw new Error(`the page did not settle in a minute on ${what} (calls in flight: ${window.__ORVANTA_BRIDGE__.inFlight()}, timers due: ${soonTimers.size})`);
}
