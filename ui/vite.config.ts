import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

// The kit's style injection goes through our cache of styles already in place
// (src/frame/kitStyleCache.ts), which itself reads the original.
const kitStyles = fileURLToPath(new URL("./src/frame/kitStyleCache.ts", import.meta.url));
const kitStyleCache = {
  name: "kit-style-cache",
  enforce: "pre" as const,
  resolveId(source: string, importer?: string) {
    if (source === "rc-util/es/Dom/dynamicCSS" && importer && !importer.startsWith(kitStyles)) return kitStyles;
    return null;
  },
};

// The build is embedded into the desktop program and served from its own
// origin; nothing may point at an outside host.
export default defineConfig({
  base: "/",
  plugins: [kitStyleCache],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2021",
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 4000,
    rollupOptions: {
      onwarn(warning: { code?: string }, warn: (w: unknown) => void) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
      output: {
        // React and the router are needed by every screen and change rarely, so they
        // stay one chunk. The component kit is left to the bundler: what the frame
        // uses goes with the first paint, and what only a page uses goes with that
        // page's chunk, so a page adding components does not slow the start.
        manualChunks(id: string) {
          if (/[\\/]node_modules[\\/](react|react-dom|scheduler|react-router|react-router-dom|@remix-run)[\\/]/.test(id)) return "react";
          return undefined;
        },
      },
    },
  },
  esbuild: { jsx: "automatic" },
  test: { environment: "node", include: ["src/**/*.test.ts", "src/**/*.test.tsx"] },
} as any);
