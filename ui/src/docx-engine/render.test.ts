import { beforeAll, describe, expect, it } from "vitest";
import { FontRegistry } from "./fonts";
import { setEngineHost } from "./host";
import { paginate } from "./paginate";
import { readDocx } from "./read";
import { pageStepper, renderPages } from "./render";
import { resolveDocument } from "./resolve";
import { docxOf, FakeEl, nodeHost } from "./test-support";

beforeAll(() => setEngineHost(nodeHost()));

const fakeDoc = { createElement: (t: string) => new FakeEl(t) } as unknown as Document;

async function pagesOf(body: string) {
  const r = await readDocx(docxOf(body));
  return paginate(resolveDocument(r.doc), { registry: new FontRegistry(), defaultSizePt: 12, defaultFontFamily: "宋体" });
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
