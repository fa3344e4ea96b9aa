// Pure records of the bid body: titles, outline match, generation
// sources, picture scaling, AI output lines, sentence expansion, column widths.

export const GEN_SOURCE_KINDS = ["scoring", "kb", "perf", "cert", "staff", "finance"] as const;
export type GenSourceKind = (typeof GEN_SOURCE_KINDS)[number];
export type GenSource = Partial<Record<GenSourceKind, number[]>>;

/** Reads "scoring:1,2;kb:7": bad groups and unknown kinds are skipped, a later group replaces an earlier one. */
export function parseGenSource(raw: string | null | undefined): GenSource {
  const out: GenSource = {};
  if (!raw) return out;
  for (const group of raw.split(";")) {
    const colon = group.indexOf(":");
    if (colon <= 0) continue;
    const kind = group.slice(0, colon).trim() as GenSourceKind;
    if (!GEN_SOURCE_KINDS.includes(kind)) continue;
    const ids: number[] = [];
    for (const part of group.slice(colon + 1).split(",")) {
      const s = part.trim();
      if (!/^\d+$/.test(s)) continue;
      const n = Number(s);
      if (n > 0 && Number.isSafeInteger(n)) ids.push(n);
    }
    out[kind] = ids;
  }
  return out;
}

const LEADING_NUMBERING =
  /^(第\s*[0-9０-９一二三四五六七八九十百]+\s*[章节篇部分]\s*|[（(]?[0-9０-９一二三四五六七八九十]+[）)]\s*|[0-9]+(\.[0-9]+)*[.、]?\s*|[一二三四五六七八九十]+[、.]\s*)+/;

/** A title without its numbering, to match outline entries with headings. */
export function normaliseTitle(title: string): string {
  const collapsed = title.replace(/\s+/g, " ").trim();
  let s = collapsed;
  for (;;) {
    const next = s.replace(LEADING_NUMBERING, "");
    if (next === s) break;
    s = next;
  }
  return s === "" ? collapsed : s;
}

/** For each outline title, the index of the first untaken heading with the same normalised text, or null. */
export function matchOutline(titles: string[], headings: string[]): Array<number | null> {
  const norm = headings.map(normaliseTitle);
  const taken = new Set<number>();
  return titles.map((t) => {
    const n = normaliseTitle(t);
    const i = norm.findIndex((h, k) => !taken.has(k) && h === n);
    if (i < 0) return null;
    taken.add(i);
    return i;
  });
}

/**
 * New width of a picture scaled by f. `undefined`: nothing to do; `null`: clear the
 * width (natural size).
 */
export function scaledWidth(natural: number | null, width: number | null, f: number): number | null | undefined {
  const ref = natural && natural > 0 ? natural : width && width > 0 ? width : null;
  const base = width && width > 0 ? width : ref ?? 0;
  if (!base) return undefined;
  const next = Math.max(80, Math.round(base * f));
  if (ref !== null && next >= ref) return null;
  return next;
}

/** AI output as lines: line ends unified, split at runs of line feeds, trimmed, empty lines dropped. */
export function splitAiLines(text: string): string[] {
  return text
    .replace(/\r\n?/g, "\n")
    .split(/\n+/)
    .map((l) => l.trim())
    .filter((l) => l !== "");
}

const SENTENCE_END = "。！？；!?;";

/**
 * How far a selection grows to whole sentences: `left` characters before its start
 * (taken from the text before it in its block), `right` after its end.
 */
export function sentenceExtension(leftCtx: string, rightCtx: string, beforeTo: string): { left: number; right: number } {
  const lc = [...leftCtx];
  let lastEnd = -1;
  lc.forEach((c, i) => {
    if (SENTENCE_END.includes(c)) lastEnd = i;
  });
  const leftPart = lc.slice(lastEnd + 1).join("");
  const left = leftPart.trim() === "" ? 0 : leftPart.length;
  const endsSentence = beforeTo.length > 0 && SENTENCE_END.includes(beforeTo[beforeTo.length - 1]);
  const rc = endsSentence ? "" : rightCtx;
  let cut = rc.length;
  for (let i = 0; i < rc.length; i++) {
    if (SENTENCE_END.includes(rc[i])) {
      cut = i + 1;
      break;
    }
  }
  const rightPart = rc.slice(0, cut);
  return { left, right: rightPart.trim() === "" ? 0 : rightPart.length };
}

export interface CellInfo {
  text: string;
  colspan: number;
  rowspan: number;
}

/** Screen widths (per cent) of a table's columns from the lengths of single-column cells; at least 7 % each. */
export function columnWidths(rows: CellInfo[][]): number[] {
  const grid: Array<Array<CellInfo | null>> = [];
  const carried: number[] = [];
  let cols = 0;
  const sums: number[] = [];
  const counts: number[] = [];
  rows.forEach((row, r) => {
    grid[r] = [];
    let c = 0;
    for (const cell of row) {
      while ((carried[c] ?? 0) > 0) {
        carried[c] -= 1;
        c += 1;
      }
      const span = Math.max(1, cell.colspan || 1);
      if (span === 1) {
        sums[c] = (sums[c] ?? 0) + [...cell.text].length;
        counts[c] = (counts[c] ?? 0) + 1;
      }
      for (let k = 0; k < span; k++) carried[c + k] = Math.max(0, (cell.rowspan || 1) - 1);
      c += span;
    }
    while ((carried[c] ?? 0) > 0) {
      carried[c] -= 1;
      c += 1;
    }
    cols = Math.max(cols, c, carried.length);
  });
  if (cols === 0) return [];
  const weights: number[] = [];
  for (let c = 0; c < cols; c++) {
    const avg = counts[c] ? sums[c] / counts[c] : 1;
    weights.push(Math.sqrt(Math.max(avg, 1)));
  }
  const MIN = 0.07;
  if (MIN * cols >= 1) return weights.map(() => 100 / cols);
  const total = weights.reduce((a, b) => a + b, 0);
  return weights.map((w) => (MIN + (1 - MIN * cols) * (w / total)) * 100);
}

/** Delay of the automatic save: at most one interval, and never later than two intervals after the first change. */
export function autosaveDelay(intervalMs: number, firstChange: number, now: number): number {
  return Math.max(0, Math.min(intervalMs, firstChange + 2 * intervalMs - now));
}

/** Clamps the autosave setting into 5..600 seconds (30 when unusable). */
export function autosaveSeconds(raw: unknown): number {
  const n = typeof raw === "number" ? raw : typeof raw === "string" && /^\s*\d+\s*$/.test(raw) ? Number(raw) : NaN;
  if (!Number.isFinite(n)) return 30;
  return Math.min(600, Math.max(5, Math.trunc(n)));
}

/** Links may only point to the web or mail; anything else is dropped. */
export function safeHref(href: string | null | undefined): string | null {
  if (!href) return null;
  const h = href.trim();
  return /^(https?:|mailto:)/i.test(h) ? h : null;
}

/** Pictures come only from stored assets or inline image data. */
export function allowedImageSrc(src: string | null | undefined): boolean {
  if (!src) return false;
  return /^asset:[0-9a-f]{64}$/.test(src) || /^data:image\/[a-z0-9.+-]+[;,]/i.test(src);
}

const CJK_RANGES: Array<[number, number]> = [
  [0x4e00, 0x9fff], [0x3400, 0x4dbf], [0x20000, 0x2fa1f], [0x3040, 0x30ff], [0xac00, 0xd7a3], [0x3100, 0x312f],
];
export function isCjk(cp: number): boolean {
  return CJK_RANGES.some(([a, b]) => cp >= a && cp <= b);
}
export function isLatin(cp: number): boolean {
  return (
    (cp >= 0x30 && cp <= 0x39) || (cp >= 0x41 && cp <= 0x5a) || (cp >= 0x61 && cp <= 0x7a) ||
    (cp >= 0xc0 && cp <= 0x24f && cp !== 0xd7 && cp !== 0xf7)
  );
}

/** UTF-16 offsets in `text` before which a display gap goes (CJK next to Latin, either order). */
export function autoSpaceOffsets(text: string): number[] {
  const out: number[] = [];
  let prev: number | null = null;
  let off = 0;
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (prev !== null && ((isCjk(prev) && isLatin(cp)) || (isLatin(prev) && isCjk(cp)))) out.push(off);
    prev = cp;
    off += ch.length;
  }
  return out;
}

/** Non-overlapping matches of a query in a block text, as offsets. */
export function findInText(text: string, query: string, caseSensitive: boolean): number[] {
  if (!query) return [];
  const hay = caseSensitive ? text : text.toLowerCase();
  const q = caseSensitive ? query : query.toLowerCase();
  const out: number[] = [];
  let at = hay.indexOf(q);
  while (at >= 0) {
    out.push(at);
    at = hay.indexOf(q, at + q.length);
  }
  return out;
}

/** The company sources (type, label) counted once per text run, most used first, then by label. */
export function summariseSources(runs: Array<{ type: string; label: string }>): Array<{ type: string; label: string; count: number }> {
  const map = new Map<string, { type: string; label: string; count: number }>();
  for (const r of runs) {
    if (!r.label) continue;
    const k = `${r.type}\u0000${r.label}`;
    const cur = map.get(k);
    if (cur) cur.count += 1;
    else map.set(k, { type: r.type, label: r.label, count: 1 });
  }
  return [...map.values()].sort((a, b) => b.count - a.count || a.label.localeCompare(b.label, "zh-CN"));
}

/** Local "MM-DD HH:mm" of a time, for names of kept versions. */
export function monthDayTime(d: Date): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${p(d.getMonth() + 1)}-${p(d.getDate())} ${p(d.getHours())}:${p(d.getMinutes())}`;
}

/** The long-generation target offered after a page-limit refusal: within [10, min(L, 2000)]. */
export function clampPageTarget(suggested: number, limit: number): number {
  const hi = Math.max(10, Math.min(limit, 2000));
  return Math.min(hi, Math.max(10, Math.round(suggested)));
}
