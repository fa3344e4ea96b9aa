import { mayCloseWindow } from "./rescue";
import { BorderOutlined, CloseOutlined, MinusOutlined } from "@ant-design/icons";
import { lazy, Suspense, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Outlet, useLocation, useNavigate } from "react-router-dom";
import { isDesktop, windowActions } from "../api";
import { isDevBuild } from "../api/client";
import { COLORS } from "../theme";
import { BrandMark } from "./BrandMark";
import { useKitReady, PlainSpin } from "./kitGate";
import { currentEntry, NAV_ITEMS } from "./nav";
import { useNarrowWindow } from "../shared/useNarrowWindow";

// The project picker brings the select machinery with it; it arrives just after the
// menu has painted, in a space kept for it.
const ProjectSwitcher = lazy(() => import("./ProjectSwitcher").then((m) => ({ default: m.ProjectSwitcher })));
// The version pill brings buttons, pop-overs and progress bars; it too follows the menu.
const UpdatePill = lazy(() => import("./UpdatePill").then((m) => ({ default: m.UpdatePill })));
const JobNotifier = lazy(() => import("../stores/JobNotifier").then((m) => ({ default: m.JobNotifier })));

export const APP_VERSION = "0.2.8";

/** Where the page sits in the menu; plain markup, so the frame paints without the kit's dropdown machinery. */
function Crumbs({ items }: { items: string[] }) {
  return (
    <nav data-testid="breadcrumb" aria-label="breadcrumb" style={{ fontSize: 14, color: COLORS.mute, whiteSpace: "nowrap", flexShrink: 0 }}>
      <ol style={{ display: "flex", alignItems: "center", margin: 0, padding: 0, listStyle: "none" }}>
        {items.map((t, i) => (
          <li key={i} style={{ display: "inline-flex" }}>
            {i > 0 && (
              <span aria-hidden="true" style={{ margin: "0 8px" }}>
                /
              </span>
            )}
            <span style={i === items.length - 1 ? { color: COLORS.ink } : undefined}>{t}</span>
          </li>
        ))}
      </ol>
    </nav>
  );
}

interface NavGroup {
  label: string;
  items: Array<{ key: string; icon: ReactNode; label: string; path: string }>;
}

/** Keys on a menu item: Enter or Space opens it; the arrows move to the item above or below. Tab
 * reaches every item by itself, as every item is in the tab order. */
function onMenuKey(e: React.KeyboardEvent<HTMLElement>, open: () => void) {
  if (e.key === "Enter" || e.key === " ") {
    e.preventDefault();
    open();
  } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
    e.preventDefault();
    const items = [...(e.currentTarget.closest(".nav-menu")?.querySelectorAll<HTMLElement>(".nav-item") ?? [])];
    const i = items.indexOf(e.currentTarget) + (e.key === "ArrowDown" ? 1 : -1);
    items[(i + items.length) % items.length]?.focus();
  }
}

/** The side menu: plain markup in the kit's menu look, so it paints before the kit has loaded. */
function NavMenu({ groups, selected, folded, onPick }: { groups: NavGroup[]; selected?: string; folded: boolean; onPick: (path: string) => void }) {
  return (
    <ul className="nav-menu" role="menu">
      {groups.map((g) => (
        <li key={g.label} className="nav-group" role="presentation">
          <div className="nav-group-title" role="presentation">
            {g.label}
          </div>
          <ul role="group">
            {g.items.map((it) => (
              <li
                key={it.key}
                role="menuitem"
                tabIndex={0}
                title={folded ? it.label : undefined}
                // Named by its label also when folded to its icon.
                aria-label={it.label}
                aria-current={it.key === selected ? "page" : undefined}
                data-key={it.key}
                className={`nav-item${it.key === selected ? " nav-item-selected" : ""}`}
                onClick={() => onPick(it.path)}
                onKeyDown={(e) => onMenuKey(e, () => onPick(it.path))}
              >
                <span className="nav-item-icon">{it.icon}</span>
                <span className="nav-item-label">{it.label}</span>
              </li>
            ))}
          </ul>
        </li>
      ))}
    </ul>
  );
}

/** Starts a window drag from a pointer press on a drag region. */
function dragHandlers() {
  return {
    "data-drag-region": "true",
    onMouseDown: (e: React.MouseEvent) => {
      if (e.button !== 0 || e.target !== e.currentTarget) return;
      if (e.detail === 2) windowActions.toggleMaximize();
      else windowActions.startDrag();
    },
  };
}

function WindowButtons() {
  return (
    <span className="titlebar-no-drag" style={{ display: "inline-flex" }}>
      {/* The icons are pictures only: each button carries its name itself. */}
      <button type="button" className="win-btn" title="最小化" aria-label="最小化" onClick={() => windowActions.minimize()}>
        <MinusOutlined aria-hidden style={{ fontSize: 16 }} />
      </button>
      <button type="button" className="win-btn" title="最大化 / 还原" aria-label="最大化 / 还原" onClick={() => windowActions.toggleMaximize()}>
        <BorderOutlined aria-hidden style={{ fontSize: 13 }} />
      </button>
      <button
        type="button"
        className="win-btn win-close"
        title="关闭"
        aria-label="关闭"
        onClick={() => mayCloseWindow().then((ok) => ok && windowActions.close())}
      >
        <CloseOutlined aria-hidden style={{ fontSize: 16 }} />
      </button>
    </span>
  );
}

export function AppFrame() {
  const location = useLocation();
  const navigate = useNavigate();
  const entry = currentEntry(location.pathname);
  const [dev, setDev] = useState(false);
  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (isDesktop()) isDevBuild().then(setDev);
  }, []);
  useEffect(() => {
    content.current?.scrollTo?.({ top: 0 });
  }, [location.pathname]);

  const kit = useKitReady();
  // A narrow window folds the side bar to its icons (the labels become tips), so the pages keep the width.
  const folded = useNarrowWindow();
  const menuGroups = useMemo(() => {
    const groups: NavGroup[] = [];
    for (const item of NAV_ITEMS) {
      if (item.key === "settings") continue;
      let g = groups.find((x) => x.label === item.group);
      if (!g) groups.push((g = { label: item.group, items: [] }));
      g.items.push({ key: item.key, icon: item.icon, label: item.label, path: item.path });
    }
    return groups;
  }, []);
  const settings = NAV_ITEMS.find((i) => i.key === "settings")!;

  return (
    <div
      data-kit-ready={kit ? "true" : undefined}
      className={folded ? "app-folded" : undefined}
      style={{ height: "100vh", display: "flex", background: COLORS.bg }}
    >
      <aside className="app-side" style={{ boxSizing: "border-box", background: COLORS.panel, borderRight: `1px solid ${COLORS.line}` }}>
        <div style={{ display: "flex", flexDirection: "column", height: "100%" }}>
          <div
            {...dragHandlers()}
            className="app-brand"
            style={{ height: 56, boxSizing: "border-box", borderBottom: `1px solid ${COLORS.lineSoft}`, display: "flex", alignItems: "center", gap: 10, flexShrink: 0 }}
          >
            <span style={{ pointerEvents: "none", display: "inline-flex" }}>
              <BrandMark size={36} />
            </span>
            <div className="app-brand-name" style={{ pointerEvents: "none" }}>
              <div style={{ fontWeight: 700, fontSize: 15, lineHeight: 1.3 }}>
                墨衡文枢
                {dev && (
                  <span
                    style={{ marginLeft: 6, padding: "0 7px", fontSize: 12, lineHeight: "20px", borderRadius: 4, color: "#d4380d", background: "#fff2e8", fontWeight: 400 }}
                  >
                    DEV
                  </span>
                )}
              </div>
              <div style={{ fontSize: 12, color: COLORS.mute }}>智能招投标 · v{APP_VERSION}</div>
            </div>
          </div>
          <div className="app-nav" style={{ flex: 1, overflow: "auto", padding: "8px 0" }}>
            <NavMenu groups={menuGroups} selected={entry && entry.key !== "settings" ? entry.key : undefined} folded={folded} onPick={(p) => navigate(p)} />
          </div>
          <div style={{ borderTop: `1px solid ${COLORS.line}`, padding: 8 }}>
            <button
              className={`settings-btn${entry?.key === "settings" ? " active" : ""}`}
              title={folded ? "系统设置" : undefined}
              aria-label="系统设置"
              onClick={() => navigate(settings.path)}
            >
              {settings.icon}
              <span className="settings-btn-label">系统设置</span>
            </button>
          </div>
        </div>
      </aside>
      <div style={{ flex: 1, minWidth: 0, display: "flex", flexDirection: "column" }}>
        <div
          data-testid="top-bar"
          style={{ height: 56, boxSizing: "border-box", background: COLORS.panel, borderBottom: `1px solid ${COLORS.line}`, paddingLeft: 24, display: "flex", alignItems: "center", flexShrink: 0 }}
        >
          <Crumbs items={entry ? [entry.group, entry.label] : ["工作台"]} />
          <Suspense fallback={<span style={{ marginLeft: 16, width: 210, height: 24, display: "inline-block" }} />}>
            {kit ? <ProjectSwitcher /> : <span style={{ marginLeft: 16, width: 210, height: 24, display: "inline-block" }} />}
          </Suspense>
          <div {...dragHandlers()} style={{ flex: 1, alignSelf: "stretch" }} />
          <div className="titlebar-no-drag" style={{ display: "flex", alignItems: "center", gap: 12, paddingRight: 8 }}>
            {kit && (
              <Suspense fallback={null}>
                <UpdatePill />
                <JobNotifier />
              </Suspense>
            )}
            <span
              title={folded ? "本地运行 · 业务数据存本机" : undefined}
              style={{ display: "inline-flex", alignItems: "center", gap: 6, fontSize: 12, color: COLORS.mute, whiteSpace: "nowrap" }}
            >
              <span style={{ width: 8, height: 8, borderRadius: 4, background: COLORS.success, display: "inline-block" }} />
              {folded ? "本地运行" : "本地运行 · 业务数据存本机"}
            </span>
            <WindowButtons />
          </div>
        </div>
        <div ref={content} style={{ flex: 1, overflow: "auto", background: COLORS.bg, display: "flex", flexDirection: "column", minHeight: 0 }}>
          {kit ? (
            <Outlet />
          ) : (
            <div style={{ height: "16rem", display: "flex", alignItems: "center", justifyContent: "center" }}>
              <PlainSpin />
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
