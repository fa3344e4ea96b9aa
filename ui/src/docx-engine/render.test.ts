/// <reference types="node" />
import { existsSync, readFileSync } from "node:fs";
import { beforeAll, describe, expect, it } from "vitest";
import { FontMetrics, FontRegistry, isEastAsianScript } from "./fonts";
import { setEngineHost } from "./host";
import { paginate } from "./paginate";
import { readDocx } from "./read";
import { pageStepper, renderPages } from "./render";
import { resolveDocument } from "./resolve";
import { parseSfnt } from "./sfnt";
import { docxOf, FakeEl, nodeHost } from "./test-support";

beforeAll(() => setEngineHost(nodeHost()));

const fakeDoc = { createElement: (t: string) => new FakeEl(t) } as unknown as Document;

async function pagesOf(body: string, registry = new FontRegistry()) {
  const r = await readDocx(docxOf(body));
  return paginate(resolveDocument(r.doc), { registry, defaultSizePt: 12, defaultFontFamily: "宋体" });
}

const UMING = "/usr/share/fonts/truetype/arphic/uming.ttc";
const SERIF = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

function debianFonts(faces: string[] = []): FontRegistry {
  const r = new FontRegistry();
  r.register("SimSun", new FontMetrics(parseSfnt(new Uint8Array(readFileSync(UMING)))), { aliases: ["宋体"], fallbackFor: "cjk", face: faces[0] });
  r.register("Times New Roman", new FontMetrics(parseSfnt(new Uint8Array(readFileSync(SERIF)))), { fallbackFor: "latin", face: faces[1] });
  return r;
}

async function draw(body: string) {
  const pages = await pagesOf(body);
  const root = new FakeEl("div");
  renderPages(pages, root as unknown as HTMLElement, { doc: fakeDoc });
  return root.all();
}

describe("drawing pages", () => {
  it("draws outside text as text and refuses colours that are not six hex digits", async () => {
    const els = await draw(
      `<w:p><w:r><w:rPr><w:color w:val="red;background:url(x)"/><w:highlight w:val="x;y"/><w:u w:val="single" w:color="0000FF"/></w:rPr><w:t>&lt;img src=x onerror=alert(1)&gt;</w:t></w:r>` +
        `<w:r><w:rPr><w:color w:val="1F3864"/><w:rFonts w:eastAsia="宋体&quot;;x:y"/></w:rPr><w:t>蓝</w:t></w:r></w:p>`,
    );
    expect(els.filter((e) => e.tagName === "img")).toHaveLength(0);
    const atoms = els.filter((e) => e.className === "sd-atom");
    const texts = els.filter((e) => e.className === "sd-atom" || e.className === "sd-space").map((a) => a.textContent).join("");
    expect(texts).toBe("<img src=x onerror=alert(1)>蓝");
    const [first] = atoms;
    expect(first.style.color).toBeUndefined();
    expect(first.style.background).toBeUndefined();
    expect(first.style.textDecorationColor).toBe("#0000ff");
    const blue = atoms.find((a) => a.textContent === "蓝")!;
    expect(blue.style.color).toBe("#1f3864");
    expect(blue.style.fontFamily).toBe('"宋体x:y"');
    expect(els.filter((e) => e.className === "sd-page")[0].attrs["data-page"]).toBe("1");
  });

  it("raises a superscript mark by a third of the size at 65 %", async () => {
    const els = await draw(`<w:p><w:r><w:rPr><w:sz w:val="24"/><w:vertAlign w:val="superscript"/></w:rPr><w:t>1</w:t></w:r><w:r><w:rPr><w:sz w:val="24"/></w:rPr><w:t>x</w:t></w:r></w:p>`);
    const [sup, plain] = els.filter((e) => e.className === "sd-atom");
    const px = (v: string) => parseFloat(v) * 0.75;
    expect(px(sup.style.fontSize)).toBeCloseTo(12 * 0.65);
    expect(px(plain.style.marginTop) - px(sup.style.marginTop)).toBeCloseTo(0.8 * 12 * 0.65 + 0.33 * 12 - 0.8 * 12);
  });

  it.each([
    ["CJK with punctuation", `<w:p><w:r><w:t>本项目的实施方案说明，包括组织、进度、质量与安全保障措施（Quality 与 Safety）。</w:t></w:r></w:p>`],
    ["Latin words and an underlined blank", `<w:p><w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t xml:space="preserve">alpha beta gamma delta</w:t></w:r></w:p>`],
    ["a superscript mid-line", `<w:p><w:r><w:t>甲乙</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:t>2</w:t></w:r><w:r><w:t>丙丁</w:t></w:r></w:p>`],
  ])("places each atom of a line at its own x, within 1/64 px, whatever came before it (%s)", async (_n, body) => {
    const pages = await pagesOf(body);
    const root = new FakeEl("div");
    renderPages(pages, root as unknown as HTMLElement, { doc: fakeDoc });
    const lines = root.all().filter((e) => e.className === "sd-line");
    const laid = pages[0].blocks.flatMap((b) => (b.kind === "paragraph" ? b.lines.map((l) => l.line) : []));
    expect(lines).toHaveLength(laid.length);
    let checked = 0;
    lines.forEach((el, k) => {
      expect(el.style.position).toBe("absolute");
      const drawn = laid[k].atoms.filter((a) => !a.image && (a.space ? el.children.some((c) => c.className === "sd-space") : !!a.text));
      let cursor = 0;
      const xs = el.children.map((c) => {
        expect(c.style.position).toBeUndefined();
        const x = cursor + parseFloat(c.style.marginLeft);
        cursor = x + parseFloat(c.style.width);
        return x;
      });
      const ink = drawn.filter((a) => !a.space);
      const inkXs = xs.filter((_x, j) => el.children[j].className === "sd-atom");
      expect(inkXs).toHaveLength(ink.length);
      ink.forEach((a, j) => {
        expect(Math.abs(inkXs[j] - ((a.xPt - (a.shiftLeftPt ?? 0)) * 96) / 72)).toBeLessThanOrEqual(1 / 128 + 1e-9);
        checked++;
      });
    });
    expect(checked).toBeGreaterThan(3);
  });

  const LONG = "本项目的实施方案说明包括组织进度质量与安全保障措施".repeat(4);
  // Where the browser puts each character of a span: its start, then each character's own advance plus the
  // span's letter spacing (kerning, autospace and punctuation trimming are switched off on joined spans).
  it.skipIf(!existsSync(UMING) || !existsSync(SERIF)).each<[string, string, number]>([
    ["a justified CJK paragraph", `<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:t>${LONG}</w:t></w:r></w:p>`, 8],
    ["punctuation compressed in pairs", `<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:rPr><w:kern w:val="2"/></w:rPr><w:t>${"甲乙丙，（丁）。".repeat(12)}</w:t></w:r></w:p>`, 1.5],
    ["mixed CJK and Latin with spaces", `<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:t xml:space="preserve">${"实施方案 Quality 与 Safety 保障，GB/T 22239-2019。实施".repeat(6)}</w:t></w:r></w:p>`, 1],
    ["bold, superscript and coloured runs", `<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>粗体文字</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:t>上标</w:t></w:r><w:r><w:rPr><w:color w:val="1F3864"/></w:rPr><w:t>蓝色文字</w:t></w:r><w:r><w:t>普通文字</w:t></w:r></w:p>`, 1],
  ])("joins atoms into spans that draw every character where the layout put it (%s)", async (_n, body, fewer) => {
    const reg = debianFonts();
    const pages = await pagesOf(body, reg);
    const root = new FakeEl("div");
    renderPages(pages, root as unknown as HTMLElement, { doc: fakeDoc, registry: reg });
    const lines = root.all().filter((e) => e.className === "sd-line");
    const laid = pages[0].blocks.flatMap((b) => (b.kind === "paragraph" ? b.lines.map((l) => l.line) : []));
    expect(lines).toHaveLength(laid.length);
    let atoms = 0;
    let spans = 0;
    lines.forEach((el, k) => {
      const ink = laid[k].atoms.filter((a) => !a.space && !a.image && a.text);
      const want = ink.flatMap((a) => [...a.text].map((ch, j) => ({ ch, x: j ? undefined : ((a.xPt - (a.shiftLeftPt ?? 0)) * 96) / 72 })));
      const got: { ch: string; x: number }[] = [];
      let cursor = 0;
      for (const c of el.children.filter((c) => c.className === "sd-atom" || c.className === "sd-space")) {
        const x0 = cursor + parseFloat(c.style.marginLeft);
        cursor = x0 + parseFloat(c.style.width);
        if (c.className !== "sd-atom") continue;
        spans++;
        const ls = parseFloat(c.style.letterSpacing ?? "0") || 0;
        const size = parseFloat(c.style.fontSize) * 0.75;
        let x = x0;
        for (const ch of c.textContent ?? "") {
          got.push({ ch, x });
          const m = reg.resolveForCodepoint(c.style.fontFamily.replace(/"/g, ""), ch.codePointAt(0)!)!;
          x += (m.advanceWidthPt(ch.codePointAt(0)!, size) * 96) / 72 + ls;
        }
      }
      atoms += ink.length;
      expect(got.map((g) => g.ch).join("")).toBe(want.map((w) => w.ch).join(""));
      // Only CJK characters share a span: a Latin word is drawn alone, whatever face the browser takes for it.
      const words = new Set(ink.map((a) => a.text));
      for (const c of el.children.filter((c) => c.className === "sd-atom"))
        expect(words.has(c.textContent ?? "") || [...(c.textContent ?? "")].every((ch) => isEastAsianScript(ch.codePointAt(0)!))).toBe(true);
      want.forEach((w, j) => {
        if (w.x !== undefined) expect(Math.abs(got[j].x - w.x)).toBeLessThanOrEqual(1 / 64 + 1e-6);
      });
    });
    // Joined where the browser draws the same: far fewer spans than atoms on plain CJK lines.
    expect(spans * fewer).toBeLessThanOrEqual(atoms);
    expect(atoms).toBeGreaterThan(10);
  });

  it.skipIf(!existsSync(UMING) || !existsSync(SERIF))("draws with the window's copy of the measured face first, the name after it", async () => {
    const body =
      `<w:p><w:r><w:rPr><w:rFonts w:ascii="宋体" w:eastAsia="宋体"/></w:rPr><w:t xml:space="preserve">ABCD 测试</w:t></w:r>` +
      `<w:r><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体"/></w:rPr><w:t xml:space="preserve"> Word</w:t></w:r>` +
      `<w:r><w:rPr><w:rFonts w:ascii="Arial&quot;;x" w:eastAsia="宋体"/></w:rPr><w:t xml:space="preserve"> Other</w:t></w:r></w:p>`;
    const family = async (faces: string[]) => {
      const reg = debianFonts(faces);
      const root = new FakeEl("div");
      renderPages(await pagesOf(body, reg), root as unknown as HTMLElement, { doc: fakeDoc, registry: reg });
      return Object.fromEntries(root.all().filter((e) => e.className === "sd-atom").map((e) => [e.textContent, e.style.fontFamily]));
    };
    expect(await family(["vorla-face-1", "vorla-face-2"])).toEqual({
      ABCD: '"vorla-face-1", "SimSun"',
      测试: '"vorla-face-1", "SimSun"',
      Word: '"vorla-face-2", "Times New Roman"',
      // An unknown name: the face the layout fell back to, then that face's own name.
      Other: '"vorla-face-2", "Times New Roman"',
    });
    // Faces the window did not take: the names alone, as before.
    expect(await family([])).toEqual({ ABCD: '"SimSun"', 测试: '"SimSun"', Word: '"Times New Roman"', Other: '"Times New Roman"' });
  });

  it("joins nothing without the fonts' metrics", async () => {
    const els = await draw(`<w:p><w:r><w:t>${LONG}</w:t></w:r></w:p>`);
    expect(els.filter((e) => e.className === "sd-atom").map((e) => e.textContent)).toEqual([...LONG]);
  });

  it("draws an underline across an inner blank but not a trailing one", async () => {
    const els = await draw(`<w:p><w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t xml:space="preserve">ab cd </w:t></w:r></w:p>`);
    expect(els.filter((e) => e.className === "sd-space")).toHaveLength(1);
  });

  it("draws a page a block per step: its frame first, then the same elements as drawing it whole", async () => {
    const body = `<w:p><w:r><w:t>一</w:t></w:r></w:p><w:p><w:r><w:t>二</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>三</w:t></w:r></w:p>`;
    const [page] = await pagesOf(body);
    const whole = new FakeEl("div");
    renderPages([page], whole as unknown as HTMLElement, { doc: fakeDoc });
    const root = new FakeEl("div");
    const step = pageStepper(page, root as unknown as HTMLElement, { doc: fakeDoc });
    const seen: string[][] = [];
    let more = true;
    while (more) {
      more = step();
      seen.push(root.all().filter((e) => e.className === "sd-atom").map((e) => e.textContent ?? ""));
    }
    expect(root.children.map((e) => e.className)).toEqual(["sd-page"]);
    expect(seen[0]).toEqual([]);
    expect(seen).toHaveLength(page.blocks.length + 1);
    expect(seen[seen.length - 1]).toEqual(["一", "二", "格", "三"]);
    const shape = (e: FakeEl) => e.all().map((x) => [x.tagName, x.className, x.textContent, JSON.stringify(x.style)]);
    expect(shape(root)).toEqual(shape(whole));
    expect(step()).toBe(false);
  });
});
