import { describe, expect, it } from "vitest";
import { isUnsettled } from "./coverage";
import { docTypeLabel, hasDeviationTable, isDocType, isDrawnBlank, nextPlaceholder, noRivalDedup, placeholderRanges, verdictText } from "./precheck";
import { extOf, filterByExt, formatSize, roleOf } from "./types";
import { reduceDragEvent, zoneAt } from "./useFileDrop";
import { LoadCache } from "./bytes";

describe("shared tables", () => {
  it("roles, extensions and sizes", () => {
    expect(roleOf(undefined).label).toBe("主件");
    expect(roleOf("qa").label).toBe("答疑澄清");
    expect(extOf("C:\\a.b\\X.PDF")).toBe("pdf");
    expect(extOf("/tmp/noext")).toBe("");
    expect(filterByExt(["a.xlsx", "b.pdf"], ["pdf"])).toEqual({ ok: ["b.pdf"], rejected: 1 });
    expect(formatSize(1000)).toBe("1000 B");
    expect(formatSize(1536)).toBe("1.5 KB");
    expect(formatSize(3 * 1024 * 1024)).toBe("3.0 MB");
  });
  it("coverage, document types and verdicts", () => {
    expect(isUnsettled("planned")).toBe(true);
    expect(isUnsettled("na")).toBe(false);
    expect(docTypeLabel("price")).toBe("报价文件");
    expect(docTypeLabel("odd")).toBe("odd");
    expect(isDocType("technical")).toBe(true);
    expect(hasDeviationTable("qualification")).toBe(false);
    expect(verdictText("red", 2, 1)).toBe("发现 2 项废标级问题，必须处理后才能导出");
    expect(verdictText("yellow", 0, 3)).toBe("没有废标级问题，3 项需要你确认");
    expect(verdictText("green", 0, 0)).toBe("各项检查全部通过，可以导出递交");
  });
  it("placeholders", () => {
    const t = "甲★需人工填写乙（请确认承诺档位）";
    const r = placeholderRanges(t);
    expect(r.map((x) => x.start)).toEqual([1, 8]);
    expect(nextPlaceholder(r, 2)!.start).toBe(8);
    expect(nextPlaceholder(r, 100)!.start).toBe(1);
    expect(nextPlaceholder([], 0)).toBeUndefined();
    expect(noRivalDedup([{ id: "dedup.rival" }])).toBe(false);
  });
  it.each([
    // A tender form's drawn blanks count: runs of three or more underscores, half or full width.
    ["投标总报价（大写）：______（¥____）", [[10, 16], [18, 22]]],
    ["工期＿＿＿日历天，★需人工填写", [[2, 5], [9, 15]]],
    // Two underscores and a name with one are no blank.
    ["a__b file_name", []],
    // Signatures, seals and dates are written by hand on the printed copy: no place to fill here.
    ["法定代表人（签字）：______ 投标人：______（盖章） 日期：______", []],
    ["______年____月____日", []],
    ["联系电话：______，传真：______", [[5, 11], [15, 21]]],
  ] as const)("drawn blanks in %s", (t, want) => {
    expect(placeholderRanges(t).map((r) => [r.start, r.end])).toEqual(want);
    for (const r of placeholderRanges(t)) if (!t.slice(r.start, r.end).startsWith("★")) expect(isDrawnBlank(t.slice(r.start, r.end))).toBe(true);
  });
});

describe("file drop zones", () => {
  class Node {
    constructor(public attrs: Record<string, string>, public parentElement: Node | null) {}
    getAttribute(k: string) {
      return this.attrs[k] ?? null;
    }
  }
  const outer = new Node({ "data-drop-zone": "tender" }, null);
  const inner = new Node({ "data-drop-zone": "purchase_list" }, outer);
  const leaf = new Node({}, inner);
  it("the nearest zone wins and positions are divided by the pixel ratio", () => {
    const seen: number[][] = [];
    const look = (x: number, y: number) => {
      seen.push([x, y]);
      return leaf as unknown as Element;
    };
    expect(zoneAt(200, 100, 2, look)).toBe("purchase_list");
    expect(seen[0]).toEqual([100, 50]);
    expect(zoneAt(1, 1, undefined, () => null)).toBeNull();
  });
  it("drop calls back only on a zone; leave clears", () => {
    const z = () => "tender";
    expect(reduceDragEvent({ type: "over", x: 0, y: 0 }, z)).toEqual({ hovered: "tender" });
    expect(reduceDragEvent({ type: "drop", x: 0, y: 0, paths: ["a"] }, z).drop).toEqual({ zone: "tender", paths: ["a"] });
    expect(reduceDragEvent({ type: "drop", x: 0, y: 0, paths: ["a"] }, () => null).drop).toBeUndefined();
    expect(reduceDragEvent({ type: "leave", x: 0, y: 0 }, z)).toEqual({ hovered: null });
  });
});

describe("url cache", () => {
  it("keeps at most the limit, shares a pending load", async () => {
    const c = new LoadCache<string>(2);
    let loads = 0;
    const load = () => {
      loads++;
      return Promise.resolve(`u${loads}`);
    };
    const a = c.get("a", load);
    expect(c.get("a", load)).toBe(a);
    c.get("b", load);
    c.get("c", load);
    expect(c.size()).toBe(2);
    expect(loads).toBe(3);
  });
});
