// The waits the window's self-test scripts share, put before a script's own
// text by its test (the whole runs as the body of one async function).
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

/**
 * Waits until the page has no call in flight and no animation that ends running, and the document has not changed
 * for a while since: the answers a step set off have come, however long they took, and are drawn. Bounded only so
 * that a step that never settles fails.
 */
async function settled() {
  let last = performance.now();
  const watch = new MutationObserver(() => (last = performance.now()));
  watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  const ending = (a) => a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity;
  const busy = () => window.__ORVANTA_BRIDGE__.inFlight() > 0 || document.getAnimations().some(ending);
  for (const end = performance.now() + 60000; (busy() || performance.now() - last < 250) && performance.now() < end; ) {
    if (busy()) last = performance.now();
    await wait(25);
  }
  watch.disconnect();
  await frames();
}
