import { describe, expect, it } from "vitest";
import { nearRange, nextWindow, windowRule, type Span } from "./nearBlocks";

// Blocks down the page: heights 10, 0 (a collapsed one), 20, 5, 30 from 0 to 65.
const heights = [10, 0, 20, 5, 30];
const boxes = heights.map((h, i) => {
  const top = heights.slice(0, i).reduce((a, b) => a + b, 0);
  return { top, bottom: top + h };
});
const box = (i: number) => boxes[i];

describe("blocks reaching into a band of the page", () => {
  it.each<[string, number, number, Span | null]>([
    ["the whole page", -100, 1000, [0, 4]],
    ["within the first block", 2, 8, [0, 0]],
    ["across the third and fourth", 15, 32, [2, 3]],
    ["a block starting on the band's bottom line is in", 0, 30, [0, 3]],
    ["inside the last block", 40, 50, [4, 4]],
    ["below everything: the last block", 200, 300, [4, 4]],
    ["above everything: the first block", -50, -10, [0, 0]],
  ])("%s", (_n, top, bottom, want) => {
    expect(nearRange(boxes.length, box, top, bottom)).toEqual(want);
  });
  it("no blocks", () => {
    expect(nearRange(0, box, 0, 100)).toBeNull();
  });
  it("reads only a few blocks of a long body", () => {
    let reads = 0;
    const long = (i: number) => {
      reads += 1;
      return { top: i * 10, bottom: i * 10 + 10 };
    };
    expect(nearRange(3000, long, 12345, 13345)).toEqual([1234, 1334]);
    expect(reads).toBeLessThanOrEqual(26);
  });
});

describe("the window laid out", () => {
  it.each<[string, Span | null, Span, number, Span]>([
    ["none yet: the need, widened", null, [100, 120], 3000, [80, 140]],
    ["widened no further than the body", null, [5, 2995], 3000, [0, 2999]],
    ["a need inside the window keeps it", [80, 140], [110, 130], 3000, [80, 140]],
    ["a need on the window's edges keeps it", [80, 140], [80, 140], 3000, [80, 140]],
    ["a need past its end moves it", [80, 140], [130, 150], 3000, [110, 170]],
    ["a need before its start moves it", [80, 140], [70, 90], 3000, [50, 110]],
    ["a body shortened under the window moves it", [80, 140], [100, 120], 130, [80, 129]],
  ])("%s", (_n, current, need, count, want) => {
    expect(nextWindow(current, need, count, 20)).toEqual(want);
  });
});

describe("the rules", () => {
  it("skip the body's blocks and lay out the window's, 1-based", () => {
    const rule = windowRule("vorla-prose", [4, 9]);
    expect(rule).toContain(".vorla-prose > :where(p, h1, h2, h3, h4, h5, ul, ol, blockquote, .tableWrapper) { content-visibility: hidden !important; }");
    expect(rule).toContain(".vorla-prose > :nth-child(n+5):nth-child(-n+10) { content-visibility: visible !important; }");
  });
  it("no window, no rule", () => {
    expect(windowRule("vorla-prose", null)).toBe("");
  });
});
