// Test set-up: the catalogue, a clean DOM and a clean host bridge between tests.
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { setupI18n } from "../i18n";

setupI18n();

afterEach(() => {
  cleanup();
  delete window.__ORVANTA_BRIDGE__;
  window.localStorage.clear();
  window.location.hash = "";
});
