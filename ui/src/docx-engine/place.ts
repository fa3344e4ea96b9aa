// Placing a paragraph's drawings on its page: floating pictures (with the
// rectangles later text wraps around), plain shapes as skins, and text boxes
// whose content is laid out on its own; all in drawing order.
import type { Float, InlineImage, LayoutContext, Line, WrapRect } from "./layout";
import type { Drawing, Fill, Paragraph, ParaChild, Run } from "./model";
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
  flow: (blocks: import("./model").Block[], width: number) => { placed: PlacedBlock[]; heightPt: number };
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
  if (pl.mode !== "anchor") return { x: 0, y: st.paraTopPt };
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

export function textBoxesOf(p: Paragraph): Drawing[] {
  const out: Drawing[] = [];
  for (const r of runsOf(p.children)) for (const x of r.content) if (x.kind === "drawing" && x.drawing.content.shape?.textBox) out.push(x.drawing);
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

export function placeTextBoxes(st: PlaceState, boxes: Drawing[]): void {
  for (const d of boxes) {
    const tb = d.content.shape!.textBox!;
    const l = tb.insetLEmu / 12700;
    const t = tb.insetTEmu / 12700;
    const r = tb.insetREmu / 12700;
    const bt = tb.insetBEmu / 12700;
    const W = d.placement.extent.cxEmu / 12700;
    const H = d.placement.extent.cyEmu / 12700;
    const width = W > 0 && W <= MAX_SIDE_PT ? (W - l - r > 1 ? W - l - r : W) : 0;
    const flow = st.flow(tb.content, width);
    const { x, y } = drawingPosition(d, st);
    const k = drawingKey(d);
    const s = skinOf(d, x, y);
    if (s) addSkin(st.page, s, k, true);
    let placed = flow.placed;
    if (tb.autofit !== "shape" && H <= MAX_SIDE_PT) placed = cutToHeight(placed, H - t - bt);
    for (const b of placed) st.page.blocks.push(shiftBlock(b, x + l, y + t, k));
  }
}

export type { LayoutContext };
