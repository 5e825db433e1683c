// Which message is brought into view when messages appear: the layout is the window's (see the window test
// window_steady_layout); here each box is given a size so that it counts as shown.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { revealMessages } from "./revealMessages";

let stop: () => void;
let revealed: string[];

beforeEach(() => {
  revealed = [];
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    return this.hidden ? new DOMRect(0, 0, 0, 0) : new DOMRect(0, 0, 100, 20);
  });
  HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
    revealed.push(this.id);
  };
  stop = revealMessages(document.body);
});
afterEach(() => {
  stop();
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
function element(html: string): HTMLElement {
  const holder = document.createElement("div");
  holder.innerHTML = html;
  return holder.firstElementChild as HTMLElement;
}

describe("revealMessages", () => {
  it.each([
    ["the first alert of a form in the page's order", ['<div id="form"><p id="amount" role="alert">a</p><p id="category" role="alert">b</p></div>'], ["amount"]],
    ["an alert inside what was added", ['<section id="panel"><div><div id="notice" role="alert">x</div></div></section>'], ["notice"]],
    ["a marked warning", ['<div id="wait" data-reveal="true">30</div>'], ["wait"]],
    ["nothing for a status or a hidden alert", ['<div id="info" role="status">i</div>', '<p id="gone" role="alert" hidden>x</p>'], []],
  ])("%s", async (_, added, expected) => {
    for (const html of added) document.body.append(element(html));
    await frame();
    expect(revealed).toEqual(expected);
  });

  it("reveals an alert again when its text changes, a marked countdown only when it appears", async () => {
    const alert = element('<p id="error" role="alert">Parola yanlış.</p>');
    const wait = element('<div id="wait" data-reveal="true">30</div>');
    document.body.append(alert, wait);
    await frame();
    revealed = [];
    wait.textContent = "29";
    await frame();
    expect(revealed).toEqual([]);
    alert.textContent = "Parola en az 6 karakter olmalı.";
    await frame();
    expect(revealed).toEqual(["error"]);
  });
});
