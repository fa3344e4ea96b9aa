import { describe, expect, it } from "vitest";
import { BlockCache, markBand, measureBlocks } from "./pageMarks";

const el = () => ({}) as unknown as Element;
const measured = (h: number) => ({ h, blocks: [{ top: 0, bottom: h, splits: [], slack: 0, drop: 0, repeat: 0, must: "no" as const }] });

describe("kept block measurements", () => {
  it.each([
    ["same height, untouched", 40, 40, false, true],
    ["height changed", 40, 60, false, false],
    ["content changed", 40, 40, true, false],
  ])("%s", (_name, stored, asked, forgotten, hit) => {
    const c = new BlockCache(1, 800);
    const e = el();
    c.set(e, measured(stored));
    if (forgotten) c.forget(e);
    expect(c.get(e, asked) !== undefined).toBe(hit);
  });

  it("keeps each block apart", () => {
    const c = new BlockCache(0.75, 600);
    const a = el();
    const b = el();
    c.set(a, measured(30));
    expect(c.get(b, 30)).toBeUndefined();
    expect(c.get(a, 30)?.blocks.map((b) => [b.top, b.bottom])).toEqual([[0, 30]]);
  });
});

describe("elements far from the view", () => {
  // A surface of four elements 100 px high, one under the other; reading anything of an element
  // beyond its box (its tag, children or lines) throws, as that would lay out skipped content.
  const box = (top: number) => ({ top, bottom: top + 100, height: 100 }) as DOMRect;
  const sealed = (top: number) =>
    new Proxy({ getBoundingClientRect: () => box(top) }, {
      get(t, k) {
        if (k === "getBoundingClientRect") return t.getBoundingClientRect;
        throw new Error(`read ${String(k)}`);
      },
    }) as unknown as Element;
  const layout = { lineSpacing: 1 } as unknown as Parameters<typeof measureBlocks>[3];

  it.each([
    ["none measured yet", [], [0, 1, 2, 3]],
    ["two kept from an earlier run", [1, 3], [0, 2]],
  ])("%s: placeholders, left for later, never read", (_n, keptIdx, want) => {
    const children = [0, 100, 200, 300].map(sealed);
    const surface = { children } as unknown as HTMLElement;
    const cache = new BlockCache(1, 800);
    for (const i of keptIdx as number[]) cache.set(children[i], { h: 100, blocks: [{ top: 0, bottom: 100, splits: [50], slack: 0, drop: 0, repeat: 0, must: "no" }] });
    const unmeasured: number[] = [];
    const blocks = measureBlocks(surface, 0, 1, layout, cache, unmeasured, () => false);
    expect(unmeasured).toEqual(want);
    expect(blocks.map((b) => [b.top, b.bottom, b.splits.length])).toEqual(
      [0, 1, 2, 3].map((i) => [i * 100, i * 100 + 100, (keptIdx as number[]).includes(i) ? 1 : 0]),
    );
  });
});

describe("the band of marks drawn", () => {
  it("the view and a view each way, widened a view more", () => {
    // The layer's top 1000 px above the window's top, an 800 px window, at zoom 1.
    expect(markBand(null, -1000, 800, 1)).toEqual([-600, 3400]);
    // Scaled: the layer's pixels are the paper's own.
    expect(markBand(null, -1000, 800, 0.5)).toEqual([-1200, 6800]);
  });
  it("kept while it still covers what is needed, moved when it does not", () => {
    const b = markBand(null, -1000, 800, 1);
    expect(markBand(b, -1500, 800, 1)).toBe(b);
    expect(markBand(b, -3000, 800, 1)).toEqual([1400, 5400]);
  });
});
