import { describe, expect, it } from "vitest";
import { BlockCache } from "./pageMarks";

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
