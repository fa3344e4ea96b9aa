// Placing a paragraph's drawings on its page: floating pictures (with the
// rectangles later text wraps around), plain shapes as skins, and text boxes
// whose content is laid out on its own; all in drawing order.
import type { Float, InlineImage, LayoutContext, Line, WrapRect } from "./layout";
import type { Block, Drawing, Fill, Paragraph, ParaChild, Run } from "./model";
import type { Page, PlacedBlock } from "./paginate";

// Ordinary page blocks sit at this drawing-order level.
export const TEXT_LEVEL = 1e12;
const FRONT = 2e12;
const MAX_SIDE_PT = 3400;

export interface Skin {
  xPt: number;
  yPt: number;
  widthPt: number;
  heightPt: number;
  zSeq: number;
  zKey: number;
  preset: string;
  fill?: { color: string; alpha?: number };
  line?: { color: string; widthPt?: number; dash?: string; alpha?: number };
  rot?: number;
}

export interface PlaceState {
  page: Page;
  paraTopPt: number;
  colLeftPt: number;
  // Lays out blocks in a width (the paginator's layoutFlow).
  flow: (blocks: Block[], width: number) => { placed: PlacedBlock[]; heightPt: number };
  // The paragraph whose drawings are placed, and its inline text boxes (by box id).
  para?: Paragraph;
  inlineBoxes?: Drawing[];
  // A picture drawing's image, when its media exists.
  image?: (d: Drawing) => InlineImage | undefined;
}

export function keyOfAnchored(behindDoc: boolean | undefined, zIndex: number | undefined): number {
  return behindDoc ? zIndex ?? 0 : FRONT + (zIndex ?? 0);
}

const keyOf = (b: PlacedBlock) => b.zKey ?? TEXT_LEVEL;

// Where a block with key k goes: in front of the trailing blocks whose keys are above k.
function slotFor(blocks: PlacedBlock[], k: number, alsoPictureOfKey = false): number {
  let i = blocks.length;
  while (i > 0 && (keyOf(blocks[i - 1]) > k || (alsoPictureOfKey && blocks[i - 1].picture && keyOf(blocks[i - 1]) === k))) i--;
  return i;
}

export function insertByKey(page: Page, block: PlacedBlock, k: number): void {
  block.zKey = k;
  const i = slotFor(page.blocks, k);
  page.blocks.splice(i, 0, block);
  for (const s of page.shapeLayer ?? []) if (s.zSeq > i || (s.zSeq === i && s.zKey > k)) s.zSeq++;
}

// A picture as a block of one line whose baseline is the picture's bottom.
export function pictureBlock(image: InlineImage, xPt: number, yPt: number): PlacedBlock {
  const line: Line = {
    atoms: [{ text: "", sizePt: 0, fontFamily: "", image, xPt: 0, widthPt: image.widthPt, space: false }],
    startXPt: xPt,
    yPt: 0,
    widthPt: image.widthPt,
    metrics: { heightPt: image.heightPt, ascentPt: image.heightPt, descentPt: 0, baselinePt: image.heightPt },
    availPt: image.widthPt,
  };
  return { kind: "paragraph", source: PICTURE_SOURCE, lines: [{ line, yPt }], colLeftPt: 0, picture: true };
}

const PICTURE_SOURCE: Paragraph = { kind: "paragraph", pPr: {}, children: [], decorations: [] };

export function placeFloats(st: PlaceState, floats: Float[]): void {
  const g = st.page.geometry;
  for (const f of floats) {
    const base = f.relV === "paragraph" ? st.paraTopPt : f.relV === "page" ? 0 : f.relV === "bottomMargin" ? g.pageHeightPt - g.marginBottomPt : g.marginTopPt;
    const y = base + f.yPt;
    const x = f.xPt - (f.relH === "page" ? g.marginLeftPt : 0);
    insertByKey(st.page, pictureBlock(f.image, x, y), keyOfAnchored(f.behindDoc, f.zIndex));
    if (f.wrap === "square" || f.wrap === "tight" || f.wrap === "through") {
      (st.page.wrapRects ??= []).push(floatRect(f, x, y));
    }
  }
}

export function floatRect(f: Float, x: number, y: number): WrapRect {
  return { x0: x - f.distPt.l, x1: x + f.image.widthPt + f.distPt.r, y0: y - f.distPt.t, y1: y + f.image.heightPt + f.distPt.b };
}

// The page position of a float before it is placed (for laying out its own paragraph around it).
export function floatPosition(f: Float, page: Page, paraTopPt: number): { x: number; y: number } {
  const g = page.geometry;
  const base = f.relV === "paragraph" ? paraTopPt : f.relV === "page" ? 0 : f.relV === "bottomMargin" ? g.pageHeightPt - g.marginBottomPt : g.marginTopPt;
  return { x: f.xPt - (f.relH === "page" ? g.marginLeftPt : 0), y: base + f.yPt };
}

// Position of an anchored or inline drawing: x from the left margin; y absolute.
function drawingPosition(d: Drawing, st: PlaceState): { x: number; y: number } {
  const g = st.page.geometry;
  const pl = d.placement;
  if (pl.mode !== "anchor") {
    const v = pl.vmlPos;
    if (!v) return { x: 0, y: st.paraTopPt };
    const x = v.relH === "page" ? v.xPt - g.marginLeftPt : v.relH === "margin" ? v.xPt : st.colLeftPt + v.xPt;
    const y = v.relV === "page" ? v.yPt : v.relV === "margin" ? g.contentTopPt + v.yPt : st.paraTopPt + v.yPt;
    return { x, y };
  }
  const h = pl.positionH;
  const v = pl.positionV;
  const ho = (h?.posOffsetEmu ?? 0) / 12700;
  const vo = (v?.posOffsetEmu ?? 0) / 12700;
  const hr = h?.relativeFrom ?? "column";
  const x =
    hr === "page" || hr === "leftMargin" || hr === "insideMargin"
      ? ho - g.marginLeftPt
      : hr === "rightMargin" || hr === "outsideMargin"
        ? g.pageWidthPt - g.marginRightPt - g.marginLeftPt + ho
        : hr === "column"
          ? st.colLeftPt + ho
          : ho;
  const vr = v?.relativeFrom ?? "paragraph";
  const y =
    vr === "page" || vr === "topMargin" || vr === "insideMargin"
      ? vo
      : vr === "margin"
        ? g.contentTopPt + vo
        : vr === "bottomMargin" || vr === "outsideMargin"
          ? g.pageHeightPt - g.marginBottomPt + vo
          : st.paraTopPt + vo;
  return { x, y };
}

function visibleSolid(f: Fill | undefined): { color: string; alpha?: number } | undefined {
  if (!f || f.type !== "solid") return undefined;
  const c = f.color?.srgb;
  if (!c || !/^[0-9a-fA-F]{6}$/.test(c)) return undefined;
  const alpha = (f.color as { alpha?: number } | undefined)?.alpha;
  if (alpha !== undefined && alpha <= 0) return undefined;
  return alpha !== undefined ? { color: c.toUpperCase(), alpha } : { color: c.toUpperCase() };
}

const PRESETS = new Set(["rect", "roundRect", "ellipse", "round2SameRect", "line"]);

// A skin for a shape at a position, when it is drawable.
function skinOf(d: Drawing, x: number, y: number): Omit<Skin, "zSeq" | "zKey"> | undefined {
  const sh = d.content.shape;
  if (!sh) return undefined;
  const fill = visibleSolid(sh.fill);
  const lineFill = visibleSolid(sh.line?.fill);
  if (!fill && !lineFill) return undefined;
  const preset = sh.geometryPreset ?? "rect";
  if (!PRESETS.has(preset)) return undefined;
  const w = d.placement.extent.cxEmu || sh.transform?.ext?.cxEmu || 0;
  const h = d.placement.extent.cyEmu || sh.transform?.ext?.cyEmu || 0;
  if (w / 12700 > MAX_SIDE_PT || h / 12700 > MAX_SIDE_PT) return undefined;
  if (preset === "line") {
    const horizontal = h <= 25400 && w > 25400;
    const vertical = w <= 25400 && h > 25400;
    if (!horizontal && !vertical) return undefined;
  } else if (w <= 0 || h <= 0) return undefined;
  const skin: Omit<Skin, "zSeq" | "zKey"> = { xPt: x, yPt: y, widthPt: w / 12700, heightPt: h / 12700, preset };
  if (fill) skin.fill = fill;
  if (lineFill) skin.line = { color: lineFill.color, ...(sh.line?.widthEmu !== undefined ? { widthPt: sh.line.widthEmu / 12700 } : {}), ...(sh.line?.dash ? { dash: sh.line.dash } : {}) };
  if (sh.transform?.rot) skin.rot = sh.transform.rot;
  return skin;
}

// Whether a rectangle (x from the left margin) overlaps inked text drawn before index `upTo`.
function overTextBefore(page: Page, upTo: number, r: { xPt: number; yPt: number; widthPt: number; heightPt: number }): boolean {
  for (let i = 0; i < upTo && i < page.blocks.length; i++) {
    const b = page.blocks[i];
    if (b.kind !== "paragraph" || b.picture) continue;
    for (const { line, yPt } of b.lines) {
      if (yPt >= r.yPt + r.heightPt || yPt + line.metrics.heightPt <= r.yPt) continue;
      for (const a of line.atoms) {
        if (a.space || !a.text.trim()) continue;
        const ax = b.colLeftPt + line.startXPt + a.xPt;
        if (ax < r.xPt + r.widthPt && ax + a.widthPt > r.xPt) return true;
      }
    }
  }
  return false;
}

function addSkin(page: Page, s: Omit<Skin, "zSeq" | "zKey">, k: number, textBox = false): void {
  const zSeq = slotFor(page.blocks, k, textBox);
  const opaque = s.fill && (s.fill.alpha === undefined || s.fill.alpha >= 100000);
  if (opaque && overTextBefore(page, zSeq, s)) return;
  (page.shapeLayer ??= []).push({ ...s, zSeq, zKey: k });
}

function drawingKey(d: Drawing): number {
  const pl = d.placement;
  if (pl.mode === "anchor") return keyOfAnchored(pl.behindDoc, pl.zIndex);
  if (pl.zIndex === undefined) return TEXT_LEVEL;
  return pl.zIndex < 0 ? pl.zIndex : FRONT + pl.zIndex;
}

export function placeShapes(st: PlaceState, decorations: Drawing[]): void {
  for (const d of decorations) {
    const { x, y } = drawingPosition(d, st);
    const s = skinOf(d, x, y);
    if (s) addSkin(st.page, s, drawingKey(d));
  }
}

function runsOf(children: ParaChild[], depth = 0): Run[] {
  if (depth > 50) return [];
  return children.flatMap((c) => (c.kind === "run" ? [c.run] : c.kind === "hyperlink" ? c.hyperlink.children : c.kind === "ins" || c.kind === "moveTo" ? runsOf(c.children, depth + 1) : []));
}

// The drawings in a paragraph's runs, in order.
function runDrawings(p: Paragraph): Drawing[] {
  const out: Drawing[] = [];
  for (const r of runsOf(p.children)) for (const x of r.content) if (x.kind === "drawing") out.push(x.drawing);
  return out;
}

export function textBoxesOf(p: Paragraph): Drawing[] {
  return runDrawings(p).filter((d) => d.content.shape?.textBox || d.content.type === "group");
}

// A member of a VML group with its offset from the outermost group's reference (points).
interface Member {
  d: Drawing;
  dx: number;
  dy: number;
}

const MAX_MEMBERS = 2000;

function membersOf(g: Drawing): Member[] {
  const out: Member[] = [];
  const walk = (d: Drawing, dx: number, dy: number, depth: number) => {
    const off = d.content.transform?.off;
    const x = dx + (off?.xEmu ?? 0) / 12700;
    const y = dy + (off?.yEmu ?? 0) / 12700;
    for (const c of d.content.children ?? []) {
      if (out.length >= MAX_MEMBERS || depth > 32) return;
      if (c.content.type === "group") walk(c, x, y, depth + 1);
      else {
        const o = (c.content.picture ?? c.content.shape)?.transform?.off;
        out.push({ d: c, dx: x + (o?.xEmu ?? 0) / 12700, dy: y + (o?.yEmu ?? 0) / 12700 });
      }
    }
  };
  walk(g, 0, 0, 0);
  return out;
}

function shiftBlock(b: PlacedBlock, dx: number, dy: number, k: number): PlacedBlock {
  if (b.kind === "table") return { ...b, yPt: b.yPt + dy, colLeftPt: b.colLeftPt + dx, zKey: k };
  return { ...b, colLeftPt: b.colLeftPt + dx, lines: b.lines.map((l) => ({ ...l, yPt: l.yPt + dy })), zKey: k };
}

// Cuts laid-out content to a box's inner height: lines and tables starting at or below it go.
export function cutToHeight(placed: PlacedBlock[], inner: number): PlacedBlock[] {
  const out: PlacedBlock[] = [];
  for (const b of placed) {
    if (b.kind === "table") {
      if (b.yPt < inner) out.push(b);
      continue;
    }
    const lines = b.lines.filter((l) => l.yPt < inner);
    if (lines.length) out.push({ ...b, lines });
  }
  return out;
}

// Word-art fitted to its shape: laid out unwrapped first, then shrunk (never grown) to the width.
function fittedContent(content: Block[], width: number, st: PlaceState): Block[] {
  if (width <= 0) return content;
  const free = st.flow(content, 1e5);
  let widest = 0;
  for (const b of free.placed) if (b.kind === "paragraph") for (const l of b.lines) widest = Math.max(widest, l.line.widthPt);
  if (widest <= width) return content;
  const k = width / widest;
  const scaleRun = (r: Run): Run => ({ ...r, rPr: { ...r.rPr, sizeHalfPt: Math.max(1, Math.round((r.rPr.sizeHalfPt ?? 24) * k)) } });
  return content.map((b) =>
    b.kind === "paragraph" ? { ...b, children: b.children.map((c) => (c.kind === "run" ? { ...c, run: scaleRun(c.run) } : c.kind === "hyperlink" ? { ...c, hyperlink: { ...c.hyperlink, children: c.hyperlink.children.map(scaleRun) } } : c)) } : b,
  );
}

const EMPTY_BOX: TextBox = { content: [], insetLEmu: 0, insetTEmu: 0, insetREmu: 0, insetBEmu: 0, autofit: "none" };
type TextBox = NonNullable<NonNullable<Drawing["content"]["shape"]>["textBox"]>;

// The content width of a text box: the extent less its insets (unknown: 0, the page's width is used).
function boxWidth(d: Drawing): number {
  const tb = d.content.shape?.textBox ?? EMPTY_BOX;
  const W = d.placement.extent.cxEmu / 12700;
  const l = tb.insetLEmu / 12700;
  const r = tb.insetREmu / 12700;
  return W > 0 && W <= MAX_SIDE_PT ? (W - l - r > 1 ? W - l - r : W) : 0;
}

// Places one text box at (x, y); answers its content's height.
function placeBox(st: PlaceState, d: Drawing, x: number, y: number, k: number, withSkin: boolean): number {
  const tb = d.content.shape?.textBox ?? EMPTY_BOX;
  const t = tb.insetTEmu / 12700;
  const bt = tb.insetBEmu / 12700;
  const H = d.placement.extent.cyEmu / 12700;
  const width = boxWidth(d);
  const content = tb.fitToShape ? fittedContent(tb.content, width, st) : tb.content;
  const flow = content.length ? st.flow(content, width) : { placed: [], heightPt: 0 };
  if (withSkin) {
    const s = skinOf(d, x, y);
    if (s) addSkin(st.page, s, k, true);
  }
  let placed = flow.placed;
  // A box without a height (VML read as alternate content has none) is not cut: it would vanish.
  if (tb.autofit !== "shape" && H > 0 && H <= MAX_SIDE_PT) placed = cutToHeight(placed, H - t - bt);
  for (const b of placed) st.page.blocks.push(shiftBlock(b, x + tb.insetLEmu / 12700, y + t, k));
  return flow.heightPt;
}

// Where an inline text box's room went on this page: x of the box, top = line top + baseline − box height.
function inlineBoxPosition(st: PlaceState, d: Drawing): { x: number; y: number } | undefined {
  const id = st.inlineBoxes?.indexOf(d) ?? -1;
  if (id < 0 || !st.para) return undefined;
  for (const b of st.page.blocks) {
    if (b.kind !== "paragraph" || b.source !== st.para) continue;
    for (const { line, yPt } of b.lines)
      for (const a of line.atoms) if (a.box?.id === id) return { x: b.colLeftPt + line.startXPt + a.xPt, y: yPt + line.metrics.baselinePt - a.box.heightPt };
  }
  return undefined;
}

export function placeTextBoxes(st: PlaceState, boxes: Drawing[]): void {
  for (const d of boxes) {
    if (d.content.type === "group") {
      placeGroup(st, d);
      continue;
    }
    const at = (d.placement.vmlInline && inlineBoxPosition(st, d)) || drawingPosition(d, st);
    placeBox(st, d, at.x, at.y, drawingKey(d), true);
  }
}

// A VML group's members: pictures of a normalised group as picture blocks, every other member as a
// text box (a shape without text shows only its skin). Without a usable size the group's text boxes
// are stacked, each below the previous one's content.
function placeGroup(st: PlaceState, g: Drawing): void {
  const normalized = !!g.content.childrenNormalized;
  const top = g.content.posV === "page" ? 0 : st.paraTopPt;
  let stackY = 0;
  for (const m of membersOf(g)) {
    const d = m.d.placement.zIndex === undefined && g.placement.zIndex !== undefined ? { ...m.d, placement: { ...m.d.placement, zIndex: g.placement.zIndex } } : m.d;
    const k = drawingKey(d);
    if (d.content.type === "picture") {
      const img = normalized ? st.image?.(d) : undefined;
      if (img) insertByKey(st.page, pictureBlock(img, m.dx, top + m.dy), k);
      continue;
    }
    if (d.content.type !== "shape") continue;
    if (normalized) placeBox(st, d, m.dx, top + m.dy, k, true);
    else if (d.content.shape?.textBox) stackY += placeBox(st, d, m.dx, top + m.dy + stackY, k, false);
  }
}

const isVmlPlaced = (d: Drawing) => d.content.type === "picture" && d.placement.mode === "inline" && !!d.placement.vmlPos?.absolute;

export function hasVmlPictures(p: Paragraph): boolean {
  return runDrawings(p).some(isVmlPlaced);
}

// Absolutely positioned inline VML pictures: one-line picture blocks at their own positions.
export function placeVmlPictures(st: PlaceState, p: Paragraph): void {
  for (const d of runDrawings(p)) {
    if (!isVmlPlaced(d)) continue;
    const img = st.image?.(d);
    if (!img) continue;
    const { x, y } = drawingPosition(d, st);
    insertByKey(st.page, pictureBlock(img, x, y), drawingKey(d));
  }
}

// Heights of the paragraph's self-sizing inline text boxes: content height plus top and bottom insets.
export function measureInlineBoxes(p: Paragraph, flow: PlaceState["flow"], isInline: (d: Drawing) => boolean): Map<Drawing, number> | undefined {
  let out: Map<Drawing, number> | undefined;
  for (const d of runDrawings(p)) {
    const tb = d.content.shape?.textBox;
    if (!tb || tb.autofit !== "shape" || !isInline(d)) continue;
    const h = flow(tb.content, boxWidth(d)).heightPt + (tb.insetTEmu + tb.insetBEmu) / 12700;
    (out ??= new Map()).set(d, h);
  }
  return out;
}

export type { LayoutContext };
