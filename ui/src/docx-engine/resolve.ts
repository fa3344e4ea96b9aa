// Effective properties: document defaults, style chains, direct formatting,
// numbering labels and theme colours.
import type { Block, Doc, Level, ParaChild, ParaProps, Paragraph, Run, RunProps, Style } from "./model";
import { BUILTIN_THEME } from "./model";
import { formatNumber } from "./numfmt";

const THEME_SLOTS: Record<string, string> = {
  dark1: "dk1",
  text1: "dk1",
  light1: "lt1",
  background1: "lt1",
  dark2: "dk2",
  text2: "dk2",
  light2: "lt2",
  background2: "lt2",
  accent1: "accent1",
  accent2: "accent2",
  accent3: "accent3",
  accent4: "accent4",
  accent5: "accent5",
  accent6: "accent6",
  hyperlink: "hlink",
  followedHyperlink: "folHlink",
};

export function themeSlotColor(colors: Record<string, string> | undefined, name: string | undefined): string | undefined {
  const slot = name ? THEME_SLOTS[name] : undefined;
  if (!slot) return undefined;
  return colors?.[slot] ?? BUILTIN_THEME[slot];
}

// A theme colour with its tint or shade applied, as six upper-case hex digits.
export function themeColor(colors: Record<string, string> | undefined, name: string, tint?: string, shade?: string): string | undefined {
  const base = themeSlotColor(colors, name);
  if (!base) return undefined;
  const ch = [0, 2, 4].map((i) => parseInt(base.slice(i, i + 2), 16));
  const hex2 = (s: string | undefined) => (s && /^[0-9a-fA-F]{2}$/.test(s) ? parseInt(s, 16) / 255 : undefined);
  const t = hex2(tint);
  const s = hex2(shade);
  const mixed = ch.map((c) => {
    let v = c;
    if (t !== undefined) v = Math.round(c * t + 255 * (1 - t));
    else if (s !== undefined) v = Math.round(c * s);
    return Math.max(0, Math.min(255, v));
  });
  return mixed.map((v) => v.toString(16).padStart(2, "0")).join("").toUpperCase();
}

class StyleBook {
  byId = new Map<string, Style>();
  defaultPara?: Style;
  constructor(readonly doc: Doc) {
    for (const s of doc.styles?.styles ?? []) if (!this.byId.has(s.styleId)) this.byId.set(s.styleId, s);
    this.defaultPara = doc.styles?.styles.find((s) => s.type === "paragraph" && s.default);
  }
  // The style and its ancestors, root first; stops at a repeat or an unknown id.
  chain(id: string | undefined): Style[] {
    const out: Style[] = [];
    const seen = new Set<string>();
    let cur = id;
    while (cur !== undefined && !seen.has(cur)) {
      seen.add(cur);
      const s = this.byId.get(cur);
      if (!s) break;
      out.push(s);
      cur = s.basedOn;
    }
    return out.reverse();
  }
}

function layPara(base: ParaProps, over: ParaProps | undefined): ParaProps {
  if (!over) return base;
  const out: ParaProps = { ...base, ...over };
  if (base.spacing && over.spacing) out.spacing = { ...base.spacing, ...over.spacing };
  return out;
}

function layRun(base: RunProps, over: RunProps | undefined): RunProps {
  return over ? { ...base, ...over } : base;
}

interface NumState {
  counters: Map<number, (number | undefined)[]>;
}

function newNumState(): NumState {
  return { counters: new Map() };
}

class Resolver {
  book: StyleBook;
  colors: Record<string, string>;
  constructor(readonly doc: Doc) {
    this.book = new StyleBook(doc);
    this.colors = doc.theme?.colors ?? BUILTIN_THEME;
  }

  paraProps(p: Paragraph): ParaProps {
    let eff: ParaProps = { ...(this.doc.styles?.docDefaults.pPrDefault ?? {}) };
    const styleId = p.pPr.pStyle ?? this.book.defaultPara?.styleId;
    for (const s of this.book.chain(styleId)) eff = layPara(eff, s.pPr);
    return layPara(eff, p.pPr);
  }

  runProps(paraStyle: string | undefined, direct: RunProps): RunProps {
    let eff: RunProps = { ...(this.doc.styles?.docDefaults.rPrDefault ?? {}) };
    for (const s of this.book.chain(paraStyle)) eff = layRun(eff, s.rPr);
    for (const s of this.book.chain(direct.rStyle)) eff = layRun(eff, s.rPr);
    eff = layRun(eff, direct);
    return this.colorsOf(eff);
  }

  colorsOf(r: RunProps): RunProps {
    if (r.color?.themeColor) {
      const v = themeColor(this.colors, r.color.themeColor, r.color.themeTint, r.color.themeShade);
      if (v) return { ...r, color: { ...r.color, val: v } };
    }
    return r;
  }

  level(numId: number, ilvl: number): { level?: Level; start: (l: number) => number; defined: boolean; levelAt: (l: number) => Level | undefined } | null {
    const num = this.doc.numbering?.nums.find((n) => n.numId === numId);
    if (!num) return null;
    const abs = this.doc.numbering?.abstractNums.find((a) => a.abstractNumId === num.abstractNumId);
    if (!abs) return null;
    const levelAt = (l: number): Level | undefined => {
      const ov = num.lvlOverrides.find((o) => o.ilvl === l);
      return ov?.lvl ?? abs.levels.find((x) => x.ilvl === l);
    };
    const start = (l: number) => {
      const ov = num.lvlOverrides.find((o) => o.ilvl === l);
      return ov?.startOverride ?? levelAt(l)?.start ?? 1;
    };
    const level = levelAt(ilvl);
    return { level, start, defined: !!level, levelAt };
  }

  label(state: NumState, numId: number, ilvl: number): { text: string; level?: Level } | null {
    if (!Number.isInteger(ilvl) || ilvl < 0 || ilvl > 8) return null;
    const info = this.level(numId, ilvl);
    if (!info) return null;
    let c = state.counters.get(numId);
    if (!c) state.counters.set(numId, (c = new Array(9).fill(undefined)));
    c[ilvl] = c[ilvl] === undefined ? info.start(ilvl) : c[ilvl]! + 1;
    for (let d = ilvl + 1; d < 9; d++) c[d] = undefined;
    const lv = info.level;
    if (!lv) return { text: String(c[ilvl]) };
    if (lv.numFmt === "bullet") return { text: lv.lvlText ?? "·", level: lv };
    const tpl = lv.lvlText ?? `%${ilvl + 1}.`;
    const text = tpl.replace(/%([0-9])/g, (_, d) => {
      const l = Number(d) - 1;
      if (l < 0 || l > 8) return "";
      const v = c![l] ?? info.start(l);
      return formatNumber(v, info.levelAt(l)?.numFmt ?? "decimal");
    });
    return { text, level: lv };
  }

  paragraph(p: Paragraph, state: NumState, boxState: NumState): Paragraph {
    const pPr = this.paraProps(p);
    const styleId = p.pPr.pStyle ?? this.book.defaultPara?.styleId;
    const markRaw = this.runProps(styleId, p.pPr.markRunProperties ?? {});
    const mapRun = (r: Run): Run => {
      const out: Run = { ...r, rPr: this.runProps(styleId, r.rPr) };
      out.content = r.content.map((c) => (c.kind === "drawing" ? { kind: "drawing", drawing: this.drawing(c.drawing, boxState) } : c));
      return out;
    };
    const children: ParaChild[] = p.children.map((c) => {
      if (c.kind === "run") return { kind: "run", run: mapRun(c.run) };
      if (c.kind === "hyperlink") return { kind: "hyperlink", hyperlink: { ...c.hyperlink, children: c.hyperlink.children.map(mapRun) } };
      return c;
    });
    const out: Paragraph = { ...p, pPr: { ...pPr, markRunProperties: markRaw }, children, decorations: p.decorations.map((d) => this.drawing(d, boxState)) };
    const numId = pPr.numbering?.numId;
    if (numId !== undefined) {
      const lab = this.label(state, numId, pPr.numbering?.ilvl ?? 0);
      if (lab) {
        const suff = lab.level?.suff === "space" ? " " : lab.level?.suff === "nothing" ? "" : "\t";
        const rPr = this.colorsOf(layRun(markRaw, lab.level?.rPr));
        out.children = [{ kind: "run", run: { rPr, content: [{ kind: "text", text: lab.text + suff, preserveSpace: true }], numLabel: true } }, ...children];
        if (!pPr.indent && lab.level?.pPr?.indent) {
          const li = lab.level.pPr.indent;
          const ind: NonNullable<ParaProps["indent"]> = {};
          if (li.leftTwip !== undefined) ind.leftTwip = li.leftTwip;
          if (li.hangingTwip !== undefined) ind.hangingTwip = li.hangingTwip;
          out.pPr = { ...out.pPr, indent: ind };
        }
      }
    }
    return out;
  }

  drawing(d: import("./model").Drawing, boxState: NumState): import("./model").Drawing {
    if (d.content.children) return { ...d, content: { ...d.content, children: d.content.children.map((c) => this.drawing(c, boxState)) } };
    const sh = d.content.shape;
    if (!sh) return d;
    const fix = (f: import("./model").Fill | undefined) =>
      f?.color?.themeColor ? { ...f, color: { srgb: themeSlotColor(this.colors, f.color.themeColor), ...(f.color.alpha !== undefined ? { alpha: f.color.alpha } : {}) } } : f;
    const shape = { ...sh, fill: fix(sh.fill), line: sh.line ? { ...sh.line, fill: fix(sh.line.fill) } : undefined };
    if (sh.textBox) shape.textBox = { ...sh.textBox, content: this.blocks(sh.textBox.content, boxState, boxState) };
    return { ...d, content: { ...d.content, shape } };
  }

  blocks(blocks: Block[], state: NumState, boxState: NumState): Block[] {
    return blocks.map((b) => {
      if (b.kind === "paragraph") return this.paragraph(b, state, boxState);
      return {
        ...b,
        rows: b.rows.map((r) => ({ ...r, cells: r.cells.map((c) => ({ ...c, content: this.blocks(c.content, state, boxState) })) })),
      };
    });
  }
}

export function resolveDocument(doc: Doc): Doc {
  const r = new Resolver(doc);
  const body = newNumState();
  const boxes = newNumState();
  const out: Doc = { ...doc, body: doc.body.map((s) => ({ ...s, blocks: r.blocks(s.blocks, body, boxes) })) };
  for (const key of ["headers", "footers"] as const) {
    const parts = doc[key];
    if (!parts) continue;
    const o: Record<string, { content: Block[] }> = {};
    for (const [id, part] of Object.entries(parts)) {
      const st = newNumState();
      o[id] = { content: r.blocks(part.content, st, st) };
    }
    out[key] = o;
  }
  return out;
}

export function documentDefaults(doc: Doc): { sizePt: number; fontFamily: string } {
  const rp = doc.styles?.docDefaults.rPrDefault;
  const sizePt = rp?.sizeHalfPt !== undefined ? rp.sizeHalfPt / 2 : 12;
  const f = rp?.fonts;
  return { sizePt, fontFamily: f?.eastAsia || f?.ascii || f?.hAnsi || "宋体" };
}
