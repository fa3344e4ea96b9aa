// Highlight rectangles for a character range of the paragraph texts.
import type { DocxLayout, Range } from "./docxLayout";
import type { HighlightRect } from "./PagedDocument";

function charsOf(s: string): number {
  let n = 0;
  for (const _ of s) n++;
  return n;
}

// Rectangles on the pages for [range.start, range.end) of the paragraphs'
// flat texts; each line of a paragraph gives at most one rectangle.
export function rangeRects(layout: Pick<DocxLayout, "pages" | "paragraphs">, range: Range): HighlightRect[] {
  const index = new Map(layout.paragraphs.map((p, i) => [p, i]));
  const offsets = new Map<number, number>();
  const out: HighlightRect[] = [];
  layout.pages.forEach((pg, pageIndex) => {
    for (const b of pg.blocks) {
      if (b.kind !== "paragraph") continue;
      const pi = index.get(b.source);
      if (pi === undefined) continue;
      let off = offsets.get(pi) ?? 0;
      const from = pi === range.startPara ? range.startOffset : pi > range.startPara ? 0 : Infinity;
      const to = pi === range.endPara ? range.endOffset : pi < range.endPara ? Infinity : -1;
      for (const { line, yPt } of b.lines) {
        let x0: number | undefined;
        let x1 = 0;
        for (const a of line.atoms) {
          if (a.space && !a.text) continue;
          const n = charsOf(a.text);
          const s = Math.max(from, off);
          const e = Math.min(to, off + n);
          if (e > s && n > 0) {
            const l = a.xPt + ((s - off) / n) * a.widthPt;
            const r = a.xPt + ((e - off) / n) * a.widthPt;
            x0 = x0 === undefined ? l : Math.min(x0, l);
            x1 = Math.max(x1, r);
          }
          off += n;
        }
        if (x0 !== undefined && x1 > x0)
          out.push({ pageIndex, xPt: pg.geometry.marginLeftPt + b.colLeftPt + line.startXPt + x0, yPt, widthPt: x1 - x0, heightPt: line.metrics.heightPt });
      }
      offsets.set(pi, off);
    }
  });
  return out;
}
