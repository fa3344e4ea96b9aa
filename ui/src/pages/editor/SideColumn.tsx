// The cards beside the paper: scoring coverage, the sources of the paragraph at the cursor, the
// company data already cited, business auto-fill and the commercial-terms reminders.
import type { Editor } from "@tiptap/core";
import { App, Button, Card, Progress, Tag, Tooltip, Typography } from "antd";
import { memo, useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, kbApi, refusalText, tenderApi } from "../../api";
import { coverageState, isUnsettled } from "../../shared/coverage";
import { fillBidderBasics, type CompanyData } from "./companyData";
import type { GenSource } from "./model";
import { parseGenSource } from "./model";
import { COMMERCIAL_REMINDERS, coverageLine, cutTitle, missingLine, sourceView, type KbCite } from "./side";

interface CoverageItem {
  scoringId: number;
  title: string;
  state: string;
}
interface Coverage {
  total: number;
  answered: number;
  planned: number;
  unanswered: number;
  notApplicable: number;
  rate: number;
  answeredMinChars: number;
  items: CoverageItem[];
}
interface Props {
  editor: Editor | null;
  projectId: number | null;
  company: CompanyData;
  sources: Array<{ type: string; label: string; count: number }>;
  /** Saves the body when dirty; false when that failed. */
  saveIfDirty: () => Promise<boolean>;
}

function cursorSource(editor: Editor): { src: GenSource; has: boolean } {
  const $from = editor.state.selection.$from;
  if ($from.depth < 1) return { src: {}, has: false };
  const v = $from.node(1).attrs.dataGenSource;
  const raw = typeof v === "string" ? v : "";
  return { src: parseGenSource(raw), has: raw !== "" };
}

// Drawn again only when its own inputs change, not on every render of the page.
export const SideColumn = memo(function SideColumn({ editor, projectId, company, sources, saveIfDirty }: Props) {
  const { message } = App.useApp();
  const navigate = useNavigate();
  const [scoring, setScoring] = useState<Map<number, string>>(new Map());
  const [coverage, setCoverage] = useState<Coverage | null>(null);
  const [busy, setBusy] = useState(false);
  const [cur, setCur] = useState<{ src: GenSource; has: boolean }>({ src: {}, has: false });
  const [cites, setCites] = useState<KbCite[]>([]);
  const citeCache = useRef(new Map<string, KbCite[]>());

  const loadCoverage = useCallback(async () => {
    if (projectId === null) return;
    try {
      setCoverage((await bidApi.coverage(projectId)) as Coverage);
    } catch (e) {
      message.error(`评分点比对失败：${refusalText(e)}`);
    }
  }, [projectId, message]);

  useEffect(() => {
    setScoring(new Map());
    setCoverage(null);
    citeCache.current.clear();
    if (projectId === null) return;
    let live = true;
    tenderApi
      .listParseResults(projectId)
      .then((rows) => {
        const list = (rows as Array<{ id: number; category: string; title?: string }>) ?? [];
        if (live) setScoring(new Map(list.filter((r) => r.category === "scoring").map((r) => [r.id, r.title ?? ""])));
      })
      .catch(() => undefined);
    loadCoverage();
    return () => {
      live = false;
    };
  }, [projectId, loadCoverage]);

  // The paragraph at the cursor.
  useEffect(() => {
    if (!editor) return;
    const read = () => {
      const next = cursorSource(editor);
      setCur((prev) => (JSON.stringify(prev) === JSON.stringify(next) ? prev : next));
    };
    read();
    editor.on("selectionUpdate", read);
    editor.on("update", read);
    return () => {
      editor.off("selectionUpdate", read);
      editor.off("update", read);
    };
  }, [editor]);

  const kbKey = (cur.src.kb ?? []).join(",");
  useEffect(() => {
    if (!kbKey) {
      setCites([]);
      return;
    }
    const hit = citeCache.current.get(kbKey);
    if (hit) {
      setCites(hit);
      return;
    }
    let live = true;
    kbApi
      .citeChunks(kbKey.split(",").map(Number))
      .then((got) => {
        const list = ((got as KbCite[]) ?? []).map((c) => ({ chunkId: c.chunkId, label: c.label, excerpt: c.excerpt }));
        citeCache.current.set(kbKey, list);
        if (live) setCites(list);
      })
      .catch(() => live && setCites([]));
    return () => {
      live = false;
    };
  }, [kbKey]);

  const view = sourceView(cur.src, cur.has, scoring, cites, company.perfs, company.certs);
  const recheck = async () => {
    setBusy(true);
    try {
      if (await saveIfDirty()) await loadCoverage();
    } finally {
      setBusy(false);
    }
  };

  const cov = coverage;
  const scoringCard = (
    <Card size="small" title="评分点应答" data-testid="scoring-panel" style={{ marginBottom: 8 }} extra={<Button size="small" loading={busy} onClick={recheck}>重新比对</Button>}>
      {!cov || cov.total === 0 ? (
        <Typography.Text type="secondary">该项目还没解析出评分点，无法评估应答情况（先在「解析结果」解析）。</Typography.Text>
      ) : (
        <>
          <Progress percent={cov.rate} size="small" status={cov.rate >= 100 ? "success" : cov.unanswered > 0 ? "exception" : "normal"} strokeColor={cov.rate < 100 && cov.unanswered === 0 ? "#faad14" : undefined} />
          <div>{coverageLine(cov)}</div>
          <div style={{ maxHeight: 220, overflow: "auto" }}>
            {cov.items.map((it) => {
              const st = coverageState(it.state);
              return (
                <div key={it.scoringId} style={{ display: "flex", justifyContent: "space-between", gap: 4 }}>
                  <Tooltip title={`${it.title} —— ${st?.hint ?? ""}`}>
                    <span style={{ color: isUnsettled(it.state) ? "#cf1322" : undefined }}>{cutTitle(it.title)}</span>
                  </Tooltip>
                  {st && <Tag color={st.color}>{st.label}</Tag>}
                </div>
              );
            })}
          </div>
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>{`「已应答」= 对应章节正文写够 ${cov.answeredMinChars} 字。点「重新比对」会先保存正文再算。`}</Typography.Text>
        </>
      )}
    </Card>
  );

  return (
    <div className="bid-side" data-testid="side-column">
      {scoringCard}
      <Card size="small" title="本段来源" style={{ marginBottom: 8 }} data-testid="source-card">
        {view.scoring.length > 0 && (
          <div>
            <b>应答的评分点</b>
            {view.scoring.map((t, i) => <div key={i}>{t}</div>)}
          </div>
        )}
        {(view.kb.length > 0 || view.missing > 0) && (
          <div>
            <b>引自知识库</b>
            {view.kb.map((k, i) => (
              <Tooltip key={i} title={<span style={{ whiteSpace: "pre-wrap" }}>{k.tip}</span>}>
                <div>{k.label}</div>
              </Tooltip>
            ))}
            {view.missing > 0 && <Typography.Text type="secondary">{missingLine(view.missing)}</Typography.Text>}
          </div>
        )}
        {(view.company.length > 0 || view.staff > 0 || view.finance > 0) && (
          <div>
            <b>引自企业库</b>
            {view.company.map((t, i) => <div key={i}>{t}</div>)}
            {view.staff > 0 && <div>{`人员资料 ${view.staff} 条`}</div>}
            {view.finance > 0 && <div>{`财务资料 ${view.finance} 条`}</div>}
          </div>
        )}
        {view.empty && <Typography.Text type="secondary">{view.empty}</Typography.Text>}
      </Card>
      <Card size="small" title={`已引用素材${sources.length > 0 ? ` (${sources.length})` : ""}`} style={{ marginBottom: 8 }}>
        {sources.length === 0 ? (
          <Typography.Text type="secondary">正文里还没有带「来自企业库·可追溯」标记的内容。用下面的「插入企业库 / 插入素材」 写进来的字段会自动带标记，也就会出现在这里。</Typography.Text>
        ) : (
          sources.map((s) => (
            <Tooltip key={`${s.type}:${s.label}`} title={`${s.label}（全文引用 ${s.count} 处）`}>
              <div>{`· ${s.label}${s.count > 1 ? ` ×${s.count}` : ""}`}</div>
            </Tooltip>
          ))
        )}
      </Card>
      <Card size="small" title="商务自动填充" style={{ marginBottom: 8 }}>
        {company.company ? (
          <>
            <Button
              size="small"
              onClick={() => {
                if (!editor || !company.company) return;
                fillBidderBasics(editor, company.company);
                message.success("已填充投标人基本情况");
              }}
            >
              填充投标人基本情况
            </Button>
            <div style={{ fontSize: 12, color: "#888" }}>企业字段插入后带「来自企业库·可追溯」标记。</div>
          </>
        ) : (
          <>
            <Button size="small" onClick={() => navigate("/company/profile", { state: { projectId } })}>去录入企业资料</Button>
            <div style={{ fontSize: 12, color: "#888" }}>录入企业名称、法定代表人、注册资本等基本信息后，这里可一键生成「投标人基本情况」段落。</div>
          </>
        )}
      </Card>
      <Card size="small" title="商务条款响应提醒">
        {COMMERCIAL_REMINDERS.map((t) => <div key={t}>{`· ${t}`}</div>)}
      </Card>
    </div>
  );
});
