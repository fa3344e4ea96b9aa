import { AimOutlined, DeleteOutlined, EditOutlined, PlusOutlined } from "@ant-design/icons";
import {
  Alert,
  App,
  Button,
  Card,
  Checkbox,
  Dropdown,
  Modal,
  Popconfirm,
  Progress,
  Segmented,
  Select,
  Space,
  Table,
  Tabs,
  Tag,
  Tooltip,
  Typography,
} from "antd";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { isDesktop, saveDialog, systemApi, tenderApi, type TenderFile } from "../api";
import { NoProjectHint } from "../NoProjectHint";
import { ErrorAlert } from "../shared/ErrorAlert";
import { roleOf } from "../shared/types";
import { useGuardedCall } from "../shared/useGuardedCall";
import { parseJobStore, useParseJobs, type ParseFlags } from "../stores/parseJobStore";
import { useProject } from "../stores/ProjectProvider";
import { COLORS } from "../theme";
import { useMounted } from "../useMounted";
import {
  CATEGORIES,
  categoryLabel,
  clampSplit,
  confirmState,
  coveragePercent,
  defaultTenderFile,
  formatFactValue,
  hasHumanTrace,
  projectNameMismatch,
  selectionItem,
  SOURCE_TAGS,
  sourceLabel,
  type Item,
  type ItemForm,
  shownContent,
} from "./parse/logic";
import { qualityText, type Located } from "./parse/locate";
import { LightMarkdown } from "./parse/markdown";
import { SourceViewer, type Extraction, type Offer, type ViewerHandle } from "./parse/SourceViewer";
import { ScanPagesNotice } from "./parse/ScanOcr";
import { ItemDialog } from "./parse/ItemDialog";
import { useRecordDialog } from "../shared/RecordDialog";
import { scanConfirmTitle } from "../shared/ocrText";
import { useNarrowWindow } from "../shared/useNarrowWindow";
import { fileFailure } from "./upload/logic";

export { defaultTenderFile };

type Rec = Record<string, unknown>;
interface Fact {
  key: string;
  label: string;
  value: string;
  raw: string;
  source: string;
  otherValue: string;
}

function readJson<T>(text: string | undefined): T | null {
  if (!text) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

export default function ParseResult() {
  const { message, modal } = App.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const mounted = useMounted();
  const { projects, projectId, current, ready, selectProject, reload: reloadProjects } = useProject();
  const guard = useGuardedCall();
  const jobs = useParseJobs();
  const [files, setFiles] = useState<TenderFile[]>([]);
  const [fileId, setFileId] = useState<number | null>(null);
  const [items, setItems] = useState<Item[]>([]);
  const [extraction, setExtraction] = useState<Extraction | null>(null);
  const [outcome, setOutcome] = useState<{ coverage?: Rec; facts?: Rec; warnings?: string[] } | null>(null);
  const [scope, setScope] = useState<"file" | "all">("file");
  const [tab, setTab] = useState("basic");
  const [error, setError] = useState<string | null>(null);
  const [closedFailure, setClosedFailure] = useState<number | null>(null);
  const editing = useRecordDialog<Item>();
  const [plan, setPlan] = useState<Array<Rec> | null>(null);
  const [chosen, setChosen] = useState<string[]>([]);
  const [applying, setApplying] = useState(false);
  const [offer, setOffer] = useState<Offer | null>(null);
  const [details, setDetails] = useState(false);
  const [highlight, setHighlight] = useState<number[]>([]);
  const [quality, setQuality] = useState<{ map: Record<number, Located>; pdf: boolean }>({ map: {}, pdf: false });
  const [leftPct, setLeftPct] = useState(55);
  const stacked = useNarrowWindow();
  const viewer = useRef<ViewerHandle>(null);
  const halves = useRef<HTMLDivElement>(null);
  const routeFileUsed = useRef(false);
  const autoDone = useRef(false);
  const jumpDone = useRef(false);
  const listRef = useRef<HTMLDivElement>(null);
  const handled = useRef(new Set<unknown>());

  const st = (location.state ?? {}) as { fileId?: number | ""; autoParse?: boolean; jump?: { fileId: number; page: number; quote: string } };

  const file = files.find((f) => f.id === fileId) ?? null;
  const running = fileId !== null ? jobs.running[fileId] : undefined;

  useEffect(() => {
    systemApi
      .settingGet("ui.parseLeftPct")
      .then((v) => setLeftPct(clampSplit(v)))
      .catch(() => undefined);
  }, []);

  const loadItems = useCallback(
    async (quiet = false) => {
      if (projectId === null) return;
      const r = quiet
        ? await tenderApi.listParseResults(projectId).catch(() => undefined)
        : await guard.run(() => tenderApi.listParseResults(projectId), { errorPrefix: "加载解析失败" });
      if (r && mounted.current) setItems(r as Item[]);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [projectId],
  );

  const loadFiles = useCallback(
    async (quiet = false) => {
      if (projectId === null || !isDesktop()) {
        setFiles([]);
        setItems([]);
        setFileId(null);
        return;
      }
      const r = quiet
        ? await tenderApi.listFiles(projectId).catch(() => undefined)
        : await guard.run(() => tenderApi.listFiles(projectId), { errorPrefix: "加载文件失败" });
      if (!r || !mounted.current) return;
      const tender = (r as TenderFile[]).filter((f) => f.fileKind === "tender");
      setFiles(tender);
      setFileId((cur) => {
        const wanted = st.jump?.fileId ?? st.fileId;
        if (!routeFileUsed.current && typeof wanted === "number" && tender.some((f) => f.id === wanted)) {
          routeFileUsed.current = true;
          return wanted;
        }
        if (cur !== null && tender.some((f) => f.id === cur)) return cur;
        return defaultTenderFile(tender)?.id ?? null;
      });
      await loadItems(quiet);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [projectId, loadItems],
  );

  useEffect(() => {
    loadFiles();
  }, [loadFiles]);
  useEffect(() => {
    if (jobs.settleSeq > 0) loadFiles(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [jobs.settleSeq]);

  const loadExtraction = useCallback(
    async (prefix = "原文抽取失败") => {
      if (fileId === null) return;
      const r = await guard.run(() => tenderApi.extractText(fileId), { errorPrefix: prefix });
      if (mounted.current) setExtraction((r as Extraction) ?? null);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [fileId],
  );
  useEffect(() => {
    setExtraction(null);
    setOutcome(null);
    setOffer(null);
    setHighlight([]);
    if (fileId !== null && isDesktop()) loadExtraction();
  }, [fileId, loadExtraction]);

  const start = useCallback(
    (flags: Partial<ParseFlags>) => {
      if (fileId === null) return;
      setError(null);
      setOutcome((o) => (o ? { ...o, warnings: [] } : o));
      parseJobStore.start(fileId, flags);
    },
    [fileId],
  );

  // Route hand-over: automatic parse and jumps, once each.
  useEffect(() => {
    if (fileId === null) return;
    if (st.autoParse && !autoDone.current) {
      autoDone.current = true;
      navigate(location.pathname, { replace: true, state: null });
      start({ confirmScanned: false, confirmCost: false });
    }
    if (st.jump && !jumpDone.current && st.jump.fileId === fileId) {
      jumpDone.current = true;
      const j = st.jump;
      navigate(location.pathname, { replace: true, state: null });
      setTimeout(() => viewer.current?.jump(j.page, j.quote), 0);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fileId, st.autoParse, st.jump]);

  // A settled outcome of the selected file, handled once.
  useEffect(() => {
    if (fileId === null) return;
    const s = jobs.settled[fileId];
    if (!s || handled.current.has(s)) return;
    handled.current.add(s);
    parseJobStore.take(fileId);
    if (!s.ok) {
      setError(`解析失败：${s.error}`);
      return;
    }
    const o = s.outcome as Rec;
    setItems((o.items as Item[]) ?? []);
    setOutcome({ coverage: o.coverage as Rec, facts: o.facts as Rec, warnings: (o.warnings as string[]) ?? [] });
    if (o.cancelled) return;
    if (o.needsScanConfirm) {
      const scan = (o.scan ?? {}) as Rec;
      modal.confirm({
        width: 560,
        title: scanConfirmTitle(scan),
        content: (
          <div>
            <p>{String(scan.summary ?? "")}。</p>
            <p>
              这些页的内容<b>不会</b>参与解析 —— 评分表、资格审查表、格式附件常以图片形式插入， 直接解析很可能整类缺失，而结果看上去仍然"完整"。
            </p>
            <p>
              建议先关掉这个窗口，用下方扫描页提示里的「<b>识别这些页</b>」把这些页识别出来 （默认本机识别、免费，也可选 AI 视觉模型），再来解析；也可以用 WPS / Adobe
              Acrobat 转成文字版 PDF 后重新上传。确实只想先看看已有文字部分，可以继续。
            </p>
          </div>
        ),
        okText: "仍然继续解析",
        cancelText: "先去识别扫描页",
        onOk: () => start({ confirmScanned: true, confirmCost: s.flags.confirmCost }),
      });
      return;
    }
    if (o.needsCostConfirm) {
      const est = (o.estimate ?? {}) as Rec;
      modal.confirm({
        width: 560,
        title: "这份文件比较长，解析要花一些时间和额度",
        content: (
          <div data-doc="cost-confirm">
            <p>{String(est.note ?? "")}</p>
            <ul>
              <li>
                分块是为了<b>读全整份文件</b> —— 评标办法、技术规格、废标条款通常在中后部， 不分块就只能读到开头一小部分。
              </li>
              <li>过程中可以随时点「取消解析」，已完成的块不会白跑。</li>
              <li>token 与耗时都是估算值，实际取决于你所用模型的计价与速度。</li>
            </ul>
            <p>现在开始解析吗？</p>
          </div>
        ),
        okText: "开始解析",
        cancelText: "再想想",
        onOk: () => start({ confirmScanned: s.flags.confirmScanned, confirmCost: true }),
      });
    }
  }, [jobs.settled, fileId, modal, start]);

  const scoped = useMemo(() => (scope === "file" ? items.filter((i) => i.fileId === fileId) : items), [items, scope, fileId]);
  const inTab = scoped.filter((i) => i.category === tab);
  const aiInTab = inTab.filter((i) => i.confirmStatus === "ai" || !["confirmed", "doubt"].includes(i.confirmStatus));
  const doubtInTab = inTab.filter((i) => i.confirmStatus === "doubt").length;
  const confirmedCount = scoped.filter((i) => i.confirmStatus === "confirmed").length;
  const fileItems = items.filter((i) => i.fileId === fileId);

  const coverage = (outcome?.coverage ?? readJson<Rec>(file?.parseCoverageJson)) as Rec | null;
  const factsRec = (outcome?.facts ?? readJson<Rec>(file?.factsJson)) as Rec | null;
  const facts: Fact[] = (Array.isArray(factsRec) ? factsRec : (factsRec?.facts as Fact[])) ?? [];
  const warnings = outcome?.warnings ?? [];

  const parseButton = () => {
    if (fileId === null) {
      message.warning("请先选择招标文件");
      return;
    }
    const touched = fileItems.filter(hasHumanTrace).length;
    if (touched === 0) {
      start({ confirmScanned: false, confirmCost: false });
      return;
    }
    modal.confirm({
      width: 560,
      title: "重新解析这份文件？",
      content: (
        <div>
          <p>
            这份文件下有 <b>{touched}</b> 条带人工痕迹的条目（已确认 / 存疑 / 你手工新增或修改过）。
          </p>
          <ul>
            <li>
              这些条目会<b>原样保留</b>，不会被新结果覆盖；
            </li>
            <li>模型这次给出不同内容的，会标为「存疑」并把新内容附在条目上，由你裁决；</li>
            <li>其余没人碰过的 AI 结果会被这次的结果取代。</li>
          </ul>
          <p>解析会消耗一次模型调用。</p>
        </div>
      ),
      okText: "重新解析",
      cancelText: "再看看",
      onOk: () => start({ confirmScanned: false, confirmCost: false }),
    });
  };

  const cancel = async () => {
    if (fileId === null) return;
    const ok = await parseJobStore.cancel(fileId);
    if (!ok) message.info("解析已经结束，无需取消");
  };

  const setConfirm = async (it: Item, status: string) => {
    const ok = await guard.run(() => tenderApi.updateConfirm(it.id, status), { errorPrefix: "更新失败" });
    if (ok === undefined) return;
    setItems((list) => list.map((x) => (x.id === it.id ? { ...x, confirmStatus: status } : x)));
  };

  const bulkConfirm = async () => {
    const list = aiInTab;
    try {
      for (const it of list) await tenderApi.updateConfirm(it.id, "confirmed");
      const ids = new Set(list.map((i) => i.id));
      setItems((all) => all.map((x) => (ids.has(x.id) ? { ...x, confirmStatus: "confirmed" } : x)));
      message.success(`已确认 ${list.length} 条`);
    } catch (e) {
      message.error(`批量确认失败：${(e as Error).message}`);
      loadItems(true);
    }
  };

  const saveItem = async (v: ItemForm, it: Item | null) => {
    const scoring = v.category === "scoring";
    const input = {
      id: it?.id ?? null,
      projectId,
      fileId: it?.fileId ?? fileId ?? null,
      category: v.category,
      title: String(v.title ?? "").trim(),
      content: String(v.content ?? "").trim(),
      score: scoring ? String(v.score ?? "").trim() : "",
      weight: scoring ? String(v.weight ?? "").trim() : "",
      sourcePage: typeof v.sourcePage === "number" ? v.sourcePage : null,
      sourceQuote: String(v.sourceQuote ?? "").trim(),
    };
    try {
      const saved = (await tenderApi.upsertParseItem(input)) as Item;
      message.success(it ? "已保存修改" : "已新增条目");
      setItems((list) => (it ? list.map((x) => (x.id === saved.id ? saved : x)) : [...list, saved]));
      setTab(saved.category);
      return true;
    } catch (e) {
      message.error(`保存失败：${(e as Error).message}`);
      return false;
    }
  };

  const addFromSelection = async (category: string) => {
    if (!offer || projectId === null) return;
    const body = { id: null, projectId, fileId, ...selectionItem(offer.text, offer.page, category) };
    const saved = (await guard.run(() => tenderApi.upsertParseItem(body), { errorPrefix: "加入失败" })) as Item | undefined;
    if (!saved) return;
    setItems((list) => [...list, saved]);
    setTab(saved.category);
    setOffer(null);
    window.getSelection()?.removeAllRanges();
    message.success(`已加入「${categoryLabel(saved.category)}」`);
  };

  const deleteItem = async (it: Item) => {
    const ok = await guard.run(() => tenderApi.deleteParseItem(it.id), { errorPrefix: "删除失败" });
    if (ok === undefined) return;
    setItems((list) => list.filter((x) => x.id !== it.id));
    message.success("已删除该条目");
  };

  const locateItem = (it: Item) => {
    if (!it.sourcePage) return;
    if (it.fileId !== null && it.fileId !== undefined && it.fileId !== fileId) {
      const f = files.find((x) => x.id === it.fileId);
      if (!f) {
        message.info("这条来自已删除的文件，无法定位原文");
        return;
      }
      setFileId(f.id);
      message.info(`已切到「${f.fileName}」定位原文`);
      setTimeout(() => viewer.current?.locateItem(it), 0);
      return;
    }
    viewer.current?.locateItem(it);
  };

  const onFound = useCallback((ids: number[], category?: string) => {
    setHighlight(ids);
    if (ids.length > 0 && category) {
      setTab(category);
      setTimeout(() => {
        const el = document.getElementById(`parse-item-${ids[0]}`);
        const box = listRef.current;
        if (el && box) box.scrollTop += el.getBoundingClientRect().top - box.getBoundingClientRect().top - 8;
      }, 60);
    }
  }, []);
  const onQuality = useCallback((map: Record<number, Located>, pdf: boolean) => setQuality({ map, pdf }), []);

  const openPlan = async () => {
    if (fileId === null) return;
    const r = (await guard.run(() => tenderApi.factApplyPlan(fileId), { errorPrefix: "读取回填计划失败" })) as Rec[] | Rec | undefined;
    if (!r) return;
    const fields = (Array.isArray(r) ? r : (r.fields as Rec[])) ?? [];
    if (fields.length === 0) {
      message.info("项目字段与解析结果一致，没有需要回填的内容");
      return;
    }
    setPlan(fields);
    // A plan entry names its project field as `field` ("deadline", "budget", "code", "name"): that is what
    // tender_apply_facts takes.
    setChosen(fields.map((f) => String(f.field)));
  };
  const applyFacts = async () => {
    if (fileId === null) return;
    setApplying(true);
    const r = await guard.run(() => tenderApi.applyFacts(fileId, chosen), { errorPrefix: "回填失败" });
    setApplying(false);
    if (r === undefined) return;
    message.success(`已回填 ${chosen.length} 个项目字段`);
    setPlan(null);
    reloadProjects();
  };

  const exportReport = async (format: "markdown" | "json") => {
    if (projectId === null) {
      message.warning("请先选择项目");
      return;
    }
    if (items.length === 0) {
      message.warning("暂无解析结果可导出，请先解析");
      return;
    }
    if (!isDesktop()) {
      message.info("请在桌面端导出（浏览器预览不支持保存对话框）");
      return;
    }
    const base = `${current?.name || "招标项目"}-解析报告`;
    const savePath = await saveDialog(
      format === "markdown"
        ? { defaultPath: `${base}.md`, filters: [{ name: "Markdown", extensions: ["md"] }] }
        : { defaultPath: `${base}.json`, filters: [{ name: "JSON", extensions: ["json"] }] },
    );
    if (!savePath) return;
    const r = await guard.run(() => tenderApi.exportReport(projectId, format, savePath), { errorPrefix: "导出失败" });
    if (r !== undefined) message.success("已导出解析报告");
  };

  const startDrag = (e: React.PointerEvent) => {
    e.preventDefault();
    const box = halves.current?.getBoundingClientRect();
    if (!box) return;
    let last = leftPct;
    const move = (ev: PointerEvent) => {
      last = Math.min(72, Math.max(30, ((ev.clientX - box.left) / box.width) * 100));
      setLeftPct(last);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      systemApi.settingSet("ui.parseLeftPct", String(Math.round(last))).catch(() => undefined);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  if (ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目。解析结果按项目归档，请先在「招标项目」新建项目并上传招标文件" />;

  const nameFact = facts.find((f) => f.key === "projectName");
  const showNameWarn = !!nameFact?.value && !nameFact.value.includes("名称") && !!current && projectNameMismatch(current.name, nameFact.value);
  const conflicts = facts.filter((f) => f.source === "conflict").length;
  const layoutInfo = (extraction?.doc.layout ?? {}) as Rec;
  const dropped = Number(layoutInfo.droppedCount ?? 0);
  const covered = coverage && !coverage.truncated && Number(coverage.chunks ?? 0) > 0;
  const notices: string[] = [];
  if (covered) notices.push("已覆盖全文");
  if (facts.length > 0) notices.push(`${facts.length} 项关键信息${conflicts > 0 ? `（${conflicts} 项需核对）` : ""}`);
  if (warnings.length > 0) notices.push(`${warnings.length} 条需要留意`);
  if (dropped > 0) notices.push(`已剔除 ${dropped} 处页眉页脚`);
  const loud = warnings.length > 0 || conflicts > 0;
  const storedFailure =
    !error && file && !running && closedFailure !== file.id ? fileFailure(file) : null;
  const docOffered = !!extraction && ["pdf", "ofd"].includes(extraction.doc.kind);

  const confirmMenu = (it: Item) => (
    <Dropdown
      trigger={["click"]}
      menu={{
        items: [
          { key: "confirmed", label: "标为已确认" },
          { key: "doubt", label: "标为存疑" },
          { key: "ai", label: "重置为 AI 抽取" },
        ],
        onClick: ({ key }) => setConfirm(it, key),
      }}
    >
      <Tag color={confirmState(it.confirmStatus).color} style={{ cursor: "pointer" }} data-confirm={it.confirmStatus}>
        {confirmState(it.confirmStatus).label} ▾
      </Tag>
    </Dropdown>
  );
  const sourceTag = (it: Item) => {
    const s = SOURCE_TAGS[it.source];
    return s ? (
      <Tooltip title={s.tip}>
        <Tag color={s.color}>{s.tag}</Tag>
      </Tooltip>
    ) : null;
  };
  const actions = (it: Item) => (
    <Space size={2}>
      <Tooltip title="编辑这一条（标题 / 内容 / 分值 / 位置 / 类别）">
        <Button type="text" size="small" icon={<EditOutlined />} onClick={() => editing.openEdit(it)} data-doc="edit-item" />
      </Tooltip>
      <Popconfirm
        title="删除这条解析结果？"
        description={`「${it.title || "（无标题）"}」将被删除，它在模拟评分里的手调分与勾稽标记也会一并清掉。此操作不可撤销。`}
        okText="删除"
        okButtonProps={{ danger: true }}
        cancelText="取消"
        onConfirm={() => deleteItem(it)}
      >
        <Tooltip title="删除这一条">
          <Button type="text" size="small" danger icon={<DeleteOutlined />} />
        </Tooltip>
      </Popconfirm>
    </Space>
  );
  const otherFile = (it: Item) => scope === "all" && it.fileId !== null && it.fileId !== undefined && it.fileId !== fileId;
  const locQuality = (it: Item) =>
    docOffered && it.fileId === fileId ? qualityText(quality.map[it.id]?.quality, quality.pdf && !!it.sourcePage) : "";
  const locLink = (it: Item, short = false): ReactNode =>
    it.sourcePage ? (
      <Tooltip title={`${sourceLabel(it, fileId, files)}${locQuality(it)}`}>
        <Typography.Link onClick={() => locateItem(it)} data-doc="locate-link">
          {short ? `${otherFile(it) ? "↗ " : ""}${it.anchorLabel}` : (
            <>
              <AimOutlined /> {sourceLabel(it, fileId, files)}
              <span style={{ color: COLORS.muteLight }}>{locQuality(it)}</span>
            </>
          )}
        </Typography.Link>
      </Tooltip>
    ) : (
      "—"
    );

  const emptyTab = (
    <div style={{ padding: 24, textAlign: "center", color: COLORS.mute }}>
      <div>
        {running ? "正在解析，完成后结果显示在这里" : scope === "file" ? "当前文件的该类暂无抽取结果，点「解析」生成" : "该类暂无抽取结果，点「解析」生成"}
      </div>
      {!running && fileId !== null && fileItems.length === 0 && (
        <Button type="primary" style={{ marginTop: 12 }} onClick={parseButton} data-doc="start-parse">
          开始解析
        </Button>
      )}
    </div>
  );

  const scoringTable = (
    <Table<Item>
      rowKey="id"
      size="small"
      pagination={false}
      dataSource={inTab}
      onRow={(it) => ({ id: `parse-item-${it.id}`, style: highlight.includes(it.id) ? { background: COLORS.accentSoft } : undefined })}
      columns={[
        {
          title: "评分项",
          dataIndex: "title",
          width: 180,
          render: (t: string, it) =>
            it.supersededBy ? <span style={{ color: COLORS.muteLight, textDecoration: "line-through" }}>{t || "—"}</span> : <b>{t || "—"}</b>,
        },
        {
          title: "分值",
          key: "score",
          width: 96,
          align: "center",
          render: (_, it) =>
            it.scoreNorm?.needsReview ? (
              <Tooltip title={`原文写的是「${it.scoreNorm.raw || "（空）"}」，系统算不出数字，不参与模拟评分的分母`}>
                <Tag color="orange">待人工核</Tag>
              </Tooltip>
            ) : (
              <Tag color="blue">{it.scoreNorm?.display}</Tag>
            ),
        },
        { title: "评分方式 / 说明", dataIndex: "content", render: (c: string) => <span style={{ color: COLORS.mute }}>{c}</span> },
        { title: "原文", key: "loc", width: 110, align: "center", render: (_, it) => locLink(it, true) },
        {
          title: "状态",
          key: "st",
          width: 150,
          render: (_, it) => (
            <Space size={2}>
              {confirmMenu(it)}
              {sourceTag(it)}
            </Space>
          ),
        },
        { title: "操作", key: "ops", width: 76, render: (_, it) => actions(it) },
      ]}
    />
  );

  const cards = inTab.map((it) => {
    const hl = highlight.includes(it.id);
    const sup = !!it.supersededBy;
    const other = otherFile(it) ? files.find((f) => f.id === it.fileId) : undefined;
    return (
      <div
        key={it.id}
        id={`parse-item-${it.id}`}
        data-item-title={it.title}
        style={{
          border: `1px solid ${hl ? COLORS.accent : sup ? COLORS.lineSoft : COLORS.line}`,
          background: hl ? COLORS.accentSoft : sup ? COLORS.bgSoft : COLORS.panel,
          borderRadius: 8,
          padding: 12,
          marginBottom: 8,
        }}
      >
        <div style={{ display: "flex", justifyContent: "space-between", gap: 8 }}>
          <div style={{ fontWeight: 600, color: sup ? COLORS.muteLight : undefined, textDecoration: sup ? "line-through" : undefined }}>
            {it.title || "（条目）"}
          </div>
          <Space size={2}>
            {otherFile(it) && <Tag>{other?.fileName ?? "其它文件"}</Tag>}
            {sourceTag(it)}
            {confirmMenu(it)}
            {actions(it)}
          </Space>
        </div>
        {it.supersededNote && <div style={{ color: COLORS.warningInk }}>⚠ {it.supersededNote}</div>}
        {it.conflictNote && (
          <div style={{ whiteSpace: "pre-wrap", background: COLORS.warningSoft, border: `1px solid ${COLORS.warningBorder}`, padding: 6, borderRadius: 4 }}>
            {it.conflictNote}
          </div>
        )}
        <LightMarkdown text={shownContent(it.category, it.content)} color={sup ? COLORS.muteLight : COLORS.inkSoft} />
        {it.sourcePage ? <div style={{ marginTop: 4 }}>{locLink(it)}</div> : null}
        {it.sourceQuote && (
          <Typography.Paragraph type="secondary" ellipsis={{ rows: 2 }} style={{ marginBottom: 0, fontSize: 12 }}>
            {it.sourceQuote}
          </Typography.Paragraph>
        )}
      </div>
    );
  });

  const superseded = items.filter((i) => i.supersededBy).length;
  const pct = coverage ? coveragePercent(coverage as never) : 0;

  return (
    // The page fills the frame's content area and the two halves the height left below the bars
    // (never under 420 px: then the frame scrolls), so both end at the window's foot.
    <div style={{ padding: 24, display: "flex", flexDirection: "column", gap: 12, flex: "1 0 auto", boxSizing: "border-box" }}>
      <div>
        <Typography.Title level={4} style={{ margin: 0 }}>
          解析结果
        </Typography.Title>
        <Typography.Text type="secondary">
          AI 解析 → 人工逐项确认（核对原文出处）→ 入库。{scope === "file" ? "当前文件" : "本项目"} {scoped.length} 条 · 已确认 {confirmedCount} 条
        </Typography.Text>
        <div>
          <Typography.Text type="secondary" style={{ fontSize: 12 }}>
            确认状态的用途：计入工作台「待确认」待办（「AI抽取」与「存疑」都算待确认，右侧批量按钮只处理「AI抽取」），并标注在导出的解析报告里。
          </Typography.Text>
          <Tooltip title="偏离表导入、评分点勾稽、合规自检目前一律采用全部条目，不按确认状态过滤 —— 没来得及确认也不会漏检">
            <span style={{ borderBottom: "1px dotted", fontSize: 12, marginLeft: 6, cursor: "help" }}>会影响后续检查吗？</span>
          </Tooltip>
        </div>
      </div>
      <Space wrap>
        <Select
          style={{ width: 200 }}
          placeholder="项目"
          value={projectId ?? undefined}
          onChange={(v) => selectProject(v)}
          options={projects.map((p) => ({ value: p.id, label: p.name }))}
        />
        <Select
          style={{ width: 250 }}
          placeholder="招标文件"
          value={fileId ?? undefined}
          onChange={(v) => setFileId(v)}
          notFoundContent="该项目暂无招标文件"
          options={files.map((f) => ({
            value: f.id,
            label: roleOf(f.fileRole).value === "main" ? f.fileName : `${f.fileName}（${roleOf(f.fileRole).label}）`,
          }))}
          data-doc="file-select"
        />
        <Button type="primary" data-doc="reparse" loading={!!running} disabled={fileId === null} onClick={parseButton}>
          {items.length > 0 ? "重新解析" : "解析"}
        </Button>
        <Dropdown
          disabled={items.length === 0}
          menu={{
            items: [
              { key: "markdown", label: "导出 Markdown (.md)" },
              { key: "json", label: "导出 JSON (.json)" },
            ],
            onClick: ({ key }) => exportReport(key as "markdown" | "json"),
          }}
        >
          <Button disabled={items.length === 0} data-doc="export-report">
            导出解析报告
          </Button>
        </Dropdown>
      </Space>

      {running && (
        <Card size="small" data-doc="parse-progress">
          <div>{running.progress.message || "正在解析…"}</div>
          {running.progress.phase === "llm" && <Typography.Text type="secondary">模型返回前这一步会停留较久，可随时取消</Typography.Text>}
          <div style={{ display: "flex", gap: 12, alignItems: "center" }}>
            <Progress percent={Math.round(running.progress.percent)} status={running.cancelling ? "exception" : "active"} style={{ flex: 1 }} />
            <Button danger onClick={cancel} disabled={running.cancelling} data-doc="cancel-parse">
              {running.cancelling ? "正在停止…" : "取消解析"}
            </Button>
          </div>
        </Card>
      )}

      {coverage?.truncated ? (
        <Alert
          type="warning"
          showIcon
          message={`本次解析未覆盖全文：${coverage.coveredUnits}/${coverage.totalUnits} ${coverage.anchorKind === "segment" ? "个段落块" : "页"}（${pct}%）`}
          description={
            <div>
              <Progress percent={pct} size="small" />
              {String(coverage.note ?? "")}
            </div>
          }
        />
      ) : null}

      {showNameWarn && (
        <Alert
          type="warning"
          showIcon
          data-doc="project-name-mismatch"
          message="项目名称与招标文件不一致"
          description={
            <div>
              <div>项目里填的：{current?.name}</div>
              <div>招标文件写的：{nameFact?.value}</div>
              <div>
                项目名称会用在导出文件名、解析报告和生成的标书正文里。如果是从扫描件或 OCR 过的 PDF 里复制的，文字可能已经错乱，建议回填为招标文件里的名称。
              </div>
            </div>
          }
          action={<Button onClick={openPlan}>回填项目字段</Button>}
        />
      )}

      {notices.length > 0 && (
        <div
          data-doc="parse-notices"
          style={{
            border: `1px solid ${loud ? COLORS.accent : COLORS.line}`,
            background: loud ? COLORS.accentSoft : COLORS.bgSoft,
            borderRadius: 6,
            padding: "6px 12px",
          }}
        >
          {notices.join(" · ")}{" "}
          <Typography.Link onClick={() => setDetails((d) => !d)}>{details ? "收起" : "查看详情"}</Typography.Link>
          {details && (
            <div style={{ maxHeight: "40vh", overflow: "auto", marginTop: 8, display: "flex", flexDirection: "column", gap: 8 }}>
              {covered && <Alert type="success" showIcon closable message={String(coverage?.note ?? "")} />}
              {facts.length > 0 && (
                <div data-doc="key-facts">
                  <div>
                    已从原文结构化出 {facts.length} 项关键信息{conflicts > 0 ? `，其中 ${conflicts} 项规则与模型给的不一致，需人工核对` : ""}
                  </div>
                  <Space wrap style={{ margin: "6px 0" }}>
                    {facts.map((f) => (
                      <Tooltip
                        key={f.key}
                        title={
                          f.source === "conflict"
                            ? `规则从原文读到「${f.value}」，模型给的是「${f.otherValue}」，请核对原文（${f.raw}）`
                            : f.source === "llm"
                              ? `模型抽取（规则没在原文里找到对应句子），请对照原文核对。模型给出：${f.raw}`
                              : `原文：${f.raw}`
                        }
                      >
                        <Tag color={f.source === "conflict" ? "red" : f.source === "both" ? "green" : "blue"}>
                          {f.label}：{formatFactValue(f.value)}
                        </Tag>
                      </Tooltip>
                    ))}
                  </Space>
                  <div>
                    <Button size="small" onClick={openPlan} data-doc="apply-facts">
                      回填项目字段
                    </Button>
                  </div>
                </div>
              )}
              {dropped > 0 && (
                <Alert
                  type="info"
                  closable
                  message={`版面重建：已剔除 ${dropped} 处重复的页眉页脚${Number(layoutInfo.multiColumnPages ?? 0) > 0 ? `，识别出 ${layoutInfo.multiColumnPages} 页分栏排版` : ""}${
                    Number(layoutInfo.tables ?? 0) > 0 ? `，还原 ${layoutInfo.tables} 张表格` : ""
                  }`}
                  description={
                    <div>
                      <div>
                        被剔除的内容：
                        {((layoutInfo.droppedHeaderFooter as string[]) ?? []).length > 0
                          ? (layoutInfo.droppedHeaderFooter as string[]).join(" / ")
                          : "（无样例）"}
                      </div>
                      <div style={{ color: COLORS.muteLight }}>若发现正文被误删，设环境变量 VORLA_PDF_LAYOUT=off 重新解析即可关闭版面重建。</div>
                    </div>
                  }
                />
              )}
              {warnings.length > 0 && (
                <Alert
                  type="warning"
                  closable
                  onClose={() => setOutcome((o) => (o ? { ...o, warnings: [] } : o))}
                  message="本次解析有需要你留意的地方"
                  description={
                    <ul style={{ margin: 0 }}>
                      {warnings.map((w, i) => (
                        <li key={i}>{w}</li>
                      ))}
                    </ul>
                  }
                />
              )}
            </div>
          )}
        </div>
      )}

      <ScanPagesNotice fileId={fileId} extraction={extraction} onRecognised={() => loadExtraction("刷新原文失败")} />

      <ErrorAlert
        message={error ?? storedFailure}
        onClose={() => {
          setError(null);
          if (file) setClosedFailure(file.id);
        }}
      />

      {/* A narrow window puts the source above the results, each at full width. */}
      <div
        ref={halves}
        style={{ display: "flex", flexDirection: stacked ? "column" : "row", flexWrap: "nowrap", minHeight: 420, flex: stacked ? "none" : "1 1 0", gap: stacked ? 12 : 0 }}
      >
        <div
          style={
            stacked
              ? { position: "relative", height: 480, minHeight: 0 }
              : { width: `${leftPct}%`, maxWidth: `${leftPct}%`, position: "relative", paddingRight: 8, minHeight: 0 }
          }
          data-doc="source-half"
        >
          <SourceViewer
            ref={viewer}
            file={file}
            extraction={extraction}
            items={items}
            offer={offer}
            onOffer={setOffer}
            onAdd={addFromSelection}
            onFound={onFound}
            onQuality={onQuality}
            docOffered={docOffered}
          />
          {!stacked && <div
            title="拖动调整左右宽度"
            data-doc="split-handle"
            onPointerDown={startDrag}
            style={{ position: "absolute", right: 0, top: 0, bottom: 0, width: 8, cursor: "col-resize" }}
          />}
        </div>
        <Card
          data-doc="parse-items"
          style={stacked ? { minHeight: 520, display: "flex", flexDirection: "column" } : { flex: 1, minWidth: 0, display: "flex", flexDirection: "column" }}
          styles={{ body: { flex: 1, minHeight: 0, display: "flex", flexDirection: "column", padding: 12 } }}
          title="结构化解析结果"
          extra={
            <Space>
              <Segmented
                size="small"
                value={scope}
                onChange={(v) => setScope(v as "file" | "all")}
                options={[
                  { value: "file", label: "本文件" },
                  { value: "all", label: `全部文件 (${items.length})` },
                ]}
              />
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                「原文 P.N」定位左栏
              </Typography.Text>
            </Space>
          }
        >
          {scope === "all" && files.length > 1 && (
            <Alert
              type="info"
              style={{ marginBottom: 8 }}
              message={
                superseded > 0
                  ? `本项目共 ${files.length} 份招标文件；其中 ${superseded} 条已被补遗/答疑的同名条目覆盖（灰色删除线），请以覆盖方为准`
                  : `本项目共 ${files.length} 份招标文件，条目来自不同文件，点「↗ P.N」会切到对应文件定位原文`
              }
            />
          )}
          {/* Six categories with counts do not fit one line of the half window: the bar wraps, none hides behind "…". */}
          <Tabs
            className="wrap-tabs"
            activeKey={tab}
            onChange={setTab}
            size="small"
            tabBarGutter={0}
            data-doc="parse-tabs"
            items={CATEGORIES.map((c) => {
              const n = scoped.filter((i) => i.category === c.key).length;
              return { key: c.key, label: n > 0 ? `${c.label} (${n})` : c.label };
            })}
          />
          <div style={{ display: "flex", justifyContent: "flex-end", marginBottom: 8 }}>
            <Space>
              <Button size="small" icon={<PlusOutlined />} disabled={projectId === null} onClick={editing.openNew} data-doc="add-item">
                新增条目
              </Button>
              <Popconfirm
                title={`把「${categoryLabel(tab)}」下 ${aiInTab.length} 条 AI 结果标为已确认？`}
                description={
                  doubtInTab > 0
                    ? `请确保已核对过原文出处。你标为「存疑」的 ${doubtInTab} 条不会被改动，需逐条复核后再确认。`
                    : "请确保已核对过原文出处。确认状态会计入工作台待办并写进导出的解析报告。"
                }
                okText="确认"
                cancelText="再看看"
                onConfirm={bulkConfirm}
                disabled={aiInTab.length === 0}
              >
                <Button size="small" disabled={aiInTab.length === 0} data-doc="confirm-rest">
                  {aiInTab.length > 0 ? `确认剩余 AI 结果 (${aiInTab.length})` : "确认剩余 AI 结果"}
                </Button>
              </Popconfirm>
            </Space>
          </div>
          <div ref={listRef} style={{ flex: 1, minHeight: 0, overflow: "auto" }}>
            {inTab.length === 0 ? emptyTab : tab === "scoring" ? scoringTable : cards}
          </div>
        </Card>
      </div>
      {guard.loading && !running && <Typography.Text type="secondary">加载中…</Typography.Text>}

      <ItemDialog key={editing.seq} dialog={editing} tab={tab} docx={extraction?.doc.kind === "docx"} onSave={saveItem} />

      <Modal
        open={!!plan}
        title="把解析出的关键信息回填到项目字段"
        width={620}
        okText={`回填选中的 ${chosen.length} 项`}
        okButtonProps={{ disabled: chosen.length === 0, loading: applying }}
        cancelText="不回填"
        onOk={applyFacts}
        onCancel={() => setPlan(null)}
      >
        <p>只列出「与项目里现有值不同」的字段。未勾选的字段一个字都不会动。</p>
        {plan?.map((f) => (
          <div key={String(f.field)} style={{ marginBottom: 8 }} data-plan-field={String(f.field)}>
            <Checkbox
              checked={chosen.includes(String(f.field))}
              onChange={(e) => setChosen((c) => (e.target.checked ? [...c, String(f.field)] : c.filter((k) => k !== f.field)))}
            >
              <b>{String(f.label)}</b>
            </Checkbox>
            {f.source === "conflict" && <Tag color="red">规则与模型不一致，请核对原文</Tag>}
            <div>
              {String(f.current || "（空）")} → {String(f.next ?? "")}
            </div>
            <div style={{ color: COLORS.mute, fontSize: 12 }}>原文：{String(f.raw ?? "")}</div>
          </div>
        ))}
      </Modal>
    </div>
  );
}
