/// <reference types="node" />
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { FontMetrics, FontRegistry } from "./fonts";
import { layoutParagraph, ruleHeight, type LayoutContext, type Line } from "./layout";
import type { ParaProps, Paragraph, RunProps } from "./model";
import { parseSfnt } from "./sfnt";

const UMING = "/usr/share/fonts/truetype/arphic/uming.ttc";
const SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const have = existsSync(UMING) && existsSync(SERIF);

function registry(): FontRegistry {
  const r = new FontRegistry();
  if (!have) return r;
  r.register("SimSun", new FontMetrics(parseSfnt(new Uint8Array(readFileSync(UMING)))), { aliases: ["宋体"], fallbackFor: "cjk" });
  r.register("Times New Roman", new FontMetrics(parseSfnt(new Uint8Array(readFileSync(SERIF)))), { fallbackFor: "latin" });
  return r;
}

const REG = registry();

function ctx(width: number, over: Partial<LayoutContext> = {}): LayoutContext {
  return { columnWidthPt: width, registry: REG, defaultSizePt: 12, defaultFontFamily: "宋体", ...over };
}

function para(text: string, pPr: ParaProps = {}, rPr: RunProps = { sizeHalfPt: 24 }): Paragraph {
  const content = text.split(/(\t)/).filter(Boolean).map((t) => (t === "\t" ? { kind: "tab" as const } : { kind: "text" as const, text: t, preserveSpace: true }));
  return { kind: "paragraph", pPr, children: [{ kind: "run", run: { rPr, content } }], decorations: [] };
}

const lineText = (l: Line) => l.atoms.map((a) => a.text).join("");

describe.skipIf(!have)("line layout on the Debian fonts", () => {
  it("compresses a closing bracket before a stop, not an opening bracket before a character", () => {
    const l = layoutParagraph(para("中文（注释）。"), ctx(500, { compressPunctuation: true })).lines[0];
    const w = Object.fromEntries(l.atoms.map((a) => [a.text, a.widthPt]));
    expect(w["（"]).toBeCloseTo(12);
    expect(w["）"]).toBeCloseTo(6);
    expect(w["。"]).toBeCloseTo(12);
    const plain = layoutParagraph(para("中文（注释）。"), ctx(500)).lines[0];
    expect(plain.atoms.find((a) => a.text === "）")!.widthPt).toBeCloseTo(12);
  });

  it.each([
    ["共100个", {}, 2],
    ["共100个", { autoSpaceDN: false }, 0],
    ["Word文档", {}, 1],
    ["Word文档", { autoSpaceDE: false }, 0],
  ])("%s %j gets %i spacers of size/8", (text, pPr, n) => {
    const l = layoutParagraph(para(text, pPr as ParaProps), ctx(500)).lines[0];
    const spacers = l.atoms.filter((a) => a.space && a.text === "");
    expect(spacers).toHaveLength(n);
    for (const s of spacers) expect(s.widthPt).toBeCloseTo(1.5);
  });

  it("carries a line-end prohibited bracket and hangs a full-width comma", () => {
    // Five CJK characters fit in 60 pt at 12 pt.
    const carried = layoutParagraph(para("一二三四《五》"), ctx(60)).lines.map(lineText);
    expect(carried).toEqual(["一二三四", "《五》"]);
    const hung = layoutParagraph(para("一二三四五，六"), ctx(60)).lines.map(lineText);
    expect(hung).toEqual(["一二三四五，", "六"]);
    const off = layoutParagraph(para("一二三四五，六", { kinsoku: false }), ctx(60)).lines.map(lineText);
    expect(off).toEqual(["一二三四五", "，六"]);
  });

  it("breaks an over-wide word by characters and drops a leading space", () => {
    const lines = layoutParagraph(para(" abcdefghijklmnopqrstuvwxyz"), ctx(40)).lines;
    expect(lines.length).toBeGreaterThan(2);
    expect(lineText(lines[0]).startsWith("a")).toBe(true);
    expect(lines.map(lineText).join("")).toBe("abcdefghijklmnopqrstuvwxyz");
    for (const l of lines) expect(l.widthPt).toBeLessThanOrEqual(40 + 1e-6);
  });

  it.each([
    ["e-mail", ["e-", "mail"]],
    ["2-3", ["2-3"]],
    ["a--b", ["a--", "b"]],
  ])("hyphen breaks in %s", (text, words) => {
    const l = layoutParagraph(para(text), ctx(500)).lines[0];
    expect(l.atoms.map((a) => a.text)).toEqual(words);
  });

  it("starts a numbered paragraph's text at the left indent after its label tab", () => {
    const p: Paragraph = {
      kind: "paragraph",
      pPr: { indent: { leftTwip: 840, hangingTwip: 420 }, numbering: { numId: 1, ilvl: 0 } },
      children: [
        { kind: "run", run: { rPr: {}, content: [{ kind: "text", text: "1.\t", preserveSpace: true }], numLabel: true } },
        { kind: "run", run: { rPr: {}, content: [{ kind: "text", text: "正文", preserveSpace: true }] } },
      ],
      decorations: [],
    };
    const l = layoutParagraph(p, ctx(400)).lines[0];
    expect(l.startXPt).toBeCloseTo(21);
    const text = l.atoms.find((a) => a.text === "正")!;
    expect(l.startXPt + text.xPt).toBeCloseTo(42);
  });

  it("clamps a right tab beyond the line to the line's width", () => {
    const l = layoutParagraph(para("a\tend", { tabs: [{ posTwip: 8000, type: "right" }] }), ctx(300)).lines[0];
    const last = l.atoms[l.atoms.length - 1];
    expect(last.xPt + last.widthPt).toBeCloseTo(300);
  });

  it("keeps an exact 12 pt line under 16 pt text with its baseline at 9.6 pt", () => {
    const l = layoutParagraph(para("中文", { spacing: { line: 240, lineRule: "exact" } }, { sizeHalfPt: 32 }), ctx(300)).lines[0];
    expect(l.metrics.heightPt).toBe(12);
    expect(l.metrics.baselinePt).toBeCloseTo(9.6);
  });

  it("makes an empty paragraph one line of its mark's font", () => {
    const empty: Paragraph = { kind: "paragraph", pPr: { markRunProperties: { sizeHalfPt: 32 } }, children: [], decorations: [] };
    const e = layoutParagraph(empty, ctx(300));
    const full = layoutParagraph(para("A", {}, { sizeHalfPt: 32, fonts: { ascii: "宋体" } }), ctx(300));
    expect(e.lines).toHaveLength(1);
    expect(e.contentHeightPt).toBeCloseTo(full.contentHeightPt);
    expect(e.contentHeightPt).toBeGreaterThan(16);
  });

  it.each([
    [18, 23.4],
    [24, 31.2],
  ])("snaps auto 1.5 lines of %i half-points to the grid at %f pt", (half, out) => {
    const grid = { type: "lines", linePitch: 312 };
    const single = layoutParagraph(para("中文", {}, { sizeHalfPt: half }), ctx(300)).lines[0];
    expect(single.metrics.heightPt > 15.6).toBe(out > 24);
    const l = layoutParagraph(para("中文", { spacing: { line: 360, lineRule: "auto" } }, { sizeHalfPt: half }), ctx(300, { docGrid: grid })).lines[0];
    expect(l.metrics.heightPt).toBeCloseTo(out);
    const off = layoutParagraph(para("中文", { spacing: { line: 360, lineRule: "auto" }, snapToGrid: false }, { sizeHalfPt: half }), ctx(300, { docGrid: grid })).lines[0];
    expect(off.metrics.heightPt).toBeCloseTo(single.metrics.heightPt * 1.5);
  });
});

describe("line rules", () => {
  it.each([
    ["auto", 360, 14, 15.6, 23.4],
    ["auto", 360, 20, 15.6, 31.2],
    ["auto", 240, 14, 0, 14],
    ["auto", 360, 14, 0, 21],
    ["exact", 240, 20, 15.6, 12],
    ["atLeast", 400, 14, 15.6, 20],
    ["atLeast", 200, 14, 15.6, 15.6],
  ])("%s %i with natural %f and pitch %f is %f", (rule, line, h, pitch, out) => {
    expect(ruleHeight(rule, line, h, pitch)).toBeCloseTo(out);
  });

  it("lays out without any font at half the size per character", () => {
    const l = layoutParagraph(para("abc"), { columnWidthPt: 100, registry: new FontRegistry(), defaultSizePt: 10, defaultFontFamily: "宋体" }).lines[0];
    expect(l.widthPt).toBeCloseTo(18);
  });
});
