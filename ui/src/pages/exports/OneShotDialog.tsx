// "一键成稿": from scans to a Word and a PDF in the project's export folder.
import { Alert, App, Button, Checkbox, Collapse, Input, Modal, Radio, Space, Tag, Typography } from "antd";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { bidApi, companyApi, isDesktop, systemApi, tenderApi } from "../../api";
import { fileNameOf } from "../../ExportedAlert";
import { docTypeLabel } from "../../shared/precheck";
import { genJobStore } from "../../stores/genJobStore";
import { COLORS } from "../../theme";
import { EXISTING_BODY_CHARS, longPages, outlineFor, proofTypes, visibleChars, type OutlineSuggestion } from "./oneShot";
import { initialSteps, otherVolume, runOneShot, shouldChain, STATUS_LABEL, stopText, type OneShotOutcome, type PageDocument, type PipelineDeps } from "./pipeline";
import { pipelineLock, READ_ONLY_BANNER, type WriteTarget } from "./pipelineLock";
import { oneShotStore, otherVolumeOutcomes, useOneShotRun, useOneShotRuns } from "./oneShotStore";
import type { PipelineRunners } from "./pipelineRunners";

const CHIPS = [
  "少写套话，每一节都结合本项目的地点、工程内容和现场条件来写",
  "重点展开评分点里分值高的内容，分值低的简要响应",
  "施工方法写具体：工艺流程、关键参数、质量控制点，不要只写原则",
  "进度、人员、机械、材料安排尽量用表格呈现",
  "语言简练，不要在不同章节重复同样的承诺和表述",
];
const BRIEF_MAX = 1000;

const STATUS_COLOR: Record<string, string> = { wait: "default", run: "processing", done: "success", skip: "default", fail: "error" };

export interface OneShotDialogProps {
  open: boolean;
  onClose: () => void;
  projectId: number;
  docType: string;
  projectName?: string | null;
  mode: "long" | "sections";
  chars: number;
  busy: boolean;
  /** The page shows this project's document of this type, loaded: a run starts only then. */
  loaded: boolean;
  /** The document the page shows now (read at each step). */
  pageDocument: () => PageDocument | null;
  chainLabel?: string | null;
  autoStart?: boolean;
  dirty: boolean;
  save: () => Promise<boolean>;
  /** Reloads the stored body into the page after the run wrote it. */
  reloadBody: () => Promise<void>;
  /** Switches the page to the other volume and opens the dialog there. */
  onChain?: (docType: string) => void;
  /** Opens a single step that lives on the page (team, long form, fill-in, figures, skill, table). */
  onSingleStep?: (key: SingleStepKey) => void;
  /** The single steps `onSingleStep` can open. */
  singleSteps?: SingleStepKey[];
  /** The page's figures, fill-in and save; without them those steps are skipped. */
  runners?: PipelineRunners;
}

export type SingleStepKey = "team" | "long" | "tech" | "fill" | "figures" | "proof" | "skill" | "table";

export const SINGLE_STEPS: Array<{ key: SingleStepKey; label: string }> = [
  { key: "team", label: "项目班子" },
  { key: "long", label: "长篇生成（按目标页数）" },
  { key: "tech", label: "按大纲逐章生成" },
  { key: "fill", label: "集中填写待补项" },
  { key: "figures", label: "插入附图（横道图、组织机构图）" },
  { key: "proof", label: "插入证明材料（按章节对位）" },
  { key: "skill", label: "写作技能" },
  { key: "table", label: "技术参数响应表（货物类）" },
];

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const errText = (e: unknown) => (e instanceof Error ? e.message : String(e));
// The proof answer lists materials by name.
const names = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);

export function OneShotDialog(p: OneShotDialogProps) {
  const { message, modal } = App.useApp();
  const navigate = useNavigate();
  const key = oneShotStore.key(p.projectId, p.docType);
  const run = useOneShotRun(key);
  const others = otherVolumeOutcomes(useOneShotRuns(), p.projectId, p.docType);
  const [brief, setBrief] = useState("");
  const [keep, setKeep] = useState(true);
  const [chain, setChain] = useState(true);
  const [hasScoring, setHasScoring] = useState<boolean | null>(null);
  const typeLabel = docTypeLabel(p.docType);
  const hasBody = p.chars >= EXISTING_BODY_CHARS;
  const willGenerate = !hasBody || !keep;

  useEffect(() => {
    if (!p.open) return;
    bidApi.briefGet(p.projectId).then((t) => setBrief(typeof t === "string" ? t : ""), () => undefined);
    tenderApi.listParseResults(p.projectId).then(
      (r) => setHasScoring(Array.isArray(r) && (r as Array<{ category: string }>).some((i) => i.category === "scoring")),
      () => setHasScoring(false),
    );
  }, [p.open, p.projectId]);

  const readStored = async () => (await bidApi.getOrCreate(p.projectId, p.docType)) as { id: number; version: number; content?: string };
  const readTarget = async (): Promise<WriteTarget | null> => {
    const d = await readStored();
    return { projectId: p.projectId, docType: p.docType, documentId: d.id, version: d.version };
  };

  const saveIfDirty = p.runners?.saveIfDirty ?? (async () => (p.dirty ? p.save() : true));

  const bodyRunner = async (mode: "long" | "sections", note: (t: string) => void) => {
    await saveIfDirty();
    if (mode === "long") {
      let limit: number | null = null;
      try {
        limit = ((await bidApi.techReq(p.projectId)) as { pageLimit?: number | null })?.pageLimit ?? null;
      } catch {
        limit = null;
      }
      const pages = longPages(limit);
      note(`排细纲（目标 ${pages} 页）…`);
      await bidApi.longDraft(p.projectId, p.docType, {
        totalPages: pages,
        charsPerPage: 800,
        keepChapters: false,
        ignorePageLimit: false,
        onProgress: (m: unknown) => note(String((m as { message?: string })?.message || "排细纲…")),
      });
      await bidApi.longStart(p.projectId, p.docType, 3);
      for (;;) {
        await sleep(5000);
        const s = await bidApi.longGet(p.projectId, p.docType);
        note(`已写约 ${s.pagesDone} 页 / 目标 ${pages} 页 · 完成 ${s.done}/${s.total} 节${s.failed > 0 ? `，${s.failed} 节失败` : ""}`);
        if (!s.running) {
          if (s.done === 0 && s.lastError) throw new Error(s.lastError);
          await p.reloadBody();
          return { failed: s.failed };
        }
      }
    }
    const d = (await bidApi.getOrCreate(p.projectId, p.docType)) as { id: number; outlineJson?: string };
    let outline: unknown[] = [];
    try {
      outline = JSON.parse(d.outlineJson || "[]");
    } catch {
      outline = [];
    }
    if (!Array.isArray(outline) || outline.length === 0) {
      note("按招标文件排大纲…");
      const titles = outlineFor((await bidApi.outlineSuggest(p.projectId)) as OutlineSuggestion, p.docType);
      if (titles.length === 0) throw new Error("招标文件里没读出这份标书的格式目录，请先在「生成向导」第 2 步排好大纲");
      await bidApi.saveOutline(d.id, JSON.stringify(titles.map((title) => ({ title }))));
    }
    const gkey = `${p.projectId}:${p.docType}`;
    const stop = genJobStore.subscribe(() => note(genJobStore.get()[gkey]?.message || "逐章生成…"));
    try {
      await genJobStore.run(p.projectId, p.docType);
    } finally {
      stop();
    }
    const job = genJobStore.get()[gkey];
    if (job?.error) throw new Error(job.error);
    await sleep(500);
    await p.reloadBody();
    return { failed: 0 };
  };

  const deps: PipelineDeps = {
    isDesktop,
    ocrInstalled: async () => !!((await companyApi.ocrEngineStatus().catch(() => null)) as { installed?: boolean } | null)?.installed,
    bidderCompanyId: async () => ((await companyApi.forProject(p.projectId).catch(() => null)) as { id?: number } | null)?.id ?? null,
    ocrFill: async (cid, note) =>
      (await companyApi.ocrFill(cid, (m: unknown) => note(String((m as { message?: string })?.message ?? "")))) as never,
    body: bodyRunner,
    proof: proofTypes(p.docType)
      ? async (note) => {
          await saveIfDirty();
          const r = (await bidApi.proofAuto(p.projectId, p.docType, (m: unknown) => note(String((m as { message?: string })?.message ?? "")))) as
            | { placed?: unknown; appended?: unknown; images?: number; warnings?: string[] }
            | null;
          await p.reloadBody();
          return r ? { placed: names(r.placed), appended: names(r.appended), images: r.images ?? 0, warnings: r.warnings ?? [] } : null;
        }
      : undefined,
    figures: p.runners?.figures,
    fill: p.runners?.fill,
    precheck: async () => (await bidApi.precheck(p.projectId, p.docType)) as never,
    saveIfDirty,
    exportDir: async () => (await bidApi.exportDir(p.projectId)) as string,
    exportWord: async (path, draft) => (await bidApi.exportWord(p.projectId, p.docType, path, draft)) as never,
    exportPdf: async (path, draft) => (await bidApi.exportPdf(p.projectId, p.docType, path, null, draft)) as never,
    readTarget,
    pageDocument: p.pageDocument,
    bodyChars: async () => visibleChars((await readStored()).content ?? ""),
    lock: (t, step) => (t ? pipelineLock.hold(t, step ?? "") : pipelineLock.release()),
  };

  const start = async () => {
    if (run.phase === "running") return;
    if (willGenerate) {
      try {
        await bidApi.briefSave(p.projectId, brief);
      } catch (e) {
        message.error(`写作要求没保存：${errText(e)}`);
        return;
      }
    }
    const team = (await bidApi.teamGet(p.projectId).catch(() => null)) as { slots?: unknown[]; saved?: boolean } | null;
    const go = () => void execute();
    if (team && Array.isArray(team.slots) && team.slots.length > 0 && team.saved === false) {
      modal.confirm({
        title: "项目班子还没保存",
        content: "没保存的班子不进生成：岗位对应的人会留成待补。建议先在上面核对人选并点保存，再开始。",
        okText: "仍然开始",
        cancelText: "先去保存",
        onOk: go,
      });
      return;
    }
    go();
  };

  const execute = async () => {
    oneShotStore.patch(key, { phase: "running", steps: initialSteps(), outcome: null });
    // The body is kept or written by what is stored once the page's own changes are in: the page's count
    // may still be another document's while this one loads.
    let keepBody = false;
    try {
      if (!(await saveIfDirty())) throw new Error("本页的修改没能保存");
      keepBody = keep && visibleChars((await readStored()).content ?? "") >= EXISTING_BODY_CHARS;
    } catch (e) {
      oneShotStore.patch(key, { phase: "setup" });
      modal.error({ title: "一键成稿没有开始", content: errText(e), okText: "知道了" });
      return;
    }
    // The export step names the folder the files will go to from the start, also on a run that stops before it.
    const exportDir = await bidApi.exportDir(p.projectId).then((d) => (typeof d === "string" && d ? d : null), () => null);
    const out = await runOneShot(deps, { projectName: p.projectName, typeLabel, keepBody, mode: p.mode, exportDir }, (steps) =>
      oneShotStore.patch(key, { steps }),
    );
    oneShotStore.patch(key, { phase: "done", steps: out.steps, outcome: out });
    if (out.error)
      modal.error({ title: "一键成稿中途出错", content: `${stopText(out)}。已完成的部分已保存，可在清单里单独重做出错的那一步。`, okText: "知道了" });
    const next = otherVolume(p.docType);
    if (next && shouldChain(p.chainLabel, chain, out)) p.onChain?.(next);
  };

  // A chained run starts once the page has loaded its document, never on the one it showed before.
  const autoStarted = useRef(false);
  useEffect(() => {
    if (!p.open || !p.autoStart || !p.loaded || autoStarted.current || run.phase === "running") return;
    autoStarted.current = true;
    void execute();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [p.open, p.autoStart, p.loaded]);

  const addChip = (c: string) => {
    if (brief.includes(c)) return;
    setBrief((b) => (b ? `${b}\n${c}` : c).slice(0, BRIEF_MAX));
  };

  const open = async (path: string, reveal: boolean) => {
    try {
      await systemApi.openExportPath(path, reveal);
    } catch (e) {
      message.error(errText(e));
    }
  };

  const running = run.phase === "running";

  // Chapter generation and proof materials run from here; the other steps open on the page.
  const single = (k: SingleStepKey) => {
    p.onClose();
    if (k === "tech") void genJobStore.run(p.projectId, p.docType).then(() => p.reloadBody());
    else if (k === "proof")
      void bidApi.proofAuto(p.projectId, p.docType).then(
        () => p.reloadBody(),
        (e) => message.error(`插入证明材料失败：${errText(e)}`),
      );
    else p.onSingleStep?.(k);
  };
  const singleButtons = (
    <Space wrap>
      {SINGLE_STEPS.map((s) => (
        <Button key={s.key} size="small" disabled={running || (s.key !== "tech" && s.key !== "proof" && !(p.onSingleStep && p.singleSteps?.includes(s.key)))} onClick={() => single(s.key)}>
          {s.label}
        </Button>
      ))}
    </Space>
  );
  const out = run.outcome;
  const stepList = (
    <div data-testid="oneshot-steps">
      {run.steps.map((s) => (
        <div key={s.key} data-step={s.key} data-status={s.status} style={{ display: "flex", gap: 8, padding: "4px 0" }}>
          <Tag color={STATUS_COLOR[s.status]}>{STATUS_LABEL[s.status]}</Tag>
          <div>
            <div>{s.label}</div>
            {s.note && <div data-note style={{ fontSize: 12, color: COLORS.mute }}>{s.note}</div>}
          </div>
        </div>
      ))}
    </div>
  );

  const setup = (
    <Space direction="vertical" style={{ width: "100%" }}>
      {p.busy && <Alert type="warning" showIcon message="另一个生成任务正在进行，等它跑完再开始一键成稿" />}
      {hasScoring === false && (
        <Alert type="error" showIcon message="还没解析招标文件" description="请先到「解析结果」解析招标文件，得到评分点后才能生成正文。" />
      )}
      <Alert
        type="info"
        showIcon
        message="点一次，按顺序跑完：本机识别企业资料 → 生成正文 → 插入附图和证明材料 → 集中填写 → 交标前体检 → 导出 Word 和 PDF"
        description="只有项目班子要你先核对（拟派谁是企业的决定）。跑完给一张清单，只列真正要你补的内容；施工参数按 AI 建议值直接填入，可在「版本历史」里整体撤回。"
      />
      {hasBody ? (
        <Radio.Group value={keep} onChange={(e) => setKeep(e.target.value)}>
          <Space direction="vertical">
            <Radio value={true}>{`保留现有正文（约 ${Math.round(p.chars / 1000)} 千字），只做识别、附图、填写与体检`}</Radio>
            <Radio value={false}>{`重新生成正文（${p.mode === "long" ? "按目标页数长篇生成，可能要几十分钟" : "按大纲逐章生成"}，会替换现有正文）`}</Radio>
          </Space>
        </Radio.Group>
      ) : (
        <div>
          {`正文生成方式：${p.mode === "long" ? "按目标页数长篇生成（工程类技术标），页数按招标文件上限的九成，没写上限按 600 页" : "按大纲逐章生成"}`}
        </div>
      )}
      {willGenerate && (
        <div>
          <b>写作要求（选填）</b>
          <div style={{ fontSize: 12, color: COLORS.mute }}>
            对上一版哪里不满意、想要什么写法，在这里告诉 AI，排大纲和写每一章都会照着写。可以直接写事实，如「项目经理是张三」「工期按 150 天写」； 没给的业绩、证书等仍不会编造，会留成待补。
          </div>
          <Space wrap size={4} style={{ margin: "6px 0" }}>
            {CHIPS.map((c) => (
              <Tag key={c} style={{ cursor: "pointer" }} onClick={() => addChip(c)}>{`+ ${c}`}</Tag>
            ))}
          </Space>
          <Input.TextArea
            value={brief}
            onChange={(e) => setBrief(e.target.value)}
            autoSize={{ minRows: 3, maxRows: 8 }}
            maxLength={BRIEF_MAX}
            showCount
            placeholder="例如：上一版太空泛，像套模板。请多结合本项目现场条件写主要分部分项工程的具体做法；工期按 170 日历天排；不要写与本项目无关的内容。"
          />
        </div>
      )}
      {p.chainLabel && (
        <Checkbox checked={chain} onChange={(e) => setChain(e.target.checked)}>
          {`这一本跑完接着生成${p.chainLabel}（招标文件要求分开密封，两本分别成稿）`}
        </Checkbox>
      )}
    </Space>
  );

  const filesOf = (o: OneShotOutcome, title: string, testId: string, volume?: string) => (
    <div data-testid={testId} data-volume={volume}>
      <b>{`${title}${o.draft ? "（草稿）" : ""}`}</b>
      {o.files.map((f) => (
        <div key={f.path} style={{ display: "flex", gap: 8, alignItems: "center" }}>
          <span>{fileNameOf(f.path)}</span>
          <Tag>{f.label}</Tag>
          <Button size="small" onClick={() => void open(f.path, false)}>
            打开
          </Button>
          <Button size="small" onClick={() => void open(f.path, true)}>
            所在文件夹
          </Button>
        </div>
      ))}
      {o.exportNotes.length > 0 && <Alert type="warning" showIcon message={o.exportNotes.join("；")} />}
    </div>
  );
  // What the project's other volume produced stays in view, whatever this volume's run does.
  const otherFiles =
    run.phase !== "setup" && others.length > 0 ? (
      <Space direction="vertical" style={{ width: "100%", marginTop: 12 }}>
        {others.map((v) => filesOf(v.outcome, `${docTypeLabel(v.docType)}导出的文件`, "oneshot-other-files", v.docType))}
      </Space>
    ) : null;

  const done = out && (
    <Space direction="vertical" style={{ width: "100%" }}>
      {stepList}
      {out.files.length > 0 && filesOf(out, "导出的文件", "oneshot-files")}
      <b>{`需要你补的（自动填入了 ${out.automatic} 处）`}</b>
      {out.leftovers.length === 0 ? (
        <div>没有剩下的待补项。</div>
      ) : (
        out.leftovers.map((l) => (
          <div key={l.title} style={{ display: "flex", gap: 8 }}>
            <span>{l.title}</span>
            <Tag>{`${l.count} 处`}</Tag>
            <Button size="small" disabled={!p.onSingleStep} onClick={() => single(l.target)}>
              {l.target === "team" ? "去项目班子" : "集中填写"}
            </Button>
          </div>
        ))
      )}
      {out.proofImages > 0 && out.proofWarnings.length > 0 && (
        <Alert type="warning" showIcon message={`证明材料有 ${out.proofWarnings.length} 份没插或要注意`} description={out.proofWarnings.slice(0, 6).join("；")} />
      )}
      {out.check && out.check.red.length + out.check.yellow.length > 0 && (
        <div>
          <b>体检发现的问题</b>
          {[...out.check.red.map((i) => ({ ...i, red: true })), ...out.check.yellow.map((i) => ({ ...i, red: false }))].slice(0, 12).map((i, n) => (
            <div key={n}>
              <Tag color={i.red ? "error" : "warning"}>{i.red ? "必须处理" : "建议处理"}</Tag>
              {i.title}
            </div>
          ))}
          <Typography.Link
            onClick={() => {
              p.onClose();
              navigate("/bid/precheck");
            }}
          >
            打开交标前体检看详情 →
          </Typography.Link>
        </div>
      )}
      <b>单独重做某一步</b>
      {singleButtons}
    </Space>
  );

  const footer =
    run.phase === "running"
      ? [
          <Button key="bg" onClick={p.onClose}>
            在后台继续，先关闭
          </Button>,
        ]
      : run.phase === "done"
        ? [
            <Button key="again" onClick={() => oneShotStore.patch(key, { phase: "setup" })}>
              再跑一次
            </Button>,
            <Button key="close" type="primary" onClick={p.onClose}>
              关闭
            </Button>,
          ]
        : [
            <Button key="cancel" onClick={p.onClose}>
              取消
            </Button>,
            <Button key="start" type="primary" data-testid="oneshot-start" disabled={hasScoring !== true || p.busy || !p.loaded} onClick={() => void start()}>
              开始一键成稿
            </Button>,
          ];

  return (
    <Modal open={p.open} title="一键成稿" width={820} maskClosable={!running} onCancel={p.onClose} footer={footer} destroyOnClose={false}>
      {run.phase === "setup" ? setup : run.phase === "running" ? stepList : done}
      {otherFiles}
      {run.phase === "setup" && (
        <Collapse
          ghost
          style={{ marginTop: 8 }}
          items={[{ key: "single", label: "只想单独做某一步", children: singleButtons }]}
        />
      )}
    </Modal>
  );
}

/** The banner over an editor whose body the one-shot run is writing. */
export function PipelineBanner({ show }: { show: boolean }) {
  if (!show) return null;
  return <Alert type="info" showIcon data-testid="pipeline-readonly" style={{ marginBottom: 12 }} message={READ_ONLY_BANNER} />;
}
