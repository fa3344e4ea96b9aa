import {
  ArrowRightOutlined,
  CheckCircleOutlined,
  ClockCircleOutlined,
  ExclamationCircleOutlined,
  FileExcelOutlined,
  FileTextOutlined,
  FolderOpenOutlined,
  InboxOutlined,
} from "@ant-design/icons";
import { Alert, App, Button, Card, Checkbox, Col, Dropdown, Modal, Progress, Row, Select, Space, Steps, Table, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router-dom";
import { isDesktop, openDialog, saveDialog, tenderApi, type TenderFile } from "../api";
import { ExportedAlert, type ExportedInfo } from "../ExportedAlert";
import { NoProjectHint } from "../NoProjectHint";
import { officeNames } from "../shared/office";
import { filterByExt, FILE_ROLES, formatSize, roleOf } from "../shared/types";
import { useFileDrop } from "../shared/useFileDrop";
import { useGuardedCall } from "../shared/useGuardedCall";
import { useParseJobs } from "../stores/parseJobStore";
import { useProject } from "../stores/ProjectProvider";
import { COLORS } from "../theme";
import { useMounted } from "../useMounted";
import {
  fileFailure,
  fileStage,
  FOLDER_KINDS,
  folderReport,
  progressStep,
  PURCHASE_EXTS,
  type Saved,
  sealSummary,
  sealTooltip,
  sectionCheck,
  shouldAutoParse,
  TENDER_EXTS,
  unsupportedText,
  uploadSummary,
} from "./upload/logic";

type Kind = "tender" | "purchase_list";
interface ZipEntry {
  index: number;
  name: string;
  size: number;
  supported: boolean;
  note: string;
}
interface ScanItem {
  rel: string;
  kind: string;
  size: number;
}
type Rec = Record<string, unknown>;

const pad = (n: number) => String(n).padStart(2, "0");
function formatTime(t: string): string {
  const d = new Date(t);
  if (Number.isNaN(d.getTime())) return t;
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

export default function UploadPage() {
  const { message, modal } = App.useApp();
  const navigate = useNavigate();
  const location = useLocation();
  const mounted = useMounted();
  const { projects, projectId, ready, selectProject, reload: reloadProjects } = useProject();
  const guard = useGuardedCall();
  const jobs = useParseJobs();
  const [files, setFiles] = useState<TenderFile[]>([]);
  const [items, setItems] = useState<Rec[]>([]);
  const [banner, setBanner] = useState(0);
  const [zipQueue, setZipQueue] = useState<string[]>([]);
  const [zipDlg, setZipDlg] = useState<{ path: string; entries: ZipEntry[]; ticked: number[] } | null>(null);
  const [folder, setFolder] = useState<{ dir: string; items: ScanItem[]; note: string; ticked: string[]; progress: string } | null>(null);
  const [sigs, setSigs] = useState<Record<number, Rec | null>>({});
  const [atts, setAtts] = useState<Record<number, Rec[]>>({});
  const [exported, setExported] = useState<ExportedInfo | null>(null);
  const [converting, setConverting] = useState<number | null>(null);
  const autoDone = useRef(false);
  const listingZip = useRef(false);

  const reload = useCallback(async () => {
    if (projectId === null || !isDesktop()) {
      setFiles([]);
      setItems([]);
      return [] as TenderFile[];
    }
    const f = ((await guard.run(() => tenderApi.listFiles(projectId), { errorPrefix: "加载文件失败" })) as TenderFile[] | undefined) ?? [];
    const it = ((await guard.run(() => tenderApi.listParseResults(projectId))) as Rec[] | undefined) ?? [];
    if (!mounted.current) return f;
    setFiles(f);
    setItems(it);
    return f;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId]);

  useEffect(() => {
    setBanner(0);
    reload();
  }, [reload]);
  useEffect(() => {
    if (jobs.settleSeq > 0) reload();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [jobs.settleSeq]);

  const handleSaved = async (saved: Saved[], kind: Kind, before: TenderFile[], zipTookPart: boolean) => {
    if (saved.length === 0) return;
    message.success(uploadSummary(saved));
    const fresh = saved.filter((s) => !s.deduped);
    if (kind === "tender" && fresh.length > 0) setBanner(fresh.length);
    await reload();
    void reloadProjects();
    if (shouldAutoParse(kind, fresh.length, before, zipTookPart))
      navigate("/tender/parse", { state: { fileId: fresh[0].file.id, autoParse: true } });
  };

  const uploadFlow = async (kind: Kind, paths: string[]) => {
    if (projectId === null) {
      message.warning("请先选择项目");
      return;
    }
    let rest = paths;
    let zipped = false;
    if (kind === "tender") {
      const zips = paths.filter((p) => p.toLowerCase().endsWith(".zip"));
      rest = paths.filter((p) => !p.toLowerCase().endsWith(".zip"));
      if (zips.length > 0) {
        zipped = true;
        setZipQueue((q) => [...q, ...zips]);
      }
    }
    const before = files;
    const saved: Saved[] = [];
    for (const p of rest) {
      const r = (await guard.run(() => tenderApi.saveFile(projectId, kind, p), { errorPrefix: "上传失败" })) as Saved | undefined;
      if (r) saved.push(r);
    }
    if (!mounted.current) return;
    await handleSaved(saved, kind, before, zipped);
  };

  // Files handed over by the projects page right after creating a project.
  useEffect(() => {
    const st = location.state as { projectId?: number; autoUpload?: string[] } | null;
    if (autoDone.current || !st?.autoUpload?.length || st.projectId !== projectId) return;
    autoDone.current = true;
    navigate(location.pathname, { replace: true, state: null });
    uploadFlow("tender", st.autoUpload);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [location.state, projectId]);

  // The ZIP queue: one entry dialog at a time.
  useEffect(() => {
    if (zipDlg || zipQueue.length === 0 || listingZip.current) return;
    const path = zipQueue[0];
    listingZip.current = true;
    (async () => {
      const entries = (await guard.run(() => tenderApi.zipList(path), { errorPrefix: "读取压缩包失败" })) as ZipEntry[] | undefined;
      listingZip.current = false;
      const cands = (entries ?? []).filter((e) => e.supported);
      if (entries && cands.length === 0) message.warning("压缩包里没有可导入的招标文件（支持 PDF / OFD / Word）");
      if (cands.length > 0) setZipDlg({ path, entries: entries!, ticked: cands.map((e) => e.index) });
      else setZipQueue((q) => q.slice(1));
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [zipQueue, zipDlg]);

  const importZip = async () => {
    if (!zipDlg || projectId === null) return;
    const { path, ticked } = zipDlg;
    const before = files;
    const r = (await guard.run(() => tenderApi.zipImport(projectId, path, ticked), { errorPrefix: "导入压缩包失败" })) as Saved[] | undefined;
    const more = zipQueue.length > 1;
    setZipDlg(null);
    setZipQueue((q) => q.slice(1));
    if (r) await handleSaved(r, "tender", before, more);
  };

  const pick = async (kind: Kind) => {
    if (projectId === null) {
      message.warning("请先选择项目");
      return;
    }
    if (!isDesktop()) {
      message.info("请在桌面端选择文件（浏览器预览不支持原生文件对话框）");
      return;
    }
    const r = await openDialog({
      multiple: true,
      filters: [{ name: kind === "tender" ? "招标文件" : "采购清单", extensions: [...(kind === "tender" ? TENDER_EXTS : PURCHASE_EXTS)] }],
    });
    if (!r) return;
    uploadFlow(kind, Array.isArray(r) ? r : [r]);
  };

  const hovered = useFileDrop((zone, paths) => {
    const kind: Kind = zone === "purchase_list" ? "purchase_list" : "tender";
    if (zone !== "tender" && zone !== "purchase_list") return;
    const { ok, rejected } = filterByExt(paths, kind === "tender" ? TENDER_EXTS : PURCHASE_EXTS);
    if (rejected > 0) message.warning(unsupportedText(kind, rejected));
    // With no project yet, uploadFlow says so: a drop is never dropped in silence.
    if (ok.length > 0) uploadFlow(kind, ok);
  });

  const pickFolder = async () => {
    if (projectId === null) {
      message.warning("请先选择项目");
      return;
    }
    if (!isDesktop()) {
      message.info("请在桌面端选择文件夹");
      return;
    }
    const dir = (await openDialog({ directory: true })) as string | null;
    if (!dir || Array.isArray(dir)) return;
    const r = (await guard.run(() => tenderApi.folderScan(dir), { errorPrefix: "扫描文件夹失败" })) as { items: ScanItem[]; note: string } | undefined;
    if (!r) return;
    if (r.items.length === 0) {
      message.info("这个文件夹里没有文件");
      return;
    }
    setFolder({
      dir,
      items: r.items,
      note: r.note,
      ticked: r.items.filter((i) => i.kind !== "archive" && i.kind !== "skip").map((i) => i.rel),
      progress: "",
    });
  };

  const importFolder = async () => {
    if (!folder || projectId === null) return;
    const { dir, ticked, items: its } = folder;
    setFolder({ ...folder, progress: "正在导入文件…" });
    let res: { saved: number; deduped: number; drawings: number; failed: string[]; mainFileId: number | null };
    try {
      res = (await tenderApi.folderImport(projectId, dir, ticked)) as typeof res;
    } catch (e) {
      message.error(`导入失败：${(e as Error).message}`);
      setFolder((f) => (f ? { ...f, progress: "" } : f));
      return;
    }
    const drawings = its.filter((i) => i.kind === "drawing" && ticked.includes(i.rel) && /\.(dwg|dxf)$/i.test(i.rel)).map((i) => i.rel);
    let text: { files: number; lines: number; useful: number; failed: string[] } | null = null;
    let textError: string | null = null;
    if (drawings.length > 0) {
      setFolder((f) => (f ? { ...f, progress: `正在读 ${drawings.length} 张图纸上的文字（大图一两秒一张）…` } : f));
      try {
        text = (await tenderApi.drawingTextRead(projectId, dir, drawings)) as typeof text;
      } catch (e) {
        textError = (e as Error).message;
      }
    }
    const rep = folderReport(res, text, textError);
    message.success(rep.success);
    rep.warnings.forEach((w) => message.warning(w));
    setFolder(null);
    await reload();
    void reloadProjects();
    if (res.mainFileId) setBanner(1);
  };

  // Seal and attachment details of OFD files, asked once per file.
  useEffect(() => {
    if (!isDesktop()) return;
    const todo = files.filter((f) => f.fileName.toLowerCase().endsWith(".ofd") && !(f.id in sigs));
    if (todo.length === 0) return;
    let stale = false;
    (async () => {
      const s: Record<number, Rec | null> = {};
      const a: Record<number, Rec[]> = {};
      for (const f of todo) {
        s[f.id] = ((await tenderApi.ofdSignatures(f.id).catch(() => null)) as Rec | null) ?? null;
        a[f.id] = ((await tenderApi.ofdAttachments(f.id).catch(() => [])) as Rec[]) ?? [];
        if (stale || !mounted.current) return;
      }
      setSigs((m) => ({ ...m, ...s }));
      setAtts((m) => ({ ...m, ...a }));
    })();
    return () => {
      stale = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [files]);

  const toPdf = async (f: TenderFile) => {
    if (!isDesktop()) {
      message.info("请在桌面端使用（浏览器预览不支持保存文件）");
      return;
    }
    const savePath = await saveDialog({ defaultPath: f.fileName.replace(/\.ofd$/i, ".pdf"), filters: [{ name: "PDF", extensions: ["pdf"] }] });
    if (!savePath) return;
    setConverting(f.id);
    try {
      const r = (await tenderApi.ofdToPdf(f.id, savePath)) as { path?: string; pages?: number; skipped?: string[] };
      setExported({
        path: r.path ?? savePath,
        title: `已转成 PDF（${r.pages ?? 0} 页）`,
        note: r.skipped?.length ? `部分内容未能绘制：${r.skipped.join("；")}` : undefined,
      });
    } catch (e) {
      message.error(`转 PDF 失败：${(e as Error).message}`);
    } finally {
      setConverting(null);
    }
  };

  const saveAttachment = async (f: TenderFile, att: Rec, index: number) => {
    if (!isDesktop()) {
      message.info("请在桌面端使用（浏览器预览不支持保存文件）");
      return;
    }
    const name = String(att.name ?? "");
    const dot = name.lastIndexOf(".");
    const ext = dot >= 0 ? name.slice(dot + 1) : "";
    const savePath = await saveDialog({ defaultPath: name, filters: ext ? [{ name: ext.toUpperCase(), extensions: [ext] }] : undefined });
    if (!savePath) return;
    try {
      const r = (await tenderApi.ofdSaveAttachment(f.id, index, savePath)) as { path?: string } | string;
      setExported({
        path: typeof r === "string" ? r : r?.path ?? savePath,
        title: `已另存附件「${name}」`,
        note: att.isWord ? "若想用这份 Word 解析，可把它作为招标文件上传；引用位置会变成段落号，签章与页码仍以 OFD 为准。" : undefined,
      });
    } catch (e) {
      message.error(`另存附件失败：${(e as Error).message}`);
    }
  };

  const setRole = async (f: TenderFile, role: string) => {
    const ok = await guard.run(() => tenderApi.setFileRole(f.id, role), { errorPrefix: "设置文件角色失败" });
    if (ok === undefined) return;
    setFiles((list) => list.map((x) => (x.id === f.id ? { ...x, fileRole: role as TenderFile["fileRole"] } : x)));
    message.success(`「${f.fileName}」已标为${roleOf(role).label}`);
  };

  const remove = (f: TenderFile) =>
    modal.confirm({
      title: `删除文件「${f.fileName}」？`,
      content: "将删除这条记录；磁盘上的副本在没有其它记录引用它时一并移除，不可恢复。",
      okText: "删除",
      okButtonProps: { danger: true },
      cancelText: "取消",
      onOk: async () => {
        const ok = await guard.run(() => tenderApi.deleteFile(f.id), { errorPrefix: "删除失败" });
        if (ok === undefined) return;
        message.success("已删除");
        await reload();
        void reloadProjects();
      },
    });

  if (ready && projects.length === 0)
    return <NoProjectHint hint="还没有招标项目，请先在「招标项目」新建一个项目，再回来上传招标文件" />;

  const tenderFiles = files.filter((f) => f.fileKind === "tender");
  const anyParsing = tenderFiles.some((f) => jobs.running[f.id] || f.status === "parsing");
  const step = progressStep(files, items as never);
  const confirmed = items.filter((i) => i.confirmStatus === "confirmed").length;
  const anyFailed = tenderFiles.some((f) => f.status === "failed");
  const section = sectionCheck(files);
  const hasPurchase = files.some((f) => f.fileKind === "purchase_list");
  const disabled = projectId === null;

  const zone = (kind: Kind, big: boolean, title: string, sub: string) => {
    const over = hovered === kind;
    const style = disabled
      ? { border: `2px dashed ${COLORS.line}`, background: COLORS.bgSoft, cursor: "not-allowed", opacity: 0.6 }
      : over
        ? { border: `2px dashed ${COLORS.primary}`, background: COLORS.primarySoft, cursor: "pointer" }
        : { border: `2px dashed ${COLORS.primaryBorder}`, background: COLORS.primaryWash, cursor: "pointer" };
    return (
      <div
        data-drop-zone={kind}
        data-doc={`upload-${kind}`}
        aria-disabled={disabled}
        onClick={() => !disabled && pick(kind)}
        style={{ ...style, borderRadius: 8, padding: big ? 32 : 18, textAlign: "center", marginBottom: 12 }}
      >
        <div style={{ fontSize: big ? 36 : 24, color: COLORS.primary }}>{big ? <InboxOutlined /> : <FileExcelOutlined />}</div>
        <div style={{ fontWeight: 500 }}>{over ? "松开即上传到这里" : title}</div>
        <div style={{ color: COLORS.mute, fontSize: 12 }}>{sub}</div>
      </div>
    );
  };

  const checkLine = (state: string, title: string, note: string) => {
    const icon =
      state === "pending" ? (
        <ClockCircleOutlined style={{ color: COLORS.muteLight }} />
      ) : state === "warning" ? (
        <ExclamationCircleOutlined style={{ color: COLORS.warning }} />
      ) : state === "ok" ? (
        <CheckCircleOutlined style={{ color: COLORS.success }} />
      ) : (
        <CheckCircleOutlined style={{ color: COLORS.muteLight }} />
      );
    return (
      <div style={{ display: "flex", gap: 8, marginBottom: 10 }} data-check={state}>
        {icon}
        <div>
          <div>{title}</div>
          <div style={{ color: COLORS.mute, fontSize: 12 }}>{note}</div>
        </div>
      </div>
    );
  };

  const columns = [
    {
      title: "文件名",
      dataIndex: "fileName",
      render: (_: unknown, f: TenderFile) => {
        const rep = sigs[f.id] as Rec | null | undefined;
        const seal = sealSummary(rep as never);
        const words = (atts[f.id] ?? []).filter((a) => a.isWord);
        const sealColor = seal?.state === "tampered" ? COLORS.danger : seal?.state === "unknown" ? COLORS.muteLight : COLORS.success;
        return (
          <div>
            <Space>
              {f.fileKind === "purchase_list" ? <FileExcelOutlined /> : <FileTextOutlined />}
              <span>{f.fileName}</span>
            </Space>
            {(seal || words.length > 0) && (
              <div style={{ fontSize: 12 }}>
                {seal && (
                  <Tooltip title={<div>{sealTooltip(rep as never).map((l, i) => <div key={i}>{l}</div>)}</div>}>
                    <span data-sig={seal.state} style={{ color: sealColor }}>
                      {seal.text}
                    </span>
                  </Tooltip>
                )}
                {words.length > 0 && (
                  <Tooltip
                    title={`这份 OFD 里附带原始 Word：${words.map((w) => w.name).join("、")}Word 版的表格、标题结构更完整。想用它解析，可点右侧「附件」另存后作为招标文件上传；引用位置会变成段落号而不是 OFD 页码，签章与页码核对仍以 OFD 为准。`}
                  >
                    <Tag data-ofd-word="true" style={{ marginLeft: 8 }}>
                      内附原始 Word
                    </Tag>
                  </Tooltip>
                )}
              </div>
            )}
          </div>
        );
      },
    },
    {
      title: "类型",
      dataIndex: "fileKind",
      width: 100,
      render: (k: string) => (k === "purchase_list" ? <Tag color="cyan">采购清单</Tag> : <Tag color="blue">招标文件</Tag>),
    },
    {
      title: "角色",
      dataIndex: "fileRole",
      width: 128,
      render: (r: string, f: TenderFile) =>
        f.fileKind === "purchase_list" ? (
          "—"
        ) : (
          <Tooltip title={roleOf(r).hint}>
            <Select
              size="small"
              variant="borderless"
              style={{ width: 112 }}
              value={roleOf(r).value}
              onChange={(v) => setRole(f, v)}
              options={FILE_ROLES.map((x) => ({ value: x.value, label: x.label }))}
              data-doc="file-role"
            />
          </Tooltip>
        ),
    },
    { title: "大小", dataIndex: "fileSize", width: 100, align: "right" as const, render: (n: number) => formatSize(n) },
    { title: "上传时间", dataIndex: "createdAt", width: 160, render: (t: string) => formatTime(t) },
    {
      title: "进度",
      key: "stage",
      width: 180,
      render: (_: unknown, f: TenderFile) => {
        const run = jobs.running[f.id];
        const st = fileStage(f, items as never, run ? { percent: run.progress.percent } : undefined, jobs.started.has(f.id));
        return (
          <div data-stage={st.label}>
            <Tooltip title={st.hint}>
              <Tag color={st.color}>{st.label}</Tag>
            </Tooltip>
            {st.percent !== undefined && <Progress percent={st.percent} size="small" showInfo={false} />}
            {fileFailure(f) && (
              <Typography.Text type="danger" ellipsis={{ tooltip: fileFailure(f) }} style={{ maxWidth: 220, display: "block", fontSize: 12 }}>
                {f.status === "failed" ? f.parseError : fileFailure(f)}
              </Typography.Text>
            )}
          </div>
        );
      },
    },
    {
      title: "操作",
      key: "ops",
      width: 220,
      render: (_: unknown, f: TenderFile) => {
        const isOfd = f.fileName.toLowerCase().endsWith(".ofd");
        const list = atts[f.id] ?? [];
        return (
          <Space size={4} wrap>
            {f.fileKind === "tender" && (
              <Typography.Link onClick={() => navigate("/tender/parse", { state: { fileId: f.id } })}>解析</Typography.Link>
            )}
            {isOfd && (
              <Button type="link" size="small" loading={converting === f.id} onClick={() => toPdf(f)}>
                转 PDF
              </Button>
            )}
            {isOfd && list.length > 0 && (
              <Dropdown
                menu={{
                  items: list.map((a, i) => ({
                    key: String(i),
                    disabled: a.savable === false,
                    label: a.savable === false ? `${a.name}（此类型不另存）` : `另存「${a.name}」`,
                  })),
                  onClick: ({ key }) => saveAttachment(f, list[Number(key)], Number(key)),
                }}
              >
                <Typography.Link>附件</Typography.Link>
              </Dropdown>
            )}
            <Typography.Link type="danger" onClick={() => remove(f)}>
              删除
            </Typography.Link>
          </Space>
        );
      },
    },
  ];

  const itemsDesc = anyParsing
    ? "抽取中…"
    : items.length > 0
      ? `已抽取 ${items.length} 条`
      : anyFailed
        ? "上次抽取失败"
        : "待抽取";
  const tickedKinds = FOLDER_KINDS.map((k) => ({ ...k, n: folder ? folder.items.filter((i) => i.kind === k.kind && folder.ticked.includes(i.rel)).length : 0 })).filter(
    (k) => k.n > 0,
  );

  return (
    <div style={{ padding: 24, display: "flex", flexDirection: "column", gap: 16 }}>
      <div style={{ display: "flex", justifyContent: "space-between", alignItems: "flex-start" }}>
        <div>
          <Typography.Title level={4} style={{ margin: 0 }}>
            招标文件上传
          </Typography.Title>
          <Typography.Text type="secondary">上传招标文件并检测完整性；结构化抽取资格项、评分点、废标项在「解析结果」页完成。</Typography.Text>
        </div>
        <Space data-doc="current-project">
          当前项目
          <Select
            style={{ width: 280 }}
            placeholder="选择项目"
            value={projectId ?? undefined}
            onChange={(v) => selectProject(v)}
            options={projects.map((p) => ({ value: p.id, label: p.name }))}
            showSearch
            optionFilterProp="label"
          />
        </Space>
      </div>
      {banner > 0 && items.length === 0 && (
        <Alert
          type="success"
          showIcon
          closable
          onClose={() => setBanner(0)}
          message={`已上传 ${banner} 份招标文件`}
          description="下一步：解析出评分点、资格项与废标项 —— 后面的标书生成、偏离表、合规自检都要用它。"
          action={
            <Button type="primary" onClick={() => navigate("/tender/parse", { state: { fileId: tenderFiles[0]?.id } })}>
              去解析 <ArrowRightOutlined />
            </Button>
          }
        />
      )}
      <Row gutter={16}>
        <Col xs={24} lg={14}>
          <Card title="上传招标文件" style={{ height: "100%" }}>
            {zone(
              "tender",
              true,
              "点击选择招标文件，或把文件拖到这里（可多选）",
              `支持 PDF / OFD / Word（.docx / .doc，旧版 .doc 需本机装有 ${officeNames().either}）/ zip 压缩包；扫描件可在解析页用 AI 逐页识别`,
            )}
            {zone("purchase_list", false, "单独上传「采购清单 / 工程量清单」（可拖入）", "支持 Excel(.xls .xlsx) / PDF —— 仅作附件保存，不参与要点抽取")}
            <Button icon={<FolderOpenOutlined />} disabled={disabled} onClick={pickFolder} block>
              导入整个资料文件夹（招标文件、技术标准、工程量清单、图纸目录一次导入）
            </Button>
            <Typography.Paragraph type="secondary" style={{ fontSize: 12, marginTop: 12, marginBottom: 0 }}>
              小贴士：建议上传「定稿版 / 含答疑澄清」；扫描件（图片型 PDF）没有文字层，可在解析页逐页识别（默认本机识别、免费） PDF/Word 再上传；加密 PDF 请先解除密码。
            </Typography.Paragraph>
          </Card>
        </Col>
        <Col xs={24} lg={10}>
          <Card title="文件检测结果" data-doc="file-check" style={{ height: "100%" }}>
            {tenderFiles.length > 0
              ? checkLine("ok", "已接收招标文件，格式合规", "支持 PDF / OFD / Word；扫描件可在解析页识别（默认本机、免费）")
              : checkLine("pending", "尚未上传招标文件", "请在左侧选择招标文件")}
            {checkLine(section.state, section.title, section.note)}
            {hasPurchase
              ? checkLine("ok", "已保存采购清单（附件）", "本版本不解析表格内容，清单作为附件留档；填偏离表时可对照它逐条录入")
              : checkLine("pending", "未上传采购清单", "可选。上传后作为附件留档，本版本不解析其内容")}
          </Card>
        </Col>
      </Row>
      <Card title="解析进度">
        <Steps
          current={step.current}
          status={step.error ? "error" : "process"}
          items={[
            { title: "上传文件", description: tenderFiles.length > 0 ? "已上传" : "尚未上传" },
            { title: "完整性检测", description: tenderFiles.length > 0 ? "见右上「文件检测结果」" : "待上传" },
            { title: "结构化抽取", description: itemsDesc },
            { title: "人工确认", description: items.length === 0 ? "待抽取" : `${confirmed} / ${items.length} 已确认` },
          ]}
        />
        <div style={{ display: "flex", justifyContent: "space-between", alignItems: "center", marginTop: 12 }}>
          <Typography.Text type="secondary">六类结构化抽取（评分点 / 资格项 / 废标项 + 原文页码溯源）与逐条确认都在「解析结果」页完成。</Typography.Text>
          {tenderFiles.length > 0 && (
            <Button type={items.length === 0 ? "primary" : "default"} onClick={() => navigate("/tender/parse", { state: { fileId: "" } })}>
              {items.length === 0 ? "去解析" : "去解析结果"}
            </Button>
          )}
        </div>
      </Card>
      <Card title="已上传文件" data-doc="uploaded-files">
        <ExportedAlert info={exported} onClose={() => setExported(null)} className="mb-3" />
        <Table<TenderFile>
          rowKey="id"
          size="middle"
          pagination={false}
          loading={guard.loading}
          dataSource={files}
          columns={columns}
          locale={{ emptyText: "暂无文件，点击上方区域选择招标文件上传" }}
        />
      </Card>

      <Modal
        open={!!zipDlg}
        title="选择要导入的文件"
        width={560}
        maskClosable={false}
        okText={`导入 ${zipDlg?.ticked.length ?? 0} 个文件`}
        okButtonProps={{ disabled: !zipDlg || zipDlg.ticked.length === 0 }}
        cancelText="取消"
        onOk={importZip}
        onCancel={() => {
          setZipDlg(null);
          setZipQueue((q) => q.slice(1));
        }}
      >
        {zipDlg?.entries.map((e) => (
          <div key={e.index} style={{ display: "flex", justifyContent: "space-between", padding: "4px 0" }}>
            <Checkbox
              disabled={!e.supported}
              checked={zipDlg.ticked.includes(e.index)}
              onChange={(ev) =>
                setZipDlg((d) =>
                  d ? { ...d, ticked: ev.target.checked ? [...d.ticked, e.index] : d.ticked.filter((i) => i !== e.index) } : d,
                )
              }
            >
              {e.name}
            </Checkbox>
            <Typography.Text type="secondary">{e.note || formatSize(e.size)}</Typography.Text>
          </div>
        ))}
      </Modal>

      <Modal
        open={!!folder}
        title="导入招标资料文件夹"
        width={900}
        okText={`导入勾选的 ${folder?.ticked.length ?? 0} 个文件`}
        okButtonProps={{ disabled: !folder || folder.ticked.length === 0, loading: !!folder?.progress }}
        cancelText="取消"
        onOk={importFolder}
        onCancel={() => setFolder(null)}
      >
        {folder && (
          <Space direction="vertical" style={{ width: "100%" }}>
            <Typography.Text code>{folder.dir}</Typography.Text>
            {folder.note && <Alert type="warning" showIcon message={folder.note} />}
            {folder.progress && <Alert type="info" showIcon message={folder.progress} />}
            <Space wrap>
              {tickedKinds.map((k) => (
                <Tooltip key={k.kind} title={k.hint}>
                  <Tag color={k.color}>
                    {k.label} {k.n}
                  </Tag>
                </Tooltip>
              ))}
            </Space>
            <Table<ScanItem>
              rowKey="rel"
              size="small"
              pagination={false}
              scroll={{ y: 420 }}
              dataSource={folder.items}
              rowSelection={{
                selectedRowKeys: folder.ticked,
                onChange: (keys) => setFolder((f) => (f ? { ...f, ticked: keys as string[] } : f)),
                getCheckboxProps: (i) => ({ disabled: i.kind === "archive" || i.kind === "skip" }),
              }}
              columns={[
                { title: "文件", dataIndex: "rel", ellipsis: true },
                {
                  title: "归类",
                  dataIndex: "kind",
                  width: 110,
                  render: (k: string): ReactNode => {
                    const e = FOLDER_KINDS.find((x) => x.kind === k);
                    return <Tag color={e?.color}>{e?.label ?? k}</Tag>;
                  },
                },
              ]}
            />
          </Space>
        )}
      </Modal>
    </div>
  );
}
