// Theme and text size: read from local storage at start, applied to the root element, following the platform's dark mode.
import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { useMediaQuery } from "../components/useMediaQuery";
import { readFontScale, readTheme, writeFontScale, writeTheme, type FontScale, type ThemeChoice } from "./storage";

export interface ThemeState {
  theme: ThemeChoice;
  resolvedTheme: "light" | "dark";
  fontScale: FontScale;
  setTheme: (theme: ThemeChoice) => void;
  setFontScale: (scale: FontScale) => void;
}

const ThemeContext = createContext<ThemeState | null>(null);
const DARK_QUERY = "(prefers-color-scheme: dark)";

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setThemeState] = useState<ThemeChoice>(readTheme);
  const [fontScale, setFontScaleState] = useState<FontScale>(readFontScale);
  const prefersDark = useMediaQuery(DARK_QUERY);

  const resolvedTheme: "light" | "dark" = theme === "system" ? (prefersDark ? "dark" : "light") : theme;

  useEffect(() => {
    const root = document.documentElement;
    root.classList.toggle("dark", resolvedTheme === "dark");
    root.style.colorScheme = resolvedTheme;
    root.dataset.fontScale = fontScale;
  }, [resolvedTheme, fontScale]);

  const value = useMemo<ThemeState>(
    () => ({
      theme,
      resolvedTheme,
      fontScale,
      setTheme: (next) => {
        setThemeState(next);
        writeTheme(next);
      },
      setFontScale: (next) => {
        setFontScaleState(next);
        writeFontScale(next);
      },
    }),
    [theme, resolvedTheme, fontScale],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeState {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme, ThemeProvider içinde kullanılmalıdır");
  return value;
}
