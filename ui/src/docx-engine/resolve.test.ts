import { beforeAll, describe, expect, it } from "vitest";
import { setEngineHost } from "./host";
import type { Paragraph } from "./model";
import { formatNumber } from "./numfmt";
import { readDocx } from "./read";
import { documentDefaults, resolveDocument, themeColor } from "./resolve";
import { docxOf, nodeHost, W_NS } from "./test-support";

beforeAll(() => setEngineHost(nodeHost()));

function labels(paras: Paragraph[]): string[] {
  return paras.map((p) => {
    const c = p.children[0];
    return c?.kind === "run" && c.run.numLabel ? (c.run.content[0] as { text: string }).text : "";
  });
}

const NUMBERING = `<w:numbering ${W_NS}>
<w:abstractNum w:abstractNumId="0">
 <w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:suff w:val="nothing"/><w:pPr><w:ind w:left="420" w:hanging="420"/></w:pPr></w:lvl>
 <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1.%2"/><w:suff w:val="space"/></w:lvl>
 <w:lvl w:ilvl="2"><w:numFmt w:val="chineseCounting"/><w:lvlText w:val="（%3）"/></w:lvl>
</w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
<w:num w:numId="2"><w:abstractNumId w:val="0"/></w:num>
<w:num w:numId="3"><w:abstractNumId w:val="9"/></w:num>
</w:numbering>`;

function numPara(numId: number, ilvl: number, text = "x", ind = ""): string {
  return `<w:p><w:pPr><w:numPr><w:ilvl w:val="${ilvl}"/><w:numId w:val="${numId}"/></w:numPr>${ind}</w:pPr><w:r><w:t>${text}</w:t></w:r></w:p>`;
}

async function resolved(body: string, extra: Record<string, string> = {}) {
  const r = await readDocx(docxOf(body, extra));
  return resolveDocument(r.doc);
}

describe("numbering labels", () => {
  it("counts levels and nums as Word does", async () => {
    const seq: [number, number][] = [
      [1, 0], [1, 0], [1, 1], [1, 1], [1, 0], [1, 1], [2, 0], [1, 2], [1, 9], [3, 0],
    ];
    const doc = await resolved(seq.map(([n, l]) => numPara(n, l)).join(""), { "word/numbering.xml": NUMBERING });
    const paras = doc.body[0].blocks as Paragraph[];
    expect(labels(paras)).toEqual(["1.", "2.", "2.1 ", "2.2 ", "3.", "3.1 ", "1.", "（一）\t", "", ""]);
    expect(paras[0].pPr.indent).toEqual({ leftTwip: 420, hangingTwip: 420 });
  });

  it("keeps a paragraph's own indent over the level's", async () => {
    const doc = await resolved(numPara(1, 0, "x", `<w:ind w:left="100"/>`), { "word/numbering.xml": NUMBERING });
    expect((doc.body[0].blocks[0] as Paragraph).pPr.indent).toEqual({ leftTwip: 100 });
  });
});

describe("number formats", () => {
  it.each([
    [20, "chineseCounting", "二十"],
    [105, "chineseCounting", "一百零五"],
    [10, "chineseCounting", "十"],
    [15, "chineseCounting", "十五"],
    [101, "chineseCounting", "一百零一"],
    [1010, "chineseCounting", "一千零一十"],
    [110, "chineseCounting", "一百一十"],
    [0, "chineseCounting", "零"],
    [10000, "chineseCounting", "10000"],
    [12, "chineseLegalSimplified", "十贰"],
    [35, "chineseLegalSimplified", "叁十伍"],
    [21, "decimalEnclosedCircle", "21"],
    [20, "decimalEnclosedCircle", "⑳"],
    [27, "upperLetter", "AA"],
    [1994, "upperRoman", "MCMXCIV"],
    [4, "lowerRoman", "iv"],
    [4000, "upperRoman", "4000"],
    [7, "decimalZero", "07"],
    [7, "numberInDash", "- 7 -"],
    [42, "decimalFullWidth", "４２"],
    [3, "none", ""],
    [3, "something", "3"],
  ])("%i as %s is %s", (n, f, out) => {
    expect(formatNumber(n, f)).toBe(out);
  });
});

describe("theme colours", () => {
  it("applies shade 80 and tint 99 to accent1", () => {
    const ch = [0x44, 0x72, 0xc4];
    const hex = (xs: number[]) => xs.map((v) => v.toString(16).padStart(2, "0")).join("").toUpperCase();
    expect(themeColor(undefined, "accent1", undefined, "80")).toBe(hex(ch.map((c) => Math.round((c * 128) / 255))));
    expect(themeColor(undefined, "accent1", "99")).toBe(hex(ch.map((c) => Math.round(c + (255 - c) * (1 - 153 / 255)))));
    expect(themeColor(undefined, "accent1")).toBe("4472C4");
    expect(themeColor(undefined, "nope")).toBeUndefined();
  });

  it("resolves a run's theme colour against the document theme", async () => {
    const theme = `<a:theme xmlns:a="a"><a:themeElements><a:clrScheme><a:accent2><a:srgbClr val="112233"/></a:accent2><a:dk1><a:sysClr val="windowText" lastClr="010203"/></a:dk1></a:clrScheme></a:themeElements></a:theme>`;
    const doc = await resolved(`<w:p><w:r><w:rPr><w:color w:val="000000" w:themeColor="accent2"/></w:rPr><w:t>x</w:t></w:r><w:r><w:rPr><w:color w:themeColor="text1"/></w:rPr><w:t>y</w:t></w:r></w:p>`, {
      "word/theme/theme1.xml": theme,
    });
    const p = doc.body[0].blocks[0] as Paragraph;
    const cols = p.children.map((c) => (c.kind === "run" ? c.run.rPr.color?.val : ""));
    expect(cols).toEqual(["112233", "010203"]);
  });
});

describe("styles", () => {
  const styles = `<w:styles ${W_NS}>
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="仿宋"/><w:sz w:val="32"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="100" w:line="360" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:pPr><w:ind w:firstLine="640"/></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="A"><w:basedOn w:val="B"/><w:pPr><w:spacing w:before="200"/><w:jc w:val="center"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="B"><w:basedOn w:val="A"/><w:pPr><w:jc w:val="right"/><w:keepNext/></w:pPr><w:rPr><w:i/><w:sz w:val="28"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Self"><w:basedOn w:val="Self"/><w:rPr><w:sz w:val="20"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="C"><w:rPr><w:rFonts w:ascii="Arial"/></w:rPr></w:style>
</w:styles>`;

  it("lays defaults, style chains and direct formatting, surviving loops", async () => {
    const body =
      `<w:p><w:pPr><w:pStyle w:val="A"/><w:spacing w:line="240"/></w:pPr><w:r><w:rPr><w:rStyle w:val="C"/><w:b w:val="0"/></w:rPr><w:t>x</w:t></w:r></w:p>` +
      `<w:p><w:pPr><w:pStyle w:val="Self"/></w:pPr><w:r><w:t>y</w:t></w:r></w:p>` +
      `<w:p><w:r><w:t>z</w:t></w:r></w:p>`;
    const doc = await resolved(body, { "word/styles.xml": styles });
    const [a, self, plain] = doc.body[0].blocks as Paragraph[];
    expect(a.pPr.spacing).toEqual({ afterTwip: 100, beforeTwip: 200, line: 240, lineRule: "auto" });
    expect(a.pPr.jc).toBe("center");
    expect(a.pPr.keepNext).toBe(true);
    const ra = a.children[0].kind === "run" ? a.children[0].run.rPr : {};
    expect(ra).toMatchObject({ bold: false, italic: true, sizeHalfPt: 28, fonts: { ascii: "Arial" } });
    const rs = self.children[0].kind === "run" ? self.children[0].run.rPr : {};
    expect(rs.sizeHalfPt).toBe(20);
    expect(plain.pPr.indent).toEqual({ firstLineTwip: 640 });
    expect(documentDefaults(doc)).toEqual({ sizePt: 16, fontFamily: "仿宋" });
  });

  it("defaults to 12 pt 宋体 without styles", async () => {
    expect(documentDefaults(await resolved("<w:p/>"))).toEqual({ sizePt: 12, fontFamily: "宋体" });
  });
});
