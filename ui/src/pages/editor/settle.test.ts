import { describe, expect, it } from "vitest";
import { nearRange } from "./nearBlocks";
import { firstBelow } from "./scrollKeep";
import { blockBoxes } from "./settle";

// A surface of blocks 10 px tall that records which boxes are read, in order.
function surface(count: number) {
  const reads: string[] = [];
  const kids = Array.from({ length: count }, (_, i) => ({
    getBoundingClientRect: () => {
      reads.push(`block ${i}`);
      return { top: i * 10, bottom: i * 10 + 10 };
    },
  }));
  return {
    reads,
    el: {
      children: kids,
      getBoundingClientRect: () => {
        reads.push("surface");
        return { top: 0, bottom: count * 10 };
      },
    },
  };
}

describe("reading the body's blocks", () => {
  it.each<[string, (boxes: (i: number) => { top: number; bottom: number }) => unknown, unknown]>([
    ["the window near the view", (b) => nearRange(500, b, 1000, 1200), [100, 120]],
    ["the first block in view", (b) => firstBelow(500, b, 2500), 250],
  ])("%s: the surface is read before any block", (_n, use, want) => {
    const s = surface(500);
    expect(use(blockBoxes(s.el))).toEqual(want);
    expect(s.reads[0]).toBe("surface");
    expect(s.reads.filter((r) => r === "surface")).toHaveLength(1);
    // Found by halving: a few blocks read, not all.
    expect(s.reads.length).toBeLessThan(30);
  });
});
