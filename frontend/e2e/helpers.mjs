// Shared set-up of the browser tests: a fresh back end with a page whose bridge talks to it, checked calls to the
// back end, screenshots on request and today's local date. Every call the page makes is watched: a test fails when
// one of them answered with an error that the test did not declare with expectErrors.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { afterEach } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { Backend, bridgeScript } from "./backend.mjs";
import { launch } from "./browser.mjs";

/** The session whose page calls are watched, and the error replies the running test has declared. */
let watched = null;

/**
 * A fresh data folder, its back end and one browser page wired to it. `prepare` (a function of the data folder's
 * path) lays files into the folder before the application starts on it; `timezoneId` sets the page's time zone.
 */
export async function openSession({ prepare, timezoneId } = {}) {
  const backend = await new Backend({ prepare }).start();
  const browser = await launch();
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, timezoneId });
  await page.addInitScript(bridgeScript);
  watched = { backend, expected: [] };
  return { backend, browser, page };
}

/**
 * Declares the error replies the running test provokes on purpose, each by its code ("name_required") or by command
 * and code ("complete_setup:name_required"). The declaration holds until the test ends.
 */
export function expectErrors(...codes) {
  watched?.expected.push(...codes);
}

/** Waits, a little while at most, for the page's calls in flight to answer. */
async function pageCallsSettled(backend) {
  for (let waited = 0; backend.pagePending > 0 && waited < 3000; waited += 20) await sleep(20);
}

/** The page's error replies since the last look that no declaration covers, as readable lines. */
function undeclaredErrors() {
  const { backend, expected } = watched;
  const declared = (name, code) => expected.includes(code) || expected.includes(`${name}:${code}`);
  return backend.pageErrors
    .splice(0)
    .filter(({ name, error }) => !declared(name, typeof error === "object" && error !== null ? error.code : String(error)))
    .map(({ name, args, error }) => `${name} ${JSON.stringify(args)} → ${JSON.stringify(error)}`);
}

afterEach(async () => {
  if (!watched) return;
  await pageCallsSettled(watched.backend);
  const undeclared = undeclaredErrors();
  watched.expected = [];
  assert.deepEqual(undeclared, [], `the page's calls answered with errors the test did not provoke:\n${undeclared.join("\n")}`);
});

export async function closeSession(session) {
  let undeclared = [];
  if (watched && session?.backend === watched.backend) {
    await pageCallsSettled(watched.backend);
    undeclared = undeclaredErrors();
    watched = null;
  }
  await session?.browser?.close();
  await session?.backend?.stop();
  assert.deepEqual(undeclared, [], `after the last test the page's calls answered with errors:\n${undeclared.join("\n")}`);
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
    expectErrors,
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

/** Adds a posted income or expense in the book's currency, dated today; the posting reply. */
export function addTransaction({ backend }, bookId, { income = false, amount, categoryId, accountId, description = null, idempotencyKey }) {
  return ok(backend, "add_transaction", {
    bookId,
    income,
    input: {
      amount,
      categoryId,
      accountId,
      date: localToday(),
      description,
      idempotencyKey,
      rate: null,
      vat: null,
      partyId: null,
      deferred: null,
      installments: null,
      activityId: null,
      repeat: null,
    },
  });
}
