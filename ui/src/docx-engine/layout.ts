// One paragraph into lines of positioned atoms: fonts per character, tokens,
// punctuation compression, mixed-text spacing, kinsoku line breaking, tabs,
// line heights by line rule and grid, indents and alignment.
import { FontRegistry, isEastAsianScript, isMixedCjk, type FontMetrics } from "./fonts";
import type { Drawing, ParaChild, Paragraph, Run, RunProps, SectProps } from "./model";

export interface Fmt {
  bold?: boolean;
  italic?: boolean;
  caps?: boolean;
  smallCaps?: boolean;
  underline?: { style: string; css: string; heavy?: boolean; wordsOnly?: boolean; color?: string };
  strike?: "single" | "double";
  em?: { mark: "dot" | "sesame" | "circle"; below: boolean };
  border?: { style: string; sizeEighthPt?: number; color?: string };
  color?: string;
  vertAlign?: "super" | "sub";
  highlight?: string;
  shd?: string;
  letterSpacingPt?: number;
  scaleX?: number;
  positionPt?: number;
  shadow?: { color: string; dxPt: number; dyPt: number };
}

export interface InlineImage {
  src: string;
  widthPt: number;
  heightPt: number;
  anchorXPt?: number;
  rotDeg?: number;
  flipH?: boolean;
  flipV?: boolean;
  crop?: { t: number; r: number; b: number; l: number };
}

// A picture that leaves the text flow; placed on the page after its paragraph.
export interface Float {
  image: InlineImage;
  xPt: number;
  yPt: number;
  relV: "page" | "margin" | "topMargin" | "bottomMargin" | "paragraph";
  relH: "page" | "margin" | "column" | "other";
  wrap: string;
  distPt: { t: number; b: number; l: number; r: number };
  behindDoc?: boolean;
  zIndex?: number;
}

// A rectangle text keeps out of: x from the reference's left edge, y from its top.
export interface WrapRect {
  x0: number;
  x1: number;
  y0: number;
  y1: number;
}

export interface Item {
  text: string;
  sizePt: number;
  fontFamily: string;
  fmt?: Fmt;
  numLabel?: boolean;
  hardBreak?: "page" | "column" | "line";
  image?: InlineImage;
  box?: InlineBox;
}

// An inline text box's room in the line; its content is placed after pagination.
export interface InlineBox {
  id: number;
  widthPt: number;
  heightPt: number;
}

export type TokenKind = "word" | "space" | "cjk" | "tab" | "break" | "spacer";

export interface Token {
  kind: TokenKind;
  text: string;
  sizePt: number;
  fontFamily: string;
  fmt?: Fmt;
  widthPt: number;
  image?: InlineImage;
  box?: InlineBox;
  hardBreak?: "page" | "column" | "line";
  numLabel?: boolean;
  compressedPt?: number;
}

export interface Atom {
  text: string;
  sizePt: number;
  fontFamily: string;
  fmt?: Fmt;
  image?: InlineImage;
  box?: InlineBox;
  xPt: number;
  widthPt: number;
  space: boolean;
  shiftLeftPt?: number;
}

export interface LineMetrics {
  heightPt: number;
  ascentPt: number;
  descentPt: number;
  baselinePt: number;
}

export interface Line {
  atoms: Atom[];
  startXPt: number;
  yPt: number;
  widthPt: number;
  metrics: LineMetrics;
  breakBefore?: "page" | "column";
  availPt: number;
}

export interface ParagraphLayout {
  lines: Line[];
  contentHeightPt: number;
  spaceBeforePt: number;
  spaceAfterPt: number;
  totalHeightPt: number;
  leftIndentPt: number;
  floats: Float[];
  // Inline text boxes in line order; an atom's `box.id` indexes this list.
  inlineBoxes: Drawing[];
}

export interface LayoutContext {
  columnWidthPt: number;
  registry: FontRegistry;
  docGrid?: SectProps["docGrid"];
  defaultSizePt: number;
  defaultFontFamily: string;
  media?: Record<string, { contentType: string; base64: string }>;
  compressPunctuation?: boolean;
  defaultTabStopPt?: number;
  noteNumbers?: { footnote: Map<number, string>; endnote: Map<number, string> };
  currentNoteMark?: string;
  fieldValue?: (instruction: string) => string | undefined;
  // Wrap rectangles relative to the paragraph's top and its left indent.
  wrapRects?: WrapRect[];
  // Measured heights of self-sizing inline text boxes.
  inlineBoxHeights?: Map<Drawing, number>;
}

const LINE_START_BAN = new Set([..."。，、；：？！）〕〉》」』】｝｠｣·ー々〻﹐﹑﹒’”］．｜"]);
const LINE_END_BAN = new Set([..."（〔〈《「『【｛‘“［＄£¥·#"]);
const OPENING = new Set([..."（〔［｛〈《「『【〖｟"]);
const CLOSING = new Set([..."）〕］｝〉》」』】〗｠"]);
const STOPS = new Set([..."。，、：；！"]);

const UNDERLINE: Record<string, [string, boolean, boolean?]> = {
  single: ["solid", false],
  words: ["solid", false, true],
  double: ["double", false],
  thick: ["solid", true],
  dotted: ["dotted", false],
  dottedHeavy: ["dotted", true],
  dash: ["dashed", false],
  dashLong: ["dashed", false],
  dotDash: ["dashed", false],
  dotDotDash: ["dashed", false],
  dashedHeavy: ["dashed", true],
  dashLongHeavy: ["dashed", true],
  dashDotHeavy: ["dashed", true],
  dashDotDotHeavy: ["dashed", true],
  wave: ["wavy", false],
  wavyDouble: ["wavy", false],
  wavyHeavy: ["wavy", true],
};

export const HIGHLIGHT: Record<string, string> = {
  yellow: "#ffff00",
  green: "#00ff00",
  cyan: "#00ffff",
  magenta: "#ff00ff",
  blue: "#0000ff",
  red: "#ff0000",
  darkBlue: "#000080",
  darkCyan: "#008080",
  darkGreen: "#008000",
  darkMagenta: "#800080",
  darkRed: "#800000",
  darkYellow: "#808000",
  darkGray: "#808080",
  lightGray: "#c0c0c0",
  black: "#000000",
  white: "#ffffff",
};

export function hexColor(v: string | undefined): string | undefined {
  return v && /^[0-9a-fA-F]{6}$/.test(v) ? "#" + v.toLowerCase() : undefined;
}

export function fmtOf(r: RunProps): Fmt | undefined {
  const f: Fmt = {};
  if (r.bold) f.bold = true;
  if (r.italic) f.italic = true;
  if (r.caps) f.caps = true;
  if (r.smallCaps) f.smallCaps = true;
  if (r.underline && r.underline.style !== "none") {
    const [css, heavy, words] = UNDERLINE[r.underline.style] ?? ["solid", false];
    const u: NonNullable<Fmt["underline"]> = { style: r.underline.style, css };
    if (heavy) u.heavy = true;
    if (words) u.wordsOnly = true;
    const c = !r.underline.themeColor ? hexColor(r.underline.color) : undefined;
    if (c) u.color = c;
    f.underline = u;
  }
  if (r.doubleStrike) f.strike = "double";
  else if (r.strike) f.strike = "single";
  if (r.em) {
    const ja = (r.lang?.eastAsia ?? "").toLowerCase().startsWith("ja");
    if (r.em === "dot") f.em = { mark: "dot", below: !ja };
    else if (r.em === "underDot") f.em = { mark: "dot", below: true };
    else if (r.em === "comma") f.em = { mark: "sesame", below: false };
    else if (r.em === "circle") f.em = { mark: "circle", below: false };
  }
  if (r.border && r.border.style !== "nil" && r.border.style !== "none") {
    f.border = { style: r.border.style, sizeEighthPt: r.border.sizeEighthPt, color: hexColor(r.border.color) };
  }
  const c = hexColor(r.color?.val);
  if (c) f.color = c;
  if (r.vertAlign === "superscript") f.vertAlign = "super";
  else if (r.vertAlign === "subscript") f.vertAlign = "sub";
  const hl = r.highlight ? HIGHLIGHT[r.highlight] : undefined;
  if (hl) f.highlight = hl;
  const shd = hexColor(r.shading?.fill);
  if (shd) f.shd = shd;
  if (r.spacingTwip) f.letterSpacingPt = r.spacingTwip / 20;
  if (r.scalePct && r.scalePct > 0 && r.scalePct !== 100) f.scaleX = r.scalePct / 100;
  if (r.positionHalfPt) f.positionPt = r.positionHalfPt / 2;
  if (r.shadow) {
    const sc = hexColor(r.shadow.color);
    if (sc && Number.isFinite(r.shadow.dxPt) && Number.isFinite(r.shadow.dyPt)) f.shadow = { color: sc, dxPt: r.shadow.dxPt, dyPt: r.shadow.dyPt };
  }
  return Object.keys(f).length ? f : undefined;
}

function symChar(code: string, font: string | undefined): string {
  const n = parseInt(code, 16);
  if (!Number.isFinite(n)) return "";
  const f = (font ?? "").toLowerCase();
  if (f.includes("wingdings 2")) {
    if (n === 0x52) return "☑";
    if (n === 0x51) return "☒";
    if (n === 0xa3) return "☐";
  } else if (f.includes("wingdings")) {
    if (n === 0xfe || n === 0xf0fe) return "☑";
    if (n === 0xa8 || n === 0xf0a8) return "☐";
  }
  const cp = n >= 0xf000 && n <= 0xf0ff ? n - 0xf000 : n;
  try {
    return String.fromCodePoint(cp);
  } catch {
    return "";
  }
}

// The children of a paragraph as layout items.
export function flattenRuns(children: ParaChild[], ctx: LayoutContext, out: Item[] = [], depth = 0, floats: Float[] = [], boxes: Drawing[] = []): Item[] {
  if (depth > 50) return out;
  const runItems = (run: Run) => {
    const r = run.rPr;
    const sizePt = r.sizeHalfPt !== undefined ? r.sizeHalfPt / 2 : ctx.defaultSizePt || 12;
    const latin = r.fonts?.ascii || r.fonts?.hAnsi || ctx.defaultFontFamily;
    const ea = r.fonts?.eastAsia || latin;
    const fmt = fmtOf(r);
    const push = (it: Item) => {
      if (fmt && !it.fmt) it.fmt = fmt;
      if (run.numLabel) it.numLabel = true;
      out.push(it);
    };
    for (const c of run.content) {
      switch (c.kind) {
        case "text": {
          let cur = "";
          let curEa: boolean | null = null;
          for (const ch of c.text) {
            const e = isEastAsianScript(ch.codePointAt(0)!);
            if (curEa !== null && e !== curEa && cur) {
              push({ text: cur, sizePt, fontFamily: curEa ? ea : latin });
              cur = "";
            }
            curEa = e;
            cur += ch;
          }
          if (cur) push({ text: cur, sizePt, fontFamily: curEa ? ea : latin });
          break;
        }
        case "tab":
        case "ptab":
          push({ text: "\t", sizePt, fontFamily: latin });
          break;
        case "break":
          push({ text: "", sizePt, fontFamily: latin, hardBreak: c.type === "page" ? "page" : c.type === "column" ? "column" : "line" });
          break;
        case "sym": {
          const t = symChar(c.char, c.font);
          if (t) push({ text: t, sizePt, fontFamily: ea });
          break;
        }
        case "footnoteReference":
        case "endnoteReference": {
          const m = (c.kind === "footnoteReference" ? ctx.noteNumbers?.footnote : ctx.noteNumbers?.endnote)?.get(c.id) ?? String(c.id);
          out.push({ text: m, sizePt, fontFamily: latin, fmt: { ...(fmt ?? {}), vertAlign: "super" } });
          break;
        }
        case "footnoteRef":
        case "endnoteRef":
          if (ctx.currentNoteMark) out.push({ text: ctx.currentNoteMark, sizePt, fontFamily: latin, fmt: { ...(fmt ?? {}), vertAlign: "super" } });
          break;
        case "drawing": {
          const it = pictureItem(c.drawing, ctx, floats);
          if (it) out.push({ text: "", sizePt, fontFamily: latin, image: it });
          else if (isInlineVmlBox(c.drawing)) {
            const ext = c.drawing.placement.extent;
            const h = ctx.inlineBoxHeights?.get(c.drawing) ?? ext.cyEmu / 12700;
            out.push({ text: "", sizePt, fontFamily: latin, box: { id: boxes.length, widthPt: ext.cxEmu / 12700, heightPt: h } });
            boxes.push(c.drawing);
          }
          break;
        }
        default:
          break;
      }
    }
  };
  for (const c of children) {
    if (c.kind === "run") runItems(c.run);
    else if (c.kind === "hyperlink") c.hyperlink.children.forEach(runItems);
    else if (c.kind === "simpleField") {
      const v = ctx.fieldValue?.(c.simpleField.instruction);
      if (v !== undefined) valueInto(v, c.simpleField.result, out, ctx, runItems);
      else c.simpleField.result.forEach(runItems);
    } else if (c.kind === "field") {
      const v = ctx.fieldValue?.(c.field.instruction);
      if (v !== undefined) {
        const firstRun = c.field.result.find((x) => x.kind === "run") as { run: Run } | undefined;
        valueInto(v, firstRun ? [firstRun.run] : [], out, ctx, runItems);
      } else flattenRuns(c.field.result, ctx, out, depth + 1, floats, boxes);
    } else if (c.kind === "ins" || c.kind === "moveTo") flattenRuns(c.children, ctx, out, depth + 1, floats, boxes);
  }
  return out;
}

// A VML text box that takes room in its line.
export function isInlineVmlBox(d: Drawing): boolean {
  const pl = d.placement;
  return pl.mode === "inline" && !!pl.vmlInline && !!d.content.shape?.textBox && pl.extent.cxEmu > 0 && pl.extent.cyEmu > 0;
}

const FLOAT_REL_V = new Set(["page", "margin", "topMargin", "bottomMargin"]);
const FLOAT_WRAP = new Set(["none", "square", "tight", "through"]);

// A picture drawing's image (size from its extent, else its own transform), when its media exists.
export function imageOf(d: Drawing, media: LayoutContext["media"]): InlineImage | undefined {
  const pic = d.content.type === "picture" ? d.content.picture : undefined;
  const m = pic ? media?.[pic.embed] : undefined;
  if (!pic || !m) return undefined;
  const pl = d.placement;
  const tf = pic.transform;
  const cx = pl.extent.cxEmu || tf?.ext?.cxEmu || 0;
  const cy = pl.extent.cyEmu || tf?.ext?.cyEmu || 0;
  const image: InlineImage = { src: `data:${m.contentType};base64,${m.base64}`, widthPt: cx / 12700, heightPt: cy / 12700 };
  if (tf?.rot) image.rotDeg = tf.rot / 60000;
  if (tf?.flipH) image.flipH = true;
  if (tf?.flipV) image.flipV = true;
  const c = pic.crop;
  if (c && (c.topPct || c.bottomPct || c.leftPct || c.rightPct))
    image.crop = { t: (c.topPct ?? 0) / 100000, r: (c.rightPct ?? 0) / 100000, b: (c.bottomPct ?? 0) / 100000, l: (c.leftPct ?? 0) / 100000 };
  return image;
}

// A picture drawing as an inline image, or (for most anchored ones) a float.
function pictureItem(d: Drawing, ctx: LayoutContext, floats: Float[]): InlineImage | undefined {
  const pic = d.content.type === "picture" ? d.content.picture : undefined;
  if (!pic) return undefined;
  const pl = d.placement;
  // Placed at its own position after the paragraph.
  if (pl.mode === "inline" && pl.vmlPos?.absolute) return undefined;
  const image = imageOf(d, ctx.media);
  if (!image) return undefined;
  if (pl.mode !== "anchor") return image;
  const ph = pl.positionH;
  const cw = ctx.columnWidthPt;
  const w = image.widthPt;
  const al = ph?.align;
  const ax = al === "left" || al === "inside" ? 0 : al === "right" || al === "outside" ? Math.max(0, cw - w) : al === "center" ? Math.max(0, (cw - w) / 2) : ph?.posOffsetEmu !== undefined ? ph.posOffsetEmu / 12700 : undefined;
  if (ax !== undefined) image.anchorXPt = ax;
  const relV = pl.positionV?.relativeFrom ?? "paragraph";
  const wrap = pl.wrap?.type ?? "none";
  if (!FLOAT_REL_V.has(relV) && !FLOAT_WRAP.has(wrap)) return image;
  const relH = ph?.relativeFrom;
  const dist = pl.dist ?? {};
  floats.push({
    image,
    xPt: ph?.posOffsetEmu !== undefined ? ph.posOffsetEmu / 12700 : ax ?? 0,
    yPt: pl.positionV?.posOffsetEmu !== undefined ? pl.positionV.posOffsetEmu / 12700 : 0,
    relV: FLOAT_REL_V.has(relV) ? (relV as Float["relV"]) : "paragraph",
    relH: relH === "page" || relH === "margin" || relH === "column" ? relH : "other",
    wrap,
    distPt: { t: (dist.tEmu ?? 0) / 12700, b: (dist.bEmu ?? 0) / 12700, l: (dist.lEmu ?? 0) / 12700, r: (dist.rEmu ?? 0) / 12700 },
    ...(pl.behindDoc ? { behindDoc: true } : {}),
    ...(pl.zIndex !== undefined ? { zIndex: pl.zIndex } : {}),
  });
  return undefined;
}

// The widest stretch of [0, width] that no rectangle overlapping [y, y + h) covers; leftmost wins a tie.
export function bandAt(rects: WrapRect[], y: number, h: number, width: number): { left: number; width: number } {
  const cuts = rects
    .filter((r) => r.y0 < y + h && r.y1 > y)
    .map((r) => [Math.max(0, r.x0), Math.min(width, r.x1)] as const)
    .filter(([a, b]) => b > a)
    .sort((a, b) => a[0] - b[0]);
  if (!cuts.length) return { left: 0, width };
  let best = { left: 0, width: 0 };
  let x = 0;
  for (const [a, b] of cuts) {
    if (a - x > best.width) best = { left: x, width: a - x };
    x = Math.max(x, b);
  }
  if (width - x > best.width) best = { left: x, width: width - x };
  return best;
}

function valueInto(v: string, runs: Run[], _out: Item[], _ctx: LayoutContext, runItems: (r: Run) => void) {
  const base = runs.find((r) => r.content.some((x) => x.kind === "text")) ?? runs[0];
  runItems({ rPr: base?.rPr ?? {}, content: [{ kind: "text", text: v, preserveSpace: true }] });
}

interface Measure {
  width(text: string, family: string, size: number, fmt?: Fmt): number;
  font(family: string, cp: number): FontMetrics | undefined;
}

// Widths of whole strings and the font chosen per code point, kept per
// registry (and dropped when fonts are added): long documents repeat the same
// words and characters thousands of times.
interface MeasureCache {
  fonts: number;
  widths: Map<string, number>;
  faces: Map<string, FontMetrics | undefined>;
}
const measureCaches = new WeakMap<FontRegistry, MeasureCache>();
const CACHE_LIMIT = 200_000;

function measurer(reg: FontRegistry): Measure {
  let c = measureCaches.get(reg);
  if (!c || c.fonts !== reg.byName.size) {
    c = { fonts: reg.byName.size, widths: new Map(), faces: new Map() };
    measureCaches.set(reg, c);
  }
  const cache = c;
  const font = (family: string, cp: number) => {
    const k = family + "\u0001" + cp;
    let f = cache.faces.get(k);
    if (f === undefined && !cache.faces.has(k)) {
      f = reg.resolveForCodepoint(family, cp);
      if (cache.faces.size > CACHE_LIMIT) cache.faces.clear();
      cache.faces.set(k, f);
    }
    return f;
  };
  return {
    font,
    width(text, family, size, fmt) {
      const t = fmt?.caps ? text.toUpperCase() : text;
      const k = family + "\u0001" + size + "\u0001" + t;
      let w = cache.widths.get(k);
      if (w === undefined) {
        w = 0;
        for (const ch of t) {
          const cp = ch.codePointAt(0)!;
          const f = font(family, cp);
          w += f ? f.advanceWidthPt(cp, size) : size / 2;
        }
        if (cache.widths.size > CACHE_LIMIT) cache.widths.clear();
        cache.widths.set(k, w);
      }
      if (fmt?.letterSpacingPt) {
        let n = 0;
        for (const _ of t) n++;
        w += fmt.letterSpacingPt * n;
      }
      if (fmt?.scaleX) w *= fmt.scaleX;
      return w;
    },
  };
}

const isSpaceCh = (cp: number) => cp === 0x20 || cp === 0x3000;
const isLatinLetter = (cp: number) => (cp >= 65 && cp <= 90) || (cp >= 97 && cp <= 122) || (cp >= 0xc0 && cp <= 0x24f);
const isDigit = (cp: number) => cp >= 48 && cp <= 57;
const isHyphen = (cp: number) => cp === 0x2d || cp === 0x2010 || cp === 0x2013;

export function tokenize(items: Item[], m: Measure): Token[] {
  const out: Token[] = [];
  for (const it of items) {
    const base = { sizePt: it.sizePt, fontFamily: it.fontFamily, fmt: it.fmt };
    if (it.hardBreak) {
      out.push({ kind: "break", text: "", widthPt: 0, hardBreak: it.hardBreak, ...base });
      continue;
    }
    if (it.image) {
      out.push({ kind: "word", text: "", widthPt: it.image.widthPt, image: it.image, ...base });
      continue;
    }
    if (it.box) {
      out.push({ kind: "word", text: "", widthPt: it.box.widthPt, box: it.box, ...base });
      continue;
    }
    let word = "";
    let space = "";
    const endWord = () => {
      if (word) out.push({ kind: "word", text: word, widthPt: m.width(word, it.fontFamily, it.sizePt, it.fmt), ...base });
      word = "";
    };
    const endSpace = () => {
      if (space) out.push({ kind: "space", text: space, widthPt: m.width(space, it.fontFamily, it.sizePt, it.fmt), ...base });
      space = "";
    };
    const chars = [...it.text];
    for (let i = 0; i < chars.length; i++) {
      const ch = chars[i];
      const cp = ch.codePointAt(0)!;
      if (ch === "\t") {
        endWord();
        endSpace();
        const t: Token = { kind: "tab", text: "\t", widthPt: 0, ...base };
        if (it.numLabel) t.numLabel = true;
        out.push(t);
      } else if (isSpaceCh(cp)) {
        endWord();
        space += ch;
      } else if (isEastAsianScript(cp)) {
        endWord();
        endSpace();
        out.push({ kind: "cjk", text: ch, widthPt: m.width(ch, it.fontFamily, it.sizePt, it.fmt), ...base });
      } else {
        endSpace();
        word += ch;
        const next = chars[i + 1]?.codePointAt(0);
        if (isHyphen(cp) && next !== undefined && isLatinLetter(next)) endWord();
      }
    }
    endWord();
    endSpace();
  }
  return out;
}

export function compressPunctuation(tokens: Token[]): void {
  for (let i = 0; i + 1 < tokens.length; i++) {
    const a = tokens[i];
    const b = tokens[i + 1];
    if (a.kind !== "cjk" || b.kind !== "cjk" || a.image || b.image || a.box || b.box) continue;
    if (a.widthPt < 0.9 * a.sizePt) continue;
    const x = a.text;
    const y = b.text;
    const ok = (OPENING.has(x) && OPENING.has(y)) || ((CLOSING.has(x) || STOPS.has(x)) && (OPENING.has(y) || CLOSING.has(y) || STOPS.has(y)));
    if (!ok) continue;
    const cut = a.sizePt / 2;
    a.widthPt -= cut;
    a.compressedPt = cut;
  }
}

function lastCodePoint(s: string): number {
  const lo = s.charCodeAt(s.length - 1);
  if (lo >= 0xdc00 && lo <= 0xdfff && s.length > 1) return s.codePointAt(s.length - 2)!;
  return lo;
}

export function insertSpacers(tokens: Token[], autoSpaceDE: boolean, autoSpaceDN: boolean): Token[] {
  const out: Token[] = [];
  const plain = (t: Token) => t.kind !== "space" && t.kind !== "spacer" && !t.image && !t.box && t.text !== "" && t.kind !== "break" && t.kind !== "tab";
  for (let i = 0; i < tokens.length; i++) {
    const a = tokens[i];
    out.push(a);
    const b = tokens[i + 1];
    if (!b || !plain(a) || !plain(b)) continue;
    const last = lastCodePoint(a.text);
    const first = b.text.codePointAt(0)!;
    const ac = isMixedCjk(last);
    const bc = isMixedCjk(first);
    if (ac === bc) continue;
    const other = ac ? first : last;
    const cjkTok = ac ? a : b;
    if ((isLatinLetter(other) && autoSpaceDE) || (isDigit(other) && autoSpaceDN)) {
      out.push({ kind: "spacer", text: "", widthPt: cjkTok.sizePt / 8, sizePt: cjkTok.sizePt, fontFamily: cjkTok.fontFamily });
    }
  }
  return out;
}

interface TabInfo {
  stops: { pos: number; type: string; leader?: string }[];
  leftIndent: number;
  defaultTab: number;
  lineWidth: number;
}

function resolveTabs(atoms: Atom[], tokens: Token[], startOffset: number, tabs: TabInfo, m: Measure): void {
  let pen = 0;
  for (let i = 0; i < atoms.length; i++) {
    const a = atoms[i];
    const t = tokens[i];
    if (t.kind !== "tab") {
      a.xPt = pen;
      pen += a.widthPt;
      continue;
    }
    const at = (p: number) => p - startOffset;
    let stop: { pos: number; type: string; leader?: string } | undefined = tabs.stops.find((s) => at(s.pos) > pen + 0.5);
    let pos = stop ? at(stop.pos) : undefined;
    if (t.numLabel) {
      const imp = at(0);
      if (imp > pen + 0.5 && (pos === undefined || pos > imp)) {
        pos = imp;
        stop = { pos: 0, type: "left" };
      }
    }
    if (pos === undefined) {
      const iv = tabs.defaultTab;
      pos = Math.floor(pen / iv + 0.001) * iv + iv;
      stop = undefined;
    }
    let seg = 0;
    let upToDot = -1;
    let acc = 0;
    for (let j = i + 1; j < atoms.length && tokens[j].kind !== "tab"; j++) {
      if (upToDot < 0 && atoms[j].text.includes(".")) upToDot = acc + m.width(atoms[j].text.slice(0, atoms[j].text.indexOf(".")), atoms[j].fontFamily, atoms[j].sizePt, atoms[j].fmt);
      acc += atoms[j].widthPt;
      seg = acc;
    }
    const type = stop?.type ?? "left";
    let end = pos;
    if (type === "center") end = pos - seg / 2;
    else if (type === "right" || type === "end") end = Math.min(pos, tabs.lineWidth) - seg;
    else if (type === "decimal") end = pos - (upToDot >= 0 ? upToDot : seg);
    if (end < pen) end = Math.max(pos, pen);
    end = Math.max(end, pen + 1);
    a.xPt = pen;
    a.widthPt = end - pen;
    const leaderCh = stop?.leader === "dot" ? "." : stop?.leader === "hyphen" ? "-" : stop?.leader === "underscore" ? "_" : stop?.leader === "middleDot" ? "·" : "";
    if (leaderCh) {
      const cw = m.width(leaderCh, a.fontFamily, a.sizePt) || a.sizePt / 2;
      a.text = leaderCh.repeat(Math.max(0, Math.floor(a.widthPt / cw)));
      a.space = false;
    } else {
      a.text = "";
      a.space = true;
    }
    pen = end;
  }
}

function lineMetrics(atoms: Atom[], m: Measure, emptyFamily: string, emptySize: number): { A: number; D: number; h: number; hasImage: boolean } {
  let maxA = 0;
  let maxD = 0;
  let hasImage = false;
  type G = { a: number; d: number; g: number; ea: boolean; western: boolean };
  const groups: G[] = [];
  const visible = atoms.filter((a) => !a.space && (a.text !== "" || a.image || a.box));
  if (!visible.length) {
    const f = m.font(emptyFamily, 0x41);
    let a = 0.8 * emptySize;
    let d = 0.2 * emptySize;
    let g = 0;
    if (f) {
      a = f.winAscentPt(emptySize);
      d = -f.winDescentPt(emptySize);
      let k = 1;
      if (a + d > 2 * emptySize) k = (2 * emptySize) / (a + d);
      a *= k;
      d *= k;
      if (!f.hasGlyph(0x4e2d)) g = Math.max(0, (f.ascentPt(emptySize) - f.descentPt(emptySize) + f.lineGapPt(emptySize)) * k - (a + d));
      const h = f.hasGlyph(0x4e2d) ? (a + d) * 1.2996 : a + d + g;
      return { A: a, D: d, h: Math.max(h, a + d), hasImage: false };
    }
    return { A: a, D: d, h: a + d, hasImage: false };
  }
  for (const at of visible) {
    if (at.image || at.box) {
      hasImage = true;
      maxA = Math.max(maxA, (at.image ?? at.box)!.heightPt);
      continue;
    }
    const cp = at.text.codePointAt(0)!;
    const f = m.font(at.fontFamily, cp);
    const s = at.sizePt;
    let a = f ? f.winAscentPt(s) : 0.8 * s;
    let d = f ? -f.winDescentPt(s) : 0.2 * s;
    let k = 1;
    if (a + d > 2 * s) {
      k = (2 * s) / (a + d);
      a *= k;
      d *= k;
    }
    const ea = isEastAsianScript(cp);
    const western = !ea && !!f && !f.hasGlyph(0x4e2d);
    const g = western && f ? Math.max(0, (f.ascentPt(s) - f.descentPt(s) + f.lineGapPt(s)) * k - (a + d)) : 0;
    maxA = Math.max(maxA, a);
    maxD = Math.max(maxD, d);
    groups.push({ a, d, g, ea, western: western || (!f && !ea) });
  }
  const considered = groups.some((g) => g.ea) ? groups.filter((g) => g.ea) : groups;
  let h = maxA + maxD;
  const cjk = considered.filter((g) => !g.western);
  const wes = considered.filter((g) => g.western);
  const agg = (xs: G[]) => Math.max(...xs.map((x) => x.a)) + Math.max(...xs.map((x) => x.d)) + Math.max(...xs.map((x) => x.g));
  if (cjk.length) h = Math.max(h, agg(cjk) * 1.2996);
  if (wes.length) h = Math.max(h, agg(wes));
  return { A: maxA, D: maxD, h, hasImage };
}

function gridActive(ctx: LayoutContext, p: Paragraph, hasImage: boolean): number {
  const g = ctx.docGrid;
  if (!g || !g.linePitch || g.linePitch <= 0) return 0;
  if (!(g.type === "lines" || g.type === "linesAndChars" || g.type === "snapToChars")) return 0;
  if (p.pPr.snapToGrid === false || hasImage) return 0;
  return g.linePitch / 20;
}

function paraSize(p: Paragraph, ctx: LayoutContext): number {
  const runs: Run[] = [];
  for (const c of p.children) {
    if (c.kind === "run") runs.push(c.run);
    else if (c.kind === "hyperlink") runs.push(...c.hyperlink.children);
  }
  const withSize = runs.find((r) => r.rPr.sizeHalfPt !== undefined);
  if (withSize) return withSize.rPr.sizeHalfPt! / 2;
  const mk = p.pPr.markRunProperties?.sizeHalfPt;
  if (mk !== undefined) return mk / 2;
  return ctx.defaultSizePt || 12;
}

export function layoutParagraph(p: Paragraph, ctx: LayoutContext): ParagraphLayout {
  const m = measurer(ctx.registry);
  const size = paraSize(p, ctx);
  const ind = p.pPr.indent ?? {};
  const left = ind.leftChars !== undefined ? (ind.leftChars * size) / 100 : (ind.leftTwip ?? 0) / 20;
  const right = ind.rightChars !== undefined ? (ind.rightChars * size) / 100 : (ind.rightTwip ?? 0) / 20;
  const first =
    ind.hangingChars !== undefined
      ? (-ind.hangingChars * size) / 100
      : ind.firstLineChars !== undefined
        ? (ind.firstLineChars * size) / 100
        : ind.firstLineTwip !== undefined
          ? ind.firstLineTwip / 20
          : ind.hangingTwip !== undefined
            ? -ind.hangingTwip / 20
            : 0;
  const lineWidth = Math.max(1, ctx.columnWidthPt - left - right);
  const floats: Float[] = [];
  const inlineBoxes: Drawing[] = [];
  let items = flattenRuns(p.children, ctx, [], 0, floats, inlineBoxes);
  const visible = items.some((it) => it.text !== "" || it.image || it.box || it.hardBreak);
  if (!visible) items = [];
  let tokens = tokenize(items, m);
  if (ctx.compressPunctuation) compressPunctuation(tokens);
  tokens = insertSpacers(tokens, p.pPr.autoSpaceDE !== false, p.pPr.autoSpaceDN !== false);
  // Over-wide words break by characters.
  const limit = lineWidth - Math.max(0, first);
  tokens = tokens.flatMap((t) => {
    if (t.kind !== "word" || t.image || t.box || t.widthPt <= limit) return [t];
    return [...t.text].map((ch) => ({ ...t, kind: "cjk" as const, text: ch, widthPt: m.width(ch, t.fontFamily, t.sizePt, t.fmt) }));
  });
  const kinsoku = p.pPr.kinsoku !== false;
  const tabInfo: TabInfo = {
    stops: (p.pPr.tabs ?? [])
      .filter((t) => t.type !== "clear")
      .map((t) => ({ pos: t.posTwip / 20 - left, type: t.type, leader: t.leader }))
      .sort((a, b) => a.pos - b.pos),
    leftIndent: left,
    defaultTab: ctx.defaultTabStopPt && ctx.defaultTabStopPt > 0 ? ctx.defaultTabStopPt : 36,
    lineWidth,
  };
  const raw: { toks: Token[]; breakBefore?: "page" | "column"; start: number; avail: number }[] = [];
  let cur: Token[] = [];
  let width = 0;
  let pendingBreak: "page" | "column" | undefined;
  const wraps = ctx.wrapRects?.length ? ctx.wrapRects : undefined;
  const est = size * 1.2;
  const bandOf = () => (wraps ? bandAt(wraps, raw.length * est, est, lineWidth) : { left: 0, width: lineWidth });
  const startOf = () => bandOf().left + (raw.length === 0 ? first : 0);
  const availOf = () => bandOf().width - (raw.length === 0 ? first : 0);
  const endLine = () => {
    raw.push({ toks: cur, breakBefore: pendingBreak, start: startOf(), avail: availOf() });
    pendingBreak = undefined;
    cur = [];
    width = 0;
  };
  const isBlank = (t: Token) => t.kind === "space" || t.kind === "spacer";
  for (const t of tokens) {
    if (t.kind === "break") {
      if (t.hardBreak === "line") endLine();
      else {
        if (cur.length) endLine();
        pendingBreak = t.hardBreak === "column" ? "column" : "page";
      }
      continue;
    }
    if (isBlank(t) && cur.length === 0) continue;
    const w = t.kind === "tab" ? 0 : t.widthPt;
    if (width + w <= availOf() + 1e-9 || cur.length === 0) {
      cur.push(t);
      width += w;
      continue;
    }
    if (kinsoku) {
      const carried: Token[] = [];
      for (;;) {
        let li = cur.length - 1;
        while (li >= 0 && isBlank(cur[li])) li--;
        if (li <= 0) break;
        const last = cur[li];
        const lastCh = last.text ? String.fromCodePoint(lastCodePoint(last.text)) : undefined;
        if (!lastCh || !LINE_END_BAN.has(lastCh)) break;
        let before = li - 1;
        while (before >= 0 && isBlank(cur[before])) before--;
        if (before < 0) break;
        carried.unshift(...cur.splice(li));
      }
      const firstCh = t.text ? String.fromCodePoint(t.text.codePointAt(0)!) : undefined;
      if (!carried.length && firstCh && LINE_START_BAN.has(firstCh)) {
        cur.push(t);
        width += w;
        continue;
      }
      endLine();
      cur = carried.filter((x, i) => !(i === 0 && isBlank(x)));
      width = cur.reduce((a, x) => a + (x.kind === "tab" ? 0 : x.widthPt), 0);
      if (!isBlank(t)) {
        cur.push(t);
        width += w;
      }
    } else {
      endLine();
      if (!isBlank(t)) {
        cur.push(t);
        width += w;
      }
    }
  }
  if (cur.length || pendingBreak) endLine();
  if (!raw.length) raw.push({ toks: [], start: first, avail: lineWidth - first });

  const markFamily = p.pPr.markRunProperties?.fonts?.ascii || p.pPr.markRunProperties?.fonts?.hAnsi || ctx.defaultFontFamily;
  const markSize = p.pPr.markRunProperties?.sizeHalfPt !== undefined ? p.pPr.markRunProperties.sizeHalfPt / 2 : ctx.defaultSizePt || 12;
  const sp = p.pPr.spacing ?? {};
  const lines: Line[] = [];
  let y = 0;
  raw.forEach((rl, idx) => {
    const atoms: Atom[] = rl.toks.map((t) => {
      const a: Atom = { text: t.text, sizePt: t.sizePt, fontFamily: t.fontFamily, xPt: 0, widthPt: t.widthPt, space: t.kind === "space" || t.kind === "spacer" || t.kind === "tab" };
      if (t.fmt) a.fmt = t.fmt;
      if (t.image) a.image = t.image;
      if (t.box) a.box = t.box;
      if (t.compressedPt && OPENING.has(t.text)) a.shiftLeftPt = t.compressedPt;
      return a;
    });
    resolveTabs(atoms, rl.toks, rl.start, tabInfo, m);
    let lw = 0;
    for (let i = atoms.length - 1; i >= 0; i--) {
      if (!atoms[i].space) {
        lw = atoms[i].xPt + atoms[i].widthPt;
        break;
      }
    }
    const met = lineMetrics(atoms, m, markFamily, markSize);
    const pitch = gridActive(ctx, p, met.hasImage);
    const rule = sp.lineRule ?? "auto";
    const height = ruleHeight(rule, sp.line, met.h, pitch);
    const baseline = rule === "exact" ? 0.8 * height : met.A + (height - met.A - met.D) / 2;
    let startX = left + rl.start;
    const free = rl.avail - lw;
    const jc = p.pPr.jc;
    const isLast = idx === raw.length - 1;
    const anchored = atoms.find((a) => a.image?.anchorXPt !== undefined);
    if (anchored) startX = left + anchored.image!.anchorXPt!;
    else if (jc === "center") startX += free / 2;
    else if (jc === "right" || jc === "end") startX += free;
    else if ((jc === "both" && !isLast && !rl.breakBefore && !raw[idx + 1]?.breakBefore) || jc === "distribute") justify(atoms, free);
    const line: Line = { atoms, startXPt: startX, yPt: y, widthPt: lw, metrics: { heightPt: height, ascentPt: met.A, descentPt: -met.D, baselinePt: baseline }, availPt: rl.avail };
    if (rl.breakBefore) line.breakBefore = rl.breakBefore;
    lines.push(line);
    y += height;
  });
  const numbered = p.pPr.numbering?.numId !== undefined;
  const before = sp.beforeAutospacing ? (numbered ? 0 : 14) : (sp.beforeTwip ?? 0) / 20;
  const after = sp.afterAutospacing ? (numbered ? 0 : 14) : (sp.afterTwip ?? 0) / 20;
  return { lines, contentHeightPt: y, spaceBeforePt: before, spaceAfterPt: after, totalHeightPt: before + y + after, leftIndentPt: left, floats, inlineBoxes };
}

// A line's height from its natural height by the paragraph's line rule and grid pitch (0 = no grid).
export function ruleHeight(rule: string, line: number | undefined, h: number, pitch: number): number {
  const snap = (x: number) => (pitch ? Math.max(1, Math.ceil(x / pitch - 1e-6)) * pitch : x);
  if (rule === "exact") return line !== undefined ? line / 20 : h;
  if (rule === "atLeast") return Math.max(snap(h), (line ?? 0) / 20);
  if (pitch) return Math.max((line ?? 240) / 240, Math.ceil(h / pitch - 1e-6)) * pitch;
  return (h * (line ?? 240)) / 240;
}

function justify(atoms: Atom[], free: number): void {
  if (free <= 0) return;
  let end = atoms.length;
  while (end > 0 && atoms[end - 1].space) end--;
  const body = atoms.slice(0, end);
  if (body.length < 2) return;
  const spaces = body.filter((a) => a.space);
  const targets = spaces.length ? spaces : body.slice(0, -1);
  const add = free / targets.length;
  const set = new Set(targets);
  let x = body[0].xPt;
  for (const a of atoms) {
    a.xPt = x;
    if (set.has(a)) a.widthPt += add;
    x += a.widthPt;
  }
}
