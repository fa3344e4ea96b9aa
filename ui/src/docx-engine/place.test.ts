/// <reference types="node" />
import { beforeAll, describe, expect, it } from "vitest";
import { FontRegistry } from "./fonts";
import { setEngineHost } from "./host";
import { bandAt } from "./layout";
import { paginate, type Page } from "./paginate";
import { TEXT_LEVEL } from "./place";
import { readDocx } from "./read";
import { renderPages } from "./render";
import { resolveDocument } from "./resolve";
import { docxOf, FakeEl, nodeHost } from "./test-support";

beforeAll(() => setEngineHost(nodeHost()));

describe("the band a line gets beside wrap rectangles", () => {
  it.each([
    ["no rectangle", [], { left: 0, width: 100 }],
    ["one at the left", [{ x0: -5, x1: 40, y0: 0, y1: 50 }], { left: 40, width: 60 }],
    ["one at the right", [{ x0: 70, x1: 120, y0: 0, y1: 50 }], { left: 0, width: 70 }],
    ["one in the middle, more room right", [{ x0: 20, x1: 50, y0: 0, y1: 50 }], { left: 50, width: 50 }],
    ["equal room on both sides: the left wins", [{ x0: 30, x1: 70, y0: 0, y1: 50 }], { left: 0, width: 30 }],
    ["two leaving a gap between them", [{ x0: 0, x1: 20, y0: 0, y1: 50 }, { x0: 80, x1: 100, y0: 0, y1: 50 }], { left: 20, width: 60 }],
    ["one covering everything", [{ x0: -1, x1: 101, y0: 0, y1: 50 }], { left: 0, width: 0 }],
    ["one above the line", [{ x0: 0, x1: 100, y0: -30, y1: 10 }], { left: 0, width: 100 }],
    ["one starting inside the line's height", [{ x0: 0, x1: 60, y0: 20, y1: 30 }], { left: 60, width: 40 }],
  ])("%s", (_w, rects, band) => {
    expect(bandAt(rects, 10, 12, 100)).toEqual(band);
  });
});

// A 200 × 200 pt page with 50 pt margins; without fonts a 12 pt Latin letter is 6 pt wide, a line 12 pt high.
const SECT = `<w:sectPr><w:pgSz w:w="4000" w:h="4000"/><w:pgMar w:top="1000" w:bottom="1000" w:left="1000" w:right="1000" w:header="0" w:footer="0"/></w:sectPr>`;
const NS =
  'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" ' +
  'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"';
const RELS =
  '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
  '<Relationship Id="rImg" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/></Relationships>';
const emu = (pt: number) => Math.round(pt * 12700);

interface Anchor {
  relH?: string;
  x?: number;
  alignH?: string;
  relV?: string;
  y?: number;
  wrap?: string;
  behind?: boolean;
  z?: number;
  w?: number;
  h?: number;
}

function anchor(a: Anchor, graphic: string): string {
  const h = a.alignH ? `<wp:align>${a.alignH}</wp:align>` : `<wp:posOffset>${emu(a.x ?? 0)}</wp:posOffset>`;
  return (
    `<w:r><w:drawing ${NS}><wp:anchor behindDoc="${a.behind ? 1 : 0}" relativeHeight="${a.z ?? 1}" distT="0" distB="0" distL="0" distR="0">` +
    `<wp:positionH relativeFrom="${a.relH ?? "column"}">${h}</wp:positionH>` +
    `<wp:positionV relativeFrom="${a.relV ?? "paragraph"}"><wp:posOffset>${emu(a.y ?? 0)}</wp:posOffset></wp:positionV>` +
    `<wp:extent cx="${emu(a.w ?? 40)}" cy="${emu(a.h ?? 40)}"/>${a.wrap ?? "<wp:wrapNone/>"}` +
    `<a:graphic><a:graphicData>${graphic}</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>`
  );
}

const PIC = `<pic:pic><pic:blipFill><a:blip r:embed="rImg"/></pic:blipFill><pic:spPr/></pic:pic>`;
const text = (t: string) => `<w:r><w:t xml:space="preserve">${t}</w:t></w:r>`;
const para = (inner: string) => `<w:p>${inner}</w:p>`;

async function pagesOf(body: string): Promise<Page[]> {
  const r = await readDocx(docxOf(body + SECT, { "word/_rels/document.xml.rels": RELS, "word/media/image1.png": "\x89PNG-not-really" }));
  return paginate(resolveDocument(r.doc), { registry: new FontRegistry(), defaultSizePt: 12, defaultFontFamily: "Arial", media: undefined });
}

const textBlocks = (p: Page) => p.blocks.filter((b) => b.kind === "paragraph" && !b.picture);
const pictureIndex = (p: Page) => p.blocks.findIndex((b) => b.picture);

describe("floating pictures", () => {
  it("shortens the lines beside a page-anchored square-wrapped picture on its page only", async () => {
    const more = Array.from({ length: 12 }, () => para(text("ab ".repeat(12)))).join("");
    const pages = await pagesOf(para(anchor({ relH: "page", x: 50, relV: "page", y: 50, wrap: '<wp:wrapSquare wrapText="bothSides"/>' }, PIC) + text("ab ab ab")) + more);
    expect(pages.length).toBeGreaterThanOrEqual(2);
    const first = textBlocks(pages[0]).flatMap((b) => (b.kind === "paragraph" ? b.lines : []));
    expect(first[0].line.startXPt).toBeCloseTo(40);
    expect(first[0].line.availPt).toBeCloseTo(60);
    const below = first.filter((l) => l.yPt >= 90);
    expect(below.length).toBeGreaterThan(0);
    expect(below.every((l) => l.line.startXPt === 0 && l.line.availPt === 100)).toBe(true);
    const second = textBlocks(pages[1]).flatMap((b) => (b.kind === "paragraph" ? b.lines : []));
    expect(second.every((l) => l.line.startXPt === 0)).toBe(true);
    expect(pages[1].wrapRects ?? []).toEqual([]);
    // The picture itself: one block on the first page at the anchor.
    const pic = pages[0].blocks[pictureIndex(pages[0])];
    expect(pic.kind === "paragraph" && [pic.lines[0].line.startXPt, pic.lines[0].yPt]).toEqual([0, 50]);
  });

  it.each([
    ["behind the text", true, 0],
    ["in front of the text", false, 1],
  ])("draws a picture %s in that order", async (_w, behind, index) => {
    const pages = await pagesOf(para(text("words here") + anchor({ behind, y: 0 }, PIC)));
    expect(pages[0].blocks).toHaveLength(2);
    expect(pictureIndex(pages[0])).toBe(index);
  });

  it("keeps a paragraph-relative top-and-bottom picture in the flow at its alignment", async () => {
    const pages = await pagesOf(para(anchor({ alignH: "center", wrap: "<wp:wrapTopAndBottom/>" }, PIC)) + para(text("after")));
    expect(pictureIndex(pages[0])).toBe(-1);
    const [holder, after] = textBlocks(pages[0]);
    const line = holder.kind === "paragraph" ? holder.lines[0].line : undefined;
    expect(line?.atoms[0].image?.widthPt).toBeCloseTo(40);
    expect(line?.startXPt).toBeCloseTo(30);
    expect(after.kind === "paragraph" && after.lines[0].yPt).toBeCloseTo(90);
  });
});

function textBox(autofit: string, lines: number): string {
  const content = Array.from({ length: lines }, (_, i) => `<w:p><w:r><w:t>box${i}</w:t></w:r></w:p>`).join("");
  return (
    `<wps:wsp><wps:spPr><a:prstGeom prst="rect"/><a:solidFill><a:srgbClr val="FFFF00"/></a:solidFill></wps:spPr>` +
    `<wps:txbx><w:txbxContent>${content}</w:txbxContent></wps:txbx><wps:bodyPr lIns="0" tIns="0" rIns="0" bIns="0">${autofit}</wps:bodyPr></wps:wsp>`
  );
}

describe("text boxes and shapes", () => {
  it.each([
    ["a fixed box shows only the lines starting inside it", "", 3],
    ["a box growing with its text shows them all", "<a:spAutoFit/>", 5],
  ])("%s", async (_w, autofit, n) => {
    const pages = await pagesOf(para(text("x") + anchor({ relV: "paragraph", y: 20, w: 100, h: 30, z: 7 }, textBox(autofit, 5))));
    const box = pages[0].blocks.filter((b) => b.zKey === 2e12 + 7);
    const lines = box.flatMap((b) => (b.kind === "paragraph" ? b.lines : []));
    expect(lines).toHaveLength(n);
    expect(lines[0].yPt).toBeCloseTo(50 + 20);
    // Yellow fill over no earlier text: its skin is kept, drawn before the box's text.
    expect(pages[0].shapeLayer).toHaveLength(1);
    expect(pages[0].shapeLayer![0]).toMatchObject({ preset: "rect", fill: { color: "FFFF00" }, zSeq: 1, widthPt: 100, heightPt: 30 });
  });

  it.each([
    ["an opaque rectangle over earlier text is not drawn", "", 0],
    ["a semi-transparent one is", '<a:alpha val="50000"/>', 1],
  ])("%s", async (_w, alpha, n) => {
    const shape = `<wps:wsp><wps:spPr><a:prstGeom prst="rect"/><a:solidFill><a:srgbClr val="FF0000">${alpha}</a:srgbClr></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp>`;
    const pages = await pagesOf(para(text("covered words") + anchor({ y: 0, w: 60, h: 20 }, shape)));
    expect(pages[0].shapeLayer ?? []).toHaveLength(n);
    expect(textBlocks(pages[0])).toHaveLength(1);
  });

  it("notes a chart and draws nothing for it", async () => {
    const chart = `<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rC"/>`;
    const r = await readDocx(docxOf(para(anchor({}, chart)) + SECT));
    expect(r.dropped).toContain("图表(c:chart，暂不绘制)");
    const pages = paginate(resolveDocument(r.doc), { registry: new FontRegistry(), defaultSizePt: 12, defaultFontFamily: "Arial" });
    expect(pictureIndex(pages[0])).toBe(-1);
    expect(pages[0].shapeLayer ?? []).toHaveLength(0);
  });
});

describe("drawing pictures and shapes", () => {
  it("turns a rotated picture about its centre inside its own box and draws a translucent shape skin", async () => {
    const rotated = PIC.replace("<pic:spPr/>", '<pic:spPr><a:xfrm rot="5400000"/></pic:spPr>');
    const shape = `<wps:wsp><wps:spPr><a:prstGeom prst="ellipse"/><a:solidFill><a:srgbClr val="00FF00"><a:alpha val="50000"/></a:srgbClr></a:solidFill></wps:spPr><wps:bodyPr/></wps:wsp>`;
    const pages = await pagesOf(para(anchor({ y: 0, w: 40, h: 20 }, rotated) + anchor({ y: 60, w: 30, h: 30 }, shape)));
    const root = new FakeEl("div");
    renderPages(pages, root as unknown as HTMLElement, { doc: { createElement: (t: string) => new FakeEl(t) } as unknown as Document });
    const els = root.all();
    const img = els.find((e) => e.tagName === "img")!;
    expect(img.style.transform).toBe("rotate(90deg)");
    expect(img.style.transformOrigin).toBe("center center");
    expect(parseFloat(img.style.width) * 0.75).toBeCloseTo(40);
    expect(parseFloat(img.style.height) * 0.75).toBeCloseTo(20);
    const skin = els.find((e) => e.className === "sd-shape")!;
    expect(skin.style.background).toBe("#00ff0080");
    expect(skin.style.borderRadius).toBe("50%");
    expect(parseFloat(skin.style.top) * 0.75).toBeCloseTo(50 + 60);
  });
});

export { TEXT_LEVEL };
