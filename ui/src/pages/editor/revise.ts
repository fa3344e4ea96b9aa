// Dialogue revision and the before/after view: sentences, their diff, the revisable sections of
// a body, the candidates of a plan and the two-worker queue.
import type { Node as PMNode } from "@tiptap/pm/model";

export const UNIT_LIMIT = 5000;
export const CONCURRENCY = 2;
export const INSTRUCTION_LIMIT = 500;
export const SNIPPET = 120;
const DIFF_LIMIT = 2000 * 2000;

export function sentences(text: string): string[] {
  const out: string[] = [];
  for (const raw of text.replace(/\r\n?/g, "\n").split(/\n+/)) {
    const line = raw.trim();
    if (!line) continue;
    const parts = line.match(/[^。！？；!?;]+[。！？；!?;]*|[。！？；!?;]+/g) ?? [line];
    for (const p of parts) {
      const t = p.trim();
      if (t) out.push(t);
    }
  }
  return out;
}

export interface DiffSide {
  text: string;
  changed: boolean;
}
export interface SentenceDiff {
  before: DiffSide[];
  after: DiffSide[];
  changed: number;
}

export function sentenceDiff(beforeText: string, afterText: string): SentenceDiff {
  const a = sentences(beforeText);
  const b = sentences(afterText);
  if (a.length * b.length > DIFF_LIMIT) {
    return { before: a.map((text) => ({ text, changed: true })), after: b.map((text) => ({ text, changed: true })), changed: b.length };
  }
  // lcs[i][j]: common subsequence length of a[i..] and b[j..].
  const lcs = Array.from({ length: a.length + 1 }, () => new Uint32Array(b.length + 1));
  for (let i = a.length - 1; i >= 0; i--)
    for (let j = b.length - 1; j >= 0; j--) lcs[i][j] = a[i] === b[j] ? lcs[i + 1][j + 1] + 1 : Math.max(lcs[i + 1][j], lcs[i][j + 1]);
  const before = a.map((text) => ({ text, changed: true }));
  const after = b.map((text) => ({ text, changed: true }));
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      before[i].changed = false;
      after[j].changed = false;
      i++;
      j++;
    } else if (lcs[i + 1][j] >= lcs[i][j + 1]) i++;
    else j++;
  }
  const changed = after.filter((s) => s.changed).length + before.filter((s) => s.changed).length;
  return { before, after, changed };
}

export interface ReviseUnit {
  from: number;
  to: number;
  text: string;
}
export interface ReviseSection {
  idx: number;
  title: string;
  chapter: string;
  units: ReviseUnit[];
  text: string;
}

function revisable(node: PMNode): boolean {
  if (node.type.name !== "paragraph") return false;
  const align = node.attrs.textAlign;
  if (align === "center" || align === "right") return false;
  if (!node.textContent.trim()) return false;
  let ok = true;
  node.forEach((child) => {
    if (!child.isText || child.marks.some((m) => m.type.name === "companySource")) ok = false;
  });
  return ok;
}

/** The body's sections with their revisable paragraph runs; tables, pictures, lists and company text are left out. */
export function reviseSections(doc: PMNode): ReviseSection[] {
  let level = 9;
  doc.forEach((n) => {
    if (n.type.name === "heading" && n.textContent.trim()) level = Math.min(level, Number(n.attrs.level) || 9);
  });
  type Open = { title: string; chapter: string; units: ReviseUnit[] };
  const all: Open[] = [];
  let cur: Open = { title: "（开头）", chapter: "", units: [] };
  let unit: ReviseUnit | null = null;
  let chapter = "";
  doc.forEach((node, offset) => {
    if (node.type.name === "heading") {
      all.push(cur);
      unit = null;
      const t = node.textContent.trim();
      if (t && Number(node.attrs.level) === level) chapter = t;
      cur = { title: t || "（无标题）", chapter, units: [] };
      return;
    }
    if (!revisable(node)) {
      unit = null;
      return;
    }
    const from = offset + 1;
    const to = offset + node.nodeSize - 1;
    const text = node.textContent;
    if (unit && unit.text.length + text.length + 1 <= UNIT_LIMIT) {
      unit.to = to;
      unit.text += `\n${text}`;
    } else {
      unit = { from, to, text };
      cur.units.push(unit);
    }
  });
  all.push(cur);
  return all
    .filter((s) => s.units.length > 0)
    .map((s, idx) => ({ idx, title: s.title, chapter: s.chapter, units: s.units, text: s.units.map((u) => u.text).join("\n") }));
}

export const snippetOf = (text: string) => [...text.replace(/\s+/g, " ").trim()].slice(0, SNIPPET).join("");

export interface RevisePlan {
  reply: string;
  goal: string;
  targets: Array<{ idx: number; reason: string; how: string }>;
  scope: string[];
  keywords: string[];
}
export interface Candidate {
  idx: number;
  title: string;
  reason: string;
  how: string;
  titleHit: string | null;
}

const squash = (s: string) => s.replace(/\s+/g, "");
function chapterMatches(chapter: string, scope: string[]): boolean {
  const c = squash(chapter);
  if (!c) return false;
  return scope.some((raw) => {
    const s = squash(raw);
    return s !== "" && (c === s || c.includes(s) || s.includes(c));
  });
}

export function candidatesOf(plan: RevisePlan, sections: ReviseSection[]): Candidate[] {
  const useScope = plan.scope.length > 0 && sections.some((s) => chapterMatches(s.chapter, plan.scope));
  const inScope = (s: ReviseSection) => !useScope || chapterMatches(s.chapter, plan.scope);
  const keywords = plan.keywords.filter((k) => k.trim() !== "");
  const hit = (title: string) => keywords.find((k) => title.includes(k)) ?? null;
  const out: Candidate[] = [];
  const seen = new Set<number>();
  for (const t of plan.targets) {
    const s = sections[t.idx];
    if (!s || seen.has(t.idx) || !inScope(s)) continue;
    seen.add(t.idx);
    out.push({ idx: s.idx, title: s.title, reason: t.reason, how: t.how, titleHit: hit(s.title) });
  }
  for (const s of sections) {
    if (seen.has(s.idx) || !inScope(s)) continue;
    const k = keywords.find((w) => s.text.includes(w));
    if (!k) continue;
    seen.add(s.idx);
    out.push({ idx: s.idx, title: s.title, reason: `正文提到「${k}」`, how: "", titleHit: hit(s.title) });
  }
  return out;
}

/** The instruction for one section: the goal, then how this section should change, at most 500 characters. */
export function unitInstruction(goal: string, how: string): string {
  const text = goal.trim() + (how.trim() ? `\n本节：${how}` : "");
  return [...text].slice(0, INSTRUCTION_LIMIT).join("");
}

export type UnitStatus = "wait" | "run" | "done" | "fail" | "accepted" | "rejected" | "stale";

/**
 * Runs `work` over the items with `concurrency` workers taking from one queue in order; once
 * `stopped()` answers true no new item is taken and those in flight finish. Answers the indices
 * never started.
 */
export async function runQueue(count: number, work: (i: number) => Promise<void>, stopped: () => boolean, concurrency = CONCURRENCY): Promise<number[]> {
  let next = 0;
  const worker = async () => {
    while (next < count && !stopped()) {
      const i = next++;
      await work(i);
    }
  };
  await Promise.all(Array.from({ length: Math.min(concurrency, count) }, worker));
  return Array.from({ length: count - next }, (_, k) => next + k);
}

export const STOPPED_TEXT = "已停止，这一处没有改写";

/** Where a unit stands now: a unit of a section with that title and the same text, else any unit with that text. */
export function findUnit(sections: ReviseSection[], title: string, text: string): ReviseUnit | null {
  for (const s of sections) if (s.title === title) for (const u of s.units) if (u.text === text) return u;
  for (const s of sections) for (const u of s.units) if (u.text === text) return u;
  return null;
}
