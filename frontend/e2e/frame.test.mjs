// The frame in a real browser against the real back end.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Backend, bridgeScript } from "./backend.mjs";
import { launch } from "./browser.mjs";

let backend, browser;

before(async () => {
  backend = await new Backend().start();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await backend?.stop();
});

async function openPage() {
  const page = await browser.newPage();
  await page.addInitScript(bridgeScript);
  await page.goto(backend.url);
  return page;
}

test("an empty data folder opens on the setup screen, in Turkish", async () => {
  const page = await openPage();
  await page.getByRole("heading", { name: "Orvanta'ya hoş geldiniz" }).waitFor();
  assert.ok(await page.getByText("Programı ne için kullanacaksınız?").isVisible());
  await page.close();
});
