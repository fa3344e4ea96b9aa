import { describe, expect, it } from "vitest";
import { RUN_MS, liveRule, needsReselect, selectedBlocks } from "./caretBlock";

// A surface of five top-level elements, each with a text child and, for the third, a nested one.
type Fake = { parentNode: Fake | null; children?: Fake[]; name: string };
const surface: Fake = { parentNode: null, name: "surface", children: [] };
const blocks: Fake[] = Array.from({ length: 5 }, (_, i) => ({ parentNode: surface, name: `b${i}` }));
surface.children = blocks;
const text = blocks.map((b) => ({ parentNode: b, name: `${b.name}-text` }));
const cell = { parentNode: blocks[2], name: "cell" };
const deep = { parentNode: cell, name: "deep-text" };
const outside = { parentNode: { parentNode: null, name: "elsewhere" }, name: "outside" };

const sel = (anchor: Fake | null, focus: Fake | null, rangeCount = 1) => ({ anchorNode: anchor, focusNode: focus, rangeCount }) as unknown as Selection;
const of = (s: Selection | null) => selectedBlocks(surface as unknown as HTMLElement, s);

describe("blocks holding the selection", () => {
  it.each([
    ["caret in a text node", sel(text[3], text[3]), [3]],
    ["caret on the block itself", sel(blocks[1], blocks[1]), [1]],
    ["caret deep inside a table", sel(deep, deep), [2]],
    ["a range over blocks, backwards", sel(text[4], text[0]), [0, 4]],
    ["caret between blocks (on the surface)", sel(surface, surface), []],
    ["a selection outside the surface", sel(outside, outside), []],
    ["one end outside", sel(outside, text[1]), [1]],
    ["no range", sel(null, null, 0), []],
  ])("%s", (_n, s, want) => {
    expect(of(s)).toEqual(want);
  });
  it("no selection at all", () => {
    expect(of(null)).toEqual([]);
  });
});

describe("the rule keeping them laid out", () => {
  it.each([
    [[], ""],
    [[0], ".vorla-prose > :nth-child(1) { content-visibility: visible !important; }"],
    [[2, 40], ".vorla-prose > :nth-child(3), .vorla-prose > :nth-child(41) { content-visibility: visible !important; }"],
  ])("%j", (b, want) => {
    expect(liveRule("vorla-prose", b as number[])).toBe(want);
  });
});

describe("when a key sets the selection again", () => {
  it.each([
    ["the first key (no key before)", Infinity, false, true],
    ["a key in a quick run over an unchanged layout", 40, false, false],
    ["a key in a quick run after a scroll or a skipped block", 40, true, true],
    ["a key just inside the run's limit", RUN_MS - 1, false, false],
    ["a key at the run's limit", RUN_MS, false, true],
    ["a key after a pause (background passes may have run)", 1200, false, true],
  ])("%s", (_n, since, stale, want) => {
    expect(needsReselect(since, stale)).toBe(want);
  });
});
