/// <reference types="node" />
import { beforeAll, describe, expect, it } from "vitest";
import { FontRegistry } from "./fonts";
import { setEngineHost } from "./host";
import type { Drawing, Paragraph } from "./model";
import { paginate, type Page, type PlacedBlock } from "./paginate";
import { readDocx } from "./read";
import { renderPages } from "./render";
import { resolveDocument } from "./resolve";
import { docxOf, FakeEl, nodeHost } from "./test-support";
import { vmlColor, vmlLengthPt, vmlStyle } from "./vml";

beforeAll(() => setEngineHost(nodeHost()));

// A 200 × 200 pt page with 50 pt margins; without fonts a 12 pt Latin letter is 6 pt wide, a line 12 pt high.
const SECT = `<w:sectPr><w:pgSz w:w="4000" w:h="4000"/><w:pgMar w:top="1000" w:bottom="1000" w:left="1000" w:right="1000" w:header="0" w:footer="0"/></w:sectPr>`;
const VNS = 'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"';
const RELS =
  '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  '<Relationship Id="rImg" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/></Relationships>';

const pict = (inner: string) => `<w:r><w:pict ${VNS}>${inner}</w:pict></w:r>`;
const text = (t: string) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
const para = (inner: string) => `<w:p>${inner}</w:p>`;
const box = (lines: string[]) => `<w:txbxContent>${lines.map((l) => para(text(l))).join("")}</w:txbxContent>`;

async function read(body: string) {
  return readDocx(docxOf(body + SECT, { "word/_rels/document.xml.rels": RELS, "word/media/image1.png": "\x89PNG-not-really" }));
}

async function firstPara(inner: string): Promise<Paragraph> {
  const r = await read(para(inner));
  return r.doc.body[0].blocks[0] as Paragraph;
}

// The drawings a paragraph's runs hold.
const runDrawings = (p: Paragraph): Drawing[] => p.children.flatMap((c) => (c.kind === "run" ? c.run.content.flatMap((x) => (x.kind === "drawing" ? [x.drawing] : [])) : []));

async function pagesOf(body: string): Promise<Page[]> {
  const r = await read(body);
  return paginate(resolveDocument(r.doc), { registry: new FontRegistry(), defaultSizePt: 12, defaultFontFamily: "Arial", media: r.doc.media });
}

const linesOf = (bs: PlacedBlock[]) => bs.flatMap((b) => (b.kind === "paragraph" ? b.lines.map((l) => ({ ...l, colLeftPt: b.colLeftPt, zKey: b.zKey, picture: b.picture })) : []));
const lineText = (l: { line: { atoms: { text: string }[] } }) => l.line.atoms.map((a) => a.text).join("");

describe("VML style values", () => {
  it.each([
    ["12", 12],
    ["12pt", 12],
    ["96px", 72],
    ["1in", 72],
    ["2.54cm", 72],
    ["25.4mm", 72],
    ["2pc", 24],
    ["-3.5pt", -3.5],
    [".5in", 36],
    ["12em", undefined],
    ["12pt;x", undefined],
    ["", undefined],
  ])("%s is %s pt", (v, pt) => {
    const got = vmlLengthPt(v);
    if (pt === undefined) expect(got).toBeUndefined();
    else expect(got).toBeCloseTo(pt);
  });

  it("reads bare numbers in a given unit (twips for insets)", () => {
    expect(vmlLengthPt("40", 1 / 20)).toBeCloseTo(2);
  });

  it.each([
    ["white", "FFFFFF"],
    ["#00ff00", "00FF00"],
    ["#f0a", "FF00AA"],
    ["#1f3864 [3204]", "1F3864"],
    ["red", undefined],
    ["#12345", undefined],
    ["red;background:url(x)", undefined],
    ["#ffffff;x:y", undefined],
  ])("colour %s → %s", (v, c) => {
    expect(vmlColor(v)).toBe(c);
  });

  it("splits a style into lower-cased names and values", () => {
    expect(vmlStyle("Position:absolute; MARGIN-LEFT: 3pt;;bad;z-index:-5")).toEqual({ position: "absolute", "margin-left": "3pt", "z-index": "-5" });
  });
});

describe("reading VML shapes", () => {
  it.each([
    ["a filled rectangle", `<v:rect style="width:40pt;height:20pt" fillcolor="#ff0000"/>`, "rect", "FF0000"],
    ["a rounded rectangle", `<v:roundrect style="width:40pt;height:20pt" fillcolor="white"/>`, "roundRect", "FFFFFF"],
    ["an oval", `<v:oval style="width:40pt;height:20pt" fillcolor="#0f0"/>`, "ellipse", "00FF00"],
    ["a shape of type 202", `<v:shape o:spt="202" style="width:40pt;height:20pt" fillcolor="#00f"/>`, "rect", "0000FF"],
    ["a shape naming type 3", `<v:shape type="#_x0000_t3" style="width:40pt;height:20pt" fillcolor="#00f"/>`, "ellipse", "0000FF"],
  ])("%s is a plain shape among the decorations", async (_w, xml, preset, colour) => {
    const p = await firstPara(pict(xml));
    expect(p.decorations).toHaveLength(1);
    const sh = p.decorations[0].content.shape!;
    expect(sh.geometryPreset).toBe(preset);
    expect(sh.fill).toEqual({ type: "solid", color: { srgb: colour } });
    expect(p.decorations[0].placement.extent).toEqual({ cxEmu: 40 * 12700, cyEmu: 20 * 12700 });
  });

  it.each([
    ["filled off", `<v:rect style="width:4pt;height:2pt" fillcolor="#ff0000" filled="f"/>`],
    ["a fill child that is off", `<v:rect style="width:4pt;height:2pt" fillcolor="#ff0000"><v:fill on="false"/></v:rect>`],
    ["an invisible fill", `<v:rect style="width:4pt;height:2pt;mso-fill-visible:false" fillcolor="#ff0000"/>`],
    ["a named colour", `<v:rect style="width:4pt;height:2pt" fillcolor="red"/>`],
    ["no fill colour", `<v:rect style="width:4pt;height:2pt"/>`],
    ["an unknown outline", `<v:shape type="#_x0000_t75" style="width:4pt;height:2pt" fillcolor="#ff0000"/>`],
    ["a shape type never counts", `<v:shapetype o:spt="202" fillcolor="#ff0000"/>`],
  ])("%s gives nothing", async (_w, xml) => {
    const p = await firstPara(pict(xml));
    expect(p.decorations).toHaveLength(0);
    expect(runDrawings(p)).toHaveLength(0);
  });

  it("reads an image's relationship (r:id or o:relid), size and position", async () => {
    for (const a of ['r:id="rImg"', 'o:relid="rImg"']) {
      const p = await firstPara(pict(`<v:shape style="position:absolute;margin-left:1in;margin-top:2cm;width:30pt;height:15pt;z-index:-4;mso-position-horizontal-relative:page;mso-position-vertical-relative:margin"><v:imagedata ${a}/></v:shape>`));
      const [d] = runDrawings(p);
      expect(d.content.picture?.embed).toBe("rImg");
      expect(d.placement).toMatchObject({ mode: "inline", zIndex: -4, extent: { cxEmu: 30 * 12700, cyEmu: 15 * 12700 } });
      expect(d.placement.vmlPos?.xPt).toBeCloseTo(72);
      expect(d.placement.vmlPos?.yPt).toBeCloseTo((2 / 2.54) * 72);
      expect(d.placement.vmlPos).toMatchObject({ relH: "page", relV: "margin", absolute: true });
    }
  });

  it.each([
    ["the defaults", `<v:textbox>`, [7.2, 3.6, 7.2, 3.6], "none"],
    ["lengths and bare twips", `<v:textbox inset="1mm,2pt,20,40">`, [72 / 25.4, 2, 1, 2], "none"],
    ["a missing value keeps its default", `<v:textbox inset="0,,0">`, [0, 3.6, 0, 3.6], "none"],
    ["growing with the text", `<v:textbox style="mso-fit-shape-to-text:t" inset="0,0,0,0">`, [0, 0, 0, 0], "shape"],
  ])("a text box with %s", async (_w, open, insets, autofit) => {
    const p = await firstPara(pict(`<v:shape o:spt="202" style="width:80pt;height:30pt" fillcolor="#ffff00">${open}${box(["in box"])}</v:textbox></v:shape>`));
    const [d] = runDrawings(p);
    const tb = d.content.shape!.textBox!;
    expect([tb.insetLEmu, tb.insetTEmu, tb.insetREmu, tb.insetBEmu].map((e) => e / 12700).map((v) => +v.toFixed(3))).toEqual(insets.map((v) => +v.toFixed(3)));
    expect(tb.autofit).toBe(autofit);
    expect(d.placement.vmlInline).toBe(true);
    expect(d.content.shape!.geometryPreset).toBe("rect");
    expect(tb.content).toHaveLength(1);
  });

  it("makes word-art one centred run with its size, font, weight and shadow", async () => {
    const p = await firstPara(
      pict(
        `<v:shape type="#_x0000_t136" style="width:100pt;height:30pt" fillcolor="#c00000"><v:shadow on="t" color="#808080" offset="3pt"/>` +
          `<v:textpath style="font-family:&quot;黑体&quot;;font-size:36pt;font-weight:bold" fitshape="t" string="投标文件"/></v:shape>`,
      ),
    );
    const [d] = runDrawings(p);
    const tb = d.content.shape!.textBox!;
    expect(tb.fitToShape).toBe(true);
    const wp = tb.content[0] as Paragraph;
    expect(wp.pPr).toMatchObject({ jc: "center", snapToGrid: false, spacing: { beforeTwip: 0, afterTwip: 0, line: 240, lineRule: "auto" } });
    const run = wp.children[0].kind === "run" ? wp.children[0].run : undefined;
    expect(run?.rPr).toMatchObject({ sizeHalfPt: 72, fonts: { ascii: "黑体", eastAsia: "黑体" }, bold: true, shadow: { color: "808080", dxPt: 3, dyPt: 3 } });
    expect(run?.content).toEqual([{ kind: "text", text: "投标文件", preserveSpace: true }]);
  });

  it.each([
    ["a blank string", `<v:textpath string="  "/>`, undefined],
    ["a shadow that is off", `<v:shadow on="f"/><v:textpath string="x"/>`, null],
    ["a shadow with defaults", `<v:shadow on="true"/><v:textpath string="x"/>`, { color: "C0C0C0", dxPt: 2, dyPt: 2 }],
    ["a shadow with two offsets", `<v:shadow on="1" color="bad" offset="1pt,-2pt"/><v:textpath string="x"/>`, { color: "C0C0C0", dxPt: 1, dyPt: -2 }],
  ])("word-art with %s", async (_w, inner, shadow) => {
    const p = await firstPara(pict(`<v:shape type="#_x0000_t136" style="width:100pt;height:30pt">${inner}</v:shape>`));
    const [d] = runDrawings(p);
    if (shadow === undefined) return expect(d).toBeUndefined();
    const wp = d.content.shape!.textBox!.content[0] as Paragraph;
    const run = wp.children[0].kind === "run" ? wp.children[0].run : undefined;
    expect(run?.rPr.shadow).toEqual(shadow ?? undefined);
    expect(d.content.shape!.textBox!.fitToShape).toBeUndefined();
  });

  it("scales a group's members by its coordinate space", async () => {
    const p = await firstPara(
      pict(
        `<v:group style="position:absolute;margin-left:10pt;margin-top:20pt;width:100pt;height:50pt;z-index:3;mso-position-vertical-relative:page" coordorigin="100,100" coordsize="1000,500">` +
          `<v:rect style="position:absolute;left:200;top:150;width:400;height:100" fillcolor="#ff0000"/>` +
          `<v:group style="position:absolute;left:600;top:100;width:400;height:400" coordsize="100,100"><v:oval style="position:absolute;left:50;top:50;width:50;height:50" fillcolor="#00ff00"/></v:group>` +
          `<v:group style="width:10;height:10"/>` +
          `</v:group>`,
      ),
    );
    const [g] = runDrawings(p);
    expect(p.decorations).toHaveLength(0);
    expect(g.content).toMatchObject({ type: "group", childrenNormalized: true, posV: "page" });
    expect(g.placement.vmlPos).toBeUndefined();
    expect(g.placement.zIndex).toBe(3);
    const [rect, inner] = g.content.children!;
    expect(g.content.children).toHaveLength(2);
    // Scale 0.1 pt per unit: (200 − 100) × 0.1 = 10 pt, (150 − 100) × 0.1 = 5 pt; 40 × 10 pt.
    expect(rect.content.shape!.transform).toMatchObject({ off: { xEmu: 10 * 12700, yEmu: 5 * 12700 }, ext: { cxEmu: 40 * 12700, cyEmu: 10 * 12700 } });
    expect(inner.content.transform).toMatchObject({ off: { xEmu: 50 * 12700, yEmu: 0 }, ext: { cxEmu: 40 * 12700, cyEmu: 40 * 12700 } });
    expect(inner.content.children![0].content.shape!.transform).toMatchObject({ off: { xEmu: 20 * 12700, yEmu: 20 * 12700 }, ext: { cxEmu: 20 * 12700, cyEmu: 20 * 12700 } });
  });

  it("prefers the DrawingML choice and reads a fallback picture without extent", async () => {
    const ac = (choice: string) =>
      `<w:r><mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">${choice}<mc:Fallback><w:pict ${VNS}><v:rect style="width:40pt;height:20pt"><v:imagedata r:id="rImg"/></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>`;
    const withChoice = await firstPara(ac(`<mc:Choice Requires="wps"><w:r/></mc:Choice>`));
    expect(runDrawings(withChoice)).toHaveLength(0);
    const fallback = await firstPara(ac(""));
    const [d] = runDrawings(fallback);
    expect(d.content.picture?.embed).toBe("rImg");
    expect(d.placement.extent).toEqual({ cxEmu: 0, cyEmu: 0 });
  });

  it("keeps lengths finite in an absurd coordinate space", async () => {
    const p = await firstPara(
      pict(`<v:group style="width:100pt;height:1e308pt" coordsize="1e-320,1e-300"><v:rect style="left:1e300;top:5;width:1e300;height:1" fillcolor="#ff0000"/></v:group>`),
    );
    const tf = runDrawings(p)[0].content.children![0].content.shape!.transform!;
    for (const v of [tf.off!.xEmu, tf.off!.yEmu, tf.ext!.cxEmu, tf.ext!.cyEmu]) {
      expect(Number.isFinite(v)).toBe(true);
      expect(Math.abs(v)).toBeLessThanOrEqual(1e6 * 12700);
    }
    const pages = await pagesOf(para(pict(`<v:group style="width:100pt;height:100pt" coordsize="1e-320,1e-300"><v:rect style="left:1e300;top:5;width:1e300;height:1" fillcolor="#ff0000"/></v:group>`)));
    expect(pages).toHaveLength(1);
    expect(pages[0].shapeLayer ?? []).toHaveLength(0);
  });

  it("stops at a bounded group depth", async () => {
    let xml = `<v:rect style="width:4pt;height:2pt" fillcolor="#ff0000"/>`;
    for (let i = 0; i < 200; i++) xml = `<v:group style="width:10pt;height:10pt" coordsize="10,10">${xml}</v:group>`;
    const p = await firstPara(pict(xml));
    expect(runDrawings(p)).toHaveLength(0);
  });
});

describe("placing VML drawings", () => {
  it("gives an inline text box room in its line and draws its content there", async () => {
    const tb = `<v:shape o:spt="202" style="width:30pt;height:24pt"><v:textbox inset="0,0,0,0">${box(["ab"])}</v:textbox></v:shape>`;
    const pages = await pagesOf(para(text("xx") + pict(tb) + text("yy")));
    const body = pages[0].blocks.filter((b) => b.zKey === undefined);
    const [line] = linesOf(body);
    const boxAtom = line.line.atoms.find((a) => a.box)!;
    expect(boxAtom.xPt).toBeCloseTo(12);
    expect(boxAtom.widthPt).toBeCloseTo(30);
    expect(line.line.atoms.at(-1)!.xPt).toBeCloseTo(42);
    expect(line.line.metrics.heightPt).toBeGreaterThanOrEqual(24);
    const inside = linesOf(pages[0].blocks.filter((b) => b.zKey !== undefined));
    expect(inside.map(lineText)).toEqual(["ab"]);
    // x of the box; top = line top + baseline − box height.
    expect(inside[0].colLeftPt + inside[0].line.startXPt).toBeCloseTo(12);
    expect(inside[0].yPt).toBeCloseTo(line.yPt + line.line.metrics.baselinePt - 24);
  });

  it("measures a self-sizing inline text box by its content", async () => {
    const tb = `<v:shape o:spt="202" style="width:60pt;height:5pt;mso-fit-shape-to-text:t"><v:textbox inset="0,2pt,0,3pt">${box(["a", "b", "c"])}</v:textbox></v:shape>`;
    const pages = await pagesOf(para(pict(tb)));
    const [line] = linesOf(pages[0].blocks.filter((b) => b.zKey === undefined));
    expect(line.line.atoms.find((a) => a.box)!.box!.heightPt).toBeCloseTo(3 * 12 + 5);
    expect(linesOf(pages[0].blocks.filter((b) => b.zKey !== undefined)).map(lineText)).toEqual(["a", "b", "c"]);
  });

  it("cuts a fixed text box to the lines that start inside it", async () => {
    const tb = `<v:rect style="position:absolute;margin-left:0;margin-top:0;width:60pt;height:30pt"><v:textbox inset="0,0,0,0">${box(["a", "b", "c", "d"])}</v:textbox></v:rect>`;
    const pages = await pagesOf(para(text("x") + pict(tb)));
    expect(linesOf(pages[0].blocks.filter((b) => b.zKey !== undefined)).map(lineText)).toEqual(["a", "b", "c"]);
  });

  it.each([
    ["page", "page", 20, 30],
    ["margin", "margin", 70, 80],
    ["", "", 20 + 50, 30 + 50],
  ])("puts an absolute picture relative to %s at its position", async (rh, rv, x, y) => {
    const rel = (rh ? `;mso-position-horizontal-relative:${rh}` : "") + (rv ? `;mso-position-vertical-relative:${rv}` : "");
    const pic = `<v:shape style="position:absolute;margin-left:70pt;margin-top:30pt;width:20pt;height:10pt${rel}"><v:imagedata r:id="rImg"/></v:shape>`;
    const pages = await pagesOf(para(text("x") + pict(pic)));
    const pics = linesOf(pages[0].blocks).filter((l) => l.picture);
    expect(pics).toHaveLength(1);
    expect(pics[0].line.startXPt).toBeCloseTo(x);
    expect(pics[0].yPt).toBeCloseTo(y);
    // It takes no room in the text line.
    const text1 = linesOf(pages[0].blocks).find((l) => !l.picture)!;
    expect(text1.line.atoms.some((a) => a.image)).toBe(false);
  });

  it("draws a plain VML rectangle as a skin at its position, in front when its z-index is positive", async () => {
    const r = `<v:rect style="position:absolute;margin-left:10pt;margin-top:60pt;width:40pt;height:20pt;z-index:5;mso-position-vertical-relative:margin" fillcolor="#3366ff"/>`;
    const pages = await pagesOf(para(text("x") + pict(r)));
    expect(pages[0].shapeLayer).toHaveLength(1);
    expect(pages[0].shapeLayer![0]).toMatchObject({ preset: "rect", fill: { color: "3366FF" }, xPt: 10, yPt: 110, widthPt: 40, heightPt: 20, zKey: 2e12 + 5, zSeq: 1 });
  });

  it("places a normalised group's picture, text box and shape at their scaled positions", async () => {
    const g =
      `<v:group style="position:absolute;margin-left:10pt;margin-top:20pt;width:100pt;height:100pt;mso-position-vertical-relative:page" coordsize="1000,1000">` +
      `<v:shape style="position:absolute;left:0;top:0;width:200;height:100"><v:imagedata r:id="rImg"/></v:shape>` +
      `<v:shape o:spt="202" style="position:absolute;left:300;top:500;width:600;height:300"><v:textbox inset="0,0,0,0">${box(["in"])}</v:textbox></v:shape>` +
      `<v:oval style="position:absolute;left:500;top:0;width:200;height:200" fillcolor="#00aa00"/>` +
      `</v:group>`;
    const pages = await pagesOf(para(text("x") + pict(g)) + para(text("y")));
    const pic = linesOf(pages[0].blocks).filter((l) => l.picture);
    expect(pic).toHaveLength(1);
    expect([pic[0].line.startXPt, pic[0].yPt, pic[0].line.atoms[0].image!.widthPt]).toEqual([10, 20, 20]);
    const inBox = linesOf(pages[0].blocks).find((l) => lineText(l) === "in")!;
    expect(inBox.colLeftPt + inBox.line.startXPt).toBeCloseTo(40);
    expect(inBox.yPt).toBeCloseTo(70);
    expect(pages[0].shapeLayer).toHaveLength(1);
    expect(pages[0].shapeLayer![0]).toMatchObject({ preset: "ellipse", xPt: 60, yPt: 20, widthPt: 20, heightPt: 20 });
  });

  it("reads the VML text box an office suite writes as its fallback: absolute, from the paragraph, type without hash", async () => {
    const ac =
      `<w:r><mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Fallback><w:pict ${VNS}>` +
      `<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600l21600,21600l21600,xe"><v:stroke joinstyle="miter"/></v:shapetype>` +
      `<v:shape id="shape_0" fillcolor="#729fcf" stroked="t" style="position:absolute;margin-left:20pt;margin-top:5pt;width:60pt;height:30pt;mso-wrap-style:square" type="_x0000_t202">` +
      `<v:textbox>${box(["框"])}</v:textbox><v:fill color2="#8d6030"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>`;
    const pages = await pagesOf(para(text("x")) + para(ac + text("y")));
    // Extent 0 inside the alternate content: the width comes from the page, nothing is cut.
    const inBox = linesOf(pages[0].blocks.filter((b) => b.zKey !== undefined));
    expect(inBox.map(lineText)).toEqual(["框"]);
    const second = linesOf(pages[0].blocks.filter((b) => b.zKey === undefined))[1];
    expect(inBox[0].colLeftPt + inBox[0].line.startXPt).toBeCloseTo(20 + 7.2);
    expect(inBox[0].yPt).toBeCloseTo(second.yPt + 5 + 3.6);
    // Its text takes no room in the line of the paragraph it is anchored in.
    expect(lineText(second)).toBe("y");
  });

  it("stacks the text boxes of a group without size, each below the previous one's content", async () => {
    const member = (t: string) => `<v:shape o:spt="202" style="position:absolute;left:0;top:0;width:60pt;height:40pt" fillcolor="#ff0000"><v:textbox inset="0,0,0,0">${box([t])}</v:textbox></v:shape>`;
    const g = `<v:group style="position:absolute;margin-left:0;margin-top:0">${member("one")}${member("two")}</v:group>`;
    const pages = await pagesOf(para(text("x") + pict(g)));
    const boxed = linesOf(pages[0].blocks.filter((b) => b.zKey !== undefined));
    expect(boxed.map(lineText)).toEqual(["one", "two"]);
    expect(boxed[1].yPt - boxed[0].yPt).toBeCloseTo(12);
    // Members of a group without size draw no skin.
    expect(pages[0].shapeLayer ?? []).toHaveLength(0);
  });

  it.each([
    ["wider than its box shrinks to the box", "ABCDEFGHIJ", 30, 30 / 60],
    ["narrower than its box keeps its size", "AB", 30, 1],
  ])("word-art %s", async (_w, s, w, k) => {
    const wa = `<v:shape type="#_x0000_t136" style="position:absolute;margin-left:0;margin-top:0;width:${w}pt;height:20pt"><v:textpath style="font-size:12pt" fitshape="t" string="${s}"/></v:shape>`;
    const pages = await pagesOf(para(text("x") + pict(wa)));
    const [l] = linesOf(pages[0].blocks.filter((b) => b.zKey !== undefined));
    expect(lineText(l)).toBe(s);
    expect(l.line.atoms[0].sizePt).toBeCloseTo(Math.round(24 * k) / 2);
  });
});

describe("drawing VML word-art", () => {
  it("draws its string as text with a hard shadow and refuses markup and bad colours", async () => {
    const wa =
      `<v:shape type="#_x0000_t136" style="position:absolute;margin-left:0;margin-top:0;width:150pt;height:20pt" fillcolor="red;background:url(x)">` +
      `<v:shadow on="t" color="#808080" offset="1.5pt,3pt"/><v:textpath style="font-size:12pt;font-family:&quot;x&quot;;x:y" string="&lt;img src=x onerror=1&gt;"/></v:shape>`;
    const pages = await pagesOf(para(pict(wa)));
    const root = new FakeEl("div");
    renderPages(pages, root as unknown as HTMLElement, { doc: { createElement: (t: string) => new FakeEl(t) } as unknown as Document });
    const els = root.all();
    expect(els.filter((e) => e.tagName === "img")).toHaveLength(0);
    const atoms = els.filter((e) => e.className === "sd-atom");
    expect(atoms.map((a) => a.textContent).join("")).toBe("<imgsrc=xonerror=1>");
    expect(atoms[0].style.color).toBeUndefined();
    expect(atoms[0].style.textShadow).toBe("2px 4px 0 #808080");
  });
});
