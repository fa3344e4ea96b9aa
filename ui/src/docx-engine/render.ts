// Drawing pages as positioned elements: one element per line, text atom (or
// run of CJK atoms the browser places alike), picture, cell and border.
// Document text only ever goes in as textContent; colours only as checked hex
// digits, pictures only as data addresses.
import { isEastAsianScript, type FontRegistry } from "./fonts";
import type { Atom, Line } from "./layout";
import type { Border } from "./model";
import type { Page, PlacedBlock } from "./paginate";
import type { Skin } from "./place";
import { edgeBorder, type CellLayout, type TableLayout } from "./table";

export interface RenderOptions {
  zoom?: number;
  dpi?: number;
  registry?: FontRegistry;
  doc?: Document;
}

type Styles = Record<string, string>;

function hex(v: string | undefined): string | undefined {
  return v && /^#?[0-9a-fA-F]{6}$/.test(v) ? "#" + v.replace("#", "").toLowerCase() : undefined;
}

// Family names go into style as one quoted string with quotes and backslashes removed.
export function quotedFamily(name: string): string {
  return `"${name.replace(/["\\<>;{}]/g, "")}"`;
}

const SAFE_IMG = /^data:image\/(png|jpeg|gif|bmp|svg\+xml);base64,[A-Za-z0-9+/=]*$/;

class Painter {
  s: number;
  d: Document;
  // Whether a character is a full em wide in the face the layout took for it, per family.
  fullEm = new Map<string, boolean>();
  constructor(readonly o: RenderOptions) {
    this.s = ((o.dpi ?? 96) / 72) * (o.zoom ?? 1);
    this.d = o.doc ?? document;
  }
  px(v: number): string {
    return `${+(v * this.s).toFixed(3)}px`;
  }
  el(tag: string, cls: string | null, st: Styles, parent: HTMLElement): HTMLElement {
    const e = this.d.createElement(tag);
    if (cls) e.className = cls;
    for (const [k, v] of Object.entries(st)) (e.style as unknown as Record<string, string>)[k] = v;
    parent.appendChild(e);
    return e;
  }
  border(b: Border | undefined): string | undefined {
    if (!b || b.style === "nil" || b.style === "none") return undefined;
    const w = Math.max(0.75, ((b.sizeEighthPt ?? 4) / 8) * this.s);
    const style = /dash/i.test(b.style) ? "dashed" : /dot/i.test(b.style) ? "dotted" : /double/i.test(b.style) ? "double" : "solid";
    return `${w.toFixed(2)}px ${style} ${hex(b.color) ?? "#000000"}`;
  }

  page(p: Page, root: HTMLElement): HTMLElement {
    const steps = this.pageSteps(p, root);
    let r = steps.next();
    while (!r.done) r = steps.next();
    return r.value;
  }

  // The page drawn a piece at a time: its frame first, then one block per step, so a scrolling view can
  // spread a page over several frames.
  // No shadow or outline around the page: a scrolled view repaints every visible page's frame on every
  // frame, and a page-sized blur cost more than the text on it; the view's grey sets the page apart.
  *pageSteps(p: Page, root: HTMLElement): Generator<void, HTMLElement> {
    const g = p.geometry;
    const el = this.el(
      "div",
      "sd-page",
      { position: "relative", width: this.px(g.pageWidthPt), height: this.px(g.pageHeightPt), margin: "0 auto 24px", background: "#fff", overflow: "hidden" },
      root,
    );
    el.setAttribute("data-page", p.displayNumber || String(p.pageNumber));
    if (p.pageBorders) {
      const b = p.pageBorders;
      const sp = (x: Border | undefined) => x?.spacePt ?? 0;
      const box = this.el(
        "div",
        "sd-page-border",
        {
          position: "absolute",
          left: this.px(g.marginLeftPt - sp(b.left)),
          top: this.px(g.marginTopPt - sp(b.top)),
          width: this.px(g.contentWidthPt + sp(b.left) + sp(b.right)),
          height: this.px(g.pageHeightPt - g.marginTopPt - g.marginBottomPt + sp(b.top) + sp(b.bottom)),
          boxSizing: "border-box",
        },
        el,
      );
      for (const k of ["top", "bottom", "left", "right"] as const) {
        const v = this.border(b[k]);
        if (v) (box.style as unknown as Record<string, string>)["border" + k[0].toUpperCase() + k.slice(1)] = v;
      }
    }
    const sep = (y: number, cls: string) =>
      this.el("div", cls, { position: "absolute", left: this.px(g.marginLeftPt), top: this.px(y), width: this.px(g.contentWidthPt / 3), height: "1px", background: "#000" }, el);
    if (p.footnoteBlocks?.length && p.footnoteTopPt !== undefined) sep(p.footnoteTopPt, "sd-note-sep");
    if (p.endnoteTopPt !== undefined) sep(p.endnoteTopPt, "sd-endnote-sep");
    for (const b of p.headerBlocks ?? []) this.block(b, p, el);
    const skins = p.shapeLayer ?? [];
    const skinsAt = (i: number) => skins.filter((s) => s.zSeq === i).sort((a, b) => a.zKey - b.zKey);
    for (let i = 0; i < p.blocks.length; i++) {
      yield;
      if (skins.length) for (const s of skinsAt(i)) this.skin(s, p, el);
      this.block(p.blocks[i], p, el);
    }
    if (skins.length) for (const s of skinsAt(p.blocks.length)) this.skin(s, p, el);
    for (const b of p.footnoteBlocks ?? []) this.block(b, p, el);
    for (const b of p.footerBlocks ?? []) this.block(b, p, el);
    return el;
  }

  block(b: PlacedBlock, p: Page, parent: HTMLElement): void {
    const left = p.geometry.marginLeftPt + b.colLeftPt;
    if (b.kind === "table") {
      this.table(b.layout, left, b.yPt, parent);
      return;
    }
    const pp = b.source.pPr;
    const fill = pp.shading && pp.shading.fill !== "auto" ? hex(pp.shading.fill) : undefined;
    const bd = pp.borders;
    if ((fill || (bd && (bd.top || bd.bottom || bd.left || bd.right))) && b.lines.length) {
      const top = b.lines[0].yPt;
      const last = b.lines[b.lines.length - 1];
      const li = (pp.indent?.leftTwip ?? 0) / 20;
      const ri = (pp.indent?.rightTwip ?? 0) / 20;
      const box = this.el(
        "div",
        "sd-para-box",
        { position: "absolute", left: this.px(left + li), top: this.px(top), width: this.px(Math.max(1, p.geometry.contentWidthPt - li - ri)), height: this.px(last.yPt + last.line.metrics.heightPt - top), boxSizing: "border-box" },
        parent,
      );
      if (fill) box.style.background = fill;
      for (const k of ["top", "bottom", "left", "right"] as const) {
        const v = this.border(bd?.[k]);
        if (v) (box.style as unknown as Record<string, string>)["border" + k[0].toUpperCase() + k.slice(1)] = v;
      }
    }
    for (const l of b.lines) this.line(l.line, left, l.yPt, parent);
  }

  // A line is the only positioned element: its atoms flow inside it as inline blocks of their measured
  // width, each placed by its margins. A positioned element per atom costs the browser a layer of its own
  // to lay out and to paint on every scrolled frame.
  line(line: Line, left: number, top: number, parent: HTMLElement): void {
    const el = this.el(
      "div",
      "sd-line",
      { position: "absolute", left: this.px(left + line.startXPt), top: this.px(top), height: this.px(line.metrics.heightPt), whiteSpace: "pre", fontSize: "0", lineHeight: "0" },
      parent,
    );
    const base = line.metrics.baselinePt;
    const atoms = line.atoms;
    const lastInk = atoms.reduce((k, a, i) => (!a.space && (a.text || a.image) ? i : k), -1);
    let cursor = 0;
    // Margins and widths in 1/64 px, the browser's own unit, so that no rounding adds up along the line.
    const flow = (xPt: number, widthPt: number): Styles => {
      const x = Math.round(xPt * this.s * 64) / 64;
      const w = Math.round(Math.max(0, widthPt) * this.s * 64) / 64;
      const at = x - cursor;
      cursor = x + w;
      return { display: "inline-block", verticalAlign: "top", marginLeft: `${+at.toFixed(6)}px`, width: `${+w.toFixed(6)}px` };
    };
    for (let i = 0; i < atoms.length; i++) {
      const a = atoms[i];
      if (a.image) {
        this.image(a, base, el);
        continue;
      }
      if (a.space) {
        const f = a.fmt;
        if (i < lastInk && f && ((f.underline && !f.underline.wordsOnly) || f.strike)) {
          const sp = this.el("span", "sd-space", { ...flow(a.xPt, a.widthPt), marginTop: this.px(base - 0.8 * a.sizePt), fontSize: this.px(a.sizePt), lineHeight: "1" }, el);
          this.decorate(sp, a);
          sp.textContent = " ";
        }
        continue;
      }
      if (!a.text) continue;
      const run = this.run(atoms, i);
      this.atom(a, base, el, flow, run);
      i = run.end - 1;
    }
  }

  // Following CJK characters go into one span when the browser would place each where the layout did: the
  // same formatting, each a single character a full em wide in the layout's face (as in any CJK face the
  // browser may take for it), each starting where the one before ends, and every widening (a justified line)
  // the same, which becomes the span's letter spacing. Latin words keep spans of their own, so a browser
  // face of other widths cannot move what follows them. A page of CJK text is then a few spans a line
  // instead of one per character, which is most of what building and laying out a scrolled-in page costs.
  // Bold is left out: a face without a bold one is emboldened by the browser, which widens every character.
  run(atoms: Atom[], i: number): { end: number; text: string; widthPt: number; spreadPt: number } {
    const a = atoms[i];
    const one = { end: i + 1, text: a.text, widthPt: a.widthPt, spreadPt: 0 };
    const reg = this.o.registry;
    const f = a.fmt;
    if (!reg || (f && (f.bold || f.vertAlign || f.scaleX || f.letterSpacingPt || f.caps || f.smallCaps || f.positionPt))) return one;
    const EPS = 1e-4;
    // The atom's widening beyond a full em, or undefined when it may not join.
    const extra = (x: Atom): number | undefined => {
      if (x.space || x.image || x.box || x.shiftLeftPt || !x.text || x.fmt !== f || x.sizePt !== a.sizePt || x.fontFamily !== a.fontFamily) return undefined;
      const cp = x.text.codePointAt(0)!;
      if (x.text.length !== (cp > 0xffff ? 2 : 1) || !isEastAsianScript(cp)) return undefined;
      const k = x.fontFamily + "\u0001" + cp;
      let em = this.fullEm.get(k);
      if (em === undefined) {
        const m = reg.resolveForCodepoint(x.fontFamily, cp);
        em = !!m && Math.abs(m.advanceWidthPt(cp, 1000) - 1000) < 1e-3;
        this.fullEm.set(k, em);
      }
      return em ? x.widthPt - x.sizePt : undefined;
    };
    let lastExtra = extra(a);
    if (lastExtra === undefined) return one;
    let spread: number | undefined;
    let end = i + 1;
    let text = a.text;
    let right = a.xPt + a.widthPt;
    for (; end < atoms.length; end++) {
      const b = atoms[end];
      const e = extra(b);
      if (e === undefined || Math.abs(b.xPt - right) > EPS) break;
      // The atom before becomes an inner one: its widening must be the run's letter spacing. The last one's
      // only moves what follows the span, which has a place of its own.
      if (spread !== undefined && Math.abs(lastExtra - spread) > EPS) break;
      spread = spread ?? lastExtra;
      lastExtra = e;
      text += b.text;
      right = b.xPt + b.widthPt;
    }
    return { end, text, widthPt: right - a.xPt, spreadPt: spread ?? 0 };
  }

  decorate(sp: HTMLElement, a: Atom): void {
    const f = a.fmt;
    if (!f) return;
    const st = sp.style;
    const deco: string[] = [];
    if (f.underline) {
      deco.push("underline");
      st.textDecorationStyle = f.underline.css === "double" || f.underline.css === "dotted" || f.underline.css === "dashed" || f.underline.css === "wavy" ? f.underline.css : "solid";
      const c = hex(f.underline.color);
      if (c) st.textDecorationColor = c;
      if (f.underline.heavy) st.textDecorationThickness = `${Math.max(1.5, 0.1 * a.sizePt * this.s).toFixed(2)}px`;
    }
    if (f.strike && !f.underline) {
      deco.push("line-through");
      if (f.strike === "double") st.textDecorationStyle = "double";
    }
    if (deco.length) st.textDecorationLine = deco.join(" ");
  }

  atom(a: Atom, base: number, parent: HTMLElement, flow: (xPt: number, widthPt: number) => Styles, run?: { text: string; widthPt: number; spreadPt: number }): void {
    const f = a.fmt ?? {};
    const m = f.vertAlign ? a.sizePt * 0.65 : a.sizePt;
    let top = base - 0.8 * m;
    if (f.vertAlign === "super") top -= 0.33 * a.sizePt;
    if (f.vertAlign === "sub") top += 0.14 * a.sizePt;
    if (f.positionPt) top -= f.positionPt;
    const families = this.o.registry ? this.o.registry.cssFamilies(a.fontFamily, a.text) : [a.fontFamily];
    const sp = this.el(
      "span",
      "sd-atom",
      { ...flow(a.xPt - (a.shiftLeftPt ?? 0), run?.widthPt ?? a.widthPt), marginTop: this.px(top), fontSize: this.px(m), lineHeight: "1", fontFamily: families.map(quotedFamily).join(", ") },
      parent,
    );
    const st = sp.style;
    if (f.bold) st.fontWeight = "bold";
    if (f.italic) st.fontStyle = "italic";
    const c = hex(f.color);
    if (c) st.color = c;
    const bg = hex(f.highlight) ?? hex(f.shd);
    if (bg) st.background = bg;
    if (f.caps) st.textTransform = "uppercase";
    if (f.smallCaps) st.fontVariant = "small-caps";
    if (f.letterSpacingPt) st.letterSpacing = this.px(f.letterSpacingPt);
    else if (run && Math.abs(run.spreadPt) > 1e-4) st.letterSpacing = this.px(run.spreadPt);
    if (run && run.text !== a.text) {
      // Inside a span of several atoms the browser must not move characters on its own.
      st.fontKerning = "none";
      (st as unknown as Record<string, string>).textAutospace = "no-autospace";
      (st as unknown as Record<string, string>).textSpacingTrim = "space-all";
    }
    const shadow = f.shadow ? hex(f.shadow.color) : undefined;
    if (shadow && f.shadow) st.textShadow = `${this.px(f.shadow.dxPt)} ${this.px(f.shadow.dyPt)} 0 ${shadow}`;
    if (f.scaleX) {
      st.transform = `scaleX(${f.scaleX})`;
      st.transformOrigin = "left bottom";
    }
    this.decorate(sp, a);
    const text = run?.text ?? a.text;
    if (f.underline && f.strike) {
      const inner = this.el("span", null, { textDecorationLine: "line-through" }, sp);
      inner.textContent = text;
    } else sp.textContent = text;
  }

  image(a: Atom, base: number, parent: HTMLElement): void {
    const img = a.image!;
    if (!SAFE_IMG.test(img.src)) return;
    const box = { position: "absolute", left: this.px(a.xPt), top: this.px(base - img.heightPt), width: this.px(img.widthPt), height: this.px(img.heightPt) };
    const turns: string[] = [];
    if (img.rotDeg) turns.push(`rotate(${+img.rotDeg.toFixed(3)}deg)`);
    if (img.flipH || img.flipV) turns.push(`scale(${img.flipH ? -1 : 1}, ${img.flipV ? -1 : 1})`);
    const c = img.crop;
    let holder = parent;
    let st: Styles = box;
    if (c) {
      holder = this.el("div", "sd-img", { ...box, overflow: "hidden" }, parent);
      const sx = 1 / Math.max(0.01, 1 - c.l - c.r);
      const sy = 1 / Math.max(0.01, 1 - c.t - c.b);
      const w = img.widthPt * sx;
      const h = img.heightPt * sy;
      st = { position: "absolute", left: this.px(-c.l * w), top: this.px(-c.t * h), width: this.px(w), height: this.px(h) };
    }
    if (turns.length) {
      const target = c ? holder.style : st;
      (target as Record<string, string>).transform = turns.join(" ");
      (target as Record<string, string>).transformOrigin = "center center";
    }
    const e = this.el("img", c ? null : "sd-img", st, holder) as HTMLImageElement;
    e.setAttribute("src", img.src);
    e.setAttribute("alt", "");
  }

  skin(s: Skin, p: Page, parent: HTMLElement): void {
    const fill = hex(s.fill?.color);
    const colour = fill && s.fill?.alpha !== undefined && s.fill.alpha < 100000 ? fill + Math.round((s.fill.alpha / 100000) * 255).toString(16).padStart(2, "0") : fill;
    const lc = hex(s.line?.color);
    const lw = Math.max(0.5, (s.line?.widthPt ?? 0.75) * this.s);
    const dash = s.line?.dash ?? "solid";
    const lstyle = /dot/i.test(dash) ? "dotted" : dash !== "solid" ? "dashed" : "solid";
    const stroke = lc ? `${lw.toFixed(2)}px ${lstyle} ${lc}` : undefined;
    if (!colour && !stroke) return;
    const x = p.geometry.marginLeftPt + s.xPt;
    if (s.preset === "line") {
      if (!stroke) return;
      const e = this.el("div", "sd-shape-line", { position: "absolute", left: this.px(x), top: this.px(s.yPt), width: this.px(s.widthPt), height: this.px(s.heightPt) }, parent);
      if (s.widthPt >= s.heightPt) e.style.borderTop = stroke;
      else e.style.borderLeft = stroke;
      if (s.rot) e.style.transform = `rotate(${s.rot / 60000}deg)`;
      return;
    }
    const e = this.el("div", "sd-shape", { position: "absolute", left: this.px(x), top: this.px(s.yPt), width: this.px(s.widthPt), height: this.px(s.heightPt), boxSizing: "border-box" }, parent);
    if (colour) e.style.background = colour;
    if (stroke) e.style.border = stroke;
    if (s.preset === "ellipse") e.style.borderRadius = "50%";
    else if (s.preset === "roundRect" || s.preset === "round2SameRect") e.style.borderRadius = this.px(Math.min(s.widthPt, s.heightPt) / 6);
    if (s.rot) e.style.transform = `rotate(${s.rot / 60000}deg)`;
  }

  table(t: TableLayout, x: number, y: number, parent: HTMLElement): void {
    const nrow = t.source.rows.length;
    const ncol = t.columnWidthsPt.length;
    for (const r of t.rows) {
      for (const c of r.cells) this.cell(t, c, r.gapPt, x, y, nrow, ncol, parent);
    }
  }

  cell(t: TableLayout, c: CellLayout, gap: number, x: number, y: number, nrow: number, ncol: number, parent: HTMLElement): void {
    const box = this.el(
      "div",
      "sd-cell",
      { position: "absolute", left: this.px(x + c.xPt), top: this.px(y + c.yPt - gap), width: this.px(c.widthPt), height: this.px(c.heightPt + gap), boxSizing: "border-box" },
      parent,
    );
    const last = c.row + c.rowSpan - 1;
    for (const k of ["top", "bottom", "left", "right"] as const) {
      const v = this.border(edgeBorder(t.source, c.source, k, c.row === 0, last === nrow - 1, c.col === 0, c.col + c.colSpan >= ncol));
      if (v) (box.style as unknown as Record<string, string>)["border" + k[0].toUpperCase() + k.slice(1)] = v;
    }
    const fill = c.source.tcPr.shading && c.source.tcPr.shading.fill !== "auto" ? hex(c.source.tcPr.shading.fill) : undefined;
    if (fill) box.style.background = fill;
    const free = Math.max(0, c.heightPt - c.contentHeightPt);
    let cy = y + c.yPt + c.margins.top + (c.vAlign === "center" ? free / 2 : c.vAlign === "bottom" ? free : 0);
    const cx = x + c.xPt + c.margins.left;
    for (const b of c.content) {
      if (b.kind === "paragraph") {
        cy += b.layout.spaceBeforePt;
        for (const l of b.layout.lines) {
          this.line(l, cx, cy, parent);
          cy += l.metrics.heightPt;
        }
        cy += b.layout.spaceAfterPt;
      } else {
        this.table(b.layout, cx + b.layout.offsetXPt, cy, parent);
        cy += b.layout.totalHeightPt;
      }
    }
  }
}

// One page drawn into `container` a piece per call of the answer, which says whether more is left.
export function pageStepper(page: Page, container: HTMLElement, options: RenderOptions = {}): () => boolean {
  container.className = container.className.includes("sd-v2-root") ? container.className : (container.className + " sd-v2-root").trim();
  while (container.firstChild) container.removeChild(container.firstChild);
  const steps = new Painter(options).pageSteps(page, container);
  let done = false;
  return () => {
    if (!done) done = !!steps.next().done;
    return !done;
  };
}

export function renderPages(pages: Page[], container: HTMLElement, options: RenderOptions = {}): void {
  container.className = container.className.includes("sd-v2-root") ? container.className : (container.className + " sd-v2-root").trim();
  while (container.firstChild) container.removeChild(container.firstChild);
  const p = new Painter(options);
  for (const pg of pages) p.page(pg, container);
}
