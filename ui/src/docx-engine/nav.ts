// Host text services over the navigation index: highlight rectangles for a
// character range of the paragraph texts, and the paragraph under a point.
import type { DocxLayout, Range } from "./docxLayout";
import { hitTest, rectsForSegments, segmentsForRange } from "./navigate";
import type { HighlightRect } from "./PagedDocument";

type NavLayout = Pick<DocxLayout, "expanded" | "nav"> & { fonts?: DocxLayout["fonts"] };

// Rectangles on the pages for [range.start, range.end) of the paragraphs'
// flat texts: one per line piece the range covers.
export function rangeRects(layout: NavLayout, range: Range): HighlightRect[] {
  const out: HighlightRect[] = [];
  const registry = layout.fonts?.registry;
  for (let pi = Math.max(0, range.startPara); pi <= range.endPara && pi < layout.nav.flats.length; pi++) {
    const flat = layout.nav.flats[pi];
    if (!flat.atoms.length) continue;
    const s = pi === range.startPara ? range.startOffset : 0;
    const e = pi === range.endPara ? range.endOffset : [...flat.text].length;
    out.push(...rectsForSegments(layout.expanded, segmentsForRange(flat, s, e), { registry }));
  }
  return out;
}

// The index of the paragraph under a point of a page, if any.
export function paragraphAtPoint(layout: NavLayout & Pick<DocxLayout, "paragraphs">, pageIndex: number, xPt: number, yPt: number): number | undefined {
  const page = layout.expanded[pageIndex];
  if (!page) return undefined;
  const pos = hitTest(page, xPt, yPt, { registry: layout.fonts?.registry });
  if (!pos) return undefined;
  const b = page.blocks[pos.blockIndex];
  if (!b || b.kind !== "paragraph") return undefined;
  const i = layout.paragraphs.indexOf(b.source);
  return i < 0 ? undefined : i;
}
