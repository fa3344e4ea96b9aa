// Pure rules shared by the exports, the one-shot pipeline and the generation wizard.
import { noRivalDedup } from "../../shared/precheck";
import { pageTargetFor, suggestedPages } from "../editor/longgen/model";

export const EXISTING_BODY_CHARS = 2000;

/** The characters of a stored body a reader sees: markup, entities' spelling and white space left out. */
export function visibleChars(html: string): number {
  const text = html
    .replace(/<(script|style)\b[^>]*>[\s\S]*?<\/\1\s*>/gi, "")
    .replace(/<[^>]*>/g, "")
    .replace(/&(#\d+|#x[0-9a-f]+|[a-z]+);/gi, "x")
    .replace(/\s+/g, "");
  return [...text].length;
}

// Section sizes and pages are the wizard's own figures; the pipeline uses the same ones.
export { sectionChars as sectionSize, estimatePages as pagesFromSections } from "../wizard/logic";

// Page targets have one home, the long-generation records; the pipeline uses the same rule.
export { suggestedPages };
export const longPages = pageTargetFor;

export function proofTypes(docType: string): boolean {
  return docType === "business" || docType === "qualification";
}

export interface OutlineSuggestion {
  business?: string[];
  qualification?: string[];
  technical?: string[];
  /** The price forms (开标一览表, 报价表 …), the price document's outline. */
  price?: string[];
  [k: string]: unknown;
}

export function outlineFor(s: OutlineSuggestion | null | undefined, docType: string): string[] {
  if (!s || !["business", "qualification", "technical", "price"].includes(docType)) return [];
  const v = s[docType as "business" | "qualification" | "technical" | "price"];
  return Array.isArray(v) ? v.filter((t): t is string => typeof t === "string") : [];
}

export interface CheckResult {
  blocking?: boolean;
  red: Array<{ id: string; title: string; detail?: string; items?: string[]; level?: string }>;
  yellow: Array<{ id: string; title: string; detail?: string; items?: string[]; level?: string }>;
}

export type ExportMode = "final" | "draft" | "none";

export function draftable(r: CheckResult): boolean {
  return noRivalDedup(r.red);
}

export function exportMode(r: CheckResult): ExportMode {
  if (!r.blocking) return "final";
  return draftable(r) ? "draft" : "none";
}

/** A name fit for a file: the characters \ / : * ? " < > | removed, blanks trimmed. */
export function cleanFileName(name: string): string {
  return name.replace(/[\\/:*?"<>|]/g, "").trim();
}

/** The separator the folder itself uses: "\" for a Windows path, else "/". */
export function pathSeparator(folder: string): "\\" | "/" {
  if (folder.includes("\\") && !folder.includes("/")) return "\\";
  if (/^[A-Za-z]:/.test(folder) && !folder.startsWith("/")) return "\\";
  return "/";
}

/** A file name joined onto a folder with the folder's own separator. */
export function joinPath(folder: string, name: string): string {
  const sep = pathSeparator(folder);
  const trimmed = folder.replace(/[\\/]+$/, "");
  return `${trimmed}${sep}${name}`;
}

/** The export base in the project's export folder, without extension. */
export function exportBase(folder: string, projectName: string | null | undefined, typeLabel: string, draft: boolean): string {
  const name = cleanFileName(projectName ?? "") || "投标文件";
  return joinPath(folder, `${name}-${typeLabel}${draft ? "（草稿）" : ""}`);
}

/** Default name of the save dialog. */
export function saveName(projectName: string | null | undefined, typeLabel: string, kind: string, draft: boolean): string {
  return `${projectName || "投标文件"}-${typeLabel}${draft ? "（草稿）" : ""}.${kind}`;
}

export function generationMode(docType: string, category: string | null | undefined): "long" | "sections" {
  return docType === "technical" && (category ?? "").includes("工程") ? "long" : "sections";
}

export interface FillQuestion {
  kind: string;
  hint?: string;
  suggestion?: string | null;
  count?: number;
  [k: string]: unknown;
}

export function automaticAnswers<T extends FillQuestion>(qs: T[]): Array<{ question: T; answer: string }> {
  return qs.filter((q) => (q.suggestion ?? "").trim() !== "").map((q) => ({ question: q, answer: (q.suggestion ?? "").trim() }));
}

export interface Leftover {
  title: string;
  count: number;
  target: "team" | "fill";
}

/** What is left for the writer, grouped; counts are occurrences. */
export function leftovers(qs: FillQuestion[]): Leftover[] {
  const open = qs.filter((q) => (q.suggestion ?? "").trim() === "");
  const n = (q: FillQuestion) => (typeof q.count === "number" && q.count > 0 ? q.count : 1);
  const out: Leftover[] = [];
  const team = new Map<string, number>();
  let company = 0;
  let commit = 0;
  let project = 0;
  let other = 0;
  // The tender form's blanks are named one by one: a letter without its price must not read as done.
  const form: string[] = [];
  let formCount = 0;
  for (const q of open) {
    const hint = q.hint ?? "";
    if (q.kind === "form") {
      const name = String(q.question ?? "").trim();
      if (name && !form.includes(name)) form.push(name);
      formCount += n(q);
    } else if (q.kind === "company" && hint.startsWith("项目班子")) {
      const key = hint.replace(/（本次共\s*\d+\s*处）\s*$/, "").trim();
      team.set(key, (team.get(key) ?? 0) + n(q));
    } else if (q.kind === "company") company += n(q);
    else if (q.kind === "commit") commit += n(q);
    else if (q.kind === "project") project += n(q);
    else other += n(q);
  }
  if (formCount) out.push({ title: `招标格式里留空的栏目（不由 AI 代填）：${form.join("、")}`, count: formCount, target: "fill" });
  for (const [title, count] of team) out.push({ title, count, target: "team" });
  if (company) out.push({ title: "企业资料（设备、业绩细节、证书等，企业库里没有）", count: company, target: "fill" });
  if (commit) out.push({ title: "商务承诺（到场时限、比例等，由企业决定）", count: commit, target: "fill" });
  if (project) out.push({ title: "项目情况（招标文件和图纸里没写，按现场实际填）", count: project, target: "fill" });
  if (other) out.push({ title: "其他待补（AI 没给出建议的）", count: other, target: "fill" });
  return out;
}

/** Closing note of a long body run. */
export function longDoneNote(failed: number): string {
  return failed > 0 ? `长篇生成完成，${failed} 节失败，可在长篇生成里重试` : "长篇生成完成";
}

export const UNSAVED_EXPORT_NOTE = "导出的是上次保存的版本，本页未保存的修改没有包含";

/** Page note of a PDF or OFD export. */
export function pageNote(kind: "PDF" | "OFD", r: { pages: number; wordPages?: number | null; pagesMatch?: boolean | null; layoutNote?: string | null }): string {
  if (r.layoutNote) return `共 ${r.pages} 页。⚠️ ${r.layoutNote}`;
  if (r.pagesMatch === true) return `共 ${r.pages} 页，与 Word 页数一致。`;
  if (r.pagesMatch === false) return `⚠️ ${kind} ${r.pages} 页与 Word ${r.wordPages ?? "?"} 页不一致，递交前请人工核对页码。`;
  return "未能核对页数（读不到页数信息），递交前请人工确认。";
}

/** How the export begins its note when the document has nothing written in it. */
export const EMPTY_BODY_NOTE = "正文还是空的，导出的文件里没有标书内容：";

/** The title of the dialog listing an export's notes: an empty body is said as such, not as content left out. */
export function droppedTitle(format: "Word" | "PDF" | "OFD", dropped: string[]): string {
  return dropped.some((d) => d.startsWith(EMPTY_BODY_NOTE)) ? `已导出 ${format}，但正文是空的` : `已导出，但有内容未能写入 ${format}`;
}

export const WATERMARK_MAX = 40;

export function watermarkOk(text: string): boolean {
  const t = text.trim();
  return t.length > 0 && [...t].length <= WATERMARK_MAX;
}

/** The default watermark: "仅供展示", the company name when there is one, and the date. */
export function defaultWatermark(company: string | null | undefined, today: string): string {
  return ["仅供展示", (company ?? "").trim(), today].filter((s) => s !== "").join(" · ");
}

/**
 * Who converted an export, for the title's brackets: "由本机LibreOffice转换". A converter named with a
 * note of its own ("LibreOffice（经内置 PDF→OFD 转换）") gives the note after a comma, so no bracket
 * stands inside another.
 */
export function convertedBy(converter: string | null | undefined): string {
  const c = (converter ?? "").trim();
  const m = /^(.*?)[（(]([^（()）]+)[)）]$/.exec(c);
  return m ? `由本机${m[1].trim()}转换，${m[2].trim()}` : `由本机${c}转换`;
}
