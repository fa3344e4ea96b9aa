// Flowing the resolved document into pages: section geometry and columns,
// page and column breaks, keep rules, widow control, table fragments with
// repeated header rows, footnotes, endnotes, headers and footers with their
// page-number fields.
import type { FontRegistry } from "./fonts";
import { imageOf, isInlineVmlBox, layoutParagraph, type LayoutContext, type Line, type ParagraphLayout, type WrapRect } from "./layout";
import { floatPosition, floatRect, hasVmlPictures, measureInlineBoxes, placeFloats, placeShapes, placeTextBoxes, placeVmlPictures, textBoxesOf, type Skin } from "./place";
import type { Block, Border, Doc, Drawing, NoteProps, ParaChild, Paragraph, Run, SectProps, Section, Table } from "./model";
import { formatNumber } from "./numfmt";
import { layoutTable, splitRow, stackRows, type RowLayout, type TableLayout } from "./table";

export interface PaginateOptions {
  registry: FontRegistry;
  defaultSizePt: number;
  defaultFontFamily: string;
  media?: Doc["media"];
  splitRowsInPage?: boolean;
}

export interface Geometry {
  pageWidthPt: number;
  pageHeightPt: number;
  marginLeftPt: number;
  marginRightPt: number;
  marginTopPt: number;
  marginBottomPt: number;
  headerDistPt: number;
  footerDistPt: number;
  contentWidthPt: number;
  contentTopPt: number;
  contentBottomPt: number;
  contentHeightPt: number;
}

// `zKey`: drawing order (absent: the level of the text); `picture`: a floating picture's own block.
export type PlacedBlock =
  | { kind: "paragraph"; source: Paragraph; lines: { line: Line; yPt: number }[]; colLeftPt: number; noteMark?: string; zKey?: number; picture?: boolean }
  | { kind: "table"; source: Table; yPt: number; heightPt: number; layout: TableLayout; colLeftPt: number; zKey?: number; picture?: undefined };

export interface Page {
  index: number;
  pageNumber: number;
  displayNumber: string;
  sectionIndex: number;
  geometry: Geometry;
  blocks: PlacedBlock[];
  headerBlocks?: PlacedBlock[];
  footerBlocks?: PlacedBlock[];
  footnoteBlocks?: PlacedBlock[];
  footnoteTopPt?: number;
  endnoteTopPt?: number;
  docGrid?: SectProps["docGrid"];
  pageBorders?: { top?: Border; bottom?: Border; left?: Border; right?: Border };
  // Shapes drawn before block `zSeq`; rectangles (x from the left margin) text wraps around.
  shapeLayer?: Skin[];
  wrapRects?: WrapRect[];
}

export function geometryOf(s: SectProps, H: number, F: number): Geometry {
  const ps = s.pageSize ?? { widthTwip: 11906, heightTwip: 16838 };
  const pm = s.pageMargins ?? { topTwip: 1440, rightTwip: 1440, bottomTwip: 1440, leftTwip: 1440 };
  const w = ps.widthTwip / 20;
  const h = ps.heightTwip / 20;
  const top = pm.topTwip / 20;
  const bottom = pm.bottomTwip / 20;
  const hd = (pm.headerTwip ?? 720) / 20;
  const fd = (pm.footerTwip ?? 720) / 20;
  const contentTop = H > 0 ? Math.max(top, hd + H) : top;
  const contentBottom = h - (F > 0 ? Math.max(bottom, fd + F) : bottom);
  return {
    pageWidthPt: w,
    pageHeightPt: h,
    marginLeftPt: pm.leftTwip / 20,
    marginRightPt: pm.rightTwip / 20,
    marginTopPt: top,
    marginBottomPt: bottom,
    headerDistPt: hd,
    footerDistPt: fd,
    contentWidthPt: Math.max(1, w - pm.leftTwip / 20 - pm.rightTwip / 20),
    contentTopPt: contentTop,
    contentBottomPt: contentBottom,
    contentHeightPt: Math.max(1, contentBottom - contentTop),
  };
}

export function columnsOf(s: SectProps, g: Geometry): { leftPt: number; widthPt: number }[] {
  const c = s.columns;
  const count = Math.max(1, Math.floor(c?.num ?? 1) || 1);
  if (count === 1) return [{ leftPt: 0, widthPt: g.contentWidthPt }];
  if (c && c.equalWidth === false && c.cols.length >= count) {
    const out: { leftPt: number; widthPt: number }[] = [];
    let x = 0;
    for (let i = 0; i < count; i++) {
      const w = Math.max(1, (c.cols[i].widthTwip ?? 0) / 20);
      out.push({ leftPt: x, widthPt: w });
      x += w + (c.cols[i].spaceTwip ?? 0) / 20;
    }
    return out;
  }
  const gap = (c?.spaceTwip ?? 720) / 20;
  const w = (g.contentWidthPt - gap * (count - 1)) / count;
  if (w <= 1) return [{ leftPt: 0, widthPt: g.contentWidthPt }];
  return Array.from({ length: count }, (_, i) => ({ leftPt: i * (w + gap), widthPt: w }));
}

// The first word of a field instruction, upper-cased: PAGE, NUMPAGES, TOC, …
export function fieldName(instruction: string): string {
  return (instruction.trim().split(/\s+/)[0] ?? "").toUpperCase();
}

// The first \* switch that is not MERGEFORMAT or CHARFORMAT.
export function formatSwitch(instruction: string): string | undefined {
  const re = /\\\*\s*([A-Za-z]+)/g;
  for (let m = re.exec(instruction); m; m = re.exec(instruction)) {
    const u = m[1].toUpperCase();
    if (u !== "MERGEFORMAT" && u !== "CHARFORMAT") return m[1];
  }
  return undefined;
}

export function pageFieldText(instruction: string, page: number, total: number, sectionFmt: string | undefined): string | undefined {
  const name = fieldName(instruction);
  if (name !== "PAGE" && name !== "NUMPAGES") return undefined;
  const sw = formatSwitch(instruction);
  const n = name === "PAGE" ? page : total;
  if (sw) {
    const l = sw.toLowerCase();
    const upper = sw === sw.toUpperCase();
    if (l === "arabic") return String(n);
    if (l === "roman") return formatNumber(n, upper ? "upperRoman" : "lowerRoman");
    if (l === "alphabetic") return formatNumber(n, upper ? "upperLetter" : "lowerLetter");
  }
  return name === "PAGE" ? formatNumber(n, sectionFmt) : String(n);
}

function runsOf(children: ParaChild[], out: Run[] = []): Run[] {
  for (const c of children) {
    if (c.kind === "run") out.push(c.run);
    else if (c.kind === "hyperlink") out.push(...c.hyperlink.children);
  }
  return out;
}

function noteRefs(p: Paragraph, kind: "footnoteReference" | "endnoteReference"): number[] {
  const ids: number[] = [];
  for (const r of runsOf(p.children)) for (const c of r.content) if (c.kind === kind) ids.push(c.id);
  return ids;
}

function visibleContent(p: Paragraph): boolean {
  const scan = (cs: ParaChild[]): boolean =>
    cs.some((c) => {
      if (c.kind === "run") return c.run.content.some((x) => (x.kind === "text" && x.text !== "") || x.kind === "drawing" || x.kind === "sym" || x.kind === "tab");
      if (c.kind === "hyperlink") return c.hyperlink.children.some((r) => scan([{ kind: "run", run: r }]));
      if (c.kind === "ins" || c.kind === "moveTo") return scan(c.children);
      if (c.kind === "field") return scan(c.field.result);
      if (c.kind === "simpleField") return c.simpleField.result.some((r) => scan([{ kind: "run", run: r }]));
      return false;
    });
  return scan(p.children);
}

export function layoutFlow(blocks: Block[], ctx: LayoutContext, width: number): { placed: PlacedBlock[]; heightPt: number } {
  const w = width > 1 ? width : ctx.columnWidthPt;
  const placed: PlacedBlock[] = [];
  let y = 0;
  for (const b of blocks) {
    if (b.kind === "table") {
      const tl = layoutTable(b, { ...ctx, columnWidthPt: w, availWidthPt: w });
      placed.push({ kind: "table", source: b, yPt: y, heightPt: tl.totalHeightPt, layout: tl, colLeftPt: tl.offsetXPt });
      y += tl.totalHeightPt;
    } else {
      const pl = layoutParagraph(b, { ...ctx, columnWidthPt: w });
      y += pl.spaceBeforePt;
      const lines = pl.lines.map((line) => {
        const e = { line, yPt: y };
        y += line.metrics.heightPt;
        return e;
      });
      placed.push({ kind: "paragraph", source: b, lines, colLeftPt: 0 });
      y += pl.spaceAfterPt;
    }
  }
  return { placed, heightPt: y };
}

function shiftPlaced(b: PlacedBlock, dy: number): PlacedBlock {
  if (b.kind === "table") return { ...b, yPt: b.yPt + dy };
  return { ...b, lines: b.lines.map((l) => ({ ...l, yPt: l.yPt + dy })) };
}

function blockTop(b: PlacedBlock): number {
  return b.kind === "table" ? b.yPt : b.lines[0]?.yPt ?? 0;
}

function blockBottom(b: PlacedBlock): number {
  if (b.kind === "table") return b.yPt + b.heightPt;
  const l = b.lines[b.lines.length - 1];
  return l ? l.yPt + l.line.metrics.heightPt : 0;
}

interface NotePlan {
  footnote: Map<number, string>;
  endnote: Map<number, string>;
  endnotesBySection: number[][];
  endnotePos: "sectEnd" | "docEnd";
}

function planNotes(doc: Doc): NotePlan {
  const fnKnown = new Set((doc.footnotes?.notes ?? []).filter((n) => !n.type).map((n) => n.id));
  const enKnown = new Set((doc.endnotes?.notes ?? []).filter((n) => !n.type).map((n) => n.id));
  const plan: NotePlan = { footnote: new Map(), endnote: new Map(), endnotesBySection: [], endnotePos: "docEnd" };
  let fc = 0;
  let ec = 0;
  const eff = (base: NoteProps | undefined, own: NoteProps | undefined): NoteProps => ({ ...(base ?? {}), ...(own ?? {}) });
  const collect = (blocks: Block[], fn: number[], en: number[]) => {
    for (const b of blocks) {
      if (b.kind === "paragraph") {
        fn.push(...noteRefs(b, "footnoteReference"));
        en.push(...noteRefs(b, "endnoteReference"));
      } else for (const r of b.rows) for (const c of r.cells) collect(c.content, fn, en);
    }
  };
  let decided: "sectEnd" | "docEnd" | undefined;
  for (const s of doc.body) {
    const fp = eff(doc.settings?.footnotePr, s.sectPr.footnotePr);
    const ep = eff(doc.settings?.endnotePr, s.sectPr.endnotePr);
    if (fp.numRestart === "eachSect") fc = 0;
    if (ep.numRestart === "eachSect") ec = 0;
    const fn: number[] = [];
    const en: number[] = [];
    collect(s.blocks, fn, en);
    for (const id of fn)
      if (fnKnown.has(id) && !plan.footnote.has(id)) plan.footnote.set(id, formatNumber((fp.numStart ?? 1) + fc++, fp.numFmt ?? "decimal"));
    const secEn: number[] = [];
    for (const id of en)
      if (enKnown.has(id) && !plan.endnote.has(id)) {
        plan.endnote.set(id, formatNumber((ep.numStart ?? 1) + ec++, ep.numFmt ?? "lowerRoman"));
        secEn.push(id);
      }
    plan.endnotesBySection.push(secEn);
    const pos = s.sectPr.endnotePr?.pos;
    if (!decided && (pos === "sectEnd" || pos === "docEnd")) decided = pos;
  }
  plan.endnotePos = decided ?? (doc.settings?.endnotePr?.pos === "sectEnd" ? "sectEnd" : "docEnd");
  return plan;
}

export function paginate(doc: Doc, opts: PaginateOptions): Page[] {
  const plan = planNotes(doc);
  const baseCtx: LayoutContext = {
    columnWidthPt: 1,
    registry: opts.registry,
    defaultSizePt: opts.defaultSizePt,
    defaultFontFamily: opts.defaultFontFamily,
    media: doc.media,
    compressPunctuation: (doc.styles?.docDefaults.rPrDefault?.kernHalfPt ?? 0) > 0,
    defaultTabStopPt: doc.settings?.defaultTabStopTwip !== undefined ? doc.settings.defaultTabStopTwip / 20 : undefined,
    noteNumbers: { footnote: plan.footnote, endnote: plan.endnote },
  };
  const fnById = new Map((doc.footnotes?.notes ?? []).filter((n) => !n.type).map((n) => [n.id, n]));
  const enById = new Map((doc.endnotes?.notes ?? []).filter((n) => !n.type).map((n) => [n.id, n]));
  const pages: Page[] = [];
  const pageFootnotes = new Map<Page, number[]>();
  const placedFootnotes = new Set<number>();

  let page!: Page;
  let y = 0;
  let colIdx = 0;
  let cols: { leftPt: number; widthPt: number }[] = [];
  let geom!: Geometry;
  let sect!: Section;
  let sectIndex = 0;
  let prevAfter = 0;
  let reserve = 0;
  let pageNumber = 0;
  let grid: SectProps["docGrid"];

  const sectionCtx = (): LayoutContext => ({ ...baseCtx, docGrid: grid });

  const footnoteHeight = (ids: number[], g: Geometry): number => {
    let h = 0;
    for (const id of ids) {
      const n = fnById.get(id);
      if (!n) continue;
      h += layoutFlow(n.content, { ...sectionCtx(), columnWidthPt: g.contentWidthPt, currentNoteMark: plan.footnote.get(id) }, g.contentWidthPt).heightPt;
    }
    return h;
  };

  const placeFootnotes = (p: Page) => {
    const ids = pageFootnotes.get(p) ?? [];
    if (!ids.length) return;
    const blocks: PlacedBlock[] = [];
    let h = 0;
    for (const id of ids) {
      const n = fnById.get(id);
      if (!n) continue;
      const f = layoutFlow(n.content, { ...baseCtx, docGrid: p.docGrid, columnWidthPt: p.geometry.contentWidthPt, currentNoteMark: plan.footnote.get(id) }, p.geometry.contentWidthPt);
      for (const b of f.placed) blocks.push(shiftPlaced(b, h));
      h += f.heightPt;
    }
    if (!blocks.length) return;
    const top = p.geometry.contentBottomPt - h;
    p.footnoteBlocks = blocks.map((b) => shiftPlaced(b, top));
    p.footnoteTopPt = top - 4;
  };

  const newPage = (startNumber?: number) => {
    if (page) placeFootnotes(page);
    pageNumber = startNumber ?? pageNumber + 1;
    page = { index: pages.length, pageNumber, displayNumber: "", sectionIndex: sectIndex, geometry: geom, blocks: [] };
    if (grid) page.docGrid = grid;
    pages.push(page);
    pageFootnotes.set(page, []);
    y = geom.contentTopPt;
    colIdx = 0;
    reserve = 0;
  };

  const nextColumnOrPage = () => {
    if (colIdx + 1 < cols.length) {
      colIdx++;
      y = geom.contentTopPt;
    } else newPage();
  };

  const bottom = () => geom.contentBottomPt - reserve;
  const colLeft = () => cols[colIdx].leftPt;

  // Moves the trailing keep-with-next paragraphs of the previous page to the top of this (empty) page.
  const pullKeepNext = () => {
    if (pages.length < 2 || page.blocks.length || colIdx !== 0) return;
    const prev = pages[pages.length - 2];
    let k = prev.blocks.length;
    while (k > 1) {
      const b = prev.blocks[k - 1];
      if (b.kind === "paragraph" && b.source.pPr.keepNext) k--;
      else break;
    }
    if (k === prev.blocks.length) return;
    const moved = prev.blocks.splice(k);
    const dy = geom.contentTopPt - blockTop(moved[0]);
    for (const b of moved) page.blocks.push(shiftPlaced(b, dy));
    y = blockBottom(page.blocks[page.blocks.length - 1]);
  };

  // A page (or first column) holding nothing but the empty line that a page break at the end of the previous
  // page's last paragraph carried over. It counts as empty for page-break-before: Word and LibreOffice keep
  // such a paragraph mark on the break's line, so a chapter heading after the break starts on this page.
  const onlyCarriedBreak = () =>
    colIdx === 0 &&
    pages.length > 1 &&
    !page.shapeLayer?.length &&
    !page.wrapRects?.length &&
    !pageFootnotes.get(page)?.length &&
    page.blocks.every((b) => b.kind === "paragraph" && !b.picture && b.lines[0]?.line.breakBefore === "page" && b.lines.every((l) => !l.line.atoms.length));

  // The carried-over empty lines go back to the end of the previous page, beside the break, and this page
  // starts at its top again.
  const returnCarriedBreak = () => {
    const prev = pages[pages.length - 2];
    for (const b of page.blocks) {
      if (b.kind !== "paragraph") continue;
      const last = prev.blocks[prev.blocks.length - 1];
      const at = last ? blockBottom(last) : prev.geometry.contentTopPt;
      const lines = b.lines.map((l) => ({ line: l.line, yPt: at + l.yPt - b.lines[0].yPt }));
      if (last && last.kind === "paragraph" && last.source === b.source) last.lines.push(...lines);
      else prev.blocks.push({ ...b, lines, colLeftPt: last?.kind === "paragraph" ? last.colLeftPt : b.colLeftPt });
    }
    page.blocks = [];
    y = geom.contentTopPt;
  };

  // Text-box content: laid out in its own width, else the page's content width.
  const boxFlow = (blocks: Block[], width: number) => layoutFlow(blocks, { ...sectionCtx(), columnWidthPt: geom.contentWidthPt }, width > 1 ? width : geom.contentWidthPt);

  const placeParagraph = (p: Paragraph, noteMark?: string) => {
    const ids = noteRefs(p, "footnoteReference").filter((id) => fnById.has(id) && !placedFootnotes.has(id));
    if (ids.length) {
      const list = pageFootnotes.get(page)!;
      for (const id of ids) {
        list.push(id);
        placedFootnotes.add(id);
      }
      reserve = Math.min(footnoteHeight(list, geom) + 8, Math.max(0, geom.contentBottomPt - y));
    }
    const paraCtx: LayoutContext = { ...sectionCtx(), columnWidthPt: cols[colIdx].widthPt, currentNoteMark: noteMark };
    const boxHeights = measureInlineBoxes(p, boxFlow, isInlineVmlBox);
    if (boxHeights) paraCtx.inlineBoxHeights = boxHeights;
    let pl: ParagraphLayout = layoutParagraph(p, paraCtx);
    if (p.pPr.pageBreakBefore && page.blocks.length) {
      if (onlyCarriedBreak()) returnCarriedBreak();
      else newPage();
    }
    const reducedBefore = () => Math.max(0, pl.spaceBeforePt - prevAfter);
    y += reducedBefore();
    if (page.wrapRects?.length || pl.floats.length) {
      // Laid out again around the page's floating pictures and its own.
      const top = y;
      const own = pl.floats
        .filter((f) => f.wrap === "square" || f.wrap === "tight" || f.wrap === "through")
        .map((f) => {
          const at = floatPosition(f, page, top);
          return floatRect(f, at.x, at.y);
        });
      const dx = colLeft() + pl.leftIndentPt;
      const rects = [...(page.wrapRects ?? []), ...own].map((r) => ({ x0: r.x0 - dx, x1: r.x1 - dx, y0: r.y0 - top, y1: r.y1 - top }));
      if (rects.length) pl = layoutParagraph(p, { ...paraCtx, wrapRects: rects });
    }
    const widow = p.pPr.widowControl !== false && !p.pPr.keepLines;
    const lines = pl.lines;
    const full = (a: number, b: number) => lines.slice(a, b).reduce((s, l) => s + l.metrics.heightPt, 0);
    const moveOn = () => {
      nextColumnOrPage();
      pullKeepNext();
      y += reducedBefore();
    };
    if (widow && lines.length >= 2 && page.blocks.length && y + full(0, 2) > bottom()) moveOn();
    else if (p.pPr.keepLines && page.blocks.length && y + full(0, lines.length) > bottom()) moveOn();
    let pending: { line: Line; yPt: number }[] = [];
    let placedAny = false;
    const flush = () => {
      if (!pending.length) return;
      page.blocks.push({ kind: "paragraph", source: p, lines: pending, colLeftPt: colLeft(), ...(noteMark ? { noteMark } : {}) });
      pending = [];
      placedAny = true;
    };
    for (let i = 0; i < lines.length; i++) {
      const line = lines[i];
      if (line.breakBefore && (pending.length || page.blocks.length)) {
        flush();
        if (line.breakBefore === "column") nextColumnOrPage();
        else newPage();
      }
      const fits = y + Math.min(line.metrics.heightPt, line.metrics.baselinePt - line.metrics.descentPt) <= bottom() + 1e-6;
      if (!fits && (pending.length || page.blocks.length)) {
        if (widow && i === lines.length - 1 && pending.length >= 1 && pending.length + (placedAny ? 1 : 0) >= 1) {
          const back = pending.pop()!;
          flush();
          nextColumnOrPage();
          if (!pending.length && !placedAny) pullKeepNext();
          pending.push({ line: back.line, yPt: y });
          y += back.line.metrics.heightPt;
        } else {
          const nothingPending = !pending.length;
          flush();
          nextColumnOrPage();
          if (nothingPending) {
            pullKeepNext();
            if (!placedAny) y += reducedBefore();
          }
        }
      }
      pending.push({ line, yPt: y });
      y += line.metrics.heightPt;
    }
    flush();
    placeDrawings(p, pl);
    y += pl.spaceAfterPt;
    prevAfter = pl.spaceAfterPt;
  };

  // The paragraph's floating pictures, shapes and text boxes, on the page its last lines went to.
  const placeDrawings = (p: Paragraph, pl: ParagraphLayout) => {
    const boxes = textBoxesOf(p);
    if (!pl.floats.length && !p.decorations.length && !boxes.length && !hasVmlPictures(p)) return;
    let top = y;
    for (let i = page.blocks.length - 1; i >= 0; i--) {
      const b = page.blocks[i];
      if (b.kind === "paragraph" && b.source === p) top = b.lines[0]?.yPt ?? top;
      else if (b.kind === "paragraph" && !b.picture) break;
    }
    const st = {
      page,
      paraTopPt: top,
      colLeftPt: colLeft(),
      flow: boxFlow,
      para: p,
      inlineBoxes: pl.inlineBoxes,
      image: (d: Drawing) => imageOf(d, sectionCtx().media),
    };
    placeFloats(st, pl.floats);
    placeShapes(st, p.decorations);
    placeVmlPictures(st, p);
    placeTextBoxes(st, boxes);
  };

  const placeTable = (t: Table) => {
    prevAfter = 0;
    const tl = layoutTable(t, { ...sectionCtx(), columnWidthPt: cols[colIdx].widthPt, availWidthPt: cols[colIdx].widthPt });
    const pos = t.tblPr.position;
    if (
      pos &&
      pos.tblpXTwip !== undefined &&
      pos.tblpYTwip !== undefined &&
      !pos.tblpXSpec &&
      !pos.tblpYSpec &&
      (pos.horzAnchor === "page" || pos.horzAnchor === "margin") &&
      (pos.vertAnchor === "page" || pos.vertAnchor === "margin")
    ) {
      const x = pos.horzAnchor === "page" ? pos.tblpXTwip / 20 - geom.marginLeftPt : pos.tblpXTwip / 20;
      const ty = pos.vertAnchor === "page" ? pos.tblpYTwip / 20 : geom.marginTopPt + pos.tblpYTwip / 20;
      page.blocks.push({ kind: "table", source: t, yPt: ty, heightPt: tl.totalHeightPt, layout: tl, colLeftPt: x });
      return;
    }
    let headerCount = 0;
    while (headerCount < t.rows.length && t.rows[headerCount].trPr.header) headerCount++;
    const headers = tl.rows.slice(0, headerCount);
    const headerH = headers.reduce((a, r) => a + r.heightPt, 0);
    const queue: RowLayout[] = tl.rows.slice(headerCount);
    let frag: RowLayout[] = [];
    const fragH = () => frag.reduce((a, r) => a + r.heightPt, 0);
    const placeFrag = () => {
      const rows = [...headers, ...frag];
      if (!frag.length && queue.length) return;
      const f = stackRows(tl, rows);
      page.blocks.push({ kind: "table", source: t, yPt: y, heightPt: f.totalHeightPt, layout: f, colLeftPt: colLeft() + tl.offsetXPt });
      y += f.totalHeightPt;
      frag = [];
    };
    if (!queue.length) {
      placeFrag();
      return;
    }
    while (queue.length) {
      const row = queue.shift()!;
      const room = bottom() - y - (frag.length ? headerH + fragH() : headerH);
      if (row.heightPt <= room + 1e-6) {
        frag.push(row);
        continue;
      }
      if (frag.length || page.blocks.length) {
        const cant = t.rows[row.index]?.trPr.cantSplit;
        const sp = opts.splitRowsInPage && !cant ? splitRow(row, room, true) : null;
        if (sp) {
          frag.push(sp.top);
          placeFrag();
          nextColumnOrPage();
          queue.unshift(sp.bottom);
        } else {
          if (frag.length) placeFrag();
          nextColumnOrPage();
          queue.unshift(row);
        }
        continue;
      }
      const sp = splitRow(row, bottom() - y - headerH, false);
      if (sp) {
        frag.push(sp.top);
        placeFrag();
        nextColumnOrPage();
        queue.unshift(sp.bottom);
      } else frag.push(row);
    }
    if (frag.length) placeFrag();
  };

  const headerHeights = (s: SectProps, g: Geometry): [number, number] => {
    const hh = (refs: SectProps["headerRefs"], parts: Doc["headers"]) => {
      let m = 0;
      for (const id of Object.values(refs ?? {})) {
        const part = parts?.[id];
        if (part) m = Math.max(m, layoutFlow(part.content, { ...baseCtx, columnWidthPt: g.contentWidthPt }, g.contentWidthPt).heightPt);
      }
      return m;
    };
    return [hh(s.headerRefs, doc.headers), hh(s.footerRefs, doc.footers)];
  };

  const placeEndnotes = (ids: number[]) => {
    const withContent = ids.filter((id) => enById.get(id)?.content.length);
    if (!withContent.length) return;
    if (page.endnoteTopPt === undefined) page.endnoteTopPt = y;
    y += 8;
    for (const id of withContent) {
      const mark = plan.endnote.get(id);
      for (const b of enById.get(id)!.content) {
        if (b.kind === "paragraph") placeParagraph(b, mark);
        else placeTable(b);
      }
    }
  };

  doc.body.forEach((s, si) => {
    sect = s;
    sectIndex = si;
    const [H, F] = headerHeights(s.sectPr, geometryOf(s.sectPr, 0, 0));
    geom = geometryOf(s.sectPr, H, F);
    grid = s.sectPr.docGrid;
    cols = columnsOf(s.sectPr, geom);
    if (si === 0) newPage(s.sectPr.pageNumbering?.start ?? 1);
    else if (s.sectPr.type !== "continuous") newPage(s.sectPr.pageNumbering?.start);
    else colIdx = 0;
    let blocks = s.blocks;
    if (s.sectPrOnParagraph && s.sectPr.type !== "continuous") {
      const last = blocks[blocks.length - 1];
      if (last && last.kind === "paragraph" && !visibleContent(last)) blocks = blocks.slice(0, -1);
    }
    for (const b of blocks) {
      if (b.kind === "paragraph") placeParagraph(b);
      else placeTable(b);
    }
    if (plan.endnotePos === "sectEnd") placeEndnotes(plan.endnotesBySection[si] ?? []);
  });
  if (plan.endnotePos === "docEnd") placeEndnotes(plan.endnotesBySection.flat());
  placeFootnotes(page);

  // Headers, footers, borders.
  const total = pages.length;
  const seenSection = new Set<number>();
  for (const p of pages) {
    const s = doc.body[p.sectionIndex].sectPr;
    const firstOfSection = !seenSection.has(p.sectionIndex);
    seenSection.add(p.sectionIndex);
    const fmt = s.pageNumbering?.fmt;
    p.displayNumber = formatNumber(p.pageNumber, fmt);
    const pick = (refs: SectProps["headerRefs"]): string | undefined => {
      if (firstOfSection && s.titlePage) return refs?.first;
      if (p.pageNumber % 2 === 0 && doc.settings?.evenAndOddHeaders) return refs?.even;
      return refs?.default;
    };
    const ctx: LayoutContext = { ...baseCtx, columnWidthPt: p.geometry.contentWidthPt, fieldValue: (ins) => pageFieldText(ins, p.pageNumber, total, fmt) };
    const hid = pick(s.headerRefs);
    const hp = hid ? doc.headers?.[hid] : undefined;
    if (hp) {
      const f = layoutFlow(hp.content, ctx, p.geometry.contentWidthPt);
      p.headerBlocks = f.placed.map((b) => shiftPlaced(b, p.geometry.headerDistPt));
    }
    const fid = pick(s.footerRefs);
    const fp = fid ? doc.footers?.[fid] : undefined;
    if (fp) {
      const f = layoutFlow(fp.content, ctx, p.geometry.contentWidthPt);
      p.footerBlocks = f.placed.map((b) => shiftPlaced(b, p.geometry.pageHeightPt - p.geometry.footerDistPt - f.heightPt));
    }
    const pb = s.pageBorders;
    if (pb && Object.values(pb.edges).some((e) => e && e.style !== "none" && e.style !== "nil")) {
      const d = pb.display ?? "allPages";
      if (d === "allPages" || (d === "firstPage" && firstOfSection) || (d === "notFirstPage" && !firstOfSection)) p.pageBorders = pb.edges;
    }
  }
  return pages;
}

// The text of a placed paragraph block (for navigation and the automation hook).
export function blockText(b: PlacedBlock): string {
  if (b.kind === "paragraph") return b.lines.map((l) => l.line.atoms.filter((a) => !a.space || a.text).map((a) => a.text).join("")).join("");
  return b.layout.rows.map((r) => r.cells.map((c) => c.content.map((x) => (x.kind === "paragraph" ? x.layout.lines.map((l) => l.atoms.map((a) => a.text).join("")).join("") : "")).join("")).join("\t")).join("\n");
}
