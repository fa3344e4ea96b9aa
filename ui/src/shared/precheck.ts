// Document types, check levels, verdict texts and placeholder markers.
import { COLORS } from "../theme";

export interface DocTypeEntry {
  value: "business" | "technical" | "qualification" | "price";
  label: string;
  hint: string;
}

export const DOC_TYPES: DocTypeEntry[] = [
  { value: "business", label: "商务标", hint: "投标函、法定代表人授权、企业基本情况、商务条款响应" },
  { value: "technical", label: "技术标", hint: "技术方案、施工组织、质量与工期保证、技术参数响应" },
  { value: "qualification", label: "资格标", hint: "营业执照、资质证书、业绩证明、人员证书等扫描件（多为盖章页）" },
  { value: "price", label: "报价文件", hint: "开标一览表、分项报价表、单价分析" },
];

export function docTypeLabel(v: string): string {
  return DOC_TYPES.find((d) => d.value === v)?.label ?? v;
}

export function isDocType(v: unknown): v is DocTypeEntry["value"] {
  return DOC_TYPES.some((d) => d.value === v);
}

/** Only business and technical bids carry a deviation table. */
export function hasDeviationTable(v: string): boolean {
  return v === "business" || v === "technical";
}

/** The finding of ★ / veto clauses of the parse that are in no deviation row, and the list they are imported into. */
export const STAR_UNIMPORTED = "dev.star_unimported";
export const STAR_IMPORT_LIST = "invalid";

/** What an import of those clauses says when it is done. */
export function starImportedText(inserted: number): string {
  return inserted > 0
    ? `已导入 ${inserted} 条 ★ / 否决条款到「偏离表 · 废标项自查」，逐条核对应答后才能正式导出`
    : "没有新的条款需要导入";
}

export interface CheckLevel {
  key: "red" | "yellow" | "green" | "unknown";
  label: string;
  tag: "error" | "warning" | "success" | "default";
  color: string;
  cleared: boolean;
  hint: string;
}

export const CHECK_LEVELS: CheckLevel[] = [
  { key: "red", label: "废标风险", tag: "error", color: COLORS.danger, cleared: false, hint: "写进递交文件会当场废标，必须处理，导出被硬阻断" },
  { key: "yellow", label: "需确认", tag: "warning", color: COLORS.warning, cleared: false, hint: "会失分或有风险，逐条看过并确认后才能导出" },
  { key: "green", label: "通过", tag: "success", color: COLORS.success, cleared: true, hint: "该查的都查了，没查出问题" },
  { key: "unknown", label: "无法评估", tag: "default", color: COLORS.muteLight, cleared: false, hint: "缺少可判定的数据，这一项这次没查——不代表没问题" },
];

export function checkLevel(key: string): CheckLevel | undefined {
  return CHECK_LEVELS.find((l) => l.key === key);
}

/** The one-line verdict of a check run. */
export function verdictText(level: string, red: number, yellow: number): string {
  if (level === "red") return `发现 ${red} 项废标级问题，必须处理后才能导出`;
  if (level === "yellow") return `没有废标级问题，${yellow} 项需要你确认`;
  if (level === "unknown") return "部分检查项缺少数据，无法给出结论";
  return "各项检查全部通过，可以导出递交";
}

export const PLACEHOLDER_MARKERS = ["★需人工填写", "（此处需补充企业实际资料）", "（请在企业信息库维护）", "（请确认承诺档位）"] as const;

export interface TextRange {
  start: number;
  end: number;
}

/**
 * A drawn blank: a run of three or more underscores, the line a tender's form draws to write on, left
 * in a form copied from the tender where nothing filled it. One written by hand on the printed copy is
 * no place to fill: a signature or a seal (its label or the note after it says 签字, 盖章 …) or a date
 * ("日期：______", "____年____月____日"). The check counts by the same rule (`precheck::drawn_blanks`).
 */
const DRAWN_BLANK = /[_＿]{3,}/g;
const HAND_WORDS = ["签字", "签章", "签名", "签署", "盖章", "公章", "印章", "日期", "时间"];
const HAND_NOTES = ["（签字", "（签章", "（签名", "（盖章", "（盖单位", "（公章", "(签字", "(签章", "(签名", "(盖章", "(公章"];
const LABEL_STOPS = new Set([">", "_", "\t", "\u3000", "＿", "，", "。", "；", "\n"]);

export function isDrawnBlank(token: string): boolean {
  return /^[_＿]{3,}$/.test(token);
}

/** The words right before a blank that name it: back to a mark or the blank before it, at most 16 characters. */
function labelBefore(text: string, at: number): string {
  let from = at;
  for (let n = 0; n < 16 && from > 0 && !LABEL_STOPS.has(text[from - 1]); n++) from--;
  return text.slice(from, at);
}

/** The first characters of `s` that fit in `bytes` bytes of UTF-8 (the back end's window). */
function headBytes(s: string, bytes: number): string {
  let n = 0;
  let i = 0;
  for (const c of s) {
    n += new TextEncoder().encode(c).length;
    if (n > bytes) break;
    i += c.length;
  }
  return s.slice(0, i);
}

export function writtenByHand(text: string, at: number, end: number): boolean {
  const before = labelBefore(text, at);
  if (HAND_WORDS.some((w) => before.includes(w))) return true;
  const after = text.slice(end).replace(/^ +/, "");
  if (HAND_NOTES.some((w) => after.startsWith(w))) return true;
  const near = headBytes(after, 40);
  if (after.startsWith("年") && near.includes("月")) return true;
  if (after.startsWith("月") && before.includes("年")) return true;
  if (after.startsWith("日") && before.includes("月")) return true;
  if ((after.startsWith("时") || after.startsWith("分")) && (before.includes("日") || before.includes("时"))) return true;
  return false;
}

/** Every placeholder marker and every drawn blank still to fill in a text, in order of position. */
export function placeholderRanges(text: string): TextRange[] {
  const out: TextRange[] = [];
  for (const m of PLACEHOLDER_MARKERS) {
    let i = text.indexOf(m);
    while (i >= 0) {
      out.push({ start: i, end: i + m.length });
      i = text.indexOf(m, i + m.length);
    }
  }
  if (text.includes("___") || text.includes("＿＿＿"))
    for (const m of text.matchAll(DRAWN_BLANK)) {
      const start = m.index!;
      const end = start + m[0].length;
      if (!writtenByHand(text, start, end)) out.push({ start, end });
    }
  return out.sort((a, b) => a.start - b.start);
}

/** The next placeholder at or after `pos`, else the first one, else none. */
export function nextPlaceholder(ranges: TextRange[], pos: number): TextRange | undefined {
  return ranges.find((r) => r.start >= pos) ?? ranges[0];
}

/** True when no check item has the id "dedup.rival". */
export function noRivalDedup(items: Array<{ id?: string }>): boolean {
  return !items.some((i) => i.id === "dedup.rival");
}
