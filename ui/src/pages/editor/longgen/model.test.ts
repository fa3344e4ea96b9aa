import { describe, expect, it } from "vitest";
import type { LongGenStatus } from "../../../api";
import {
  addChapter, addChild, addRole, filledCount, finishedChapters, flatten, leafCount, limitNotice, mergeExtracted, multiRoleStaff,
  pageLimitRefusal, percentOf, replaceRefusal, progressLine, readTree, removeNode, sampleHeader, sampleLabel, sampleValue, setPages, startButton,
  suggestedPages, teamHeader, unpin, type FactItem, type OutlineNode, type SampleRow,
} from "./model";

const node = (title: string, children: OutlineNode[] = []): OutlineNode => ({ title, weight: 1, pages: 0, locked: false, children });
const status = (p: Partial<LongGenStatus>): LongGenStatus => ({
  plan: null, units: [], chapters: [], running: false, total: 0, done: 0, failed: 0, chars: 0, targetChars: 0, pagesDone: 0, lastError: "", pageBudgetNote: "", ...p,
});
const unit = (st: "pending" | "running" | "done" | "failed") => ({ chapterIdx: 0, unitIdx: 0, label: "x", targetChars: 800, status: st, chars: 0, attempts: 0, error: "" });

describe("suggested target for a tender page limit", () => {
  it.each([
    [300, 270],
    [15, 15],
    [20, 20],
    [25, 20],
    [5, 10],
    [100, 90],
    [5000, 2000],
  ])("limit %i suggests %i", (limit, want) => expect(suggestedPages(limit)).toBe(want));
});

describe("limit notice", () => {
  it.each([
    [600, null, false, null],
    [600, 300, false, "over"],
    [600, 300, true, "warn"],
    [200, 300, false, "warn"],
  ] as const)("target %i limit %s ignore %s", (t, l, ig, kind) => expect(limitNotice(t, l, ig)?.kind ?? null).toBe(kind));
  it("texts", () => {
    expect(limitNotice(600, 300, false)?.text).toBe("目标 600 页超过了招标文件规定的 300 页，超出部分可能不予评审甚至按无效投标处理");
    expect(limitNotice(200, 300, false)?.text).toBe("招标文件规定技术标不超过 300 页，建议目标 270 页（给封面、目录、图表留余量）");
    expect(limitNotice(600, 300, true)?.text).toBe("招标文件规定技术标不超过 300 页（你已核对并忽略）");
  });
  it("marker", () => {
    expect(pageLimitRefusal("[PAGE_LIMIT] 目标 600 页超过上限 300 页")).toBe("目标 600 页超过上限 300 页");
    expect(pageLimitRefusal("模型没有回答")).toBeNull();
    expect(replaceRefusal("[REPLACE_CHAPTERS]正文里已有这几章：第2章 乙。")).toBe("正文里已有这几章：第2章 乙。");
    expect(replaceRefusal("[PAGE_LIMIT] 目标 600 页超过上限 300 页")).toBeNull();
  });
});

describe("outline tree", () => {
  const tree = [node("一", [node("1.1", [node("1.1.1"), node("1.1.2")]), node("1.2")]), node("二")];
  it("counts leaves and flattens depth first", () => {
    expect(leafCount(tree)).toBe(4);
    expect(flatten(tree).map((r) => r.node.title)).toEqual(["一", "1.1", "1.1.1", "1.1.2", "1.2", "二"]);
    expect(flatten(tree)[3].path).toEqual([0, 0, 1]);
  });
  it("typing pages pins; unpinning keeps the number", () => {
    const pinned = setPages(tree, [0, 1], 3.5);
    expect(pinned[0].children[1]).toMatchObject({ pages: 3.5, locked: true });
    expect(tree[0].children[1].locked).toBe(false);
    expect(unpin(pinned, [0, 1])[0].children[1]).toMatchObject({ pages: 3.5, locked: false });
    expect(setPages(tree, [1], -2)[1].pages).toBe(0);
  });
  it("adds and removes", () => {
    expect(addChild(tree, [0, 1])[0].children[1].children.map((n) => n.title)).toEqual(["新小节"]);
    expect(addChild(tree, [0, 0, 0])).toBe(tree);
    expect(addChapter(tree)[2]).toEqual(node("新的一章"));
    expect(removeNode(tree, [0, 0]).flatMap((n) => n.children.map((c) => c.title))).toEqual(["1.2"]);
    expect(removeNode(tree, [7])).toBe(tree);
  });
  it("reads a stored tree defensively", () => {
    const got = readTree([{ title: "甲", pages: "x", children: [{ title: 3, locked: true, children: [{ title: "c", children: [{ title: "too deep" }] }] }] }, null, 5]);
    expect(got).toEqual([{ title: "甲", weight: 1, pages: 0, locked: false, children: [{ title: "", weight: 1, pages: 0, locked: true, children: [node("c")] }] }]);
    expect(readTree("nope")).toEqual([]);
  });
});

describe("run panel", () => {
  it.each([
    [status({ total: 12, done: 2, units: [...Array(10)].map(() => unit("pending")) }), false, "继续生成（剩 10 节）", false],
    [status({ total: 3, done: 0, units: [unit("pending"), unit("pending"), unit("pending")] }), false, "开始生成（3 节）", false],
    [status({ total: 1, done: 1, units: [unit("done")] }), false, "继续生成（剩 0 节）", true],
    [status({ total: 1, done: 1, units: [unit("done")] }), true, "继续生成（剩 0 节）", false],
  ])("%#", (s, dirty, label, disabled) => expect(startButton(s, dirty)).toEqual({ label, disabled }));
  it("progress line and percent", () => {
    expect(progressLine(status({ pagesDone: 12.5, done: 3, total: 10, chars: 123456 }), 600)).toBe("已写约 12.5 页 / 目标 600 页 · 完成 3/10 节 · 共 12.3 万字");
    expect(progressLine(status({ pagesDone: 1, done: 1, total: 2, failed: 1, chars: 800, running: true }), 20)).toBe(
      "已写约 1 页 / 目标 20 页 · 完成 1/2 节 · 失败 1 节 · 共 0.1 万字 · 后台生成中，可关闭此窗口",
    );
    expect(percentOf(1, 3)).toBe(33);
    expect(percentOf(0, 0)).toBe(0);
  });
  it("finished chapters need units", () => {
    const ch = (done: number, total: number) => ({ chapterIdx: 0, title: "", pages: 1, done, total, failed: 0, chars: 0 });
    expect(finishedChapters([ch(0, 0), ch(2, 2), ch(1, 2), ch(3, 3)])).toBe(2);
  });
});

describe("writing inputs", () => {
  it("an unsaved team always counts as changed", () => {
    const slots = ["项目负责人", "技术负责人", "生产经理", "质量负责人", "安全负责人"].map((role) => ({ role, staffId: null }));
    expect(teamHeader(slots, null)).toEqual({ text: "未保存 · 0/5 已指派", green: false, changed: true });
    expect(teamHeader(slots, JSON.stringify(slots))).toEqual({ text: "已保存 · 0/5 已指派", green: true, changed: false });
    const edited = [{ ...slots[0], staffId: 4 }, ...slots.slice(1)];
    expect(teamHeader(edited, JSON.stringify(slots))).toEqual({ text: "已保存 · 1/5 已指派", green: false, changed: true });
  });
  it("roles and people", () => {
    const slots = [{ role: "甲", staffId: 1 }, { role: "乙", staffId: 1 }, { role: "丙", staffId: 2 }, { role: "丁", staffId: null }];
    expect([...multiRoleStaff(slots)]).toEqual([1]);
    expect(addRole(slots, "  甲 ")).toBe(slots);
    expect(addRole(slots, "   ")).toBe(slots);
    expect(addRole([], "机电负责人")).toEqual([{ role: "机电负责人", staffId: null }]);
    expect(addRole([], "一".repeat(25))[0].role.length).toBe(20);
  });
  it("filled counts and extraction", () => {
    expect(filledCount([{ value: "a" }, { value: " " }, { value: "" }], "x\n\n  \ny")).toBe(3);
    const f = (key: string, value: string, source = "用户填写", quote = ""): FactItem => ({ key, label: key, hint: "", value, source, quote });
    const got = mergeExtracted([f("a", "已填"), f("b", ""), f("c", "")], [f("a", "新", "招标文件", "q"), f("b", "框架", "招标文件", "原话"), f("c", " ")]);
    expect(got.filled).toBe(1);
    expect(got.items.map((i) => [i.value, i.source, i.quote])).toEqual([["已填", "用户填写", ""], ["框架", "招标文件", "原话"], ["", "用户填写", ""]]);
  });
  it("practice samples", () => {
    const r = (p: Partial<SampleRow>): SampleRow => ({ chapter: "c", category: "concrete", mode: "auto", sectionId: null, tier: null, docName: "", sectionTitle: "", sameKind: false, ...p });
    expect(sampleLabel(r({ sectionId: 3, tier: "own", docName: "旧标", sectionTitle: "混凝土" }))).toBe("本单位《旧标》混凝土");
    expect(sampleLabel(r({ sectionId: 3, tier: "reference", docName: "范本", sectionTitle: "模板" }))).toBe("通用参考《范本》模板");
    expect(sampleLabel(r({}))).toBe("");
    expect([r({ mode: "off", sectionId: 3 }), r({ mode: "manual", sectionId: 9 }), r({ mode: "auto", sectionId: 4 }), r({ mode: "manual" })].map(sampleValue)).toEqual([0, 9, -1, -1]);
    expect(sampleHeader([r({ sectionId: 1 }), r({}), r({ category: "other" })])).toEqual({ text: "1/2 章有样板", any: true, applicable: 2 });
  });
});
