// Text navigation over laid-out pages: the paragraph, line and character under
// a point, each paragraph's laid-out text as one flat string with positions,
// and character ranges turned into highlight rectangles.
import type { FontRegistry } from "./fonts";
import type { Atom, Line } from "./layout";
import type { Cell, Paragraph } from "./model";
import type { Page, PlacedBlock } from "./paginate";
import type { CellBlock, CellLayout, TableLayout } from "./table";

export interface Position {
  blockIndex: number;
  lineIndex: number;
  atomIndex: number;
  charOffset: number;
}

export interface Segment {
  pageIndex: number;
  blockIndex: number;
  lineIndex: number;
  startAtom: number;
  startChar: number;
  endAtom: number;
  endChar: number;
}

export interface NavRect {
  pageIndex: number;
  xPt: number;
  yPt: number;
  widthPt: number;
  heightPt: number;
}

export interface FlatAtom {
  pageIndex: number;
  blockIndex: number;
  lineIndex: number;
  atomIndex: number;
  start: number;
  length: number;
}

export interface FlatParagraph {
  source: Paragraph;
  atoms: FlatAtom[];
  text: string;
}

export interface NavLine {
  paraIndex: number;
  pageIndex: number;
  blockIndex: number;
  lineIndex: number;
  flatStart: number;
  flatEnd: number;
  yMidPt: number;
}

export interface Navigation {
  flats: FlatParagraph[];
  lines: NavLine[];
}

interface Opts {
  registry?: FontRegistry;
}

type ParaBlock = Extract<PlacedBlock, { kind: "paragraph" }>;

// The characters an atom stands for in the flat text: a picture is one object
// replacement character; blanks and tab leaders keep their text.
export function atomChars(a: Atom): string[] {
  return a.image ? ["\ufffc"] : [...a.text];
}

const inked = (a: Atom) => !a.space && (a.text !== "" || !!a.image);

function lineLeft(page: Page, b: ParaBlock, line: Line): number {
  return page.geometry.marginLeftPt + b.colLeftPt + line.startXPt;
}

function inkRight(line: Line): number {
  for (let i = line.atoms.length - 1; i >= 0; i--) {
    const a = line.atoms[i];
    if (inked(a)) return a.xPt + a.widthPt;
  }
  return 0;
}

function charAdvance(a: Atom, ch: string, reg: FontRegistry | undefined): number {
  if (a.image) return a.image.widthPt;
  const cp = ch.codePointAt(0)!;
  const f = reg?.resolveForCodepoint(a.fontFamily, cp);
  let w = f ? f.advanceWidthPt(cp, a.sizePt) : a.sizePt / 2;
  if (a.fmt?.letterSpacingPt) w += a.fmt.letterSpacingPt;
  if (a.fmt?.scaleX) w *= a.fmt.scaleX;
  return w;
}

// x of the caret before character `k` of the atom, from the atom's left edge.
function advanceTo(a: Atom, k: number, reg: FontRegistry | undefined): number {
  const chars = atomChars(a);
  if (k >= chars.length) return chars.length ? a.widthPt : 0;
  let x = 0;
  for (let i = 0; i < k; i++) x += charAdvance(a, chars[i], reg);
  return Math.min(x, a.widthPt);
}

// The position under a point of the page (points from its top-left corner).
export function hitTest(page: Page, xPt: number, yPt: number, opts: Opts = {}): Position | undefined {
  let best: { dy: number; dx: number; bi: number; li: number; b: ParaBlock; line: Line } | undefined;
  page.blocks.forEach((b, bi) => {
    if (b.kind !== "paragraph") return;
    b.lines.forEach(({ line, yPt: top }, li) => {
      const bottom = top + line.metrics.heightPt;
      const dy = yPt < top ? top - yPt : yPt > bottom ? yPt - bottom : 0;
      const x0 = lineLeft(page, b, line);
      const x1 = x0 + inkRight(line);
      const dx = xPt < x0 ? x0 - xPt : xPt > x1 ? xPt - x1 : 0;
      if (!best || dy < best.dy || (dy === best.dy && dx < best.dx)) best = { dy, dx, bi, li, b, line };
    });
  });
  if (!best) return undefined;
  const { bi, li, b, line } = best;
  const atoms = line.atoms;
  const firstInk = atoms.findIndex(inked);
  let lastInk = -1;
  for (let i = atoms.length - 1; i >= 0; i--)
    if (inked(atoms[i])) {
      lastInk = i;
      break;
    }
  if (firstInk < 0) return { blockIndex: bi, lineIndex: li, atomIndex: 0, charOffset: 0 };
  const rx = xPt - lineLeft(page, b, line);
  if (rx < 0) return { blockIndex: bi, lineIndex: li, atomIndex: firstInk, charOffset: 0 };
  for (let i = 0; i < atoms.length; i++) {
    const a = atoms[i];
    if (!inked(a) || rx < a.xPt || rx >= a.xPt + a.widthPt) continue;
    const chars = atomChars(a);
    let x = a.xPt;
    let k = 0;
    for (; k < chars.length; k++) {
      const w = charAdvance(a, chars[k], opts.registry);
      if (x + w / 2 > rx) break;
      x += w;
    }
    return { blockIndex: bi, lineIndex: li, atomIndex: i, charOffset: k };
  }
  return { blockIndex: bi, lineIndex: li, atomIndex: lastInk, charOffset: atomChars(atoms[lastInk]).length };
}

// The caret of a position: its x, top and height in page points.
export function caretOf(page: Page, pos: Position, opts: Opts = {}): { xPt: number; topPt: number; heightPt: number } | undefined {
  const b = page.blocks[pos.blockIndex];
  if (!b || b.kind !== "paragraph") return undefined;
  const pl = b.lines[pos.lineIndex];
  if (!pl) return undefined;
  const { line } = pl;
  const a = line.atoms[pos.atomIndex];
  const m = line.metrics;
  const ascent = m.ascentPt;
  const descent = Math.abs(m.descentPt);
  const x = lineLeft(page, b, line) + (a ? a.xPt + advanceTo(a, pos.charOffset, opts.registry) : 0);
  return { xPt: x, topPt: pl.yPt + m.baselinePt - ascent, heightPt: Math.max(ascent + descent, 0.8 * m.heightPt) };
}

interface CellSite {
  pageIndex: number;
  cell: CellLayout;
  paras: { lines: { line: Line; yPt: number }[]; colLeftPt: number }[];
  content: CellBlock[];
}

// Every cell of a table (nested ones too) with its laid-out paragraphs at
// their page positions, as drawing places them.
function cellSites(t: TableLayout, colLeftPt: number, y: number, pageIndex: number, out: CellSite[]): void {
  for (const r of t.rows) {
    for (const c of r.cells) {
      const free = Math.max(0, c.heightPt - c.contentHeightPt);
      let cy = y + c.yPt + c.margins.top + (c.vAlign === "center" ? free / 2 : c.vAlign === "bottom" ? free : 0);
      const cx = colLeftPt + c.xPt + c.margins.left;
      const paras: CellSite["paras"] = [];
      for (const b of c.content) {
        if (b.kind === "paragraph") {
          cy += b.layout.spaceBeforePt;
          const lines = b.layout.lines.map((line) => {
            const e = { line, yPt: cy };
            cy += line.metrics.heightPt;
            return e;
          });
          paras.push({ lines, colLeftPt: cx });
          cy += b.layout.spaceAfterPt;
        } else {
          cellSites(b.layout, cx + b.layout.offsetXPt, cy, pageIndex, out);
          cy += b.layout.totalHeightPt;
        }
      }
      out.push({ pageIndex, cell: c, paras, content: c.content });
    }
  }
}

// A copy of the pages in which the paragraphs of the given cells also appear
// as page-level paragraph blocks (for navigation; drawing uses the originals).
export function expandEditableCells(pages: Page[], cells: Set<Cell>): { pages: Page[] } {
  const sites = new Map<Cell, CellSite[]>();
  pages.forEach((p, pageIndex) => {
    for (const b of p.blocks) {
      if (b.kind !== "table") continue;
      const found: CellSite[] = [];
      cellSites(b.layout, b.colLeftPt, b.yPt, pageIndex, found);
      for (const s of found) {
        if (!cells.has(s.cell.source)) continue;
        const list = sites.get(s.cell.source) ?? [];
        list.push(s);
        sites.set(s.cell.source, list);
      }
    }
  });
  const added = new Map<number, PlacedBlock[]>();
  for (const [cell, list] of sites) {
    const sameLayout = list.every((s) => s.content.length === list[0].content.length && s.content.every((b, i) => b.layout === list[0].content[i].layout));
    if (list.length > 1 && !sameLayout) continue;
    const s = list[0];
    if (s.content.length !== cell.content.length) continue;
    let k = 0;
    s.content.forEach((b, i) => {
      if (b.kind !== "paragraph") return;
      const src = cell.content[i];
      const lb = s.paras[k++];
      if (src.kind !== "paragraph") return;
      const out = added.get(s.pageIndex) ?? [];
      out.push({ kind: "paragraph", source: src, lines: lb.lines, colLeftPt: lb.colLeftPt });
      added.set(s.pageIndex, out);
    });
  }
  return { pages: pages.map((p, i) => (added.has(i) ? { ...p, blocks: [...p.blocks, ...added.get(i)!] } : p)) };
}

// Each listed paragraph's laid-out text as one string, with where each atom sits.
export function buildNavigation(pages: Page[], paragraphs: Paragraph[]): Navigation {
  const index = new Map<Paragraph, number>();
  paragraphs.forEach((p, i) => {
    if (!index.has(p)) index.set(p, i);
  });
  const flats: FlatParagraph[] = paragraphs.map((source) => ({ source, atoms: [], text: "" }));
  const lengths = flats.map(() => 0);
  const parts: string[][] = flats.map(() => []);
  const lines: NavLine[] = [];
  pages.forEach((page, pageIndex) => {
    page.blocks.forEach((b, blockIndex) => {
      if (b.kind !== "paragraph") return;
      const pi = index.get(b.source);
      if (pi === undefined) return;
      const flat = flats[pi];
      b.lines.forEach(({ line, yPt }, lineIndex) => {
        const flatStart = lengths[pi];
        line.atoms.forEach((a, atomIndex) => {
          const chars = atomChars(a);
          if (!chars.length) return;
          flat.atoms.push({ pageIndex, blockIndex, lineIndex, atomIndex, start: lengths[pi], length: chars.length });
          parts[pi].push(chars.join(""));
          lengths[pi] += chars.length;
        });
        lines.push({ paraIndex: pi, pageIndex, blockIndex, lineIndex, flatStart, flatEnd: lengths[pi], yMidPt: yPt + line.metrics.heightPt / 2 });
      });
    });
  });
  flats.forEach((f, i) => (f.text = parts[i].join("")));
  const half = (v: number) => Math.round(v * 2) / 2;
  lines.sort((a, b) => a.pageIndex - b.pageIndex || half(a.yMidPt) - half(b.yMidPt) || a.blockIndex - b.blockIndex || a.lineIndex - b.lineIndex);
  return { flats, lines };
}

// The pieces of [start, end) of a flat paragraph, one per line it touches.
export function segmentsForRange(flat: FlatParagraph, start: number, end: number): Segment[] {
  const out: Segment[] = [];
  for (const a of flat.atoms) {
    const s = Math.max(start, a.start);
    const e = Math.min(end, a.start + a.length);
    if (e <= s) continue;
    const last = out[out.length - 1];
    if (last && last.pageIndex === a.pageIndex && last.blockIndex === a.blockIndex && last.lineIndex === a.lineIndex) {
      last.endAtom = a.atomIndex;
      last.endChar = e - a.start;
      continue;
    }
    out.push({ pageIndex: a.pageIndex, blockIndex: a.blockIndex, lineIndex: a.lineIndex, startAtom: a.atomIndex, startChar: s - a.start, endAtom: a.atomIndex, endChar: e - a.start });
  }
  return out;
}

export function rectsForSegments(pages: Page[], segments: Segment[], opts: Opts = {}): NavRect[] {
  const out: NavRect[] = [];
  for (const s of segments) {
    const page = pages[s.pageIndex];
    if (!page) continue;
    const a = caretOf(page, { blockIndex: s.blockIndex, lineIndex: s.lineIndex, atomIndex: s.startAtom, charOffset: s.startChar }, opts);
    const b = caretOf(page, { blockIndex: s.blockIndex, lineIndex: s.lineIndex, atomIndex: s.endAtom, charOffset: s.endChar }, opts);
    if (!a || !b || b.xPt - a.xPt <= 0) continue;
    out.push({ pageIndex: s.pageIndex, xPt: a.xPt, yPt: a.topPt, widthPt: b.xPt - a.xPt, heightPt: a.heightPt });
  }
  return out;
}
