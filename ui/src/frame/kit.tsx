// The component kit's roots: theme, locale, the message holders and the tooltip
// layer. This module is its own chunk, fetched while the frame paints.
import { StyleProvider } from "@ant-design/cssinjs";
import { App as KitApp, ConfigProvider } from "antd";
// The kit's own ES module: "antd/locale/zh_CN" is CommonJS, and through the bundler's interop it
// arrived as `{default: …}`, which the provider took for no locale at all (every kit text in English).
import zhCN from "antd/es/locale/zh_CN";
import dayjs from "dayjs";
// CommonJS like "dayjs" itself, so it registers on the very instance the date pickers use.
import "dayjs/locale/zh-cn";
import type { ReactNode } from "react";
import { ProjectProvider } from "../stores/ProjectProvider";
import { buildTheme } from "../theme";
import { TooltipLayer } from "./TooltipLayer";

dayjs.locale("zh-cn");

const theme = buildTheme();
// The kit would put a space between the two characters of a two-character label ("保 存"); the
// labels are the system's own texts and are shown as written ("保存").
const buttonConfig = { autoInsertSpace: false };

// The kit's styles go into an element of their own: the kit looks its style element up among the
// container's children on every component it mounts, and the head also holds a link for every chunk
// read ahead (over 70). frame/kitStyleCache.ts spares most of those look-ups.
const styleHost = typeof document !== "undefined" ? document.getElementById("kit-styles") ?? undefined : undefined;

/** The kit around `children`; with `project`, the project state as well. */
export function KitRoot({ children, project }: { children: ReactNode; project?: boolean }) {
  return (
    <StyleProvider layer container={styleHost}>
      <ConfigProvider locale={zhCN} theme={theme} button={buttonConfig}>
        <KitApp>
          {project ? <ProjectProvider>{children}</ProjectProvider> : children}
          <TooltipLayer />
        </KitApp>
      </ConfigProvider>
    </StyleProvider>
  );
}
