// Decisions of the parse results page.
import dayjs from "dayjs";
import { roleOf } from "../../shared/types";
import { localTime } from "../dashboard/time";

export const CATEGORIES = [
  { key: "basic", label: "基本信息" },
  { key: "qualification", label: "资格审查" },
  { key: "scoring", label: "评审标准（评分点）" },
  { key: "invalid", label: "无效标与废标项" },
  { key: "docReq", label: "投标文件要求" },
  { key: "materials", label: "应标需提交材料" },
] as const;

export const categoryLabel = (k: string) => CATEGORIES.find((c) => c.key === k)?.label ?? k;

export const CONFIRM_STATES: Record<string, { label: string; color: string }> = {
  ai: { label: "AI抽取", color: "default" },
  confirmed: { label: "已确认", color: "green" },
  doubt: { label: "存疑", color: "orange" },
};
export const confirmState = (s: string) => CONFIRM_STATES[s] ?? CONFIRM_STATES.ai;

export const SOURCE_TAGS: Record<string, { tag: string; color: string; tip: string }> = {
  manual: { tag: "人工新增", color: "blue", tip: "这条是你手工补的，模型没抽到。重新解析时会保留。" },
  edited: { tag: "人工修改", color: "cyan", tip: "这条被你改过。重新解析时会保留；模型若给出不同内容会标为存疑让你裁决。" },
  ocr: {
    tag: "OCR识别",
    color: "volcano",
    tip: "这条出自扫描页，原文是 AI 看图识别的，可能有错字。已自动标为「存疑」，请对照原图核对分值、时间与「不得/应当」这类关键词。",
  },
};

export interface Item {
  id: number;
  fileId?: number | null;
  category: string;
  title: string;
  content: string;
  confirmStatus: string;
  source: string;
  sourcePage?: number | null;
  sourceQuote: string;
  anchorLabel: string;
  scoreNorm?: { raw?: string; display?: string; needsReview?: boolean };
  extraJson?: string;
  supersededBy?: number | null;
  supersededNote?: string;
  conflictNote?: string;
}

/** What the item dialog's form holds. */
export interface ItemForm {
  category: string;
  title: string;
  content: string;
  score: string;
  weight: string;
  sourcePage: number | null;
  sourceQuote: string;
}

/** The dialog's values for an item, or for a new item (null) of the category `tab`. */
export function itemFormValues(it: Item | null, tab: string): ItemForm {
  if (!it) return { category: tab, title: "", content: "", score: "", weight: "", sourcePage: null, sourceQuote: "" };
  let extra: Record<string, unknown> = {};
  try {
    const parsed = JSON.parse(it.extraJson || "{}");
    if (parsed && typeof parsed === "object") extra = parsed as Record<string, unknown>;
  } catch {
    extra = {};
  }
  const raw = it.scoreNorm?.raw ?? "";
  return {
    category: it.category,
    title: it.title,
    content: it.content,
    score: raw && raw !== "-" ? raw : "",
    weight: extra.weight !== undefined && extra.weight !== null ? String(extra.weight) : "",
    sourcePage: it.sourcePage ?? null,
    sourceQuote: it.sourceQuote,
  };
}

/** An item a person has touched; an OCR item in doubt is the parse's own mark. */
export function hasHumanTrace(i: Pick<Item, "confirmStatus" | "source">): boolean {
  if (i.source === "ocr" && i.confirmStatus === "doubt") return false;
  return i.confirmStatus !== "ai" || i.source !== "ai";
}

export interface FileLike {
  id: number;
  fileName: string;
  fileRole?: string;
}

/** The file to show first: the first main file, else the first file. */
export function defaultTenderFile<T extends FileLike>(files: T[]): T | undefined {
  return files.find((f) => (f.fileRole ?? "main") === "main") ?? files[0];
}

export function sourceLabel(item: Item, selectedId: number | null, files: FileLike[]): string {
  if (item.fileId === null || item.fileId === undefined || item.fileId === selectedId) return `原文 ${item.anchorLabel}`;
  const f = files.find((x) => x.id === item.fileId);
  if (!f) return `原文 ${item.anchorLabel}（来自已删除的文件）`;
  const role = roleOf(f.fileRole);
  return role.value === "main" ? `${f.fileName} 原文 ${item.anchorLabel}` : `${f.fileName}（${role.label}） 原文 ${item.anchorLabel}`;
}

/** Key fact values: dates as 年月日, plain numbers with separators and " 元", else unchanged. */
export function formatFactValue(v: string): string {
  const d = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::\d{2})?$/.exec(v);
  if (d) return `${d[1]}年${Number(d[2])}月${Number(d[3])}日 ${d[4]}:${d[5]}`;
  const n = /^(\d+)(\.\d+)?$/.exec(v);
  if (n) return `${n[1].replace(/\B(?=(\d{3})+(?!\d))/g, ",")}${n[2] ?? ""} 元`;
  return v;
}

const cut = (s: string, n: number) => (Array.from(s).length > n ? Array.from(s).slice(0, n).join("") + "…" : s);

/** The item added from a text selection. */
export function selectionItem(text: string, page: number, category: string) {
  const t = text.trim();
  return { category, title: cut(t, 30), content: t, score: "", weight: "", sourcePage: page > 0 ? page : null, sourceQuote: cut(t, 200) };
}

const stripName = (s: string) => s.replace(/[\s\p{P}\p{S}]/gu, "");

/** True when the project's name and the tender's name do not agree. */
export function projectNameMismatch(projectName: string, tenderName: string): boolean {
  const a = stripName(projectName);
  const b = stripName(tenderName);
  if (!a) return true;
  return !(a.includes(b) || b.includes(a));
}

/** The share of the text covered, in whole percent. */
export function coveragePercent(c: { coveredChars: number; totalChars: number }): number {
  return Math.round((c.coveredChars * 100) / Math.max(c.totalChars, 1));
}

/** The parse-page split: a numeric stored value clamped to 30..72, else 55. */
export function clampSplit(v: unknown): number {
  const n = typeof v === "string" && v.trim() !== "" ? Number(v) : typeof v === "number" ? v : NaN;
  if (!Number.isFinite(n)) return 55;
  return Math.min(72, Math.max(30, n));
}

// A time as the back end stores it: "2026-03-01T09:30", seconds, fractions and a zone optional.
const ISO_DATE_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?$/;

/** An item's content as the page shows it: a basic fact that is a stored time ("2026-03-01T09:30",
 * the form the rules keep deadlines and opening times in) reads as a local date and time
 * ("2026-03-01 09:30"); everything else as it is. */
export function shownContent(category: string, content: string): string {
  const s = content.trim();
  if (category !== "basic" || !ISO_DATE_TIME.test(s)) return content;
  const t = localTime(s);
  return t === null ? content : dayjs(t).format("YYYY-MM-DD HH:mm");
}
