// The theme follows the stored choice, or the platform's dark mode while "system" is chosen.
import { act, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ThemeProvider, useTheme } from "./theme";

type Listener = () => void;

function fakeDarkMode(initial: boolean) {
  let dark = initial;
  const listeners = new Set<Listener>();
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query.includes("dark") ? dark : false;
    },
    addEventListener: (_type: string, listener: Listener) => listeners.add(listener),
    removeEventListener: (_type: string, listener: Listener) => listeners.delete(listener),
  }));
  return (next: boolean) => {
    dark = next;
    listeners.forEach((listener) => listener());
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  document.documentElement.className = "";
});

describe("ThemeProvider", () => {
  it("with the system choice follows the platform switching to dark mode without a reload", () => {
    const setPlatformDark = fakeDarkMode(false);
    render(<ThemeProvider>x</ThemeProvider>);
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    act(() => setPlatformDark(true));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(document.documentElement.style.colorScheme).toBe("dark");
  });

  it.each([
    ["light", true, false],
    ["dark", false, true],
    ["blue", true, true],
  ])("a stored %s with the platform dark=%s resolves dark=%s", (stored, platformDark, dark) => {
    fakeDarkMode(platformDark);
    window.localStorage.setItem("ov.ui.theme", stored);
    window.localStorage.setItem("ov.ui.fontScale", "large");
    render(<ThemeProvider>x</ThemeProvider>);
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(document.documentElement.dataset.fontScale).toBe("large");
  });

  it("useTheme outside the provider is a programming error", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    function Probe() {
      useTheme();
      return null;
    }
    expect(() => render(<Probe />)).toThrow("useTheme, ThemeProvider içinde kullanılmalıdır");
  });
});
