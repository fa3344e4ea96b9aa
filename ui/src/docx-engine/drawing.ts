// Reading pictures, shapes and text boxes of a run (DrawingML here, VML in vml.ts).
import type { Block, Drawing, DrawingContent, Fill, Placement, Transform } from "./model";
import { readVml } from "./vml";
import { attr, child, descendant, elements, intAttr, nameIs, type El } from "./xml";

export interface DrawingReader {
  readBlocks(container: El): Block[];
  note(text: string): void;
}

function transformOf(spPr: El | null): Transform | undefined {
  const x = spPr ? child(spPr, "xfrm") : null;
  if (!x) return undefined;
  const t: Transform = {};
  const off = child(x, "off");
  if (off) t.off = { xEmu: intAttr(off, "x") ?? 0, yEmu: intAttr(off, "y") ?? 0 };
  const ext = child(x, "ext");
  if (ext) t.ext = { cxEmu: intAttr(ext, "cx") ?? 0, cyEmu: intAttr(ext, "cy") ?? 0 };
  const rot = intAttr(x, "rot");
  if (rot !== undefined) t.rot = rot;
  const fh = attr(x, "flipH");
  if (fh === "1" || fh === "true") t.flipH = true;
  const fv = attr(x, "flipV");
  if (fv === "1" || fv === "true") t.flipV = true;
  return t;
}

const SCHEME: Record<string, string> = {
  bg1: "background1",
  tx1: "text1",
  bg2: "background2",
  tx2: "text2",
  dk1: "dark1",
  lt1: "light1",
  dk2: "dark2",
  lt2: "light2",
  accent1: "accent1",
  accent2: "accent2",
  accent3: "accent3",
  accent4: "accent4",
  accent5: "accent5",
  accent6: "accent6",
  hlink: "hyperlink",
  folHlink: "followedHyperlink",
};

function colorOf(e: El | null): Fill["color"] | undefined {
  if (!e) return undefined;
  const s = child(e, "srgbClr");
  if (s) {
    const v = attr(s, "val") ?? "";
    if (!/^[0-9a-fA-F]{6}$/.test(v)) return undefined;
    const a = intAttr(child(s, "alpha"), "val");
    return a !== undefined ? { srgb: v.toUpperCase(), alpha: a } : { srgb: v.toUpperCase() };
  }
  const sc = child(e, "schemeClr");
  if (sc) {
    const t = SCHEME[attr(sc, "val") ?? ""];
    if (!t) return undefined;
    const a = intAttr(child(sc, "alpha"), "val");
    return a !== undefined ? { themeColor: t, alpha: a } : { themeColor: t };
  }
  return undefined;
}

function fillOf(spPr: El | null): Fill | undefined {
  if (!spPr) return undefined;
  for (const e of elements(spPr)) {
    if (nameIs(e, "noFill")) return { type: "none" };
    if (nameIs(e, "solidFill")) {
      const c = colorOf(e);
      return c ? { type: "solid", color: c } : { type: "solid" };
    }
    if (nameIs(e, "gradFill")) return { type: "gradient" };
    if (nameIs(e, "blipFill")) return { type: "blip" };
    if (nameIs(e, "pattFill")) return { type: "pattern" };
  }
  return undefined;
}

function lineOf(spPr: El | null) {
  const ln = spPr ? child(spPr, "ln") : null;
  if (!ln) return undefined;
  const l: { widthEmu?: number; fill?: Fill; dash?: string } = {};
  const w = intAttr(ln, "w");
  if (w !== undefined) l.widthEmu = w;
  const f = fillOf(ln);
  if (f) l.fill = f;
  const d = attr(child(ln, "prstDash"), "val");
  if (d) l.dash = d;
  return l;
}

function placementOf(d: El): Placement {
  const holder = descendant(d, "inline") ?? descendant(d, "anchor");
  const anchor = !!holder && nameIs(holder, "anchor");
  const ext = holder ? child(holder, "extent") : null;
  const p: Placement = { mode: anchor ? "anchor" : "inline", extent: { cxEmu: intAttr(ext, "cx") ?? 0, cyEmu: intAttr(ext, "cy") ?? 0 } };
  if (!holder) return p;
  const dist: NonNullable<Placement["dist"]> = {};
  for (const [k, a] of [
    ["tEmu", "distT"],
    ["bEmu", "distB"],
    ["lEmu", "distL"],
    ["rEmu", "distR"],
  ] as const) {
    const v = intAttr(holder, a);
    if (v !== undefined) dist[k] = v;
  }
  p.dist = dist;
  if (!anchor) return p;
  for (const [k, n, def] of [
    ["positionH", "positionH", "column"],
    ["positionV", "positionV", "paragraph"],
  ] as const) {
    const e = child(holder, n);
    const pos: { relativeFrom: string; align?: string; posOffsetEmu?: number } = { relativeFrom: attr(e, "relativeFrom") ?? def };
    const al = child(e, "align");
    const off = child(e, "posOffset");
    if (al) pos.align = (al.textContent ?? "").trim();
    else if (off) {
      const v = parseInt(off.textContent ?? "", 10);
      if (Number.isFinite(v)) pos.posOffsetEmu = v;
    }
    p[k] = pos;
  }
  p.wrap = { type: "none" };
  for (const [n, t] of [
    ["wrapSquare", "square"],
    ["wrapTight", "tight"],
    ["wrapThrough", "through"],
    ["wrapTopAndBottom", "topAndBottom"],
  ] as const) {
    const w = child(holder, n);
    if (w) {
      p.wrap = { type: t };
      const side = attr(w, "wrapText");
      if (side) p.wrap.side = side;
      break;
    }
  }
  if (attr(holder, "behindDoc") === "1") p.behindDoc = true;
  const z = intAttr(holder, "relativeHeight");
  if (z !== undefined) p.zIndex = z;
  return p;
}

function textBoxOf(wsp: El, txbx: El, r: DrawingReader) {
  const body = child(wsp, "bodyPr") ?? descendant(wsp, "bodyPr");
  const autofit = body && child(body, "spAutoFit") ? "shape" : body && child(body, "normAutofit") ? "normal" : "none";
  return {
    content: r.readBlocks(txbx),
    insetLEmu: intAttr(body, "lIns") ?? 91440,
    insetTEmu: intAttr(body, "tIns") ?? 45720,
    insetREmu: intAttr(body, "rIns") ?? 91440,
    insetBEmu: intAttr(body, "bIns") ?? 45720,
    autofit,
  };
}

function pictureOf(blip: El, spPr: El | null, host: El): DrawingContent {
  const src = descendant(host, "srcRect");
  const pic: NonNullable<DrawingContent["picture"]> = { embed: attr(blip, "embed") ?? "" };
  if (src) {
    pic.crop = {};
    const t = intAttr(src, "t"), b = intAttr(src, "b"), l = intAttr(src, "l"), rr = intAttr(src, "r");
    if (t !== undefined) pic.crop.topPct = t;
    if (b !== undefined) pic.crop.bottomPct = b;
    if (l !== undefined) pic.crop.leftPct = l;
    if (rr !== undefined) pic.crop.rightPct = rr;
  }
  const tf = transformOf(spPr);
  if (tf) pic.transform = tf;
  return { type: "picture", picture: pic };
}

function readDrawingML(d: El, r: DrawingReader): Drawing[] {
  const placement = placementOf(d);
  if (placement.wrap && (placement.wrap.type === "tight" || placement.wrap.type === "through")) {
    r.note(`文字绕图(${placement.wrap.type} 按方形外接框近似)`);
    placement.wrap.type = "square";
  }
  const out: Drawing[] = [];
  const gd = descendant(d, "graphicData");
  const leaves: DrawingContent[] = [];
  const walk = (e: El, depth: number) => {
    if (depth > 64) return;
    for (const c of elements(e)) {
      if (nameIs(c, "wgp") || nameIs(c, "grpSp") || nameIs(c, "wpc") || nameIs(c, "graphicFrame") || nameIs(c, "graphic") || nameIs(c, "graphicData")) {
        walk(c, depth + 1);
      } else if (nameIs(c, "wsp")) {
        const spPr = child(c, "spPr");
        const txbx = descendant(c, "txbxContent");
        const blip = descendant(c, "blip");
        if (txbx) {
          leaves.push({
            type: "shape",
            shape: { transform: transformOf(spPr), geometryPreset: attr(child(spPr, "prstGeom"), "prst"), fill: fillOf(spPr), line: lineOf(spPr), textBox: textBoxOf(c, txbx, r) },
          });
        } else if (blip) leaves.push(pictureOf(blip, spPr, c));
        else {
          const fill = fillOf(spPr);
          const line = lineOf(spPr);
          if (fill || line) leaves.push({ type: "shape", shape: { transform: transformOf(spPr), geometryPreset: attr(child(spPr, "prstGeom"), "prst"), fill, line } });
        }
      } else if (nameIs(c, "pic")) {
        const blip = descendant(c, "blip");
        if (blip) leaves.push(pictureOf(blip, child(c, "spPr"), c));
      } else if (nameIs(c, "chart") && attr(c, "id")) {
        r.note("图表(c:chart，暂不绘制)");
        leaves.push({ type: "chart", embed: attr(c, "id") });
      } else if (nameIs(c, "relIds") && attr(c, "dm")) {
        r.note("SmartArt 图示(暂不绘制)");
        leaves.push({ type: "diagram", embed: attr(c, "dm") });
      }
    }
  };
  if (gd) walk(gd, 0);
  if (!leaves.length) {
    const txbx = descendant(d, "txbxContent");
    const blip = descendant(d, "blip");
    if (txbx) leaves.push({ type: "shape", shape: { textBox: textBoxOf(d, txbx, r) } });
    else if (blip) leaves.push(pictureOf(blip, null, d));
    else {
      r.note("绘图对象(无图片/文字内容，未呈现)");
      return out;
    }
  }
  for (const content of leaves) {
    const pl: Placement = JSON.parse(JSON.stringify(placement));
    const tf = content.picture?.transform ?? content.shape?.transform;
    if (leaves.length > 1 && tf?.ext) pl.extent = { cxEmu: tf.ext.cxEmu, cyEmu: tf.ext.cyEmu };
    out.push({ placement: pl, content });
  }
  return out;
}

// The drawings of one `drawing`, `pict` or `AlternateContent` run child.
export function readDrawings(e: El, r: DrawingReader): Drawing[] {
  if (nameIs(e, "drawing")) return readDrawingML(e, r);
  if (nameIs(e, "pict")) return readVml(e, r);
  if (nameIs(e, "AlternateContent")) {
    const choice = child(e, "Choice");
    const pick = choice ?? child(e, "Fallback");
    const out: Drawing[] = [];
    for (const c of elements(pick)) {
      if (nameIs(c, "drawing")) out.push(...readDrawingML(c, r));
      else if (nameIs(c, "pict")) out.push(...readVml(c, r, true));
    }
    return out;
  }
  return [];
}
