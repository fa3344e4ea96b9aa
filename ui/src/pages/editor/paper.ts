// The A4 paper of the editor: CSS variables from the Word layout, the zoom, and the estimate of
// where pages break, from block measurements in unscaled page pixels.

export const ZOOM_STEPS = [0.75, 0.9, 1, 1.25, 1.5] as const;
const PAPER_PX = 794;

export function fitZoom(canvasWidth: number): number {
  return Math.min(1, Math.max(0.75, (canvasWidth - 16) / PAPER_PX));
}

/** One zoom step from the current value (the fit value when on fit), staying within the list. */
export function stepZoom(current: number, dir: 1 | -1): number {
  let i = ZOOM_STEPS.findIndex((z) => z >= current - 0.001);
  if (i < 0) i = ZOOM_STEPS.length - 1;
  return ZOOM_STEPS[Math.min(ZOOM_STEPS.length - 1, Math.max(0, i + dir))];
}

/**
 * How the rectangles the browser reports inside the zoomed paper relate to CSS and screen pixels.
 * Where it follows the standard zoom (Chromium) they are screen pixels; where it keeps its older
 * one (WebKit) they are the paper's own unscaled pixels, so a rectangle inside the paper and one
 * outside it (the scrolling canvas, the window) are comparable, and a difference between them is a
 * distance to scroll by, only once converted.
 */
export interface PaperScale {
  /** Rectangle units per CSS pixel of the paper's content. */
  units: number;
  /** Screen pixels per rectangle unit. */
  screen: number;
}

export const UNSCALED: PaperScale = { units: 1, screen: 1 };

/** The scale of a paper of `zoom` whose box measures `rectWidth` for its `cssWidth` CSS pixels. */
export function scaleOf(zoom: number, rectWidth: number, cssWidth: number): PaperScale {
  if (!(zoom > 0) || !(rectWidth > 0) || !(cssWidth > 0) || Math.abs(zoom - 1) < 1e-4) return UNSCALED;
  const units = rectWidth / cssWidth;
  return { units, screen: zoom / units };
}

/** A box's edges, as `getBoundingClientRect` and `coordsAtPos` give them. */
export type Rect = { top: number; bottom: number; left: number; right: number };

/** `r`, a rectangle read inside the paper, in screen pixels (`screen` of its `PaperScale`). */
export function toScreen(r: Rect, screen: number): Rect {
  return screen === 1 ? r : { top: r.top * screen, bottom: r.bottom * screen, left: r.left * screen, right: r.right * screen };
}

/** The scale of the rectangles inside the paper holding `el` (none: unscaled). */
export function paperScale(el: Element | null): PaperScale {
  const paper = el?.closest(".doc-paper");
  if (!paper) return UNSCALED;
  const style = getComputedStyle(paper);
  return scaleOf(parseFloat(style.zoom) || 1, paper.getBoundingClientRect().width, parseFloat(style.width));
}

export interface PaperLayout {
  bodyFontPt: number;
  bodyFontCn: string;
  headingFontCn: string;
  fontEn: string;
  lineSpacing: number;
  marginTopMm: number;
  marginRightMm: number;
  marginBottomMm: number;
  marginLeftMm: number;
  firstLineIndentChars: number;
  chapterNewPage: boolean;
}

export const DEFAULT_LAYOUT: PaperLayout = {
  bodyFontPt: 10.5, bodyFontCn: "仿宋", headingFontCn: "黑体", fontEn: "Times New Roman", lineSpacing: 1.5,
  marginTopMm: 25.4, marginRightMm: 25.4, marginBottomMm: 25.4, marginLeftMm: 25.4, firstLineIndentChars: 2, chapterNewPage: true,
};

/** A layout answer read defensively: missing or wrong fields take the defaults. */
export function readLayout(raw: unknown): PaperLayout | null {
  if (!raw || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  const out = { ...DEFAULT_LAYOUT } as Record<string, unknown>;
  for (const [k, v] of Object.entries(DEFAULT_LAYOUT)) {
    const got = r[k];
    if (typeof v === "number" && typeof got === "number" && Number.isFinite(got)) out[k] = got;
    else if (typeof v === "string" && typeof got === "string" && got.trim()) out[k] = got;
    else if (typeof v === "boolean" && typeof got === "boolean") out[k] = got;
  }
  return out as unknown as PaperLayout;
}

// Windows face names and the names the same faces go by elsewhere.
const FONT_LISTS: Record<string, string> = {
  仿宋: '"仿宋", "仿宋_GB2312", FangSong, STFangsong, serif',
  仿宋_GB2312: '"仿宋_GB2312", "仿宋", FangSong, STFangsong, serif',
  宋体: '"宋体", SimSun, NSimSun, serif',
  黑体: '"黑体", SimHei, STHeiti, sans-serif',
  楷体: '"楷体", "楷体_GB2312", KaiTi, STKaiti, serif',
  楷体_GB2312: '"楷体_GB2312", "楷体", KaiTi, STKaiti, serif',
  微软雅黑: '"微软雅黑", "Microsoft YaHei", sans-serif',
  等线: '"等线", DengXian, sans-serif',
};

const quoteName = (n: string) => `"${n.replace(/["\\]/g, "")}"`;

export function fontList(name: string): string {
  return FONT_LISTS[name] ?? `${quoteName(name)}, serif`;
}

/** The single-spaced line height of a face, as Word measures it, in ems. */
export function lineFactor(name: string): number {
  if (name === "微软雅黑") return 1.715;
  if (name === "等线") return 1.354;
  return 1.2971;
}

// Rounded on the exact binary value, as the layout engine does (1.5 × 1.2971 gives 1.9456).
const r4 = (x: number) => Number(x.toFixed(4));

export function paperVars(layout: PaperLayout | null): Record<string, string> {
  if (!layout) {
    return {
      "--doc-body": "10.5pt", "--doc-line": "1.9456", "--doc-line-heading": "1.9456", "--doc-line-single": "1.2971",
      "--doc-cn": fontList("仿宋"), "--doc-cn-heading": fontList("黑体"), "--doc-en": '"Times New Roman", Times, serif',
      "--doc-indent": "2em", padding: "25.4mm 25.4mm 25.4mm 25.4mm",
    };
  }
  const l = layout;
  return {
    "--doc-body": `${r4(l.bodyFontPt)}pt`,
    "--doc-line": String(r4(l.lineSpacing * lineFactor(l.bodyFontCn))),
    "--doc-line-heading": String(r4(l.lineSpacing * lineFactor(l.headingFontCn))),
    "--doc-line-single": String(r4(lineFactor(l.bodyFontCn))),
    "--doc-cn": fontList(l.bodyFontCn),
    "--doc-cn-heading": fontList(l.headingFontCn),
    "--doc-en": `${quoteName(l.fontEn)}, serif`,
    "--doc-indent": `${r4(l.firstLineIndentChars)}em`,
    padding: `${r4(l.marginTopMm)}mm ${r4(l.marginRightMm)}mm ${r4(l.marginBottomMm)}mm ${r4(l.marginLeftMm)}mm`,
  };
}

/** Text height of a page in CSS pixels. */
export function pageHeightPx(l: PaperLayout): number {
  return ((297 - l.marginTopMm - l.marginBottomMm) * 96) / 25.4;
}

/** Extra leading below a text block's last line that may run past the page end. */
export function slackOf(lineHeight: number, lineSpacing: number): number {
  return lineSpacing <= 1 ? 0 : (lineHeight * (1 - 1 / lineSpacing)) / 2;
}

export interface LineBox {
  top: number;
  bottom: number;
}

/** Client rectangles merged into lines: a rectangle joins the line while its top is above the line's middle. */
export function mergeLines(rects: LineBox[]): LineBox[] {
  const lines: LineBox[] = [];
  for (const r of [...rects].sort((a, b) => a.top - b.top)) {
    const cur = lines[lines.length - 1];
    if (cur && r.top < (cur.top + cur.bottom) / 2) {
      cur.top = Math.min(cur.top, r.top);
      cur.bottom = Math.max(cur.bottom, r.bottom);
    } else lines.push({ top: r.top, bottom: r.bottom });
  }
  return lines;
}

/** Where a text block may split: between lines, keeping at least two lines on each side. */
export function splitPoints(lines: LineBox[]): number[] {
  const out: number[] = [];
  for (let i = 2; i <= lines.length - 2; i++) out.push((lines[i - 1].bottom + lines[i].top) / 2);
  return out;
}

export interface Block {
  top: number;
  bottom: number;
  splits: number[];
  slack: number;
  /** Space at the block's top that disappears when it starts a page. */
  drop: number;
  /** Header rows that repeat above a table row on a new page. */
  repeat: number;
  mustStart: "always" | "unlessTop" | "no";
}

const TOL = 0.5;

/** The estimated start of every page, page 1 included, walking the blocks in order. */
export function pageStarts(blocks: Block[], H: number): number[] {
  if (blocks.length === 0 || !(H > 0)) return [];
  const starts: number[] = [blocks[0].top];
  let pageTop = blocks[0].top + blocks[0].drop;
  let holds = false;
  const newPage = (start: number, drop: number, repeat: number) => {
    starts.push(start);
    pageTop = start + drop - repeat;
    holds = false;
  };
  for (const b of blocks) {
    if (holds && (b.mustStart === "always" || (b.mustStart === "unlessTop" && b.top > pageTop + TOL))) newPage(b.top, b.drop, b.repeat);
    let cut = b.top;
    let guard = 0;
    while (b.bottom - b.slack > pageTop + H + TOL && guard++ < 10000) {
      const limit = pageTop + H + TOL + b.slack;
      const fit = b.splits.filter((s) => s > cut + TOL && s <= limit);
      if (fit.length > 0) {
        cut = Math.max(...fit);
        newPage(cut, 0, b.repeat);
      } else if (cut > pageTop + b.repeat + TOL) {
        newPage(cut, cut === b.top ? b.drop : 0, b.repeat);
      } else {
        cut = pageTop + H;
        newPage(cut, 0, b.repeat);
      }
    }
    holds = true;
  }
  return starts;
}
