import { describe, expect, it } from "vitest";
import {
  DEFAULT_LAYOUT, fitZoom, fontList, mergeLines, pageHeightPx, pageStarts, paperVars, readLayout, scaleOf, slackOf, splitPoints, stepZoom,
  type Block, type LineBox,
} from "./paper";

describe("zoom", () => {
  it.each([
    [400, 0.75],
    [611.5, 0.75],
    [810, 1],
    [1400, 1],
    [16 + 794 * 0.8, 0.8],
  ])("fit for a canvas of %f px", (w, want) => expect(fitZoom(w)).toBeCloseTo(want, 6));
  it.each([
    [0.8, 1, 1],
    [0.8, -1, 0.75],
    [1, 1, 1.25],
    [1.5, 1, 1.5],
    [0.75, -1, 0.75],
    [2, -1, 1.25],
  ] as const)("from %f step %i → %f", (cur, dir, want) => expect(stepZoom(cur, dir)).toBe(want));
});

describe("rectangles inside the zoomed paper", () => {
  // A paper of 794 CSS pixels: where the browser reports its box unscaled (WebKit) a rectangle unit
  // is a CSS pixel and the zoom's share of a screen pixel; where it reports screen pixels (the
  // standard zoom) a unit is a screen pixel and `zoom` CSS pixels.
  it.each([
    ["unscaled rectangles, zoom 0.88", 0.88, 794, 1, 0.88],
    ["screen rectangles, zoom 0.88", 0.88, 794 * 0.88, 0.88, 1],
    ["unscaled rectangles, zoom 1.25", 1.25, 794, 1, 1.25],
    ["screen rectangles, zoom 1.25", 1.25, 794 * 1.25, 1.25, 1],
    ["no zoom", 1, 794, 1, 1],
    ["a paper not laid out", 0.88, 0, 1, 1],
  ])("%s", (_n, zoom, rectWidth, units, screen) => {
    const s = scaleOf(zoom, rectWidth, 794);
    expect(s.units).toBeCloseTo(units, 6);
    expect(s.screen).toBeCloseTo(screen, 6);
    // Either way a CSS pixel of the paper is `zoom` screen pixels.
    if (rectWidth > 0) expect(s.units * s.screen).toBeCloseTo(zoom, 6);
  });
});

describe("paper variables", () => {
  it("a 仿宋 body with 黑体 headings", () => {
    const l = { ...DEFAULT_LAYOUT, bodyFontPt: 12, lineSpacing: 1.5, marginLeftMm: 28, marginRightMm: 26 };
    expect(paperVars(l)).toEqual({
      "--doc-body": "12pt",
      "--doc-line": "1.9456",
      "--doc-line-heading": "1.9456",
      "--doc-line-single": "1.2971",
      "--doc-cn": '"仿宋", "仿宋_GB2312", FangSong, STFangsong, serif',
      "--doc-cn-heading": '"黑体", SimHei, STHeiti, sans-serif',
      "--doc-en": '"Times New Roman", serif',
      "--doc-indent": "2em",
      padding: "25.4mm 26mm 25.4mm 28mm",
    });
  });
  it("line factors and unknown faces", () => {
    const v = paperVars({ ...DEFAULT_LAYOUT, bodyFontCn: "微软雅黑", headingFontCn: "等线", lineSpacing: 1.25, fontEn: "Arial" });
    expect(v["--doc-line"]).toBe("2.1438");
    expect(v["--doc-line-heading"]).toBe("1.6925");
    expect(v["--doc-line-single"]).toBe("1.715");
    expect(v["--doc-en"]).toBe('"Arial", serif');
    expect(fontList("方正小标宋")).toBe('"方正小标宋", serif');
    expect(fontList('x"y')).toBe('"xy", serif');
  });
  it("without a layout", () => {
    expect(paperVars(null)["--doc-en"]).toBe('"Times New Roman", Times, serif');
    expect(paperVars(null)["--doc-line"]).toBe("1.9456");
    expect(readLayout(null)).toBeNull();
    expect(readLayout({ bodyFontPt: "12", bodyFontCn: "宋体", chapterNewPage: false })).toEqual({ ...DEFAULT_LAYOUT, bodyFontCn: "宋体", chapterNewPage: false });
  });
});

const lines = (n: number, top = 0, h = 20): LineBox[] => [...Array(n)].map((_, i) => ({ top: top + i * h, bottom: top + i * h + h }));
const para = (top: number, n: number, h = 20): Block => ({
  top, bottom: top + n * h, splits: splitPoints(lines(n, top, h)), slack: slackOf(h, 1.5), drop: 0, repeat: 0, mustStart: "no",
});

describe("page marks", () => {
  it("merges rectangles into lines", () => {
    expect(mergeLines([{ top: 0, bottom: 20 }, { top: 2, bottom: 22 }, { top: 21, bottom: 40 }])).toEqual([{ top: 0, bottom: 22 }, { top: 21, bottom: 40 }]);
  });
  it("split points keep two lines on each side", () => {
    expect(splitPoints(lines(3))).toEqual([]);
    expect(splitPoints(lines(4))).toEqual([40]);
    expect(splitPoints(lines(5))).toEqual([40, 60]);
  });
  it("a three-line paragraph is never split: it moves whole", () => {
    const H = 100;
    const starts = pageStarts([para(0, 4), para(80, 3)], H);
    expect(starts).toEqual([0, 80]);
  });
  it("a five-line paragraph splits after its second or third line", () => {
    expect(pageStarts([para(0, 2), para(40, 5)], 110)).toEqual([0, 100]);
    expect(pageStarts([para(0, 3), para(60, 5)], 110)).toEqual([0, 100]);
  });
  it("a page break and chapters that start a page", () => {
    const h1: Block = { ...para(100, 1), drop: 8, mustStart: "unlessTop" };
    expect(pageStarts([{ ...para(0, 1), drop: 8, mustStart: "unlessTop" }, para(20, 2), h1], 1000)).toEqual([0, 100]);
    expect(pageStarts([para(0, 1), { ...para(20, 1), mustStart: "always" }], 1000)).toEqual([0, 20]);
  });
  it("an unsplittable block taller than a page is cut hard", () => {
    expect(pageStarts([{ top: 0, bottom: 250, splits: [], slack: 0, drop: 0, repeat: 0, mustStart: "no" }], 100)).toEqual([0, 100, 200]);
  });
  it("table rows carry the repeated header", () => {
    const row = (top: number): Block => ({ top, bottom: top + 30, splits: [], slack: 0, drop: 0, repeat: 20, mustStart: "no" });
    const head: Block = { top: 0, bottom: 20, splits: [], slack: 0, drop: 0, repeat: 0, mustStart: "no" };
    // Rows of 30 under a header of 20 on pages of 100: 20 + 30 + 30 fit, the third row moves.
    expect(pageStarts([head, row(20), row(50), row(80)], 100)).toEqual([0, 80]);
  });
  it("page height from the margins", () => {
    expect(pageHeightPx(DEFAULT_LAYOUT)).toBeCloseTo(((297 - 50.8) * 96) / 25.4, 6);
  });
});
