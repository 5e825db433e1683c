// Preferences in local storage: unknown values and a broken storage fall back to the defaults.
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  readFontScale,
  readLastAccount,
  readSidebarCollapsed,
  readTheme,
  writeLastAccount,
  writeSidebarCollapsed,
  writeTheme,
} from "./storage";

afterEach(() => vi.restoreAllMocks());

describe("stored preferences", () => {
  it.each([
    [null, "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["blue", "system"],
    ["Dark", "system"],
  ])("theme %j reads as %s", (stored, expected) => {
    if (stored !== null) window.localStorage.setItem("ov.ui.theme", stored);
    expect(readTheme()).toBe(expected);
  });

  it.each([
    [null, "normal"],
    ["large", "large"],
    ["xlarge", "xlarge"],
    ["huge", "normal"],
  ])("font scale %j reads as %s", (stored, expected) => {
    if (stored !== null) window.localStorage.setItem("ov.ui.fontScale", stored);
    expect(readFontScale()).toBe(expected);
  });

  it.each([
    [null, null],
    ["true", true],
    ["false", false],
    ["yes", null],
  ])("sidebar value %j reads as %s", (stored, expected) => {
    if (stored !== null) window.localStorage.setItem("ov.ui.sidebarCollapsed", stored);
    expect(readSidebarCollapsed()).toBe(expected);
  });

  it.each([
    ["12", 12],
    ["0", null],
    ["-3", null],
    ["abc", null],
    ["1.5", null],
    ["007", null],
    ["99999999999999999999", null],
  ])("remembered account %j reads as %s", (stored, expected) => {
    window.localStorage.setItem("ov.lastAccount.4", stored);
    expect(readLastAccount(4)).toBe(expected);
  });

  it("keeps the remembered account per book", () => {
    writeLastAccount(4, 31);
    expect(readLastAccount(4)).toBe(31);
    expect(readLastAccount(5)).toBeNull();
  });

  it("writes texts under the fixed keys", () => {
    writeTheme("dark");
    writeSidebarCollapsed(true);
    expect(window.localStorage.getItem("ov.ui.theme")).toBe("dark");
    expect(window.localStorage.getItem("ov.ui.sidebarCollapsed")).toBe("true");
  });

  it("falls back to the defaults and ignores writes when the storage refuses", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(readTheme()).toBe("system");
    expect(readSidebarCollapsed()).toBeNull();
    expect(readLastAccount(1)).toBeNull();
    expect(() => writeTheme("light")).not.toThrow();
  });
});
