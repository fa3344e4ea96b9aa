import { getSchema } from "@tiptap/core";
import { EditorState, type Plugin } from "@tiptap/pm/state";
import type { DecorationSet } from "@tiptap/pm/view";
import { describe, expect, it } from "vitest";
import { autoSpaceOffsets } from "./model";
import { bidExtensions, DocAutoSpace } from "./schema";

const schema = getSchema(bidExtensions());
const [plugin] = (DocAutoSpace.config.addProseMirrorPlugins as unknown as () => Plugin[])();
const body = (n: number) =>
  schema.nodeFromJSON({ type: "doc", content: Array.from({ length: n }, (_, i) => ({ type: "paragraph", content: [{ type: "text", text: `第${i}段abc正文` }] })) });
const stateOf = (n: number) => EditorState.create({ doc: body(n), plugins: [plugin] });
const gaps = (s: EditorState) => (plugin.getState(s) as { set: DecorationSet }).set.find().length;
const rest = (s: EditorState) => (plugin.getState(s) as { rest: number | null }).rest;
const expected = (s: EditorState) => {
  let n = 0;
  s.doc.forEach((p) => (n += autoSpaceOffsets(p.textContent).length));
  return n;
};
const fillAll = (s: EditorState) => {
  for (let guard = 0; rest(s) !== null && guard < 100; guard++) s = s.apply(s.tr.setMeta(plugin, "fill"));
  return s;
};

describe("gaps of a long body drawn in slices", () => {
  it.each([
    ["a short body at once", 50, true],
    ["a long body from its start, the rest later", 1000, false],
  ])("%s", (_name, n, whole) => {
    const s = stateOf(n);
    expect(rest(s) === null).toBe(whole);
    if (whole) expect(gaps(s)).toBe(expected(s));
    else expect(gaps(s)).toBeLessThan(expected(s));
    const done = fillAll(s);
    expect(rest(done)).toBeNull();
    expect(gaps(done)).toBe(expected(done));
  });

  it("an edit in the undrawn tail is neither lost nor doubled", () => {
    let s = stateOf(1000);
    const far = s.doc.content.size - 5;
    s = s.apply(s.tr.insertText("中x文", far));
    s = fillAll(s);
    expect(gaps(s)).toBe(expected(s));
    // Loading a new body starts over.
    s = s.apply(s.tr.replaceWith(0, s.doc.content.size, body(800).content));
    expect(rest(s)).not.toBeNull();
    expect(gaps(fillAll(s))).toBe(expected(s));
  });
});

describe("gaps redrawn after an edit", () => {
  // The view keeps a widget's element when the new widget equals the old one.
  type Widget = { type: { eq: (o: unknown) => boolean } };
  const widgets = (s: EditorState, from: number, to: number) => (plugin.getState(s) as { set: DecorationSet }).set.find(from, to) as unknown as Widget[];
  it.each([
    ["typing into the block", (s: EditorState) => s.tr.insertText("字", 3)],
    ["typing Latin into a Latin run", (s: EditorState) => s.tr.insertText("x", 7)],
    ["deleting a character away from the gaps", (s: EditorState) => s.tr.delete(8, 9)],
  ])("%s keeps gaps equal to the ones before", (_n, edit) => {
    const s0 = stateOf(3);
    const before = widgets(s0, 0, s0.doc.child(0).nodeSize);
    const s1 = s0.apply(edit(s0));
    const after = widgets(s1, 0, s1.doc.child(0).nodeSize);
    expect(after.length).toBe(before.length);
    expect(after.length).toBeGreaterThan(0);
    after.forEach((w, i) => expect(w.type.eq(before[i].type)).toBe(true));
  });
});

describe("gaps after an edit stand where a fresh pass puts them", () => {
  const places = (s: EditorState) => (plugin.getState(s) as { set: DecorationSet }).set.find().map((d) => d.from).sort((a, b) => a - b);
  const fresh = (s: EditorState) => places(EditorState.create({ doc: s.doc, plugins: [plugin] }));
  // Paragraph 0 is "第0段abc正文" (its text from position 1): gaps at 2, 3, 4 and 7.
  it.each([
    ["Chinese inside Chinese (no gap moves)", (s: EditorState) => s.tr.insertText("字", 8)],
    ["Latin inside the Latin run (gaps only shift)", (s: EditorState) => s.tr.insertText("x", 5)],
    ["a new boundary: Latin after Chinese", (s: EditorState) => s.tr.insertText("z", 9)],
    ["a boundary gone: the Latin run deleted", (s: EditorState) => s.tr.delete(4, 7)],
    ["a Chinese character replacing a Latin one", (s: EditorState) => s.tr.insertText("中", 4, 5)],
    ["a paragraph split in two", (s: EditorState) => s.tr.split(5)],
  ])("%s", (_n, edit) => {
    const s0 = stateOf(3);
    const s1 = s0.apply(edit(s0));
    expect(places(s1)).toEqual(fresh(s1));
  });
});

describe("gaps of a long body with tables and lists, drawn in slices", () => {
  // Every textblock's gaps, from its text, where a single pass over the body puts them.
  const everyGap = (s: EditorState) => {
    const out: number[] = [];
    s.doc.descendants((n, pos) => {
      if (!n.isTextblock) return true;
      for (const off of autoSpaceOffsets(n.textContent)) out.push(pos + 1 + off);
      return false;
    });
    return out;
  };
  const cell = (t: string) => ({ type: "tableCell", content: [{ type: "paragraph", content: [{ type: "text", text: t }] }] });
  const blocks = Array.from({ length: 700 }, (_, i) =>
    i % 7 === 3
      ? { type: "table", content: [{ type: "tableRow", content: [cell(`表${i}abc`), cell(`规格HRB${i}`)] }] }
      : i % 7 === 5
        ? { type: "bulletList", content: [{ type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text: `第${i}项BIM技术` }] }] }] }
        : { type: "paragraph", content: [{ type: "text", text: `第${i}段abc正文` }] },
  );
  it("stand where a single pass puts them, once each", () => {
    const s = fillAll(EditorState.create({ doc: schema.nodeFromJSON({ type: "doc", content: blocks }), plugins: [plugin] }));
    const got = (plugin.getState(s) as { set: DecorationSet }).set.find().map((d) => d.from).sort((a, b) => a - b);
    expect(got).toEqual(everyGap(s));
  });
});
