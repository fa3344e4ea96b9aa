import { describe, expect, it } from "vitest";
import { FontRegistry } from "./fonts";
import type { Block, Doc, ParaProps, Paragraph, RunContent, SectProps, Table } from "./model";
import { blockText, fieldName, formatSwitch, pageFieldText, paginate, type Page } from "./paginate";
import { layoutTable, splitRow } from "./table";

// Without fonts every Latin character is half the size wide and a line is as
// high as the size, so positions are exact: 10 pt text, 10 pt lines.
const OPTS = { registry: new FontRegistry(), defaultSizePt: 10, defaultFontFamily: "X", splitRowsInPage: true };

function p(text: string, pPr: ParaProps = {}, extra: RunContent[] = []): Paragraph {
  const content: RunContent[] = text ? [{ kind: "text", text, preserveSpace: true }, ...extra] : extra;
  return { kind: "paragraph", pPr, children: [{ kind: "run", run: { rPr: { sizeHalfPt: 20 }, content } }], decorations: [] };
}

// A page of 200 x 100 pt content: 20 lines of 10 pt, 40 characters per line.
const SMALL: SectProps = {
  pageSize: { widthTwip: 6000, heightTwip: 6000 },
  pageMargins: { topTwip: 1000, bottomTwip: 1000, leftTwip: 1000, rightTwip: 1000 },
};

function doc(blocks: Block[], sect: SectProps = SMALL, more: Partial<Doc> = {}): Doc {
  return { body: [{ sectPr: sect, blocks, sectPrOnParagraph: false }], ...more };
}

const words = (n: number) => Array.from({ length: n }, () => "abcdefghi").join(" ");
const texts = (pg: Page) => pg.blocks.map(blockText);

describe("pagination", () => {
  it("collapses space before against the previous space after, but not after a table", () => {
    const t: Table = { kind: "table", tblPr: {}, grid: [2000], rows: [{ trPr: {}, cells: [{ tcPr: {}, content: [p("x")] }] }] };
    const pages = paginate(doc([p("a", { spacing: { afterTwip: 240 } }), p("b", { spacing: { beforeTwip: 360 } }), t, p("c", { spacing: { beforeTwip: 360 } })]), OPTS);
    const [a, b, tb, c] = pages[0].blocks;
    if (a.kind !== "paragraph" || b.kind !== "paragraph" || c.kind !== "paragraph" || tb.kind !== "table") throw new Error("kinds");
    expect(b.lines[0].yPt - (a.lines[0].yPt + 10)).toBeCloseTo(18);
    expect(c.lines[0].yPt - (tb.yPt + tb.heightPt)).toBeCloseTo(18);
  });

  it("moves a paragraph whose first two lines do not fit, with its keep-with-next heading", () => {
    const filler = p(words(64)); // 16 lines
    const heading = p("heading", { keepNext: true });
    const body = p(words(12)); // 3 lines; at 17 lines used, only 2 lines would fit... place at line 18
    const pages = paginate(doc([filler, p("x"), heading, body]), OPTS);
    // 16 + 1 + 1 = 18 lines used; two lines of the body fit (19, 20) -> exactly two fit: stays.
    expect(pages.length).toBe(2);
    const pages2 = paginate(doc([filler, p("x"), p("y"), heading, body]), OPTS);
    // 19 lines used, only one fits: the body moves and pulls the heading along.
    expect(texts(pages2[1])[0]).toBe("heading");
    expect(texts(pages2[0])).toHaveLength(3);
  });

  it("leaves one line and moves two of a three-line paragraph when exactly two fit", () => {
    const pages = paginate(doc([p(words(72)), p(words(12))]), OPTS); // 18 lines, then 3
    const last = pages[0].blocks[1];
    expect(last.kind === "paragraph" && last.lines.length).toBe(1);
    const next = pages[1].blocks[0];
    expect(next.kind === "paragraph" && next.lines.length).toBe(2);
  });

  it("never leaves the first block of a page behind", () => {
    const pages = paginate(doc([p("h", { keepNext: true }), p(words(200))]), OPTS);
    expect(texts(pages[0])[0]).toBe("h");
  });

  it("handles page breaks before, inside and at the end of paragraphs", () => {
    const pages = paginate(
      doc([p("a", { pageBreakBefore: true }), p("b", {}, [{ kind: "break", type: "page" }, { kind: "text", text: "c", preserveSpace: false }]), p("d", {}, [{ kind: "break", type: "page" }])]),
      OPTS,
    );
    expect(pages.map(texts)).toEqual([["a", "b"], ["c", "d"], [""]]);
  });

  const brk = (text = ""): Paragraph => p(text, {}, [{ kind: "break", type: "page" }]);
  const chapter = (text: string) => p(text, { pageBreakBefore: true });
  // Page texts, and the top of each page's first block (SMALL's content starts at 50 pt).
  it.each<[string, Block[], string[][], number[]]>([
    ["a break, then a chapter heading: no blank page, the heading at the top", [p("a"), brk(), chapter("h"), p("b")], [["a", ""], ["h", "b"]], [50, 50]],
    ["a break after text, then a chapter heading", [brk("a"), chapter("h")], [["a"], ["h"]], [50, 50]],
    ["two breaks (a blank page meant), then a chapter heading", [p("a"), brk(), brk(), chapter("h")], [["a"], ["", ""], ["h"]], [50, 50, 50]],
    ["a break, then a plain paragraph below its empty line", [p("a"), brk(), p("b")], [["a"], ["", "b"]], [50, 50]],
    ["a break, text, then a chapter heading on a new page", [p("a"), brk(), p("b"), chapter("h")], [["a"], ["", "b"], ["h"]], [50, 50, 50]],
    ["a chapter heading alone", [p("a"), chapter("h")], [["a"], ["h"]], [50, 50]],
    ["a chapter heading first in the document", [chapter("h"), p("b")], [["h", "b"]], [50]],
  ])("page breaks and page-break-before: %s", (_, blocks, want, tops) => {
    const pages = paginate(doc(blocks), OPTS);
    expect(pages.map(texts)).toEqual(want);
    expect(pages.map((pg) => pg.blocks[0].kind === "paragraph" && pg.blocks[0].lines[0].yPt)).toEqual(tops);
  });

  it("keeps the empty line a break carried over below the page's last line when it goes back", () => {
    const pages = paginate(doc([p(words(8)), brk(), chapter("h")]), OPTS); // two lines, then the break
    const [text, mark] = pages[0].blocks;
    if (text.kind !== "paragraph" || mark.kind !== "paragraph") throw new Error("kinds");
    expect(mark.lines.map((l) => l.yPt)).toEqual([70]);
    expect(mark.lines[0].line.breakBefore).toBe("page");
    const [h] = pages[1].blocks;
    expect(h.kind === "paragraph" && h.lines[0].yPt).toBe(50);
  });

  it("numbers pages from the section start and picks even headers", () => {
    const hdr = (t: string) => ({ content: [p(t)] });
    const sect: SectProps = { ...SMALL, pageNumbering: { start: 5 }, headerRefs: { default: "d", even: "e" } };
    const pages = paginate(doc([p(words(100))], sect, { headers: { d: hdr("odd"), e: hdr("even") }, settings: { evenAndOddHeaders: true } }), OPTS);
    expect(pages.map((x) => x.pageNumber)).toEqual([5, 6]);
    expect(pages.map((x) => x.headerBlocks?.map(blockText).join(""))).toEqual(["odd", "even"]);
  });

  it("shows no header on a title page without a first-page header", () => {
    const sect: SectProps = { ...SMALL, titlePage: true, headerRefs: { default: "d" } };
    const pages = paginate(doc([p(words(100))], sect, { headers: { d: { content: [p("H")] } } }), OPTS);
    expect(pages[0].headerBlocks).toBeUndefined();
    expect(pages[1].headerBlocks?.map(blockText)).toEqual(["H"]);
  });

  it("fills PAGE and NUMPAGES fields in a footer, the export's one-run field included", () => {
    const field = (ins: string): Paragraph["children"][number] => ({
      kind: "field",
      field: { instruction: ins, result: [{ kind: "run", run: { rPr: {}, content: [{ kind: "text", text: "1", preserveSpace: false }] } }] },
    });
    const text = (t: string): Paragraph["children"][number] => ({ kind: "run", run: { rPr: {}, content: [{ kind: "text", text: t, preserveSpace: true }] } });
    const footer: Paragraph = { kind: "paragraph", pPr: {}, decorations: [], children: [text("第 "), field("PAGE"), text(" 页 共 "), field("NUMPAGES \\* MERGEFORMAT"), text(" 页")] };
    const blocks = Array.from({ length: 12 }, (_, i) => p(`p${i}`, { pageBreakBefore: i > 0 }));
    const pages = paginate(doc(blocks, { ...SMALL, footerRefs: { default: "f" } }, { footers: { f: { content: [footer] } } }), OPTS);
    expect(pages).toHaveLength(12);
    expect(blockText(pages[2].footerBlocks![0])).toBe("第 3 页 共 12 页");
  });

  it.each([
    ["PAGE \\* ROMAN", 4, "IV"],
    ["PAGE \\* roman", 4, "iv"],
    ["PAGE \\* Roman", 4, "iv"],
    ["PAGE \\* MERGEFORMAT \\* ALPHABETIC", 28, "BB"],
    ["PAGE \\* CHARFORMAT", 7, "7"],
    ["NUMPAGES", 4, "9"],
    ["SECTIONPAGES", 4, undefined],
    ["PAGEREF _Toc1 \\h", 4, undefined],
  ])("field %s on page %i reads %s", (ins, n, out) => {
    expect(pageFieldText(ins, n, 9, undefined)).toBe(out);
  });

  it("reads a field's name and format switch", () => {
    expect(fieldName(" toc \\o \"1-3\"")).toBe("TOC");
    expect(formatSwitch("PAGE \\* MERGEFORMAT")).toBeUndefined();
    expect(formatSwitch("PAGE \\* CHARFORMAT \\* roman")).toBe("roman");
  });

  it("repeats header rows and moves a cantSplit row whole", () => {
    const row = (t: string, trPr = {}) => ({ trPr, cells: [{ tcPr: {}, content: [p(t)] }] });
    const rows = [row("head", { header: true }), ...Array.from({ length: 30 }, (_, i) => row(`r${i}`))];
    const t: Table = { kind: "table", tblPr: {}, grid: [3000], rows };
    const pages = paginate(doc([t]), OPTS);
    expect(pages.length).toBeGreaterThan(1);
    for (const pg of pages) expect(blockText(pg.blocks[0]).split("\n")[0]).toBe("head");
    const all = pages.flatMap((pg) => blockText(pg.blocks[0]).split("\n").slice(1));
    expect(all).toEqual(rows.slice(1).map((_, i) => `r${i}`));

    const tall = { trPr: { cantSplit: true }, cells: [{ tcPr: {}, content: [p(words(16))] }] }; // 4 lines
    const t2: Table = { kind: "table", tblPr: {}, grid: [4000], rows: [...Array.from({ length: 18 }, (_, i) => row(`r${i}`)), tall] };
    const pg2 = paginate(doc([t2]), OPTS);
    expect(blockText(pg2[1].blocks[0])).toBe(blockText({ kind: "table", source: t2, yPt: 0, heightPt: 0, colLeftPt: 0, layout: layoutTable({ ...t2, rows: [tall] }, { columnWidthPt: 200, registry: OPTS.registry, defaultSizePt: 10, defaultFontFamily: "X" }) }));
  });

  it("splits a row taller than a page even when cantSplit is set", () => {
    const t: Table = { kind: "table", tblPr: {}, grid: [4000], rows: [{ trPr: { cantSplit: true }, cells: [{ tcPr: {}, content: [p(words(120))] }] }] };
    const pages = paginate(doc([t]), OPTS);
    expect(pages.length).toBe(2);
  });

  it("continues in the second column, then on a new page", () => {
    const sect: SectProps = { ...SMALL, columns: { num: 2, spaceTwip: 0, cols: [] } };
    const pages = paginate(doc([p(words(100))], sect), OPTS); // two words per column line: 50 lines
    expect(pages).toHaveLength(2);
    const cols = pages[0].blocks.map((b) => b.kind === "paragraph" && b.colLeftPt);
    expect(cols).toEqual([0, 100]);
    expect(pages[1].blocks.map((b) => b.kind === "paragraph" && b.lines.length)).toEqual([10]);
  });

  it("keeps going on the same page after a continuous section break", () => {
    const d: Doc = {
      body: [
        { sectPr: SMALL, blocks: [p("a")], sectPrOnParagraph: true },
        { sectPr: { ...SMALL, type: "continuous" }, blocks: [p("b")], sectPrOnParagraph: false },
        { sectPr: SMALL, blocks: [p("c")], sectPrOnParagraph: false },
      ],
    };
    expect(paginate(d, OPTS).map(texts)).toEqual([["a", "b"], ["c"]]);
  });

  it("places footnotes at the foot of the page that met their reference", () => {
    const ref: RunContent = { kind: "footnoteReference", id: 2 };
    const d = doc([p("a", {}, [ref])], SMALL, { footnotes: { notes: [{ id: 0, type: "separator", content: [] }, { id: 2, content: [p("note")] }] } });
    const [pg] = paginate(d, OPTS);
    expect(pg.footnoteBlocks?.map(blockText)).toEqual(["note"]);
    expect(pg.footnoteTopPt).toBeCloseTo(250 - 10 - 4);
    expect(texts(pg)).toEqual(["a1"]);
  });
});

describe("tables", () => {
  const ctx = { columnWidthPt: 400, registry: new FontRegistry(), defaultSizePt: 10, defaultFontFamily: "X" };
  const cell = (t = "", tcPr = {}) => ({ tcPr, content: [p(t)] });
  it.each([
    [{ type: "pct", value: 5000 }, [], 400, 400],
    [{ type: "pct", value: 2500 }, [3000, 3000], 400, 200],
    [undefined, [3000, 3000], 450, 300],
    [undefined, [6000, 6000], 450, 450],
  ])("width %j grid %j in %i is %i", (w, grid, avail, total) => {
    const t: Table = { kind: "table", tblPr: w ? { width: w } : {}, grid, rows: [{ trPr: {}, cells: [cell("a"), cell("b")] }] };
    expect(layoutTable(t, { ...ctx, availWidthPt: avail }).totalWidthPt).toBeCloseTo(total);
  });

  it("clamps spans and drops cells beyond the grid", () => {
    const t: Table = { kind: "table", tblPr: {}, grid: [2000, 2000], rows: [{ trPr: {}, cells: [cell("a", { gridSpan: 3 }), cell("b")] }, { trPr: {}, cells: [cell("c"), cell("d"), cell("e")] }] };
    const l = layoutTable(t, ctx);
    expect(l.rows[0].cells.map((c) => c.colSpan)).toEqual([2]);
    expect(l.rows[1].cells).toHaveLength(2);
  });

  it("grows the last row of a vertical merge and keeps exact rows", () => {
    const b = { style: "single", sizeEighthPt: 4 };
    const tall = { kind: "paragraph" as const, pPr: { spacing: { line: 2000, lineRule: "exact" } }, children: [{ kind: "run" as const, run: { rPr: {}, content: [{ kind: "text" as const, text: "x", preserveSpace: false }] } }], decorations: [] };
    const t: Table = {
      kind: "table",
      tblPr: { borders: { top: b, bottom: b, insideH: b } },
      grid: [2000, 2000],
      rows: [
        { trPr: { height: { valTwip: 400, rule: "exact" } }, cells: [{ tcPr: { vMerge: "restart" }, content: [tall] }, cell("a")] },
        { trPr: { height: { valTwip: 400 } }, cells: [{ tcPr: { vMerge: "continue" }, content: [] }, cell("b")] },
        { trPr: { height: { valTwip: 400 } }, cells: [{ tcPr: { vMerge: "continue" }, content: [] }, cell("c")] },
        { trPr: { height: { valTwip: 300, rule: "exact" } }, cells: [cell(words(20)), cell("d")] },
      ],
    };
    const l = layoutTable(t, ctx);
    expect(l.rows.map((r) => r.gapPt)).toEqual([0.5, 0.5, 0.5, 0.5]);
    expect(l.rows[2].heightPt - 0.5).toBeCloseTo(59);
    expect(l.rows[3].heightPt - 0.5).toBeCloseTo(15);
    expect(l.rows[0].cells[0].rowSpan).toBe(3);
    expect(splitRow(l.rows[0], 10, false)).toBeNull();
  });

  it.each([
    [30, true, [3, 2]],
    [40, true, [3, 2]],
    [10, true, null],
    [10, false, [1, 4]],
  ])("splits a five-line cell at room %i (strict %s) as %j", (room, strict, parts) => {
    const t: Table = { kind: "table", tblPr: {}, grid: [2200], rows: [{ trPr: {}, cells: [cell(words(10))] }] };
    const l = layoutTable(t, ctx);
    const c = l.rows[0].cells[0].content[0];
    expect(c.kind === "paragraph" && c.layout.lines.length).toBe(5);
    const s = splitRow(l.rows[0], room, strict);
    const n = (r: typeof l.rows[0]) => r.cells[0].content.reduce((a, b) => a + (b.kind === "paragraph" ? b.layout.lines.length : 0), 0);
    expect(s && [n(s.top), n(s.bottom)]).toEqual(parts);
  });
});
