import { describe, expect, it } from "vitest";
import { parseGenSource } from "./model";
import { certText, coverageLine, cutTitle, missingLine, perfText, sourceView } from "./side";

const titles = new Map([[3, "施工组织设计"], [5, "质量保证措施"]]);

describe("the paragraph's sources", () => {
  it("scoring items by title, cited chunks and the deleted ones", () => {
    const v = sourceView(parseGenSource("scoring:3,x,0,5,9;kb:12,13"), true, titles, [{ chunkId: 12, label: "旧标书 · 第2段", excerpt: "基坑支护" }], [], []);
    expect(v.scoring).toEqual(["施工组织设计", "质量保证措施", "评分点 #9"]);
    expect(v.kb).toEqual([{ label: "旧标书 · 第2段", tip: "旧标书 · 第2段\n\n基坑支护…" }]);
    expect(v.missing).toBe(1);
    expect(missingLine(v.missing)).toBe("另有 1 段引用的知识库切片已被删除，无法显示出处。");
    expect(v.empty).toBeNull();
  });
  it("company records and counts", () => {
    const v = sourceView(parseGenSource("perf:1,2;cert:7;staff:1,2,3;finance:4"), true, titles, [], [{ id: 1, name: "一号楼" }], [{ id: 7, name: "安全生产许可证" }]);
    expect(v.company).toEqual(["业绩·一号楼", "业绩·#2", "证书·安全生产许可证"]);
    expect([v.staff, v.finance]).toEqual([3, 1]);
  });
  it.each([
    ["foo:1", true, "这一段有来源标记，但引用的资料已不在库中。"],
    ["", false, "光标所在段落没有来源标记 —— 多半是手写的，或 AI 无依据自行组织的表述，交标前体检会重点核这类段落。"],
  ])("nothing to show for %j", (raw, has, want) => expect(sourceView(parseGenSource(raw), has, titles, [], [], []).empty).toBe(want));
});

describe("side texts", () => {
  it("coverage line", () => {
    expect(coverageLine({ total: 10, answered: 6, planned: 2, unanswered: 1, notApplicable: 1 })).toBe("已应答 6 / 9 条 · 已规划 2 · 未应答 1");
    expect(coverageLine({ total: 3, answered: 3, planned: 0, unanswered: 0, notApplicable: 0 })).toBe("已应答 3 / 3 条");
  });
  it("titles cut to 12 characters", () => {
    expect(cutTitle("一二三四五六七八九十甲乙丙")).toBe("一二三四五六七八九十甲乙…");
    expect(cutTitle("短标题")).toBe("短标题");
  });
  it("company records as inserted", () => {
    expect(perfText({ id: 1, name: "一号楼", amount: 1200, perfDate: "2023-05-01" })).toBe("一号楼（1200 万元，2023-05-01）");
    expect(perfText({ id: 1, name: "一号楼", amount: null, perfDate: null })).toBe("一号楼（）");
    expect(certText({ id: 2, name: "安许证", certNo: "A-1", expireDate: "2027-01-01" })).toBe("安许证（A-1，有效期至 2027-01-01）");
    expect(certText({ id: 2, name: "安许证", certNo: "A-1", expireDate: null })).toBe("安许证（A-1）");
  });
});
