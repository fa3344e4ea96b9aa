import {
  ApiOutlined,
  BarChartOutlined,
  BookOutlined,
  CloudSyncOutlined,
  DatabaseOutlined,
  FileTextOutlined,
  GlobalOutlined,
  HistoryOutlined,
  SettingOutlined,
  ToolOutlined,
} from "@ant-design/icons";
import { Card, Typography } from "antd";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useSearchParams } from "react-router-dom";
import { COLORS } from "../theme";
import { BackupSection } from "./settings/BackupSection";
import { CollabSection } from "./settings/CollabSection";
import { ModelCard } from "./settings/ModelCard";
import { activeFromScroll, activeFromTab, scrollTargetFor, SECTIONS, sectionGroups, type SectionKey } from "./settings/sections";
import { UsageSection } from "./settings/UsageSection";
import { DictSection } from "./settings/DictSection";
import { LayoutSection } from "./settings/LayoutSection";
import { LogsSection, MaintenanceSection } from "./settings/MaintenanceSection";
import { NetworkSection } from "./settings/NetworkSection";
import { ParamsSection } from "./settings/ParamsSection";

const ICONS: Record<SectionKey, ReactNode> = {
  model: <ApiOutlined />,
  network: <GlobalOutlined />,
  params: <SettingOutlined />,
  dict: <BookOutlined />,
  layout: <FileTextOutlined />,
  backup: <DatabaseOutlined />,
  collab: <CloudSyncOutlined />,
  maintenance: <ToolOutlined />,
  usage: <BarChartOutlined />,
  logs: <HistoryOutlined />,
};

function SectionBody({ k }: { k: SectionKey }) {
  if (k === "model") return <ModelCard />;
  if (k === "usage") return <UsageSection />;
  if (k === "backup") return <BackupSection />;
  if (k === "collab") return <CollabSection />;
  if (k === "network") return <NetworkSection />;
  if (k === "params") return <ParamsSection />;
  if (k === "dict") return <DictSection />;
  if (k === "layout") return <LayoutSection />;
  if (k === "maintenance") return <MaintenanceSection />;
  if (k === "logs") return <LogsSection />;
  return (
    <Card size="small">
      <Typography.Text type="secondary">这一部分在后续版本提供。</Typography.Text>
    </Card>
  );
}

// What the user does to move the page themselves, which ends a tab's pin.
const USER_SCROLL_EVENTS = ["wheel", "mousedown", "keydown", "touchstart"] as const;

export default function Settings() {
  const [params, setParams] = useSearchParams();
  const tab = params.get("tab");
  const [active, setActive] = useState<SectionKey>(() => activeFromTab(tab));
  const content = useRef<HTMLDivElement>(null);
  const sectionEls = useRef<Partial<Record<SectionKey, HTMLElement | null>>>({});
  const suspendedUntil = useRef(0);

  const topOf = (k: SectionKey) => {
    const c = content.current;
    const el = sectionEls.current[k];
    if (!c || !el) return 0;
    return el.getBoundingClientRect().top - c.getBoundingClientRect().top + c.scrollTop;
  };

  // A tab naming a section scrolls to it at once (on first display, and when a
  // link elsewhere changes the tab while the page is open). Cards above it fill
  // in as their data arrive and would push it down, so it stays pinned, and
  // marked, until the user scrolls or clicks on their own. No time limit: on a
  // busy machine the cards' data can arrive seconds later, and a pin that had
  // lapsed by then would leave the page at, and marking, another section.
  const pinned = useRef<SectionKey | null>(null);
  const ownTab = useRef<string | null>(null);
  useEffect(() => {
    if (tab !== null && tab === ownTab.current) return;
    ownTab.current = null;
    const key = activeFromTab(tab);
    setActive(key);
    // No tab on first display: the page opens at its top as it is.
    if (tab === null) return;
    const c = content.current;
    if (!c) return;
    // An unknown tab shows the model card; scroll there too, or the scroll
    // tracking would mark whatever section the page was left at.
    pinned.current = key;
    const pin = () => {
      if (pinned.current !== key) return;
      c.scrollTo({ top: scrollTargetFor(topOf(key)), behavior: "auto" });
      setActive(key);
    };
    const id = requestAnimationFrame(pin);
    const inner = c.firstElementChild;
    const ro = new ResizeObserver(pin);
    if (inner) ro.observe(inner);
    const stop = () => {
      if (pinned.current === key) pinned.current = null;
      ro.disconnect();
      for (const ev of USER_SCROLL_EVENTS) c.removeEventListener(ev, stop);
    };
    for (const ev of USER_SCROLL_EVENTS) c.addEventListener(ev, stop, { passive: true });
    return () => {
      cancelAnimationFrame(id);
      stop();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tab]);

  const go = (k: SectionKey) => {
    ownTab.current = k;
    setParams({ tab: k }, { replace: true });
    setActive(k);
    suspendedUntil.current = performance.now() + 700;
    content.current?.scrollTo({ top: scrollTargetFor(topOf(k)), behavior: "smooth" });
  };

  const onScroll = useCallback(() => {
    const c = content.current;
    if (!c || pinned.current !== null || performance.now() < suspendedUntil.current) return;
    const keys = SECTIONS.map((s) => s.key);
    setActive(activeFromScroll(keys, keys.map(topOf), c.scrollTop, c.clientHeight, c.scrollHeight));
  }, []);

  return (
    <div style={{ display: "flex", flex: 1, minHeight: 0 }}>
      <nav
        data-doc="settings-nav"
        style={{ width: "13rem", flexShrink: 0, background: COLORS.panel, borderRight: `1px solid ${COLORS.line}`, padding: "16px 8px", overflow: "auto" }}
      >
        <div style={{ padding: "0 8px 12px" }}>
          <div style={{ fontWeight: 600, fontSize: 15 }}>系统设置</div>
          <div style={{ fontSize: 12, color: COLORS.mute }}>单机版 · 业务数据存本机</div>
        </div>
        {sectionGroups().map((g) => (
          <div key={g.group} style={{ marginBottom: 8 }}>
            <div style={{ fontSize: 12, color: COLORS.muteLight, padding: "6px 8px" }}>{g.group}</div>
            {g.sections.map((s) => {
              const on = s.key === active;
              return (
                <button
                  key={s.key}
                  data-section={s.key}
                  aria-current={on ? "true" : undefined}
                  onClick={() => go(s.key)}
                  style={{
                    display: "flex",
                    alignItems: "center",
                    gap: 8,
                    width: "100%",
                    border: 0,
                    borderRadius: 6,
                    padding: "7px 10px",
                    cursor: "pointer",
                    textAlign: "left",
                    fontSize: 14,
                    background: on ? COLORS.primarySoft : "transparent",
                    color: on ? COLORS.primary : COLORS.inkSoft,
                  }}
                >
                  {ICONS[s.key]}
                  <span>{s.label}</span>
                </button>
              );
            })}
          </div>
        ))}
      </nav>
      <div ref={content} onScroll={onScroll} data-doc="settings-content" style={{ flex: 1, overflow: "auto", minWidth: 0 }}>
        {/* The bottom space lets the last sections scroll up to the top as well. */}
        <div style={{ padding: "24px 24px 60vh" }}>
        {SECTIONS.map((s) => (
          <section key={s.key} id={`settings-${s.key}`} ref={(el) => (sectionEls.current[s.key] = el)} style={{ marginBottom: 32 }}>
            <Typography.Title level={4} style={{ marginBottom: 4 }}>
              <span style={{ color: COLORS.primary, marginRight: 8 }}>{ICONS[s.key]}</span>
              {s.label}
            </Typography.Title>
            <Typography.Paragraph type="secondary">{s.description}</Typography.Paragraph>
            <SectionBody k={s.key} />
          </section>
        ))}
        </div>
      </div>
    </div>
  );
}
