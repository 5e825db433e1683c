// Build and unit-test configuration of the front end: one script bundle, one style sheet and the font files.
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // The shell serves dist/ at the root of its own URI scheme, so root-absolute paths resolve there.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Fonts stay separate files; inlining them would bloat the style sheet the shell embeds.
    assetsInlineLimit: 0,
    // The polyfill would add an inline script, which the content security policy does not allow.
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2000,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    css: false,
    // Form tests drive many renders; a busy machine must not turn them into timeouts.
    testTimeout: 20000,
  },
});
