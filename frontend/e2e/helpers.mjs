// Shared set-up of the browser tests: a fresh back end with a page whose bridge talks to it, checked calls to the
// back end, screenshots on request and today's local date.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { Backend, bridgeScript } from "./backend.mjs";
import { launch } from "./browser.mjs";

/** A fresh data folder, its back end and one browser page wired to it. */
export async function openSession() {
  const backend = await new Backend().start();
  const browser = await launch();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(bridgeScript);
  return { backend, browser, page };
}

export async function closeSession(session) {
  await session?.browser?.close();
  await session?.backend?.stop();
}

/** One command that must succeed; its reply's `ok` part. */
export async function ok(backend, cmd, args = {}) {
  const reply = await backend.call(cmd, args);
  assert.ok("ok" in reply, `${cmd}: ${JSON.stringify(reply)}`);
  return reply.ok;
}

/** A full-page screenshot into the folder named by ORVANTA_SHOTS, when it is set. */
export async function shot(page, name) {
  const folder = process.env.ORVANTA_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: `${folder}/${name}.png`, fullPage: true });
}

export function localToday() {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, "0")}-${String(now.getDate()).padStart(2, "0")}`;
}

/** A text with its no-break spaces made plain, as money is written on the screens. */
export function plain(text) {
  return text.replace(/\u00a0/g, " ");
}

/**
 * The small steps every screen test takes, bound to one session: a checked command, a screenshot, a dialog by its
 * name, waiting for a toast, going to a hash route and an account's balance as the back end stores it.
 */
export function sessionHelpers({ backend, page }) {
  const call = (cmd, args = {}) => ok(backend, cmd, args);
  return {
    ok: call,
    shot: (name) => shot(page, name),
    panel: (name) => page.getByRole("dialog", { name }),
    toast: (text) => page.getByRole("status").getByText(text).waitFor(),
    go: (hash) => page.goto(`${backend.url}#${hash}`),
    balanceOf: async (bookId, accountId) =>
      (await call("list_accounts", { bookId, includeArchived: true })).find((a) => a.id === accountId).balance,
  };
}

/** Sets up a fresh data folder with the personal profile and a book named "Ev"; the book's id. */
export async function setUpBook({ backend }) {
  const setup = await ok(backend, "complete_setup", { profiles: ["personal"], name: "Ev" });
  return setup.activeBook.id;
}

/**
 * Adds a money account opened today; what the account leaves out (currency, opening rate, card) is left empty. The
 * stored account.
 */
export function addAccount({ backend }, bookId, { kind, name, openingAmount, currency = null, openingRate = null, card = null }) {
  return ok(backend, "add_account", {
    bookId,
    input: { kind, name, currency, openingAmount, openingRate, card },
    today: localToday(),
  });
}
