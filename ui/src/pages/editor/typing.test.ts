import { getSchema } from "@tiptap/core";
import { EditorState, NodeSelection, TextSelection } from "@tiptap/pm/state";
import { describe, expect, it } from "vitest";
import { bidExtensions } from "./schema";
import { charRange, takesText, wellInside } from "./typing";

const schema = getSchema(bidExtensions());
// Paragraph 1: "ab👍🏽é𠀀cd" (a skin-toned thumb of 4 UTF-16 units, e with a combining accent, a
// character beyond the BMP), then a line break and "xy". Paragraph 2: "第二段".
const P1 = "ab👍🏽e\u0301𠀀cd";
const doc = schema.nodeFromJSON({
  type: "doc",
  content: [
    { type: "paragraph", content: [{ type: "text", text: P1 }, { type: "hardBreak" }, { type: "text", text: "xy" }] },
    { type: "paragraph", content: [{ type: "text", text: "第二段" }] },
  ],
});
const start = 1; // inside paragraph 1
const brk = start + P1.length; // the line break's position
const second = doc.child(0).nodeSize + 1; // inside paragraph 2
const at = (pos: number) => EditorState.create({ doc, selection: TextSelection.create(doc, pos) });

describe("the character Backspace and Delete remove", () => {
  it.each<[string, number, -1 | 1, [number, number] | null]>([
    ["Backspace after a plain letter", start + 2, -1, [start + 1, start + 2]],
    ["Backspace after a skin-toned emoji: all four units", start + 6, -1, [start + 2, start + 6]],
    ["Backspace after a combined accent: letter and accent", start + 8, -1, [start + 6, start + 8]],
    ["Backspace after a character beyond the BMP", start + 10, -1, [start + 8, start + 10]],
    ["Delete before the emoji", start + 2, 1, [start + 2, start + 6]],
    ["Delete before the combined accent", start + 6, 1, [start + 6, start + 8]],
    ["Delete in Chinese text", second + 1, 1, [second + 1, second + 2]],
    ["Backspace at a block's start: the editor's own joining", start, -1, null],
    ["Backspace at the second block's start", second, -1, null],
    ["Delete at a block's end", second + 3, 1, null],
    ["Delete before a line break", brk, 1, null],
    ["Backspace just after a line break", brk + 1, -1, null],
    ["Backspace after the text that follows a break", brk + 2, -1, [brk + 1, brk + 2]],
  ])("%s", (_n, pos, dir, want) => {
    const r = charRange(at(pos), dir);
    expect(r ? [r.from, r.to] : null).toEqual(want);
  });
  it("a selection is left to the browser", () => {
    const s = EditorState.create({ doc, selection: TextSelection.create(doc, start, start + 3) });
    expect(charRange(s, -1)).toBeNull();
    expect(charRange(s, 1)).toBeNull();
  });
});

describe("typed text taken by the editor", () => {
  it.each<[string, EditorState, string | null, boolean]>([
    ["a character at a caret", at(start + 1), "字", true],
    ["several at once", at(start + 1), "施工", true],
    ["over a selection across blocks", EditorState.create({ doc, selection: TextSelection.create(doc, start + 1, second + 1) }), "x", true],
    ["a line end is the browser's (a new block)", at(start + 1), "\n", false],
    ["no text", at(start + 1), "", false],
    ["no data", at(start + 1), null, false],
    ["over a selected line break", EditorState.create({ doc, selection: NodeSelection.create(doc, brk) }), "x", false],
  ])("%s", (_n, state, text, want) => {
    expect(takesText(state, text)).toBe(want);
  });
});

describe("a caret typed at that needs no scrolling", () => {
  const box = { top: 100, bottom: 700, left: 200, right: 1000 };
  const at = (top: number, left: number) => ({ top, bottom: top + 20, left, right: left + 1 });
  it.each([
    ["in the middle of the view", at(400, 500), true],
    ["a line from the bottom edge (the next character may wrap below it)", at(660, 500), false],
    ["just under the top edge", at(120, 500), false],
    ["above the view", at(40, 500), false],
    ["at the right edge (no wrap in a wide cell)", at(400, 980), false],
    ["left of the view", at(400, 150), false],
  ])("%s", (_n, caret, want) => {
    expect(wellInside(caret, box)).toBe(want);
  });
});
