/// <reference types="node" />
import { beforeAll, describe, expect, it } from "vitest";
import { buildFontSet, layoutDocx, type DocxLayout } from "./docxLayout";
import { setEngineHost } from "./host";
import { paragraphAtPoint, rangeRects } from "./nav";
import { buildNavigation, caretOf, hitTest, rectsForSegments, segmentsForRange } from "./navigate";
import { docxOf, nodeHost } from "./test-support";

beforeAll(() => setEngineHost(nodeHost()));

// Without fonts a 12 pt Latin character is 6 pt wide and a line 12 pt high;
// the page below has a 100 pt wide column starting at x = 50, y = 50.
const SECT = `<w:sectPr><w:pgSz w:w="4000" w:h="4000"/><w:pgMar w:top="1000" w:bottom="1000" w:left="1000" w:right="1000" w:header="0" w:footer="0"/></w:sectPr>`;
const p = (t: string) => `<w:p><w:r><w:t xml:space="preserve">${t}</w:t></w:r></w:p>`;

async function lay(body: string): Promise<DocxLayout> {
  const fonts = await buildFontSet(async () => ({ fonts: [], dirs: [], missing: [], hasCjk: false }));
  return layoutDocx(docxOf(body + SECT), fonts);
}

describe("hit testing", () => {
  // Paragraph 0: "abcd efgh" on one line (y 50–62); paragraph 1 over two lines (y 62–86).
  let l: DocxLayout;
  beforeAll(async () => {
    l = await lay(p("abcd efgh") + p("abcd efgh ijkl mnop qrst"));
  });

  it.each([
    ["left of the line start", 10, 55, 0, 0, 0, 0],
    ["on the first half of a character", 51, 55, 0, 0, 0, 0],
    ["past the middle of the second character", 60, 55, 0, 0, 0, 2],
    ["inside the second word", 50 + 5 * 6 + 4, 55, 0, 0, 2, 1],
    ["over the blank between words", 50 + 4 * 6 + 3, 55, 0, 0, 2, 4],
    ["far right of the text", 190, 55, 0, 0, 2, 4],
    ["above the page's first line", 60, 5, 0, 0, 0, 2],
    ["on the second line of the next paragraph", 50 + 6 * 2 + 1, 80, 1, 1, 0, 2],
    ["below everything, far right", 199, 199, 1, 1, 2, 4],
  ])("%s", (_what, x, y, block, line, atom, offset) => {
    expect(hitTest(l.pages[0], x, y)).toEqual({ blockIndex: block, lineIndex: line, atomIndex: atom, charOffset: offset });
  });

  it("answers nothing on a page without paragraphs", () => {
    expect(hitTest({ ...l.pages[0], blocks: [] }, 10, 10)).toBeUndefined();
  });

  it("puts the caret after the advances of the characters before it", () => {
    const c = caretOf(l.pages[0], { blockIndex: 0, lineIndex: 0, atomIndex: 2, charOffset: 3 })!;
    expect(c.xPt).toBeCloseTo(50 + 5 * 6 + 3 * 6);
    expect(c.topPt).toBeCloseTo(50);
    expect(c.heightPt).toBeCloseTo(12);
  });

  it("maps a point to its paragraph", () => {
    expect(paragraphAtPoint(l, 0, 60, 75)).toBe(1);
    expect(paragraphAtPoint(l, 0, 60, 51)).toBe(0);
    expect(paragraphAtPoint(l, 5, 60, 51)).toBeUndefined();
  });
});

describe("flat texts and ranges", () => {
  it("flattens a paragraph across its lines and turns a range over a line end into two rectangles", async () => {
    const l = await lay(p("abcd efgh ijkl mnop qrst"));
    const flat = l.nav.flats[0];
    expect(flat.text).toBe("abcd efgh ijkl mnop qrst");
    expect(l.nav.lines.map((x) => [x.lineIndex, x.flatStart, x.flatEnd])).toEqual([
      [0, 0, 15],
      [1, 15, 24],
    ]);
    const segs = segmentsForRange(flat, 12, 17);
    expect(segs).toEqual([
      { pageIndex: 0, blockIndex: 0, lineIndex: 0, startAtom: 4, startChar: 2, endAtom: 5, endChar: 1 },
      { pageIndex: 0, blockIndex: 0, lineIndex: 1, startAtom: 0, startChar: 0, endAtom: 0, endChar: 2 },
    ]);
    const rects = rectsForSegments(l.pages, segs);
    expect(rects.map((r) => [r.xPt, r.yPt, r.widthPt].map((v) => +v.toFixed(3)))).toEqual([
      [50 + 12 * 6, 50, 18],
      [50, 62, 12],
    ]);
  });

  it.each([
    ["an empty range", 3, 3, 0],
    ["a range inside one atom", 1, 3, 1],
    ["a range over two words of a line", 2, 7, 1],
    ["a range past the end", 8, 99, 1],
  ])("%s", async (_w, s, e, n) => {
    const l = await lay(p("abcd efgh"));
    const segs = segmentsForRange(l.nav.flats[0], s, e);
    expect(segs).toHaveLength(n);
    expect(rectsForSegments(l.pages, segs)).toHaveLength(n);
  });

  it("counts a table header row repeated on every page once", async () => {
    const row = (t: string, header = false) => `<w:tr>${header ? "<w:trPr><w:tblHeader/></w:trPr>" : ""}<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>${p(t)}</w:tc></w:tr>`;
    const rows = [row("HEAD", true), ...Array.from({ length: 20 }, (_, i) => row("r" + i))].join("");
    const l = await lay(`<w:tbl><w:tblPr><w:tblW w:w="2000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid>${rows}</w:tbl>`);
    expect(l.pages.length).toBeGreaterThanOrEqual(3);
    const head = l.paragraphs.findIndex((x) => l.nav.flats[l.paragraphs.indexOf(x)].text === "HEAD");
    expect(head).toBe(0);
    expect(l.paraTexts.filter((t) => t === "HEAD")).toHaveLength(1);
    expect(l.nav.flats[0].atoms.every((a) => a.pageIndex === 0)).toBe(true);
    expect(l.paraTexts.slice(1)).toEqual(Array.from({ length: 20 }, (_, i) => "r" + i));
    // A range in a cell paragraph lands inside the table cell.
    const rects = rangeRects(l, { startPara: 3, startOffset: 0, endPara: 3, endOffset: 2 });
    expect(rects).toHaveLength(1);
    expect([rects[0].xPt, rects[0].yPt].map((v) => +v.toFixed(3))).toEqual([50, 50 + 3 * 12]);
  });

  it("leaves out a cell whose row is split across pages, its sites holding different lines", async () => {
    const long = Array.from({ length: 12 }, (_, i) => p("line" + i)).join("");
    const tbl = `<w:tbl><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc>${p("short")}</w:tc></w:tr><w:tr><w:tc>${long}</w:tc></w:tr></w:tbl>`;
    const l = await lay(tbl + p("after"));
    expect(l.pages.length).toBeGreaterThanOrEqual(2);
    expect(l.paraTexts[0]).toBe("short");
    expect(l.paraTexts.slice(1, 13)).toEqual(Array(12).fill(""));
    expect(l.paraTexts[l.paraTexts.length - 1]).toBe("after");
  });

  it("lists lines by page and by their middle, and takes only the first listing of a paragraph", async () => {
    const l = await lay(p("one") + p("two"));
    const nav = buildNavigation(l.pages, [l.paragraphs[1], l.paragraphs[0], l.paragraphs[1]]);
    expect(nav.flats.map((f) => f.text)).toEqual(["two", "one", ""]);
    expect(nav.lines.map((x) => x.paraIndex)).toEqual([1, 0]);
  });
});
