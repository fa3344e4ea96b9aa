// The component kit's roots: theme, locale, the message holders and the tooltip
// layer. This module is its own chunk, fetched while the frame paints.
import { StyleProvider } from "@ant-design/cssinjs";
import { App as KitApp, ConfigProvider } from "antd";
import zhCN from "antd/locale/zh_CN";
import dayjs from "dayjs";
import "dayjs/locale/zh-cn";
import type { ReactNode } from "react";
import { ProjectProvider } from "../stores/ProjectProvider";
import { buildTheme } from "../theme";
import { TooltipLayer } from "./TooltipLayer";

dayjs.locale("zh-cn");

const theme = buildTheme();

/** The kit around `children`; with `project`, the project state as well. */
export function KitRoot({ children, project }: { children: ReactNode; project?: boolean }) {
  return (
    <StyleProvider layer>
      <ConfigProvider locale={zhCN} theme={theme}>
        <KitApp>
          {project ? <ProjectProvider>{children}</ProjectProvider> : children}
          <TooltipLayer />
        </KitApp>
      </ConfigProvider>
    </StyleProvider>
  );
}
