import "./index.css";
import { App as KitApp, ConfigProvider } from "antd";
import zhCN from "antd/locale/zh_CN";
import dayjs from "dayjs";
import "dayjs/locale/zh-cn";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { RouterProvider } from "react-router-dom";
import { StyleProvider } from "@ant-design/cssinjs";
import { createRouter } from "./frame/routes";
import { StopScreenGate } from "./frame/gate";
import { TooltipLayer } from "./frame/TooltipLayer";
import { buildTheme } from "./theme";

dayjs.locale("zh-cn");

const router = createRouter();
// Automation only: lay out a .docx in this window and answer its pages.
(window as unknown as Record<string, unknown>).__vorlaDocxProbe = (b: unknown) => import("./docx-engine/probe").then((m) => m.probeDocx(b));
(window as unknown as Record<string, unknown>).__vorlaDocxBench = (b: unknown) => import("./docx-engine/probe").then((m) => m.benchDocx(b));
(window as unknown as Record<string, unknown>).__vorlaDocxScrollBench = (b: unknown) => import("./docx-engine/scrollBench").then((m) => m.scrollBenchDocx(b));
(window as unknown as Record<string, unknown>).__vorlaDocxShowPage = (b: unknown, i: number) => import("./docx-engine/probe").then((m) => m.showDocxPage(b, i));

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <StyleProvider layer>
      <ConfigProvider locale={zhCN} theme={buildTheme()}>
        <KitApp>
          <StopScreenGate>
            <RouterProvider router={router} />
          </StopScreenGate>
          <TooltipLayer />
        </KitApp>
      </ConfigProvider>
    </StyleProvider>
  </StrictMode>,
);
