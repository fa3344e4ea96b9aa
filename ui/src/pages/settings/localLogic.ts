// Pure rules of the local settings sections: the staff-names switch, the
// parameter reads, dictionary inputs, byte sizes and log times.
import dayjs from "dayjs";
import type { LocalParam } from "../../stores/localParams";

export const STAFF_NAMES_KEY = "ai.sendStaffNames";

/** Names may be sent unless the trimmed value is "0" or "false"; absent allows it. */
export function staffNamesAllowed(v: unknown): boolean {
  if (typeof v !== "string") return true;
  const t = v.trim();
  return t !== "0" && t !== "false";
}

/** A stored parameter text as shown in its input: a base-10 integer, else the default. */
export function paramShown(p: LocalParam, raw: unknown): number {
  if (typeof raw !== "string" || !/^\s*[+-]?\d+\s*$/.test(raw)) return p.def;
  const n = parseInt(raw, 10);
  return Number.isSafeInteger(n) ? n : p.def;
}

export interface DictEntry {
  id: number;
  dictType: string;
  dictKey: string;
  dictValue: string;
  sortOrder: number;
  enabled: number;
}

export interface DictForm {
  dictType?: string;
  dictKey?: string;
  dictValue?: string;
  sortOrder?: number | string | null;
  enabled?: boolean;
}

/** What a saved dialog sends: trimmed texts, a blank value replaced by the key. */
export function dictInput(f: DictForm): Omit<DictEntry, "id"> {
  const key = (f.dictKey ?? "").trim();
  const value = (f.dictValue ?? "").trim();
  const n = typeof f.sortOrder === "number" ? f.sortOrder : Number(f.sortOrder);
  return {
    dictType: (f.dictType ?? "").trim(),
    dictKey: key,
    dictValue: value || key,
    sortOrder: Number.isFinite(n) && f.sortOrder !== null && f.sortOrder !== "" ? Math.trunc(n) : 0,
    enabled: f.enabled === false ? 0 : 1,
  };
}

/** Sort number offered to a new entry. */
export const newDictSort = (listed: number) => (listed % 99) + 1;

/** Distinct types in first-seen order, for the suggestions. */
export function dictTypes(entries: DictEntry[]): string[] {
  return [...new Set(entries.map((e) => e.dictType))];
}

/** "{n} B", "{n} KB" or "{n.n} MB". */
export function byteSize(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${Math.round(n / 1024)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}

/** A stored time shown as local "MM-DD HH:mm"; the text itself when it is no time. */
export function logTime(createdAt: string): string {
  const d = dayjs(createdAt);
  return d.isValid() ? d.format("MM-DD HH:mm") : createdAt;
}

/** Characters of a text in code points, as the footer limit counts them. */
export const charCount = (s: string) => Array.from(s).length;
export const FOOTER_MAX = 80;
export const clipFooter = (s: string) => Array.from(s).slice(0, FOOTER_MAX).join("");

export interface DocLayout {
  bodyFontCn: string;
  headingFontCn: string;
  fontEn: string;
  bodyFontPt: number;
  lineSpacing: number;
  firstLineIndentChars: number;
  marginTopMm: number;
  marginBottomMm: number;
  marginLeftMm: number;
  marginRightMm: number;
  toc: boolean;
  tocLevels: number;
  chapterNewPage: boolean;
  headingNumbering: boolean;
  stripChapterPrefix: boolean;
  factSourceAppendix: boolean;
  footerText: string;
}

/** A number input that was emptied keeps the earlier value. */
export const keepNumber = (v: number | null | undefined, prev: number) => (typeof v === "number" && Number.isFinite(v) ? v : prev);
