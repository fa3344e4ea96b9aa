import { getSchema } from "@tiptap/core";
import { EditorState, type Transaction } from "@tiptap/pm/state";
import { describe, expect, it } from "vitest";
import { DEFAULT_GAUGE, estimateHeight, firstWindowEnd, laidOut, nearRange, nextWindow, selectionBlocks, tuneGauge, turnedBlocks, type Span } from "./nearBlocks";
import { bidExtensions } from "./schema";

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

describe("the blocks laid out", () => {
  it.each<[string, number, Span | null, Span | null, number[]]>([
    ["the window", 100, [10, 14], null, [10, 11, 12, 13, 14]],
    ["the window and a slice apart", 100, [10, 12], [50, 51], [10, 11, 12, 50, 51]],
    ["overlapping: each block once, in order", 100, [10, 13], [12, 15], [10, 11, 12, 13, 14, 15]],
    ["a slice alone", 100, null, [98, 99], [98, 99]],
    ["clipped to the body", 12, [8, 20], null, [8, 9, 10, 11]],
    ["nothing", 100, null, null, []],
  ])("%s", (_n, count, win, forced, want) => {
    expect(laidOut(count, win, forced)).toEqual(want);
  });
  it("the caret's blocks join them, once each, those past the body left out", () => {
    expect(laidOut(100, [10, 12], null, [11, 40, 3, 100])).toEqual([3, 10, 11, 12, 40]);
    expect(laidOut(100, null, null, [7])).toEqual([7]);
  });
});


describe("the top-level blocks of a selection", () => {
  // Positions as the editor resolves them: depth 0 between blocks, else inside block `index`.
  const at = (index: number, depth: number) => ({ index: () => index, depth }) as unknown as Parameters<typeof selectionBlocks>[0]["$from"];
  it.each<[string, ReturnType<typeof at>, ReturnType<typeof at>, number, number[]]>([
    ["a caret inside a block", at(7, 1), at(7, 1), 100, [7]],
    ["a range over two blocks", at(3, 2), at(9, 1), 100, [3, 9]],
    ["a block selected whole: the range ends before the next", at(4, 0), at(5, 0), 100, [4]],
    ["the whole body", at(0, 0), at(100, 0), 100, [0, 99]],
    ["clipped to the body", at(120, 1), at(120, 1), 100, [99]],
  ])("%s", (_n, from, to, count, want) => {
    expect(selectionBlocks({ $from: from, $to: to }, count)).toEqual(want);
  });
  it("an empty body has none", () => {
    expect(selectionBlocks({ $from: at(0, 0), $to: at(0, 0) }, 0)).toEqual([]);
  });
});

describe("a placeholder's height", () => {
  const block = (name: string, text: number, children = 1, textblock = true) =>
    ({ isTextblock: textblock, textContent: "字".repeat(text), childCount: children, type: { name } }) as unknown as Parameters<typeof estimateHeight>[0];
  it("one line at least, then as much as its text takes", () => {
    const g = { line: 30, perChar: 0.8 };
    expect(estimateHeight(block("paragraph", 0), g)).toBe(30);
    expect(estimateHeight(block("paragraph", 500), g)).toBe(400);
    // A table of 6 short rows: a line a row.
    expect(estimateHeight(block("table", 40, 6, false), g)).toBe(180);
    expect(estimateHeight(block("bulletList", 1000, 3, false), g)).toBe(800);
  });
  it("the guesses follow what drawn blocks show", () => {
    let g = DEFAULT_GAUGE;
    for (let i = 0; i < 30; i++) g = tuneGauge(g, 200, 100);
    expect(g.perChar).toBeCloseTo(0.5, 2);
    expect(g.line).toBe(DEFAULT_GAUGE.line);
    for (let i = 0; i < 30; i++) g = tuneGauge(g, 10, 24);
    expect(g.line).toBeCloseTo(24, 1);
    // Nothing learnt from a block with no height (not laid out) or of middling length.
    expect(tuneGauge(g, 200, 0)).toBe(g);
    expect(tuneGauge(g, 40, 50)).toBe(g);
  });
});

describe("blocks turning sides in an update", () => {
  // Eight paragraphs "p0".."p7", each 4 positions long: block i starts at 4 * i.
  const schema = getSchema(bidExtensions());
  const para = (t: string) => ({ type: "paragraph", content: [{ type: "text", text: t }] });
  const doc = schema.nodeFromJSON({ type: "doc", content: Array.from({ length: 8 }, (_, i) => para(`p${i}`)) });
  const state = EditorState.create({ doc });
  const start = (i: number) => 4 * i;
  const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, k) => a + k);
  it.each<[string, number[], number[], ((s: EditorState) => Transaction) | null, number[]]>([
    ["the window moved, nothing edited", range(0, 4), range(2, 6), null, [0, 1, 5, 6]],
    ["typing inside a drawn block", range(2, 4), range(2, 4), (s) => s.tr.insertText("字", start(3) + 2), []],
    // The blocks drawn before are now one further down: the one come into the window (old p1) and
    // the one gone out of it (old p4) turn.
    ["a block put in before the window", range(2, 4), range(2, 4), (s) => s.tr.insert(0, schema.nodeFromJSON(para("新"))), [2, 5]],
    // Old p4 moves up into p3's place; old p5 comes into the window.
    ["a drawn block deleted", range(2, 4), range(2, 4), (s) => s.tr.delete(start(3), start(4)), [4]],
    // Backspace at p3's start: p3 joins p2 and is gone; old p5 comes in at index 4.
    ["two drawn blocks joined", range(2, 4), range(2, 4), (s) => s.tr.join(start(3)), [4]],
  ])("%s", (_n, before, now, edit, want) => {
    const tr = edit ? edit(state) : null;
    expect(turnedBlocks(before, new Set(now), tr, tr ? tr.doc : doc)).toEqual(want);
  });
});

describe("the first window of a body just become long", () => {
  // Paragraphs of `chars` characters (the default gauge: 0.76 px a character, 28 px at least).
  const para = (chars: number) => ({ textContent: "字".repeat(chars), childCount: 1, type: { name: "paragraph" } });
  const docOf = (nodes: ReturnType<typeof para>[]) => ({ childCount: nodes.length, child: (i: number) => nodes[i] }) as unknown as Parameters<typeof firstWindowEnd>[0];
  it.each<[string, number[], number, number]>([
    // 100 blocks of 200 characters (152 px): 2 × 880 px is reached by the 12th, then the pad of 10.
    ["reaches twice the view, then the pad", Array(100).fill(200), 880, 21],
    // Short blocks count at least a line each: 64 blocks of 28 px reach 1,760 px, then the pad.
    ["short blocks count a line", Array(300).fill(5), 880, 72],
    ["a taller window draws more", Array(100).fill(200), 1400, 28],
    ["never past the last block", Array(8).fill(200), 880, 7],
  ])("%s", (_n, chars, view, want) => {
    expect(firstWindowEnd(docOf(chars.map(para)), view)).toBe(want);
  });
});
