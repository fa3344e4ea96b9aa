import "./index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { RouterProvider } from "react-router-dom";
import { createRouter } from "./frame/routes";
import { StopScreenGate } from "./frame/gate";

const router = createRouter();
// Automation only: lay out a .docx in this window and answer its pages.
(window as unknown as Record<string, unknown>).__vorlaDocxProbe = (b: unknown) => import("./docx-engine/probe").then((m) => m.probeDocx(b));
(window as unknown as Record<string, unknown>).__vorlaDocxBench = (b: unknown) => import("./docx-engine/probe").then((m) => m.benchDocx(b));
(window as unknown as Record<string, unknown>).__vorlaDocxScrollBench = (b: unknown) => import("./docx-engine/scrollBench").then((m) => m.scrollBenchDocx(b));
(window as unknown as Record<string, unknown>).__vorlaDocxShowPage = (b: unknown, i: number) => import("./docx-engine/probe").then((m) => m.showDocxPage(b, i));

// The component kit is not in the entry: the frame paints first (see frame/kitGate.tsx).
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <StopScreenGate>
      <RouterProvider router={router} />
    </StopScreenGate>
  </StrictMode>,
);
