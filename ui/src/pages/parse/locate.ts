// Finding an item's quote in the page texts of a file, and the line rectangles
// of a found range on a PDF page.

export type Quality = "exact" | "partial" | "para" | "none";

export interface Range {
  /** Index into the paragraph list (for PDF: page index, 0-based). */
  para: number;
  start: number;
  end: number;
  endPara: number;
}

export interface Located {
  quality: Quality;
  range?: Range;
}

/** A text without white space and the map back to the original offsets. */
function squeeze(s: string): { text: string; map: number[] } {
  let text = "";
  const map: number[] = [];
  for (let i = 0; i < s.length; i++) {
    if (/\s/.test(s[i])) continue;
    text += s[i];
    map.push(i);
  }
  return { text, map };
}

function findIn(paras: string[], needle: string, allowed: number[] | null): Range | undefined {
  const q = squeeze(needle).text;
  if (q.length < 2) return undefined;
  for (let p = 0; p < paras.length; p++) {
    if (allowed && !allowed.includes(p)) continue;
    const s = squeeze(paras[p]);
    const at = s.text.indexOf(q);
    if (at >= 0) return { para: p, start: s.map[at], end: s.map[at + q.length - 1] + 1, endPara: p };
  }
  return undefined;
}

/** Paragraph indexes a PDF item with page `page` (1-based) may be found on: pages page-1..page+1. */
export function allowedPages(page: number | null | undefined, count: number, pdf: boolean): number[] | null {
  if (!pdf || !page) return null;
  const out: number[] = [];
  for (let p = Math.max(1, page - 1); p < page + 2; p++) if (p <= count) out.push(p - 1);
  return out;
}

/** Locates a quote (else the content) in the paragraphs. */
export function locate(paras: string[], opts: { page?: number | null; quote?: string; content?: string; pdf: boolean }): Located {
  const allowed = allowedPages(opts.page, paras.length, opts.pdf);
  const quote = (opts.quote ?? "").replace(/…$/, "");
  if (quote) {
    const r = findIn(paras, quote, allowed);
    if (r) return { quality: "exact", range: r };
    const half = squeeze(quote).text.slice(0, Math.max(8, Math.floor(squeeze(quote).text.length / 2)));
    const p = findIn(paras, half, allowed);
    if (p) return { quality: "partial", range: p };
  }
  const content = (opts.content ?? "").trim();
  if (content) {
    const head = squeeze(content).text.slice(0, 24);
    const r = findIn(paras, head, allowed);
    if (r) return { quality: "partial", range: r };
  }
  if (opts.page && opts.page >= 1 && opts.page <= paras.length) {
    const p = opts.page - 1;
    return { quality: "para", range: { para: p, start: 0, end: paras[p].length, endPara: p } };
  }
  return { quality: "none" };
}

export function qualityText(q: Quality | undefined, pdfWithPage: boolean): string {
  if (q === "exact") return "";
  if (q === "partial") return "（部分对上）";
  if (q === "para") return "（只到大致位置）";
  return pdfWithPage ? "（只到大致位置）" : "（未能在原文定位）";
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Merges the boxes of characters start..end into line rectangles (points). */
export function lineRects(boxes: number[], start: number, end: number): Rect[] {
  const out: Rect[] = [];
  let cur: Rect | null = null;
  for (let i = start; i < end; i++) {
    const [l, t, w, h] = boxes.slice(i * 4, i * 4 + 4);
    if (!(w > 0) || !(h > 0)) continue;
    if (cur && Math.abs(t - cur.top) < Math.max(h, cur.height) / 2 && l >= cur.left) {
      cur.width = Math.max(cur.width, l + w - cur.left);
      cur.height = Math.max(cur.height, h);
    } else {
      cur = { left: l, top: t, width: w, height: h };
      out.push(cur);
    }
  }
  return out;
}

/** The character nearest a point: vertical gap weighs ten times the horizontal one; -1 without boxes. */
export function nearestChar(boxes: number[], x: number, y: number): number {
  let best = -1;
  let bestD = Infinity;
  for (let i = 0; i * 4 + 3 < boxes.length; i++) {
    const [l, t, w, h] = boxes.slice(i * 4, i * 4 + 4);
    if (!(w > 0) || !(h > 0)) continue;
    const dx = x < l ? l - x : x > l + w ? x - (l + w) : 0;
    const dy = y < t ? t - y : y > t + h ? y - (t + h) : 0;
    const d = dy * 10 + dx;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}
