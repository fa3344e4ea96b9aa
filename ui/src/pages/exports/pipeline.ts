// The one-shot run: recognition, body, figures, proof, fill-in, check and export, in order.
// Every outside effect comes in through `PipelineDeps`, so the order and the rules can be tested alone.
import { CHANGED_DURING_RUN, sameTarget, type WriteTarget } from "./pipelineLock";
import { exportBase, exportMode, leftovers, longDoneNote, type CheckResult, type FillQuestion, type Leftover } from "./oneShot";

export type StepKey = "ocr" | "body" | "figures" | "proof" | "fill" | "check" | "export";
export type StepStatus = "wait" | "run" | "done" | "skip" | "fail";

export const STEPS: Array<{ key: StepKey; label: string }> = [
  { key: "ocr", label: "本机识别企业资料（证书编号、合同金额与日期、营业执照）" },
  { key: "body", label: "生成正文" },
  { key: "figures", label: "插入附图" },
  { key: "proof", label: "插入证明材料（营业执照、资质、业绩合同、审计报告、人员证件，按章节对位）" },
  { key: "fill", label: "集中填写（企业库、项目班子、资料原文、施工参数建议值）" },
  { key: "check", label: "交标前体检" },
  { key: "export", label: exportStepLabel(null) },
];

/** The export step names the folder `bid_export_dir` answers, where the files really go, once it is known. */
export function exportStepLabel(dir: string | null | undefined): string {
  return dir ? `导出 Word 和 PDF（存到「${dir}」）` : "导出 Word 和 PDF（存到本项目的导出文件夹）";
}

/** The steps' short names, for the sentence that says where a run stopped. */
export const STEP_NAMES: Record<StepKey, string> = {
  ocr: "本机识别",
  body: "生成正文",
  figures: "插入附图",
  proof: "插入证明材料",
  fill: "集中填写",
  check: "交标前体检",
  export: "导出",
};

export const STATUS_LABEL: Record<StepStatus, string> = { wait: "等待", run: "进行中", done: "完成", skip: "跳过", fail: "失败" };

export interface Step {
  key: StepKey;
  label: string;
  status: StepStatus;
  note: string;
}

export interface OcrFillResult {
  scanned: number;
  certsFilled: number;
  staffFilled: number;
  perfFilled: number;
  licenseFilled: number;
}

export interface ProofResult {
  /** The materials placed under their chapters, by name. */
  placed: string[];
  /** The materials that found no chapter and went to the end, by name. */
  appended: string[];
  images: number;
  warnings: string[];
}

/** The document the editor page shows, loaded. */
export interface PageDocument {
  projectId: number;
  docType: string;
  documentId: number;
}

export interface PipelineDeps {
  isDesktop(): boolean;
  ocrInstalled(): Promise<boolean>;
  bidderCompanyId(): Promise<number | null>;
  ocrFill(companyId: number, note: (t: string) => void): Promise<OcrFillResult>;
  /** Generates the body; answers the number of failed units (long form). */
  body(mode: "long" | "sections", note: (t: string) => void): Promise<{ failed?: number }>;
  /** Inserts the missing figures; answers how many. Absent: the step is skipped. */
  figures?: () => Promise<number>;
  /** Inserts proof materials; null when this volume takes none. */
  proof?: (note: (t: string) => void) => Promise<ProofResult | null>;
  /** Fills the placeholders that have suggestions; answers every question. */
  fill?: (note: (t: string) => void) => Promise<FillQuestion[]>;
  precheck(): Promise<CheckResult>;
  /** Saves the page when it has unsaved changes; false when that save was refused. */
  saveIfDirty(): Promise<boolean>;
  exportDir(): Promise<string>;
  exportWord(path: string, draft: boolean): Promise<{ dropped?: string[] }>;
  exportPdf(path: string, draft: boolean): Promise<{ pdfPages?: number; wordPages?: number | null; pagesMatch?: boolean | null }>;
  /** The stored document of the run's project and type (project, type, document, version). */
  readTarget(): Promise<WriteTarget | null>;
  /** The document the editor has loaded now; null while it loads or when the page is gone. Absent: not checked. */
  pageDocument?: () => PageDocument | null;
  /** Visible characters of the stored body. Absent: not checked. */
  bodyChars?: () => Promise<number>;
  /** Marks the body as being written (read-only editor) or released (null). */
  lock(target: WriteTarget | null, step: StepKey | null): void;
}

export interface PipelineOptions {
  projectName: string | null | undefined;
  typeLabel: string;
  /** Keep the existing body: skip generation. */
  keepBody: boolean;
  mode: "long" | "sections";
  /** The export folder when already known (it names the export step from the start). */
  exportDir?: string | null;
}

export interface ExportedFile {
  path: string;
  label: string;
}

export interface OneShotOutcome {
  steps: Step[];
  files: ExportedFile[];
  draft: boolean;
  exportNotes: string[];
  automatic: number;
  leftovers: Leftover[];
  proofWarnings: string[];
  proofImages: number;
  check: CheckResult | null;
  error: string | null;
  /** The step the run stopped at, with `error`. */
  failedStep: StepKey | null;
}

function errText(e: unknown): string {
  return e instanceof Error ? e.message : typeof e === "string" ? e : String(e);
}

/** Ends the run at `step` (the running one when absent). */
class StepRefusal extends Error {
  constructor(
    message: string,
    readonly step?: StepKey,
  ) {
    super(message);
  }
}

/** Why a write step cannot run on the page's document, or null when it can. */
export function pageRefusal(expected: WriteTarget, page: PageDocument | null, typeLabel: string): string | null {
  if (!page) return `编辑器还没有载入这份${typeLabel}，这一步没有做`;
  if (page.projectId !== expected.projectId || page.docType !== expected.docType || page.documentId !== expected.documentId)
    return `编辑器里打开的已不是这份${typeLabel}，这一步没有做`;
  return null;
}

/** Where a run stopped and why, for the closing message. */
export function stopText(out: Pick<OneShotOutcome, "error" | "failedStep">): string {
  if (!out.error) return "";
  return out.failedStep ? `停在「${STEP_NAMES[out.failedStep]}」：${out.error}` : out.error;
}

export function initialSteps(exportDir?: string | null): Step[] {
  return STEPS.map((s) => ({ ...s, label: s.key === "export" ? exportStepLabel(exportDir) : s.label, status: "wait" as StepStatus, note: "" }));
}

export async function runOneShot(deps: PipelineDeps, opts: PipelineOptions, onUpdate: (steps: Step[]) => void): Promise<OneShotOutcome> {
  const steps = initialSteps(opts.exportDir);
  const out: OneShotOutcome = {
    steps,
    files: [],
    draft: false,
    exportNotes: [],
    automatic: 0,
    leftovers: [],
    proofWarnings: [],
    proofImages: 0,
    check: null,
    error: null,
    failedStep: null,
  };
  const set = (key: StepKey, status: StepStatus, note?: string) => {
    const s = steps.find((x) => x.key === key)!;
    s.status = status;
    if (note !== undefined) s.note = note;
    onUpdate(steps.map((x) => ({ ...x })));
  };
  const noteOf = (key: StepKey) => (t: string) => set(key, steps.find((x) => x.key === key)!.status, t);
  let lastRunning: StepKey | null = null;
  const run = (key: StepKey, note: string) => {
    lastRunning = key;
    set(key, "run", note);
  };
  onUpdate(steps.map((x) => ({ ...x })));

  // Recognition runs beside body, figures and proof; fill-in waits for it.
  set("ocr", "run", "准备本机识别…");
  const ocr = (async () => {
    try {
      if (!(await deps.ocrInstalled())) return set("ocr", "skip", "本机识别组件还没下载（企业信息库页面可下载），这一步跳过");
      const cid = await deps.bidderCompanyId();
      if (cid == null) return set("ocr", "skip", "本项目还没选投标人");
      const r = await deps.ocrFill(cid, noteOf("ocr"));
      set(
        "ocr",
        "done",
        `识别 ${r.scanned} 份：证书 ${r.certsFilled + r.staffFilled} 份、业绩合同 ${r.perfFilled} 份、营业执照 ${r.licenseFilled > 0 ? "已补" : "无需补"}`,
      );
    } catch (e) {
      set("ocr", "fail", errText(e));
    }
  })();

  // Each write starts from the document the run saw last, shown by the editor; a step that cannot
  // run so ends the run there.
  let expected: WriteTarget | null = null;
  let startError = "";
  try {
    expected = await deps.readTarget();
  } catch (e) {
    startError = errText(e);
  }
  const guardWrite = async (key: StepKey): Promise<true> => {
    if (!expected) throw new StepRefusal(startError || "读不到这份标书", key);
    const page = deps.pageDocument ? deps.pageDocument() : null;
    const refused = deps.pageDocument ? pageRefusal(expected, page, opts.typeLabel) : null;
    if (refused) throw new StepRefusal(refused, key);
    const now = await deps.readTarget().catch(() => null);
    if (!sameTarget(expected, now)) throw new StepRefusal(CHANGED_DURING_RUN, key);
    deps.lock(expected, key);
    return true;
  };
  const afterWrite = async () => {
    expected = (await deps.readTarget().catch(() => null)) ?? expected;
    if (expected) deps.lock(expected, null);
  };

  try {
    // body
    if (opts.keepBody) set("body", "skip", "保留现有正文");
    else if (await guardWrite("body")) {
      run("body", opts.mode === "long" ? "排细纲…" : "规划章节…");
      let r: { failed?: number };
      try {
        r = await deps.body(opts.mode, noteOf("body"));
      } catch (e) {
        throw new StepRefusal(errText(e));
      }
      await afterWrite();
      // A run that wrote nothing does not go on to dress and export an empty bid.
      if (deps.bodyChars && (await deps.bodyChars().catch(() => 0)) === 0) throw new StepRefusal("生成结束了，正文却还是空的，没有往下做");
      set("body", "done", opts.mode === "long" ? longDoneNote(r.failed ?? 0) : "逐章生成完成");
    }

    // figures: a failure only marks the step
    if (!deps.figures) set("figures", "skip", "这一步请在编辑器里单独做");
    else if (await guardWrite("figures")) {
      try {
        const n = await deps.figures();
        set("figures", "done", n > 0 ? `插入 ${n} 张` : "没有缺的附图");
      } catch (e) {
        set("figures", "fail", errText(e));
      }
      await afterWrite();
    }

    // proof
    if (!deps.proof) set("proof", "skip", "这一册不插证明材料（证照扫描件放在商务标 / 资格标）");
    else if (await guardWrite("proof")) {
      run("proof", "读取扫描件…");
      let r: ProofResult | null;
      try {
        r = await deps.proof(noteOf("proof"));
      } catch (e) {
        throw new StepRefusal(errText(e));
      }
      if (!r) set("proof", "skip", "这一册不插证明材料（证照扫描件放在商务标 / 资格标）");
      else if (r.images > 0) {
        out.proofWarnings = r.warnings;
        out.proofImages = r.images;
        set("proof", "done", proofNote(r));
      } else set("proof", "done", r.warnings[0] ?? "企业库里没有可插的扫描件");
      await afterWrite();
    }

    await ocr;

    // fill
    if (!deps.fill) set("fill", "skip", "这一步请在编辑器里单独做");
    else if (await guardWrite("fill")) {
      run("fill", "整理待补项…");
      let qs: FillQuestion[];
      try {
        qs = await deps.fill(noteOf("fill"));
      } catch (e) {
        throw new StepRefusal(errText(e));
      }
      const n = (q: FillQuestion) => (typeof q.count === "number" && q.count > 0 ? q.count : 1);
      const all = qs.reduce((a, q) => a + n(q), 0);
      out.automatic = qs.filter((q) => (q.suggestion ?? "").trim() !== "").reduce((a, q) => a + n(q), 0);
      out.leftovers = leftovers(qs);
      set("fill", "done", `自动填入 ${out.automatic} 处，剩 ${all - out.automatic} 处要人补`);
      await afterWrite();
    }
    deps.lock(null, null);

    // check: of the stored body, which is what the export takes
    run("check", "体检中…");
    if (!(await deps.saveIfDirty().catch(() => false))) throw new StepRefusal("本页的修改没能保存，体检和导出都没有做");
    const checked = await deps.readTarget().catch(() => null);
    let check: CheckResult;
    try {
      check = await deps.precheck();
    } catch (e) {
      throw new StepRefusal(errText(e));
    }
    out.check = check;
    set("check", "done", `${check.red.length} 项必须处理、${check.yellow.length} 项建议处理`);

    // export
    run("export", "准备导出…");
    if (!deps.isDesktop()) set("export", "skip", "浏览器预览不能导出");
    else {
      const mode = exportMode(check);
      if (mode === "none") set("export", "skip", "有废标级问题（如同场雷同），连草稿也不能导出，处理完再导出");
      else {
        const draft = mode === "draft";
        out.draft = draft;
        // The verdict holds for the version it checked: a body changed since is not exported under it.
        const now = await deps.readTarget().catch(() => null);
        if (!checked || !sameTarget(checked, now)) throw new StepRefusal("体检之后正文又有改动，没有导出；请重新体检后再导出");
        try {
          const dir = await deps.exportDir();
          steps.find((x) => x.key === "export")!.label = exportStepLabel(dir);
          const base = exportBase(dir, opts.projectName, opts.typeLabel, draft);
          noteOf("export")("导出 Word…");
          const w = await deps.exportWord(`${base}.docx`, draft);
          out.files.push({ path: `${base}.docx`, label: draft ? "Word 草稿" : "Word" });
          if (w.dropped && w.dropped.length > 0) out.exportNotes.push(`Word 里有 ${w.dropped.length} 处内容没写进去：${w.dropped.slice(0, 3).join("；")}`);
          noteOf("export")("导出 PDF（本机转换，长稿要几分钟）…");
          try {
            const p = await deps.exportPdf(`${base}.pdf`, draft);
            out.files.push({ path: `${base}.pdf`, label: `${draft ? "PDF 草稿" : "PDF"}，共 ${p.pdfPages ?? 0} 页` });
            if (p.pagesMatch === false) out.exportNotes.push(`PDF ${p.pdfPages ?? 0} 页与 Word ${p.wordPages ?? "?"} 页不一致，递交前请核对页码`);
          } catch (e) {
            out.exportNotes.push(`PDF 没导出：${errText(e)}（Word 已导出，可稍后单独导出 PDF）`);
          }
        } catch (e) {
          throw new StepRefusal(errText(e));
        }
        set(
          "export",
          "done",
          `${draft ? "体检还有必须处理的问题，导出的是草稿（待补内容标黄，补完再正式导出）" : "已导出正式稿"}：${out.files.map((f) => f.label).join("、")}`,
        );
      }
    }
  } catch (e) {
    const m = errText(e);
    out.error = m;
    const at = (e instanceof StepRefusal && e.step) || lastRunning;
    out.failedStep = at;
    if (at) set(at, "fail", m);
    await ocr;
  } finally {
    deps.lock(null, null);
  }
  out.steps = steps.map((x) => ({ ...x }));
  return out;
}

/** The proof step's note: how many materials (names) went in and how many found no chapter. */
export function proofNote(r: Pick<ProofResult, "placed" | "appended" | "images">): string {
  const n = r.placed.length + r.appended.length;
  const tail = r.appended.length > 0 ? `，${r.appended.length} 份没找到对应章节，放在最后` : "";
  return `插入 ${n} 份、${r.images} 页扫描件${tail}`;
}

/** Whether a finished run moves on to the other volume. */
export function shouldChain(chainLabel: string | null | undefined, chainChecked: boolean, outcome: OneShotOutcome): boolean {
  return !!chainLabel && chainChecked && outcome.error === null;
}

export function otherVolume(docType: string): "business" | "technical" | null {
  return docType === "technical" ? "business" : docType === "business" ? "technical" : null;
}
