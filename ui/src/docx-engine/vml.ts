// Reading VML drawings (`pict`): shapes, pictures, text boxes, word-art and
// groups, into the same drawing model as DrawingML. Old Word files and many
// tenders carry their drawings only in this form.
import type { Block, Drawing, DrawingContent, Fill, Placement, Transform } from "./model";
import { attr, child, descendant, elements, localName, nameIs, type El } from "./xml";

export interface VmlReader {
  readBlocks(container: El): Block[];
}

const SHAPES = new Set(["shape", "rect", "roundrect", "oval", "line", "polyline", "arc", "curve", "background"]);
const EMU = 12700;
// Groups nest; a hostile file cannot nest them without bound.
const MAX_DEPTH = 32;

export function vmlStyle(s: string | undefined): Record<string, string> {
  const o: Record<string, string> = {};
  for (const pair of (s ?? "").split(";")) {
    const i = pair.indexOf(":");
    if (i <= 0) continue;
    o[pair.slice(0, i).trim().toLowerCase()] = pair.slice(i + 1).trim();
  }
  return o;
}

// A length with unit; a bare number is `bare` points per unit (1 for styles, 1/20 for twips).
export function vmlLengthPt(v: string | undefined, bare = 1): number | undefined {
  if (!v) return undefined;
  const m = /^([-+]?[0-9]*\.?[0-9]+)\s*(pt|px|in|cm|mm|pc)?$/i.exec(v.trim());
  if (!m) return undefined;
  const n = parseFloat(m[1]);
  if (!Number.isFinite(n)) return undefined;
  switch ((m[2] ?? "").toLowerCase()) {
    case "":
      return n * bare;
    case "px":
      return (n * 72) / 96;
    case "in":
      return n * 72;
    case "cm":
      return (n / 2.54) * 72;
    case "mm":
      return (n / 25.4) * 72;
    case "pc":
      return n * 12;
    default:
      return n;
  }
}

// A VML colour as six upper-case hex digits: "white", #rrggbb or #rgb; a trailing " [n]" is a palette hint.
export function vmlColor(v: string | undefined): string | undefined {
  if (!v) return undefined;
  const s = v.replace(/\s*\[[0-9]+\]\s*$/, "").trim();
  if (s.toLowerCase() === "white") return "FFFFFF";
  let m = /^#([0-9a-fA-F]{6})$/.exec(s);
  if (m) return m[1].toUpperCase();
  m = /^#([0-9a-fA-F])([0-9a-fA-F])([0-9a-fA-F])$/.exec(s);
  if (m) return (m[1] + m[1] + m[2] + m[2] + m[3] + m[3]).toUpperCase();
  return undefined;
}

const isOff = (v: string | undefined) => v === "f" || v === "false";
const isOn = (v: string | undefined) => v === "t" || v === "true" || v === "1";

function fillOf(e: El, st: Record<string, string>): Fill {
  if (isOff(attr(e, "filled"))) return { type: "none" };
  if (isOff(attr(child(e, "fill"), "on"))) return { type: "none" };
  if (st["mso-fill-visible"] === "false") return { type: "none" };
  const c = vmlColor(attr(e, "fillcolor"));
  return c ? { type: "solid", color: { srgb: c } } : { type: "none" };
}

function presetOf(e: El): string | undefined {
  const n = localName(e);
  if (n === "rect") return "rect";
  if (n === "roundrect") return "roundRect";
  if (n === "oval") return "ellipse";
  if (n !== "shape") return undefined;
  let spt = attr(e, "spt");
  if (spt === undefined) spt = /_x0000_t([0-9]+)$/.exec(attr(e, "type") ?? "")?.[1];
  return spt === "202" ? "rect" : spt === "3" ? "ellipse" : undefined;
}

function pair(v: string | undefined): [string | undefined, string | undefined] {
  const [a, b] = (v ?? "").split(",");
  return [a?.trim() || undefined, b?.trim() || undefined];
}

// Insets "l,t,r,b": lengths with units, or bare twips.
function insetsOf(tb: El): [number, number, number, number] {
  const def = [7.2, 3.6, 7.2, 3.6];
  const parts = (attr(tb, "inset") ?? "").split(",");
  return def.map((d, i) => Math.round((vmlLengthPt(parts[i]?.trim(), 1 / 20) ?? d) * EMU)) as [number, number, number, number];
}

function unquote(s: string | undefined): string | undefined {
  const t = (s ?? "").trim().replace(/^["']|["']$/g, "").trim();
  return t || undefined;
}

// Word-art: one centred line of the text path's string, fitted to the shape when asked.
function wordArt(e: El, tp: El, fill: Fill): NonNullable<DrawingContent["shape"]>["textBox"] {
  const st = vmlStyle(attr(tp, "style"));
  const rPr: import("./model").RunProps = {};
  const size = vmlLengthPt(st["font-size"]);
  if (size !== undefined && size > 0) rPr.sizeHalfPt = Math.max(1, Math.round(size * 2));
  const family = unquote(st["font-family"]);
  if (family) rPr.fonts = { ascii: family, eastAsia: family };
  if (/^bold/i.test(st["font-weight"] ?? "")) rPr.bold = true;
  if (fill.type === "solid" && fill.color?.srgb) rPr.color = { val: fill.color.srgb };
  const sh = child(e, "shadow");
  if (sh && isOn(attr(sh, "on"))) {
    const [a, b] = pair(attr(sh, "offset"));
    const dx = vmlLengthPt(a) ?? 2;
    rPr.shadow = { color: vmlColor(attr(sh, "color")) ?? "C0C0C0", dxPt: dx, dyPt: b !== undefined ? vmlLengthPt(b) ?? dx : dx };
  }
  const para: Block = {
    kind: "paragraph",
    pPr: { jc: "center", spacing: { beforeTwip: 0, afterTwip: 0, line: 240, lineRule: "auto" }, snapToGrid: false },
    children: [{ kind: "run", run: { rPr, content: [{ kind: "text", text: attr(tp, "string") ?? "", preserveSpace: true }] } }],
    decorations: [],
  };
  const fit = attr(tp, "fitpath") === "t" || attr(tp, "fitshape") === "t";
  return { content: [para], insetLEmu: 0, insetTEmu: 0, insetREmu: 0, insetBEmu: 0, autofit: "none", ...(fit ? { fitToShape: true } : {}) };
}

// Points to EMU; a hostile coordinate space cannot make a length infinite or absurd.
const LIMIT_PT = 1e6;
function emu(pt: number): number {
  return Number.isFinite(pt) ? Math.round(Math.max(-LIMIT_PT, Math.min(LIMIT_PT, pt)) * EMU) : 0;
}

interface GroupFrame {
  sx: number;
  sy: number;
  ox: number;
  oy: number;
}

function transformOf(st: Record<string, string>, g: GroupFrame | undefined): Transform {
  const x = vmlLengthPt(st["margin-left"] ?? st["left"]) ?? 0;
  const y = vmlLengthPt(st["margin-top"] ?? st["top"]) ?? 0;
  const w = vmlLengthPt(st["width"]) ?? 0;
  const h = vmlLengthPt(st["height"]) ?? 0;
  const sx = g?.sx ?? 1;
  const sy = g?.sy ?? 1;
  const offX = g ? (x - g.ox) * sx : x;
  const offY = g ? (y - g.oy) * sy : y;
  const t: Transform = { off: { xEmu: emu(offX), yEmu: emu(offY) }, ext: { cxEmu: emu(Math.max(0, w * sx)), cyEmu: emu(Math.max(0, h * sy)) } };
  const rot = parseFloat(st["rotation"] ?? "");
  if (Number.isFinite(rot) && rot) t.rot = Math.round(rot * 60000);
  const flip = st["flip"] ?? "";
  if (/x/.test(flip)) t.flipH = true;
  if (/y/.test(flip)) t.flipV = true;
  return t;
}

function itemContent(e: El, st: Record<string, string>, tf: Transform, r: VmlReader): DrawingContent | undefined {
  const img = child(e, "imagedata");
  const id = img ? attr(img, "id") ?? attr(img, "relid") : undefined;
  if (id) return { type: "picture", picture: { embed: id, transform: tf } };
  const fill = fillOf(e, st);
  // An unknown outline keeps a name no skin matches.
  const preset = presetOf(e) ?? "vml:" + localName(e);
  const tb = child(e, "textbox");
  const txbx = tb ? descendant(tb, "txbxContent") : null;
  if (tb && txbx) {
    const [l, t, rr, b] = insetsOf(tb);
    const autofit = /^(t|true)$/.test(st["mso-fit-shape-to-text"] ?? vmlStyle(attr(tb, "style"))["mso-fit-shape-to-text"] ?? "") ? "shape" : "none";
    return {
      type: "shape",
      shape: { transform: tf, geometryPreset: preset, fill, textBox: { content: r.readBlocks(txbx), insetLEmu: l, insetTEmu: t, insetREmu: rr, insetBEmu: b, autofit } },
    };
  }
  const tp = child(e, "textpath");
  if (tp && (attr(tp, "string") ?? "").trim()) return { type: "shape", shape: { transform: tf, geometryPreset: preset, textBox: wordArt(e, tp, fill) } };
  if (fill.type === "solid" && presetOf(e)) return { type: "shape", shape: { transform: tf, geometryPreset: preset, fill } };
  return undefined;
}

function readItem(e: El, r: VmlReader, g: GroupFrame | undefined, inAlternate: boolean, depth: number): Drawing | undefined {
  const isGroup = nameIs(e, "group");
  if (!isGroup && !SHAPES.has(localName(e))) return undefined;
  const st = vmlStyle(attr(e, "style"));
  const tf = transformOf(st, g);
  const placement: Placement = { mode: "inline", extent: inAlternate ? { cxEmu: 0, cyEmu: 0 } : { cxEmu: tf.ext!.cxEmu, cyEmu: tf.ext!.cyEmu } };
  const z = /^[-+]?[0-9]+$/.test(st["z-index"] ?? "") ? parseInt(st["z-index"], 10) : undefined;
  if (z !== undefined) placement.zIndex = z;
  const relH = st["mso-position-horizontal-relative"];
  const relV = st["mso-position-vertical-relative"];
  if (isGroup) {
    if (depth >= MAX_DEPTH) return undefined;
    const [cw, ch] = pair(attr(e, "coordsize")).map((v) => parseFloat(v ?? ""));
    const [ox, oy] = pair(attr(e, "coordorigin")).map((v) => parseFloat(v ?? ""));
    const wPt = tf.ext!.cxEmu / EMU;
    const hPt = tf.ext!.cyEmu / EMU;
    const frame: GroupFrame = {
      sx: Number.isFinite(cw) && cw > 0 ? wPt / cw : 1,
      sy: Number.isFinite(ch) && ch > 0 ? hPt / ch : 1,
      ox: Number.isFinite(ox) ? ox : 0,
      oy: Number.isFinite(oy) ? oy : 0,
    };
    const children: Drawing[] = [];
    for (const c of elements(e)) {
      const d = readItem(c, r, frame, inAlternate, depth + 1);
      if (d) children.push(d);
    }
    if (!children.length) return undefined;
    const content: DrawingContent = { type: "group", transform: tf, childrenNormalized: wPt > 0 && hPt > 0, children };
    if (!g && relV === "page") content.posV = "page";
    return { placement, content };
  }
  const content = itemContent(e, st, tf, r);
  if (!content) return undefined;
  if (!g) {
    const pos: NonNullable<Placement["vmlPos"]> = { xPt: tf.off!.xEmu / EMU, yPt: tf.off!.yEmu / EMU };
    if (relH === "page" || relH === "margin") pos.relH = relH;
    if (relV === "page" || relV === "margin") pos.relV = relV;
    if (st["position"] === "absolute") pos.absolute = true;
    placement.vmlPos = pos;
    if (content.shape?.textBox && !pos.absolute) placement.vmlInline = true;
  }
  return { placement, content };
}

// The drawings of one `pict`.
export function readVml(pict: El, r: VmlReader, inAlternate = false): Drawing[] {
  const out: Drawing[] = [];
  for (const e of elements(pict)) {
    const d = readItem(e, r, undefined, inAlternate, 0);
    if (d) out.push(d);
  }
  return out;
}
