import { getSchema } from "@tiptap/core";
import { describe, expect, it } from "vitest";
import { bidExtensions } from "./schema";
import { candidatesOf, findUnit, reviseSections, runQueue, sentenceDiff, sentences, snippetOf, STOPPED_TEXT, unitInstruction, type RevisePlan } from "./revise";

const schema = getSchema(bidExtensions());
type J = Record<string, unknown>;
const t = (text: string, marks?: J[]): J => ({ type: "text", text, ...(marks ? { marks } : {}) });
const p = (text: string, align?: string): J => ({ type: "paragraph", ...(align ? { attrs: { textAlign: align } } : {}), content: [t(text)] });
const h = (level: number, text: string): J => ({ type: "heading", attrs: { level }, content: [t(text)] });
const docOf = (...content: J[]) => schema.nodeFromJSON({ type: "doc", content });

describe("sentences and their diff", () => {
  it.each([
    ["甲。乙！丙", ["甲。", "乙！", "丙"]],
    ["一行\r\n\r\n  二行；  ", ["一行", "二行；"]],
    ["。。", ["。。"]],
    ["", []],
  ])("%j", (t, want) => expect(sentences(t)).toEqual(want));
  it("identical texts change nothing", () => {
    expect(sentenceDiff("甲。乙。", "甲。乙。").changed).toBe(0);
  });
  it("marks removed and added sentences", () => {
    const d = sentenceDiff("甲。乙。丙。", "甲。丁。丙。");
    expect(d.before.map((s) => s.changed)).toEqual([false, true, false]);
    expect(d.after.map((s) => s.changed)).toEqual([false, true, false]);
    expect(d.changed).toBe(2);
  });
  it("over 2000 × 2000 everything counts as changed", () => {
    const big = Array.from({ length: 2001 }, (_, i) => `句${i}。`).join("");
    const d = sentenceDiff(big, big);
    expect(d.changed).toBe(2001);
    expect(d.before.every((s) => s.changed)).toBe(true);
  });
});

describe("sections of a body", () => {
  it("chapters, units and what is left out", () => {
    const s = reviseSections(docOf(
      p("开头段。"), h(2, "第一章 概述"), p("甲。"), p("乙。"),
      { type: "table", content: [{ type: "tableRow", content: [{ type: "tableCell", content: [p("表内")] }] }] }, p("丙。"),
      h(3, "1.1 细节"), p("图1 居中图注", "center"),
      { type: "paragraph", content: [t("前"), t("甲公司", [{ type: "companySource", attrs: { sourceType: "profile", sourceLabel: "企业名称" } }])] },
      h(2, "第二章 质量"), { type: "bulletList", content: [{ type: "listItem", content: [p("列表")] }] }, p("丁。"),
    ));
    expect(s.map((x) => [x.idx, x.title, x.chapter, x.units.map((u) => u.text)])).toEqual([
      [0, "（开头）", "", [["开头段。"]].flat()],
      [1, "第一章 概述", "第一章 概述", ["甲。\n乙。", "丙。"]],
      [2, "第二章 质量", "第二章 质量", ["丁。"]],
    ]);
  });
  it.each([
    [[3000, 3000], 2],
    [[1000, 1000, 1000], 1],
  ])("paragraphs of %j characters form %i units", (sizes, n) => {
    const paras = sizes.map((k, i) => p(String.fromCharCode(0x4e00 + i).repeat(k)));
    expect(reviseSections(docOf(h(1, "章"), ...paras))[0].units.length).toBe(n);
  });
  it("unit ranges hold the unit text", () => {
    const doc = docOf(h(1, "章"), p("甲乙。"), p("丙。"));
    const u = reviseSections(doc)[0].units[0];
    expect(doc.textBetween(u.from, u.to, "\n")).toBe(u.text);
    expect(findUnit(reviseSections(doc), "别的", "甲乙。\n丙。")).toEqual(u);
    expect(findUnit(reviseSections(doc), "章", "没有")).toBeNull();
  });
  it("snippets", () => expect(snippetOf("  a \n b  " + "字".repeat(200))).toHaveLength(120));
});

describe("candidates", () => {
  const sections = reviseSections(docOf(h(2, "第一章 施工方案"), p("混凝土浇筑。"), h(2, "第二章 安全"), p("安全员巡查，混凝土养护。"), h(2, "第三章 混凝土工程"), p("混凝土配比略。")));
  const plan = (p: Partial<RevisePlan>): RevisePlan => ({ reply: "", goal: "", targets: [], scope: [], keywords: [], ...p });
  it("targets first, then keyword hits, title hits flagged", () => {
    const c = candidatesOf(plan({ targets: [{ idx: 1, reason: "太空", how: "写具体" }, { idx: 1, reason: "重复", how: "" }, { idx: 9, reason: "", how: "" }], keywords: ["混凝土"] }), sections);
    expect(c.map((x) => [x.idx, x.reason, x.titleHit])).toEqual([
      [1, "太空", null],
      [0, "正文提到「混凝土」", null],
      [2, "正文提到「混凝土」", "混凝土"],
    ]);
  });
  it("a scope no chapter matches is ignored", () => {
    expect(candidatesOf(plan({ scope: ["第七章"], keywords: ["混凝土"] }), sections).length).toBe(3);
    expect(candidatesOf(plan({ scope: ["第二章安全"], keywords: ["混凝土"] }), sections).map((x) => x.idx)).toEqual([1]);
  });
  it("instruction text", () => {
    expect(unitInstruction(" 写具体 ", "补参数")).toBe("写具体\n本节：补参数");
    expect(unitInstruction("写具体", "  ")).toBe("写具体");
    expect([...unitInstruction("字".repeat(600), "")].length).toBe(500);
  });
});

describe("the two-worker queue", () => {
  it("never more than two in flight, stop leaves the queued ones", async () => {
    let inFlight = 0;
    let most = 0;
    let stop = false;
    const started: number[] = [];
    const left = await runQueue(5, async (i) => {
      started.push(i);
      inFlight++;
      most = Math.max(most, inFlight);
      if (started.length === 2) stop = true;
      await new Promise((r) => setTimeout(r, 10));
      inFlight--;
    }, () => stop);
    expect(most).toBe(2);
    expect(started).toEqual([0, 1]);
    expect(left).toEqual([2, 3, 4]);
    expect(STOPPED_TEXT).toBe("已停止，这一处没有改写");
  });
  it("runs everything when not stopped", async () => {
    const done: number[] = [];
    expect(await runQueue(3, async (i) => void done.push(i), () => false)).toEqual([]);
    expect(done.sort()).toEqual([0, 1, 2]);
  });
});
