// Property records read from pPr, rPr, tblPr, trPr, tcPr and sectPr.
import type { Border, Indent, NoteProps, ParaProps, RunProps, SectProps, Shading, Spacing, TableProps, WidthRec, Cell, Row } from "./model";
import { attr, child, childrenNamed, elements, intAttr, nameIs, onOff, val, type El } from "./xml";

export function readBorder(e: El | null): Border | undefined {
  if (!e) return undefined;
  const style = val(e);
  if (style === undefined) return undefined;
  const b: Border = { style };
  const sz = intAttr(e, "sz");
  if (sz !== undefined) b.sizeEighthPt = sz;
  const sp = intAttr(e, "space");
  if (sp !== undefined) b.spacePt = sp;
  const c = attr(e, "color");
  if (c !== undefined) b.color = c;
  const tc = attr(e, "themeColor");
  if (tc !== undefined) b.themeColor = tc;
  return b;
}

export function readShading(e: El | null): Shading | undefined {
  if (!e) return undefined;
  const v = val(e);
  if (v === undefined) return undefined;
  const s: Shading = { val: v };
  const f = attr(e, "fill");
  if (f !== undefined) s.fill = f;
  const c = attr(e, "color");
  if (c !== undefined) s.color = c;
  return s;
}

function setIf<T, K extends keyof T>(o: T, k: K, v: T[K] | undefined): void {
  if (v !== undefined) o[k] = v;
}

function edges(e: El | null, extra?: [string, string][]) {
  if (!e) return undefined;
  const out: Record<string, Border> = {};
  const pairs: [string, string[]][] = [
    ["top", ["top"]],
    ["bottom", ["bottom"]],
    ["left", ["left", "start"]],
    ["right", ["right", "end"]],
  ];
  for (const [k, names] of pairs) {
    for (const n of names) {
      const b = readBorder(child(e, n));
      if (b) {
        out[k] = b;
        break;
      }
    }
  }
  for (const [k, n] of extra ?? []) {
    const b = readBorder(child(e, n));
    if (b) out[k] = b;
  }
  return out;
}

export function readSpacing(e: El | null): Spacing | undefined {
  if (!e) return undefined;
  const s: Spacing = {};
  setIf(s, "beforeTwip", intAttr(e, "before"));
  setIf(s, "afterTwip", intAttr(e, "after"));
  const ba = attr(e, "beforeAutospacing");
  if (ba !== undefined) s.beforeAutospacing = !(ba === "0" || ba === "false" || ba === "off");
  const aa = attr(e, "afterAutospacing");
  if (aa !== undefined) s.afterAutospacing = !(aa === "0" || aa === "false" || aa === "off");
  setIf(s, "line", intAttr(e, "line"));
  setIf(s, "lineRule", attr(e, "lineRule"));
  return s;
}

function firstInt(e: El, a: string, b: string): number | undefined {
  const x = intAttr(e, a);
  return x !== undefined ? x : intAttr(e, b);
}

export function readIndent(e: El | null): Indent | undefined {
  if (!e) return undefined;
  const i: Indent = {};
  setIf(i, "leftTwip", firstInt(e, "left", "start"));
  setIf(i, "rightTwip", firstInt(e, "right", "end"));
  setIf(i, "firstLineTwip", intAttr(e, "firstLine"));
  setIf(i, "hangingTwip", intAttr(e, "hanging"));
  setIf(i, "leftChars", firstInt(e, "leftChars", "startChars"));
  setIf(i, "rightChars", firstInt(e, "rightChars", "endChars"));
  setIf(i, "firstLineChars", intAttr(e, "firstLineChars"));
  setIf(i, "hangingChars", intAttr(e, "hangingChars"));
  return i;
}

export function readPPr(e: El | null): ParaProps {
  const p: ParaProps = {};
  if (!e) return p;
  setIf(p, "pStyle", val(child(e, "pStyle")));
  for (const k of ["keepNext", "keepLines", "pageBreakBefore", "widowControl", "kinsoku", "autoSpaceDE", "autoSpaceDN", "snapToGrid"] as const)
    setIf(p, k, onOff(child(e, k)));
  const numPr = child(e, "numPr");
  if (numPr) {
    const n: { numId?: number; ilvl?: number } = {};
    setIf(n, "numId", intAttr(child(numPr, "numId"), "val"));
    setIf(n, "ilvl", intAttr(child(numPr, "ilvl"), "val"));
    p.numbering = n;
  }
  const bd = edges(child(e, "pBdr"), [["between", "between"]]);
  if (bd) p.borders = bd;
  setIf(p, "shading", readShading(child(e, "shd")));
  const tabs = child(e, "tabs");
  if (tabs)
    p.tabs = childrenNamed(tabs, "tab").map((t) => {
      const ts = { posTwip: intAttr(t, "pos") ?? 0, type: val(t) ?? "clear" } as { posTwip: number; type: string; leader?: string };
      setIf(ts, "leader", attr(t, "leader"));
      return ts;
    });
  setIf(p, "spacing", readSpacing(child(e, "spacing")));
  setIf(p, "indent", readIndent(child(e, "ind")));
  setIf(p, "jc", val(child(e, "jc")));
  const rPr = child(e, "rPr");
  if (rPr) p.markRunProperties = readRPr(rPr);
  return p;
}

export function readRPr(e: El | null): RunProps {
  const r: RunProps = {};
  if (!e) return r;
  setIf(r, "rStyle", val(child(e, "rStyle")));
  const f = child(e, "rFonts");
  if (f) {
    const fonts: { ascii?: string; hAnsi?: string; eastAsia?: string } = {};
    setIf(fonts, "ascii", attr(f, "ascii"));
    setIf(fonts, "hAnsi", attr(f, "hAnsi"));
    setIf(fonts, "eastAsia", attr(f, "eastAsia"));
    r.fonts = fonts;
  }
  const flags: [keyof RunProps, string][] = [
    ["bold", "b"],
    ["italic", "i"],
    ["caps", "caps"],
    ["smallCaps", "smallCaps"],
    ["strike", "strike"],
    ["doubleStrike", "dstrike"],
  ];
  for (const [k, n] of flags) setIf(r as Record<string, unknown>, k, onOff(child(e, n)));
  const c = child(e, "color");
  if (c) {
    const col: NonNullable<RunProps["color"]> = {};
    setIf(col, "val", val(c));
    setIf(col, "themeColor", attr(c, "themeColor"));
    setIf(col, "themeTint", attr(c, "themeTint"));
    setIf(col, "themeShade", attr(c, "themeShade"));
    r.color = col;
  }
  setIf(r, "spacingTwip", intAttr(child(e, "spacing"), "val"));
  setIf(r, "scalePct", intAttr(child(e, "w"), "val"));
  setIf(r, "kernHalfPt", intAttr(child(e, "kern"), "val"));
  setIf(r, "positionHalfPt", intAttr(child(e, "position"), "val"));
  setIf(r, "sizeHalfPt", intAttr(child(e, "sz"), "val"));
  setIf(r, "highlight", val(child(e, "highlight")));
  const u = child(e, "u");
  if (u) {
    const ul: NonNullable<RunProps["underline"]> = { style: val(u) ?? "single" };
    setIf(ul, "color", attr(u, "color"));
    setIf(ul, "themeColor", attr(u, "themeColor"));
    r.underline = ul;
  }
  setIf(r, "border", readBorder(child(e, "bdr")));
  setIf(r, "shading", readShading(child(e, "shd")));
  setIf(r, "vertAlign", val(child(e, "vertAlign")));
  setIf(r, "em", val(child(e, "em")));
  const l = child(e, "lang");
  if (l) {
    const lang: NonNullable<RunProps["lang"]> = {};
    setIf(lang, "val", val(l));
    setIf(lang, "eastAsia", attr(l, "eastAsia"));
    setIf(lang, "bidi", attr(l, "bidi"));
    r.lang = lang;
  }
  return r;
}

function widthRec(e: El | null): WidthRec | undefined {
  if (!e) return undefined;
  const w: WidthRec = { type: attr(e, "type") ?? "dxa" };
  setIf(w, "value", intAttr(e, "w"));
  return w;
}

function margins(e: El | null) {
  if (!e) return undefined;
  const m: Record<string, WidthRec> = {};
  const pairs: [string, string[]][] = [
    ["top", ["top"]],
    ["bottom", ["bottom"]],
    ["left", ["left", "start"]],
    ["right", ["right", "end"]],
  ];
  for (const [k, names] of pairs)
    for (const n of names) {
      const w = widthRec(child(e, n));
      if (w) {
        m[k] = w;
        break;
      }
    }
  return m;
}

export function readTblPr(e: El | null): TableProps {
  const t: TableProps = {};
  if (!e) return t;
  setIf(t, "width", widthRec(child(e, "tblW")));
  setIf(t, "indent", widthRec(child(e, "tblInd")));
  setIf(t, "cellMargins", margins(child(e, "tblCellMar")));
  setIf(t, "jc", val(child(e, "jc")));
  setIf(t, "borders", edges(child(e, "tblBorders"), [["insideH", "insideH"], ["insideV", "insideV"]]));
  setIf(t, "tblStyle", val(child(e, "tblStyle")));
  const pos = child(e, "tblpPr");
  if (pos) {
    const p: NonNullable<TableProps["position"]> = {};
    setIf(p, "horzAnchor", attr(pos, "horzAnchor"));
    setIf(p, "vertAnchor", attr(pos, "vertAnchor"));
    setIf(p, "tblpXTwip", intAttr(pos, "tblpX"));
    setIf(p, "tblpYTwip", intAttr(pos, "tblpY"));
    setIf(p, "tblpXSpec", attr(pos, "tblpXSpec"));
    setIf(p, "tblpYSpec", attr(pos, "tblpYSpec"));
    t.position = p;
  }
  return t;
}

export function readTrPr(e: El | null): Row["trPr"] {
  const t: Row["trPr"] = {};
  if (!e) return t;
  const h = child(e, "trHeight");
  if (h) {
    const hh: { valTwip?: number; rule?: string } = {};
    setIf(hh, "valTwip", intAttr(h, "val"));
    setIf(hh, "rule", attr(h, "hRule"));
    t.height = hh;
  }
  setIf(t, "cantSplit", onOff(child(e, "cantSplit")));
  setIf(t, "header", onOff(child(e, "tblHeader")));
  return t;
}

export function readTcPr(e: El | null): Cell["tcPr"] {
  const t: Cell["tcPr"] = {};
  if (!e) return t;
  setIf(t, "gridSpan", intAttr(child(e, "gridSpan"), "val"));
  const vm = child(e, "vMerge");
  if (vm) t.vMerge = val(vm) === "restart" ? "restart" : "continue";
  setIf(t, "borders", edges(child(e, "tcBorders"), [["insideH", "insideH"], ["insideV", "insideV"]]));
  setIf(t, "shading", readShading(child(e, "shd")));
  setIf(t, "margins", margins(child(e, "tcMar")));
  setIf(t, "vAlign", val(child(e, "vAlign")));
  return t;
}

export function readNotePr(e: El | null): NoteProps | undefined {
  if (!e) return undefined;
  const n: NoteProps = {};
  setIf(n, "pos", val(child(e, "pos")));
  setIf(n, "numFmt", val(child(e, "numFmt")));
  setIf(n, "numStart", intAttr(child(e, "numStart"), "val"));
  setIf(n, "numRestart", val(child(e, "numRestart")));
  return n;
}

export function readSectPr(e: El | null): SectProps {
  const s: SectProps = {};
  if (!e) return s;
  setIf(s, "type", val(child(e, "type")));
  const pgSz = child(e, "pgSz");
  if (pgSz) {
    s.pageSize = { widthTwip: intAttr(pgSz, "w") ?? 11906, heightTwip: intAttr(pgSz, "h") ?? 16838 };
    setIf(s.pageSize, "orient", attr(pgSz, "orient"));
  }
  const pgMar = child(e, "pgMar");
  if (pgMar) {
    s.pageMargins = {
      topTwip: intAttr(pgMar, "top") ?? 1440,
      rightTwip: intAttr(pgMar, "right") ?? 1440,
      bottomTwip: intAttr(pgMar, "bottom") ?? 1440,
      leftTwip: intAttr(pgMar, "left") ?? 1440,
    };
    setIf(s.pageMargins, "headerTwip", intAttr(pgMar, "header"));
    setIf(s.pageMargins, "footerTwip", intAttr(pgMar, "footer"));
    setIf(s.pageMargins, "gutterTwip", intAttr(pgMar, "gutter"));
  }
  const pb = child(e, "pgBorders");
  if (pb) {
    s.pageBorders = { edges: edges(pb) ?? {} };
    setIf(s.pageBorders, "display", attr(pb, "display"));
  }
  const pn = child(e, "pgNumType");
  if (pn) {
    s.pageNumbering = {};
    setIf(s.pageNumbering, "fmt", attr(pn, "fmt"));
    setIf(s.pageNumbering, "start", intAttr(pn, "start"));
  }
  const cols = child(e, "cols");
  if (cols) {
    const c: NonNullable<SectProps["columns"]> = { cols: [] };
    setIf(c, "num", intAttr(cols, "num"));
    setIf(c, "spaceTwip", intAttr(cols, "space"));
    const eq = attr(cols, "equalWidth");
    if (eq !== undefined) c.equalWidth = !(eq === "0" || eq === "false" || eq === "off");
    c.cols = childrenNamed(cols, "col").map((x) => {
      const o: { widthTwip?: number; spaceTwip?: number } = {};
      setIf(o, "widthTwip", intAttr(x, "w"));
      setIf(o, "spaceTwip", intAttr(x, "space"));
      return o;
    });
    s.columns = c;
  }
  const g = child(e, "docGrid");
  if (g) {
    s.docGrid = {};
    setIf(s.docGrid, "type", attr(g, "type"));
    setIf(s.docGrid, "linePitch", intAttr(g, "linePitch"));
    setIf(s.docGrid, "charSpace", intAttr(g, "charSpace"));
  }
  setIf(s, "titlePage", onOff(child(e, "titlePg")));
  setIf(s, "footnotePr", readNotePr(child(e, "footnotePr")));
  setIf(s, "endnotePr", readNotePr(child(e, "endnotePr")));
  for (const [key, name] of [
    ["headerRefs", "headerReference"],
    ["footerRefs", "footerReference"],
  ] as const) {
    const refs = elements(e).filter((x) => nameIs(x, name));
    if (!refs.length) continue;
    const o: Record<string, string> = {};
    for (const r of refs) {
      const id = attr(r, "id");
      if (id === undefined) continue;
      const t = attr(r, "type") ?? "default";
      if (t === "default" || t === "even" || t === "first") o[t] = id;
    }
    s[key] = o;
  }
  return s;
}
