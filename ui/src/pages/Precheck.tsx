import { CheckCircleOutlined, ReloadOutlined, RightOutlined, SafetyCertificateOutlined } from "@ant-design/icons";
import { Alert, App, Button, Card, Popconfirm, Select, Space, Tabs, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { bidApi, isDesktop, openDialog } from "../api";
import { NoProjectHint } from "../NoProjectHint";
import { checkLevel, DOC_TYPES, verdictText } from "../shared/precheck";
import { StarImportButton } from "../shared/StarImportButton";
import { useGuardedCall } from "../shared/useGuardedCall";
import { useProject } from "../stores/ProjectProvider";
import { COLORS } from "../theme";
import { CompliancePanel } from "./precheck/CompliancePanel";
import { CoveragePanel } from "./precheck/CoveragePanel";
import { DedupPanel } from "./precheck/DedupPanel";
import { DeviationPanel } from "./precheck/DeviationPanel";
import { FactCheckPanel } from "./precheck/FactCheckPanel";
import {
  baseName,
  findingAction,
  findingBoxColors,
  overviewAlertDescription,
  overviewAlertType,
  parseDoc,
  parseTab,
  sectionCountText,
  TABS,
  withParam,
  type Finding,
  type RecheckResult,
  type Report,
  type TabKey,
} from "./precheck/logic";
import { RecheckResultDialog } from "./precheck/RecheckResultDialog";

function levelColor(level: string): string {
  return checkLevel(level)?.color ?? COLORS.muteLight;
}

export default function Precheck() {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const { projects, projectId, ready, selectProject } = useProject();
  const params = new URLSearchParams(location.search);
  const tab = parseTab(params.get("tab"));
  const doc = parseDoc(params.get("doc"));
  const [report, setReport] = useState<Report | null>(null);
  const [recheck, setRecheck] = useState<{ name: string; result: RecheckResult } | null>(null);
  const [repairing, setRepairing] = useState<string | null>(null);
  const check = useGuardedCall();
  const recheckCall = useGuardedCall();
  const repair = useGuardedCall();
  const seq = useRef(0);

  const setParam = (key: string, value: string | null) =>
    navigate({ pathname: location.pathname, search: withParam(location.search, key, value) }, { replace: true, state: location.state });

  const runCheck = useCallback(async () => {
    if (projectId == null) return;
    const mine = ++seq.current;
    const r = await check.run(() => bidApi.precheck(projectId, doc) as Promise<Report>, { errorPrefix: "体检失败" });
    if (r && mine === seq.current) setReport(r);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId, doc]);

  useEffect(() => {
    setReport(null);
    void runCheck();
  }, [runCheck]);

  const openSection = (key: string) => {
    if (key === "body") navigate("/bid/editor", { state: { docType: doc, locatePlaceholder: true } });
    else setParam("tab", key);
  };

  const onLocate = useCallback((text: string) => navigate("/bid/editor", { state: { locateText: text } }), [navigate]);

  // Both repairs act on the document whose findings the page shows.
  const removeOrphans = async () => {
    if (projectId == null) return;
    setRepairing("orphans");
    const titles = await repair.run(() => bidApi.removeOrphanChapters(projectId, doc), { errorPrefix: "删除失败" });
    setRepairing(null);
    if (titles) {
      message.success(`已删除 ${titles.length} 章；删之前的版本在编辑器「版本历史」里`);
      void runCheck();
    }
  };
  const reorder = async () => {
    if (projectId == null) return;
    setRepairing("reorder");
    const ok = await repair.run(async () => {
      await bidApi.reorderChapters(projectId, doc);
      return true;
    }, { errorPrefix: "重排失败" });
    setRepairing(null);
    if (ok) {
      message.success("已按大纲重排；重排前的版本在编辑器「版本历史」里");
      void runCheck();
    }
  };

  const recheckWord = async () => {
    if (!isDesktop()) {
      message.info("请在桌面端选择文件");
      return;
    }
    if (projectId == null) return;
    const picked = await openDialog({ multiple: false, filters: [{ name: "Word 文档", extensions: ["docx"] }] }).catch(() => null);
    if (typeof picked !== "string" || !picked) return;
    const result = await recheckCall.run(() => bidApi.recheckWord(projectId, picked) as Promise<RecheckResult>, {
      errorPrefix: "检查 Word 失败",
    });
    if (result) setRecheck({ name: baseName(picked), result });
  };

  if (ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。交标前体检按项目汇总五项检查，请先在「招标项目」新建项目" />;

  const findingBox = (f: Finding) => {
    const lv = checkLevel(f.level);
    const c = findingBoxColors(lv?.color ?? COLORS.muteLight);
    const act = findingAction(f.id);
    return (
      <div
        key={`${f.id}-${f.title}`}
        data-finding={f.id}
        style={{ border: `1px solid ${c.border}`, background: c.background, borderRadius: 8, padding: "10px 12px", marginBottom: 8, display: "flex", gap: 12 }}
      >
        <div style={{ flex: 1, minWidth: 0 }}>
          <Space size={6}>
            <Tag color={lv?.tag}>{lv?.label ?? f.level}</Tag>
            <Typography.Text strong>{f.title}</Typography.Text>
          </Space>
          <div style={{ fontSize: 12, color: COLORS.mute, marginTop: 4 }}>{f.detail}</div>
          {f.items?.length > 0 && (
            <ul style={{ margin: "4px 0 0", paddingLeft: 20, fontSize: 12 }}>
              {f.items.map((t, i) => (
                <li key={i}>{t}</li>
              ))}
            </ul>
          )}
        </div>
        <div style={{ flexShrink: 0 }}>
          {act === "removeOrphans" ? (
            <Popconfirm
              title="删除正文里所有不在大纲中的章？"
              description="章标题连同下面的正文一起删除。删之前的版本留在编辑器「版本历史」里，删错了可以恢复。"
              okText="删除"
              okButtonProps={{ danger: true }}
              onConfirm={removeOrphans}
            >
              <Button type="link" danger loading={repairing === "orphans"} data-doc="remove-orphans">
                删除这些章
              </Button>
            </Popconfirm>
          ) : act === "importStar" && projectId != null ? (
            <StarImportButton projectId={projectId} onDone={() => void runCheck()} />
          ) : act === "reorder" ? (
            <Button type="link" loading={repairing === "reorder"} onClick={reorder} data-doc="reorder-chapters">
              按大纲重排
            </Button>
          ) : (
            <Button type="link" data-doc="go-fix" onClick={() => openSection(f.section)}>
              去处理 <RightOutlined />
            </Button>
          )}
        </div>
      </div>
    );
  };

  const overview = (
    <div>
      {report && (
        <Alert
          type={overviewAlertType(report.level)}
          showIcon
          style={{ marginBottom: 12 }}
          data-testid="precheck-verdict"
          message={verdictText(report.level, report.red.length, report.yellow.length)}
          description={overviewAlertDescription(report.level)}
        />
      )}
      <Card
        size="small"
        title="检查总览"
        data-doc="precheck-overview"
        extra={report ? <Typography.Text type="secondary">{`本次体检耗时 ${report.elapsedMs} ms`}</Typography.Text> : null}
        style={{ marginBottom: 12 }}
      >
        {!report ? (
          <Typography.Text type="secondary">正在体检…</Typography.Text>
        ) : (
          report.sections.map((s) => {
            const lv = checkLevel(s.level);
            const counts = sectionCountText(s.red, s.yellow);
            const has = s.red > 0 || s.yellow > 0;
            return (
              <div
                key={s.key}
                role="button"
                tabIndex={0}
                data-section={s.key}
                onClick={() => openSection(s.key)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" || e.key === " ") {
                    e.preventDefault();
                    openSection(s.key);
                  }
                }}
                style={{ display: "flex", alignItems: "center", gap: 10, padding: "8px 4px", cursor: "pointer", borderBottom: `1px solid ${COLORS.lineSoft}` }}
              >
                <span style={{ width: 10, height: 10, borderRadius: 5, background: levelColor(s.level), flexShrink: 0 }} />
                <span style={{ width: 96, flexShrink: 0 }}>{s.label}</span>
                <Tooltip title={lv?.hint}>
                  <Tag color={lv?.tag}>{lv?.label ?? s.level}</Tag>
                </Tooltip>
                <Typography.Text type="secondary" ellipsis style={{ flex: 1, minWidth: 0 }}>
                  {s.summary}
                </Typography.Text>
                {has && (
                  <span data-testid="section-counts" style={{ fontSize: 12 }}>
                    {counts.red && <b style={{ color: COLORS.danger }}>{counts.red}</b>}
                    {counts.red && counts.yellow && " · "}
                    {counts.yellow && <span style={{ color: COLORS.warning }}>{counts.yellow}</span>}
                    <RightOutlined style={{ marginLeft: 6 }} />
                  </span>
                )}
              </div>
            );
          })
        )}
      </Card>
      {report && report.red.length > 0 && (
        <Card
          size="small"
          data-doc="precheck-blockers"
          title={<span style={{ color: COLORS.danger }}>{`必须处理（${report.red.length} 项，不处理无法导出）`}</span>}
          style={{ marginBottom: 12 }}
        >
          {report.red.map(findingBox)}
        </Card>
      )}
      {report && report.yellow.length > 0 && (
        <Card size="small" title={<span style={{ color: COLORS.warning }}>{`需要你确认（${report.yellow.length} 项）`}</span>} style={{ marginBottom: 12 }}>
          {report.yellow.map(findingBox)}
        </Card>
      )}
      {report && report.red.length === 0 && report.yellow.length === 0 && (
        <Card size="small">
          <Typography.Title level={5} style={{ color: COLORS.success, marginTop: 0 }}>
            <CheckCircleOutlined /> 没有待处理项
          </Typography.Title>
          <Typography.Paragraph>可以到「标书编辑器」导出 Word 递交。导出时还会再体检一次，以当时的正文为准。</Typography.Paragraph>
          <Button type="primary" onClick={() => navigate("/bid/editor")}>
            去标书编辑器导出
          </Button>
        </Card>
      )}
    </div>
  );

  const panelProps = { embedded: true, report, onChanged: () => void runCheck(), onLocate };
  const content: Record<TabKey, JSX.Element> = {
    overview,
    deviation: <DeviationPanel {...panelProps} />,
    coverage: <CoveragePanel {...panelProps} />,
    factcheck: <FactCheckPanel {...panelProps} />,
    dedup: <DedupPanel {...panelProps} />,
    compliance: <CompliancePanel {...panelProps} />,
  };

  return (
    <div style={{ display: "flex", flexDirection: "column", height: "100%", minHeight: 0 }}>
      <div style={{ padding: "16px 16px 0", display: "flex", alignItems: "flex-start", gap: 12 }}>
        <div style={{ flex: 1 }}>
          <Typography.Title level={4} style={{ margin: 0 }}>
            <SafetyCertificateOutlined /> 交标前体检
          </Typography.Title>
          <Typography.Text type="secondary">递交前的最后一道关：偏离应答、评分点漏答、事实编造、段落雷同、合规风险，五项一次看完。</Typography.Text>
        </div>
        <Space>
          <Select
            data-doc="precheck-doc-type"
            style={{ width: 130 }}
            value={doc}
            onChange={(v) => setParam("doc", v)}
            options={DOC_TYPES.map((d) => ({ value: d.value, label: d.label }))}
          />
          <Select
            style={{ width: 220 }}
            placeholder="项目"
            value={projectId ?? undefined}
            onChange={(v) => selectProject(v)}
            options={projects.map((p) => ({ value: p.id, label: p.name }))}
          />
          <Button data-doc="recheck-word" disabled={projectId == null} loading={recheckCall.loading} onClick={recheckWord}>
            检查改好的 Word
          </Button>
          <Tooltip title="重新体检">
            <Button data-doc="precheck-refresh" aria-label="重新体检" icon={<ReloadOutlined />} loading={check.loading} onClick={() => void runCheck()} />
          </Tooltip>
        </Space>
      </div>
      <Tabs
        style={{ flex: 1, minHeight: 0, padding: "0 16px" }}
        activeKey={tab}
        onChange={(k) => setParam("tab", k === "overview" ? null : k)}
        // Across, only the half gutters of the panels' rows would scroll (6 px): the tables scroll themselves.
        items={TABS.map((t) => ({ key: t.key, label: t.label, children: <div style={{ overflowX: "hidden", overflowY: "auto" }}>{content[t.key]}</div> }))}
      />
      <RecheckResultDialog fileName={recheck?.name ?? ""} result={recheck?.result ?? null} onClose={() => setRecheck(null)} />
    </div>
  );
}
