// A message that answers a press is brought into view: a refused save's first field error, a command's failure in
// its notice, the wait after too many wrong tries. Such a message often appears far from the button pressed (at the
// top of a form scrolled to its save button, below the window's edge under a form), and the press then seemed to do
// nothing. Every alert, and every message marked to be revealed, is watched for as it appears (an alert also when its
// text changes: a new error in the same place); the first of those that appeared together, in the order of the page,
// is scrolled into view as little as it takes. A marked message whose text runs on (a countdown) is revealed once.
const ALERT = '[role="alert"]';
const MESSAGE = `${ALERT}, [data-reveal]`;

function shown(element: Element): boolean {
  const box = element.getBoundingClientRect();
  return element.isConnected && box.width > 0 && box.height > 0;
}

function firstInPage(elements: ReadonlySet<Element>): Element | null {
  let first: Element | null = null;
  for (const element of elements) {
    if (!shown(element)) continue;
    if (first === null || first.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_PRECEDING) first = element;
  }
  return first;
}

/** Watches `root` from now on; the function returned stops watching. */
export function revealMessages(root: Node): () => void {
  const appeared = new Set<Element>();
  let frame = 0;
  const reveal = () => {
    frame = 0;
    const first = firstInPage(appeared);
    appeared.clear();
    first?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  };
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      const target = record.target instanceof Element ? record.target : record.target.parentElement;
      const host = target?.closest(ALERT);
      if (host) appeared.add(host);
      for (const node of record.addedNodes) {
        if (!(node instanceof Element)) continue;
        if (node.matches(MESSAGE)) appeared.add(node);
        for (const inner of node.querySelectorAll(MESSAGE)) appeared.add(inner);
      }
    }
    // Laid out by the next frame: its place is known then.
    if (appeared.size > 0 && frame === 0) frame = requestAnimationFrame(reveal);
  });
  observer.observe(root, { childList: true, subtree: true, characterData: true });
  return () => {
    observer.disconnect();
    if (frame !== 0) cancelAnimationFrame(frame);
  };
}
