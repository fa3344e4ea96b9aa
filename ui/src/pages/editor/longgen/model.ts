// Pure records of the long-generation dialog: the outline tree, the page-limit rule and the
// texts derived from a job status.
import type { LongGenChapter, LongGenStatus } from "../../../api";
import { clampPageTarget } from "../model";

export interface OutlineNode {
  title: string;
  weight: number;
  pages: number;
  locked: boolean;
  children: OutlineNode[];
}

export const POLL_MS = 2500;
export const PAGE_LIMIT_MARK = "[PAGE_LIMIT]";
export const DEFAULT_PAGES = 600;
export const DEFAULT_CHARS = 800;
export const LEVEL_NAMES = ["章", "二级", "三级"] as const;

export const newNode = (title: string): OutlineNode => ({ title, weight: 1, pages: 0, locked: false, children: [] });

/**
 * The target offered for a tender page limit L: nine tenths rounded down to tens, at least 20, then
 * kept inside [10, min(L, 2000)] so that taking it can never run into the same refusal again.
 */
export function suggestedPages(limit: number): number {
  return clampPageTarget(Math.max(20, Math.floor((limit * 0.9) / 10) * 10), limit);
}

/** The page target for a tender's limit, or 600 pages when it states none. */
export function pageTargetFor(limit: number | null | undefined): number {
  return limit && limit > 0 ? suggestedPages(limit) : DEFAULT_PAGES;
}

/** The dialog's number inputs: empty or nonsense falls back, the rest is clamped. */
export function clampInput(v: number | null | undefined, fallback: number, lo: number, hi: number): number {
  if (v === null || v === undefined || !Number.isFinite(v)) return fallback;
  return Math.min(hi, Math.max(lo, v));
}

/** Reads a plan's chapter tree defensively: titles as text, numbers finite, depth at most three. */
export function readTree(raw: unknown, depth = 0): OutlineNode[] {
  if (!Array.isArray(raw) || depth >= 3) return [];
  return raw
    .filter((n): n is Record<string, unknown> => !!n && typeof n === "object")
    .map((n) => ({
      title: typeof n.title === "string" ? n.title : "",
      weight: typeof n.weight === "number" && Number.isFinite(n.weight) ? n.weight : 1,
      pages: typeof n.pages === "number" && Number.isFinite(n.pages) ? n.pages : 0,
      locked: n.locked === true,
      children: readTree(n.children, depth + 1),
    }));
}

export function leafCount(tree: OutlineNode[]): number {
  return tree.reduce((s, n) => s + (n.children.length === 0 ? 1 : leafCount(n.children)), 0);
}

/** A node's path: indices from the chapter down. */
export type NodePath = number[];

function mapAt(tree: OutlineNode[], path: NodePath, f: (n: OutlineNode) => OutlineNode | null): OutlineNode[] {
  const [i, ...rest] = path;
  if (i === undefined || i < 0 || i >= tree.length) return tree;
  const out = tree.slice();
  if (rest.length === 0) {
    const r = f(tree[i]);
    if (r === null) out.splice(i, 1);
    else out[i] = r;
    return out;
  }
  out[i] = { ...tree[i], children: mapAt(tree[i].children, rest, f) };
  return out;
}

export const setTitle = (t: OutlineNode[], p: NodePath, title: string) => mapAt(t, p, (n) => ({ ...n, title }));
/** A page number typed in pins the node, so a redistribution leaves it alone. */
export const setPages = (t: OutlineNode[], p: NodePath, pages: number) =>
  mapAt(t, p, (n) => ({ ...n, pages: Math.max(0, pages), locked: true }));
export const unpin = (t: OutlineNode[], p: NodePath) => mapAt(t, p, (n) => ({ ...n, locked: false }));
export const removeNode = (t: OutlineNode[], p: NodePath) => mapAt(t, p, () => null);
/** Chapters and second-level nodes take children; third-level nodes do not. */
export const addChild = (t: OutlineNode[], p: NodePath) =>
  p.length >= 3 ? t : mapAt(t, p, (n) => ({ ...n, children: [...n.children, newNode("新小节")] }));
export const addChapter = (t: OutlineNode[]) => [...t, newNode("新的一章")];

/** Flattened rows for display, depth first. */
export function flatten(tree: OutlineNode[], base: NodePath = []): Array<{ node: OutlineNode; path: NodePath }> {
  return tree.flatMap((node, i) => {
    const path = [...base, i];
    return [{ node, path }, ...flatten(node.children, path)];
  });
}

export const finishedChapters = (chapters: LongGenChapter[]) => chapters.filter((c) => c.total > 0 && c.done === c.total).length;

export const oneDecimal = (x: number) => (Math.round(x * 10) / 10).toFixed(1);

export function pendingUnits(s: LongGenStatus | null): number {
  return s ? s.units.filter((u) => u.status === "pending").length : 0;
}

/** The run panel's start button: its text and whether it can be pressed. */
export function startButton(s: LongGenStatus, treeDirty: boolean): { label: string; disabled: boolean } {
  const pending = pendingUnits(s);
  const label = s.done > 0 ? `继续生成（剩 ${pending} 节）` : `开始生成（${s.total} 节）`;
  return { label, disabled: pending === 0 && !treeDirty };
}

export function progressLine(s: LongGenStatus, planPages: number): string {
  let line = `已写约 ${s.pagesDone} 页 / 目标 ${planPages} 页 · 完成 ${s.done}/${s.total} 节`;
  if (s.failed > 0) line += ` · 失败 ${s.failed} 节`;
  line += ` · 共 ${oneDecimal(s.chars / 10000)} 万字`;
  if (s.running) line += " · 后台生成中，可关闭此窗口";
  return line;
}

export const percentOf = (done: number, total: number) => (total > 0 ? Math.round((done / total) * 100) : 0);

/** The back end's refusal of a start or an assembly that would replace chapters the body already holds. */
export const REPLACE_MARK = "[REPLACE_CHAPTERS]";

function markedRefusal(message: string, mark: string): string | null {
  if (!message.includes(mark)) return null;
  return message.split(mark).join("").trim();
}

/** A refusal carrying the page-limit marker, without the marker; null for any other refusal. */
export const pageLimitRefusal = (message: string) => markedRefusal(message, PAGE_LIMIT_MARK);
/** A refusal naming the body's chapters a run would replace, without the marker; null for any other. */
export const replaceRefusal = (message: string) => markedRefusal(message, REPLACE_MARK);

export type LimitNotice =
  | { kind: "over"; text: string }
  | { kind: "warn"; text: string }
  | null;

export function limitNotice(target: number, limit: number | null, ignore: boolean): LimitNotice {
  if (limit === null) return null;
  if (target > limit && !ignore) return { kind: "over", text: `目标 ${target} 页超过了招标文件规定的 ${limit} 页，超出部分可能不予评审甚至按无效投标处理` };
  const tail = ignore ? "（你已核对并忽略）" : `，建议目标 ${suggestedPages(limit)} 页（给封面、目录、图表留余量）`;
  return { kind: "warn", text: `招标文件规定技术标不超过 ${limit} 页${tail}` };
}

// ---- writing-input panels -------------------------------------------------------------------

export interface TeamSlot {
  role: string;
  staffId: number | null;
}

/** Header of the team panel; an unsaved team always counts as changed. */
export function teamHeader(slots: TeamSlot[], savedJson: string | null): { text: string; green: boolean; changed: boolean } {
  const assigned = slots.filter((s) => s.staffId !== null).length;
  const changed = savedJson === null || JSON.stringify(slots) !== savedJson;
  return {
    text: `${savedJson !== null ? "已保存" : "未保存"} · ${assigned}/${slots.length} 已指派`,
    green: savedJson !== null && !changed,
    changed,
  };
}

/** Staff ids chosen for more than one role. */
export function multiRoleStaff(slots: TeamSlot[]): Set<number> {
  const seen = new Map<number, number>();
  for (const s of slots) if (s.staffId !== null) seen.set(s.staffId, (seen.get(s.staffId) ?? 0) + 1);
  return new Set([...seen].filter(([, n]) => n > 1).map(([id]) => id));
}

/** A new role: trimmed, at most 20 characters, not blank and not present yet. */
export function addRole(slots: TeamSlot[], role: string): TeamSlot[] {
  const r = [...role.trim()].slice(0, 20).join("");
  if (!r || slots.some((s) => s.role === r)) return slots;
  return [...slots, { role: r, staffId: null }];
}

/** Filled count of facts or commitments: items with a value plus non-blank extra lines. */
export function filledCount(items: Array<{ value: string }>, extra: string): number {
  return items.filter((i) => i.value.trim() !== "").length + extra.split("\n").filter((l) => l.trim() !== "").length;
}

export interface FactItem {
  key: string;
  label: string;
  hint: string;
  value: string;
  source: string;
  quote: string;
}

/** Extraction fills only blank items, and only with a non-blank value. */
export function mergeExtracted(cur: FactItem[], got: FactItem[]): { items: FactItem[]; filled: number } {
  let filled = 0;
  const byKey = new Map(got.map((g) => [g.key, g]));
  const items = cur.map((it) => {
    const g = byKey.get(it.key);
    if (it.value.trim() !== "" || !g || g.value.trim() === "") return it;
    filled += 1;
    return { ...it, value: g.value, source: g.source, quote: g.quote };
  });
  return { items, filled };
}

export interface SampleRow {
  chapter: string;
  category: string;
  mode: "auto" | "off" | "manual";
  sectionId: number | null;
  tier: "own" | "reference" | null;
  docName: string;
  sectionTitle: string;
  sameKind: boolean;
}

export function sampleLabel(r: SampleRow): string {
  if (r.sectionId === null) return "";
  return `${r.tier === "own" ? "本单位" : "通用参考"}《${r.docName}》${r.sectionTitle}`;
}

/** The choice value of a sample row: 0 off, the section for a manual pick, −1 automatic. */
export function sampleValue(r: SampleRow): number {
  if (r.mode === "off") return 0;
  if (r.mode === "manual" && r.sectionId !== null) return r.sectionId;
  return -1;
}

export function sampleHeader(rows: SampleRow[]): { text: string; any: boolean; applicable: number } {
  const applicable = rows.filter((r) => r.category !== "other");
  const withSample = applicable.filter((r) => r.sectionId !== null && r.mode !== "off").length;
  return { text: `${withSample}/${applicable.length} 章有样板`, any: withSample > 0, applicable: applicable.length };
}
