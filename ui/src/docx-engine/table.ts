// Table layout: column widths, spans and vertical merges, border gaps, row
// heights, alignment, and the row splitting pagination needs.
import { layoutParagraph, type LayoutContext, type ParagraphLayout } from "./layout";
import type { Border, Cell, Table, WidthRec } from "./model";

export type CellBlock = { kind: "paragraph"; layout: ParagraphLayout; source: import("./model").Paragraph } | { kind: "table"; layout: TableLayout; source: Table };

export interface CellLayout {
  row: number;
  col: number;
  colSpan: number;
  rowSpan: number;
  xPt: number;
  yPt: number;
  widthPt: number;
  heightPt: number;
  contentHeightPt: number;
  vAlign: string;
  margins: { top: number; bottom: number; left: number; right: number };
  content: CellBlock[];
  source: Cell;
}

export interface RowLayout {
  index: number;
  yPt: number;
  heightPt: number;
  gapPt: number;
  cells: CellLayout[];
}

export interface TableLayout {
  columnWidthsPt: number[];
  totalWidthPt: number;
  offsetXPt: number;
  totalHeightPt: number;
  rows: RowLayout[];
  source: Table;
}

export function borderWidth(b: Border | undefined): number {
  if (!b || b.style === "nil" || b.style === "none") return 0;
  return (b.sizeEighthPt ?? 4) / 8;
}

function dxa(w: WidthRec | undefined): number | undefined {
  return w && w.type === "dxa" && w.value !== undefined ? w.value / 20 : undefined;
}

export function edgeBorder(t: Table, c: Cell, edge: "top" | "bottom" | "left" | "right", firstRow: boolean, lastRow: boolean, firstCol: boolean, lastCol: boolean): Border | undefined {
  const own = c.tcPr.borders?.[edge];
  if (own) return own;
  const tb = t.tblPr.borders ?? {};
  if (edge === "top") return firstRow ? tb.top : tb.insideH;
  if (edge === "bottom") return lastRow ? tb.bottom : tb.insideH;
  if (edge === "left") return firstCol ? tb.left : tb.insideV;
  return lastCol ? tb.right : tb.insideV;
}

function contentHeight(blocks: CellBlock[]): number {
  let h = 0;
  for (const b of blocks) h += b.kind === "paragraph" ? b.layout.totalHeightPt : b.layout.totalHeightPt;
  return h;
}

export function layoutTable(t: Table, ctx: LayoutContext & { availWidthPt?: number }): TableLayout {
  const W = ctx.availWidthPt ?? ctx.columnWidthPt;
  let T = W;
  let fixed = false;
  if (t.tblPr.width?.type === "dxa" && t.tblPr.width.value !== undefined) {
    T = t.tblPr.width.value / 20;
    fixed = true;
  } else if (t.tblPr.width?.type === "pct" && t.tblPr.width.value !== undefined) {
    T = (t.tblPr.width.value / 5000) * W;
    fixed = true;
  }
  let widths: number[];
  if (t.grid.length) {
    widths = t.grid.map((g) => g / 20);
    const S = widths.reduce((a, b) => a + b, 0);
    if (S > 0 && (S > W + 1 || (fixed && Math.abs(S - T) > 1))) {
      const target = fixed ? T : W;
      widths = widths.map((w) => (w * target) / S);
    }
  } else {
    const count = Math.max(1, ...t.rows.map((r) => r.cells.reduce((a, c) => a + (c.tcPr.gridSpan ?? 1), 0)));
    widths = new Array(count).fill(T / count);
  }
  const ncol = widths.length;
  const xs = widths.map((_, i) => widths.slice(0, i).reduce((a, b) => a + b, 0));
  const nrow = t.rows.length;
  const slots: (CellLayout | null | "orphan")[][] = t.rows.map(() => new Array(ncol).fill(null));
  const cells: CellLayout[] = [];
  const tm = t.tblPr.cellMargins ?? {};
  t.rows.forEach((row, r) => {
    let col = 0;
    for (const c of row.cells) {
      while (col < ncol && slots[r][col] !== null) col++;
      if (col >= ncol) break;
      const span = Math.max(1, Math.min(c.tcPr.gridSpan ?? 1, ncol - col));
      if (c.tcPr.vMerge === "continue") {
        const above = r > 0 ? slots[r - 1][col] : null;
        if (above && above !== "orphan") {
          above.rowSpan++;
          for (let k = 0; k < span; k++) slots[r][col + k] = above;
        } else for (let k = 0; k < span; k++) slots[r][col + k] = "orphan";
        col += span;
        continue;
      }
      const cm = c.tcPr.margins ?? {};
      const margins = {
        top: dxa(cm.top) ?? dxa(tm.top) ?? 0,
        bottom: dxa(cm.bottom) ?? dxa(tm.bottom) ?? 0,
        left: dxa(cm.left) ?? dxa(tm.left) ?? 5.4,
        right: dxa(cm.right) ?? dxa(tm.right) ?? 5.4,
      };
      const widthPt = widths.slice(col, col + span).reduce((a, b) => a + b, 0);
      const cw = Math.max(1, widthPt - margins.left - margins.right);
      const content: CellBlock[] = c.content.map((b) =>
        b.kind === "paragraph" ? { kind: "paragraph", layout: layoutParagraph(b, { ...ctx, columnWidthPt: cw }), source: b } : { kind: "table", layout: layoutTable(b, { ...ctx, columnWidthPt: cw, availWidthPt: cw }), source: b },
      );
      const cl: CellLayout = {
        row: r,
        col,
        colSpan: span,
        rowSpan: 1,
        xPt: xs[col],
        yPt: 0,
        widthPt,
        heightPt: 0,
        contentHeightPt: margins.top + contentHeight(content) + margins.bottom,
        vAlign: c.tcPr.vAlign ?? "top",
        margins,
        content,
        source: c,
      };
      for (let k = 0; k < span; k++) slots[r][col + k] = cl;
      cells.push(cl);
      col += span;
    }
  });
  // Border gaps above each row.
  const gaps = new Array(nrow).fill(0);
  for (const c of cells) {
    const lastRow = c.row + c.rowSpan - 1;
    const args = [c.col === 0, c.col + c.colSpan >= ncol] as const;
    gaps[c.row] = Math.max(gaps[c.row], borderWidth(edgeBorder(t, c.source, "top", c.row === 0, lastRow === nrow - 1, ...args)));
    if (lastRow + 1 < nrow) gaps[lastRow + 1] = Math.max(gaps[lastRow + 1], borderWidth(edgeBorder(t, c.source, "bottom", c.row === 0, false, ...args)));
  }
  const heights = t.rows.map((row) => (row.trPr.height?.valTwip ?? 0) / 20);
  for (const c of cells) if (c.rowSpan === 1) heights[c.row] = Math.max(heights[c.row], c.contentHeightPt);
  for (const c of cells) {
    if (c.rowSpan === 1) continue;
    let sum = 0;
    for (let r = c.row; r < c.row + c.rowSpan; r++) sum += heights[r] + (r > c.row ? gaps[r] : 0);
    if (c.contentHeightPt > sum) heights[c.row + c.rowSpan - 1] += c.contentHeightPt - sum;
  }
  t.rows.forEach((row, r) => {
    const h = row.trPr.height;
    if (h?.rule === "exact" && h.valTwip) heights[r] = h.valTwip / 20;
  });
  const rows: RowLayout[] = [];
  let y = 0;
  for (let r = 0; r < nrow; r++) {
    rows.push({ index: r, yPt: y, heightPt: gaps[r] + heights[r], gapPt: gaps[r], cells: cells.filter((c) => c.row === r) });
    y += gaps[r] + heights[r];
  }
  for (const c of cells) {
    c.yPt = rows[c.row].yPt + gaps[c.row];
    let h = 0;
    for (let r = c.row; r < c.row + c.rowSpan; r++) h += heights[r] + (r > c.row ? gaps[r] : 0);
    c.heightPt = h;
  }
  const total = widths.reduce((a, b) => a + b, 0);
  const jc = t.tblPr.jc;
  const offsetXPt = jc === "center" ? (W - total) / 2 : jc === "right" || jc === "end" ? W - total : (dxa(t.tblPr.indent) ?? 0) - (dxa(tm.left) ?? 5.4);
  return { columnWidthsPt: widths, totalWidthPt: total, offsetXPt, totalHeightPt: y, rows, source: t };
}

function shiftCell(c: CellLayout, dy: number): CellLayout {
  return { ...c, yPt: c.yPt + dy };
}

export function stackRows(t: TableLayout, rows: RowLayout[]): TableLayout {
  let y = 0;
  const out = rows.map((r) => {
    const dy = y - r.yPt;
    const nr = { ...r, yPt: y, cells: r.cells.map((c) => shiftCell(c, dy)) };
    y += r.heightPt;
    return nr;
  });
  return { ...t, rows: out, totalHeightPt: y };
}

function blockHeight(b: CellBlock): number {
  return b.layout.totalHeightPt;
}

// Splits a row so that its top part is at most `room` high; null when it cannot.
export function splitRow(row: RowLayout, room: number, strict: boolean): { top: RowLayout; bottom: RowLayout } | null {
  if (room <= 0 || row.cells.some((c) => c.rowSpan > 1)) return null;
  const tops: CellBlock[][] = [];
  const bottoms: CellBlock[][] = [];
  let anyBottom = false;
  for (const c of row.cells) {
    const top: CellBlock[] = [];
    const bottom: CellBlock[] = [];
    let h = 0;
    let gone = false;
    c.content.forEach((b, bi) => {
      const forced = !strict && bi === 0;
      if (gone) {
        bottom.push(b);
        return;
      }
      if (b.kind === "table") {
        if (forced || h + blockHeight(b) <= room) {
          top.push(b);
          h += blockHeight(b);
        } else {
          bottom.push(b);
          gone = true;
        }
        return;
      }
      const L = b.layout;
      let run = h + L.spaceBeforePt;
      let k = 0;
      for (; k < L.lines.length; k++) {
        const lh = L.lines[k].metrics.heightPt;
        if (run + lh <= room || (forced && k === 0)) run += lh;
        else break;
      }
      if (strict && k > 0 && k < L.lines.length) {
        if (k === 1) k = 0;
        else if (L.lines.length - k === 1) k -= 1;
      }
      if (k === L.lines.length) {
        top.push(b);
        h += L.totalHeightPt;
        return;
      }
      gone = true;
      const mk = (lines: typeof L.lines, before: number, after: number): ParagraphLayout => {
        let y = 0;
        const ls = lines.map((l) => {
          const nl = { ...l, yPt: y };
          y += l.metrics.heightPt;
          return nl;
        });
        return { ...L, lines: ls, contentHeightPt: y, spaceBeforePt: before, spaceAfterPt: after, totalHeightPt: before + y + after };
      };
      if (k > 0) {
        const tp = mk(L.lines.slice(0, k), L.spaceBeforePt, 0);
        top.push({ kind: "paragraph", layout: tp, source: b.source });
        h += tp.totalHeightPt;
      }
      bottom.push({ kind: "paragraph", layout: mk(L.lines.slice(k), 0, L.spaceAfterPt), source: b.source });
    });
    if (bottom.length) anyBottom = true;
    tops.push(top);
    bottoms.push(bottom);
  }
  const sum = (bs: CellBlock[]) => bs.reduce((a, b) => a + blockHeight(b), 0);
  const topH = Math.max(0, ...tops.map(sum));
  const botH = Math.max(0, ...bottoms.map(sum));
  if (!anyBottom || topH <= 0 || botH <= 0) return null;
  const part = (blocks: CellBlock[][], h: number, gap: number): RowLayout => ({
    index: row.index,
    yPt: 0,
    heightPt: gap + h,
    gapPt: gap,
    cells: row.cells.map((c, i) => ({ ...c, yPt: gap, heightPt: h, content: blocks[i], contentHeightPt: sum(blocks[i]) })),
  });
  return { top: part(tops, topH, row.gapPt), bottom: part(bottoms, botH, 0) };
}
