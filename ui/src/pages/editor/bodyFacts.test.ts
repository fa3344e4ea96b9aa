import { getSchema } from "@tiptap/core";
import { EditorState, TextSelection } from "@tiptap/pm/state";
import type { Node as PMNode } from "@tiptap/pm/model";
import { describe, expect, it } from "vitest";
import { bodyFacts, sameHeadings } from "./bodyFacts";
import { chapterAt, companySummary, headingList, placeholderHits } from "./docOps";
import { bidExtensions } from "./schema";

const schema = getSchema(bidExtensions());
type J = Record<string, unknown>;
const t = (text: string, marks?: J[]): J => ({ type: "text", text, ...(marks ? { marks } : {}) });
const p = (...content: J[]): J => ({ type: "paragraph", content });
const h = (level: number, text: string, section?: string): J => ({ type: "heading", attrs: { level, ...(section ? { dataSection: section } : {}) }, content: text ? [t(text)] : [] });
const src = (label: string): J => ({ type: "companySource", attrs: { sourceType: "cert", sourceLabel: label } });
const cell = (...content: J[]): J => ({ type: "tableCell", content: content.length ? content : [{ type: "paragraph" }] });
const docOf = (...content: J[]) => schema.nodeFromJSON({ type: "doc", content });

// The whole-body walks the per-block figures must agree with.
const plainChars = (doc: PMNode) => doc.textBetween(0, doc.content.size, "\n\n", "\uFFFC").length;
const expectSame = (doc: PMNode) => {
  const f = bodyFacts(doc);
  expect(f.chars).toBe(plainChars(doc));
  expect(f.placeholders).toBe(placeholderHits(doc).length);
  expect(f.sources).toEqual(companySummary(doc));
  expect(f.headings).toEqual(headingList(doc));
};

const rich = () =>
  docOf(
    h(1, "第一章 总则", "s1"),
    p(t("投标人："), t("某某公司", [src("营业执照")]), t("，★需人工填写。")),
    { type: "pageBreak" },
    h(2, "   "),
    { type: "bulletList", content: [{ type: "listItem", content: [p(t("甲")), { type: "bulletList", content: [{ type: "listItem", content: [p(t("乙"))] }] }] }] },
    { type: "image", attrs: { src: "asset:" + "a".repeat(64) } },
    { type: "table", content: [
      { type: "tableRow", content: [cell(p(t("序号"))), cell(p(t("名称", [src("资质证书")])))] },
      { type: "tableRow", content: [cell(), cell(h(3, "表内标题"), p(t("★需人工填写")))] },
    ] },
    { type: "blockquote", content: [h(2, "引文标题"), p(t("a"), { type: "hardBreak" }, t("b"))] },
    h(4, "四级不列"),
    { type: "horizontalRule" },
    p(),
    p(t("结尾", [src("营业执照")])),
  );

describe("per-block body figures", () => {
  it.each<[string, () => PMNode]>([
    ["an empty body", () => docOf(p())],
    ["one paragraph", () => docOf(p(t("一二三")))],
    ["a page break first", () => docOf({ type: "pageBreak" }, p(t("正文")))],
    ["only leaves", () => docOf({ type: "pageBreak" }, { type: "image", attrs: { src: "asset:" + "b".repeat(64) } })],
    ["lists, tables, quotes, leaves and marks", rich],
  ])("%s: the same as a walk over the whole body", (_name, make) => expectSame(make()));

  it("stays right after edits that reuse untouched blocks", () => {
    let state = EditorState.create({ doc: rich() });
    expectSame(state.doc);
    // Typing inside the second paragraph, then a new heading at the front, then deleting a block.
    state = state.apply(state.tr.insertText("插入★需人工填写", 5));
    expectSame(state.doc);
    state = state.apply(state.tr.insert(0, schema.nodeFromJSON(h(2, "新章", "s9"))));
    expectSame(state.doc);
    const second = state.doc.child(0).nodeSize;
    state = state.apply(state.tr.delete(second, second + state.doc.child(1).nodeSize));
    expectSame(state.doc);
    const end = state.doc.content.size - 1;
    state = state.apply(state.tr.setSelection(TextSelection.create(state.doc, end)).insertText("x"));
    expectSame(state.doc);
  });

  it("heading positions follow text typed before them", () => {
    const doc = docOf(p(t("前文")), h(2, "标题"));
    const before = bodyFacts(doc).headings;
    const state = EditorState.create({ doc });
    const after = bodyFacts(state.apply(state.tr.insertText("多", 2)).doc).headings;
    expect(after[0].pos).toBe(before[0].pos + 1);
    expect(sameHeadings(before, after)).toBe(false);
    expect(sameHeadings(before, bodyFacts(doc).headings)).toBe(true);
  });
});

describe("the chapter of a position", () => {
  const doc = docOf(p(t("开头")), h(2, "1.1 概况"), p(t("甲")), h(1, "第一章 总则"), h(2, "1.2 范围"), p(t("乙")), h(1, "  "), h(2, "2.1 工期"), p(t("丙")));
  const at = (needle: string) => {
    let found = -1;
    doc.descendants((n, pos) => {
      if (found < 0 && n.isText && n.text === needle) found = pos;
      return found < 0;
    });
    return found;
  };
  it.each([
    ["开头", ""],
    ["甲", "1.1 概况"],
    ["乙", "第一章 总则"],
    ["丙", "2.1 工期"],
  ])("%s lies in %j", (needle, want) => expect(chapterAt(doc, at(needle))).toBe(want));
});
