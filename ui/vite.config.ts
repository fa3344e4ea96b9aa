import { defineConfig } from "vite";

// The build is embedded into the desktop program and served from its own
// origin; nothing may point at an outside host.
export default defineConfig({
  base: "/",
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
        manualChunks(id: string) {
          if (id.includes("node_modules")) {
            if (id.includes("@ant-design/icons")) return "icons";
            if (id.includes("/antd/") || id.includes("/rc-") || id.includes("@ant-design") || id.includes("@rc-component"))
              return "antd";
            if (id.includes("/react") || id.includes("/scheduler/") || id.includes("react-router") || id.includes("@remix-run"))
              return "react";
            return "vendor";
          }
          return undefined;
        },
      },
    },
  },
  esbuild: { jsx: "automatic" },
  test: { environment: "node", include: ["src/**/*.test.ts", "src/**/*.test.tsx"] },
} as any);
