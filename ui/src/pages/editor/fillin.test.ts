import { getSchema } from "@tiptap/core";
import { EditorState } from "@tiptap/pm/state";
import { describe, expect, it } from "vitest";
import { applyAnswers, clearSuggestions, collectOccurrences, coveredCount, sourceLabel, type FillQuestion } from "./fillin";
import { bidExtensions } from "./schema";

const schema = getSchema(bidExtensions());
const T = "★需人工填写";
type J = Record<string, unknown>;
const p = (...texts: string[]): J => ({ type: "paragraph", content: texts.filter(Boolean).map((text) => ({ type: "text", text })) });
const cell = (text: string): J => ({ type: "tableCell", content: [text ? p(text) : { type: "paragraph" }] });
const docOf = (...content: J[]) => schema.nodeFromJSON({ type: "doc", content });

describe("placeholder occurrences", () => {
  const doc = docOf(
    { type: "heading", attrs: { level: 2 }, content: [{ type: "text", text: `第一章 ${T}` }] },
    p(`项目经理：${T}，持证上岗。`),
    { type: "table", content: [
      { type: "tableRow", content: [cell("序号"), cell("名称")] },
      { type: "tableRow", content: [cell("1"), cell(`${T}型号`)] },
    ] },
  );
  const occ = collectOccurrences(doc);
  it("skips headings, numbers in document order, takes the heading and the context", () => {
    expect(occ.map((o) => [o.id, o.heading, o.after])).toEqual([[0, `第一章 ${T}`, "，持证上岗。"], [1, `第一章 ${T}`, "型号"]]);
    expect(occ[0].before).toBe("项目经理：");
    expect(doc.textBetween(occ[0].from, occ[0].to)).toBe(T);
  });
  it("a table cell: header and row before it", () => {
    expect(occ[1].before).toBe("表头：序号 | 名称；本行：1 | ");
  });
  it("answers in one step, last first, skipping changed ones", () => {
    const state = EditorState.create({ doc });
    const qs: FillQuestion[] = [
      { ids: [0], question: "项目经理是谁", kind: "company", hint: "", suggestion: "", source: "" },
      { ids: [1, 7], question: "型号", kind: "param", hint: "", suggestion: "X-1", source: "" },
    ];
    const { tr, count } = applyAnswers(state, occ, qs, ["张三", " X-2 "]);
    expect(count).toBe(2);
    const after = state.apply(tr).doc;
    expect(after.textContent).toContain("项目经理：张三，持证上岗。");
    expect(after.textContent).toContain("X-2型号");
    expect(tr.steps.length).toBe(2);
    // The first occurrence no longer holds its token: skipped.
    const changed = state.apply(state.tr.insertText("改", occ[0].from, occ[0].from + 1));
    expect(applyAnswers(changed, occ, qs, ["张三", ""]).count).toBe(0);
  });
  it("counts and suggestions", () => {
    const qs: FillQuestion[] = [
      { ids: [0, 1], question: "", kind: "company", hint: "", suggestion: "甲公司", source: "企业库 原文：「甲公司」" },
      { ids: [2], question: "", kind: "param", hint: "", suggestion: "C30", source: "" },
      { ids: [3], question: "", kind: "param", hint: "", suggestion: "", source: "" },
    ];
    expect(coveredCount(qs, ["甲公司", " ", "x"])).toBe(3);
    expect(clearSuggestions(qs, ["甲公司", "C35", "x"])).toEqual(["", "C35", "x"]);
    expect(sourceLabel("企业库 原文：「甲公司」")).toBe("来自企业库");
  });
});
