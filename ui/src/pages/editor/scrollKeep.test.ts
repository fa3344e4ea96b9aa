import { describe, expect, it } from "vitest";
import { firstBelow, scrollNeeded } from "./scrollKeep";

// Boxes down the page: heights 10, 0 (a collapsed one), 20, 5, 30.
const heights = [10, 0, 20, 5, 30];
const boxes = heights.map((h, i) => {
  const top = heights.slice(0, i).reduce((a, b) => a + b, 0);
  return { top, bottom: top + h };
});
const box = (i: number) => boxes[i];

describe("first box below a line", () => {
  it.each([
    ["above every box", -5, 0],
    ["on the first box's top", 0, 0],
    ["inside the first box", 9, 0],
    ["on the first box's bottom: the next one that reaches below", 10, 2],
    ["inside the third box", 25, 2],
    ["on the boundary of the third and fourth", 30, 3],
    ["inside the last box", 40, 4],
    ["on the last bottom", 65, 5],
    ["below everything", 1000, 5],
  ])("%s", (_n, line, want) => {
    expect(firstBelow(boxes.length, box, line)).toBe(want);
  });
  it("no boxes", () => {
    expect(firstBelow(0, box, 0)).toBe(0);
  });
  it("reads only a few boxes of a long run", () => {
    let reads = 0;
    const long = (i: number) => {
      reads += 1;
      return { top: i * 10, bottom: i * 10 + 10 };
    };
    expect(firstBelow(3000, long, 12345)).toBe(1234);
    expect(reads).toBeLessThanOrEqual(13);
  });
});

describe("scrolling a rectangle into a frame", () => {
  const frame = { top: 100, bottom: 700, left: 0, right: 800 };
  const at = (top: number, bottom: number, left = 10, right = 12) => ({ top, bottom, left, right });
  it.each([
    ["inside: nothing", at(300, 320), 0, 0],
    ["above: up to 5 px inside the top", at(40, 60), -65, 0],
    ["far below: a quarter of the frame left below it", at(90000, 90020), 90020 - 700 + 150, 0],
    ["a line past the foot: the same room below", at(700, 720), 720 - 700 + 150, 0],
    ["near the foot but inside: nothing", at(670, 690), 0, 0],
    ["taller than the room above the quarter: its top comes in", at(800, 1260), 800 - 100 - 5, 0],
    ["taller than the frame: its top comes in", at(800, 1600), 800 - 100 - 5, 0],
    ["right of the frame", at(300, 320, 900, 902), 0, 902 - 800 + 5],
  ])("%s", (_n, r, y, x) => {
    expect(scrollNeeded(r, frame)).toEqual({ x, y });
  });
});
