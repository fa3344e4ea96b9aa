import { describe, expect, it } from "vitest";
import { chartSlots, defaultOrg, defaultSchedule, esc, orgSvg, peopleOf, scheduleSvg, templateFor } from "./charts";

describe("default schedule", () => {
  it("180 days of a new building: the main structure starts at day 32 for 67 days", () => {
    const t = defaultSchedule(180, "新建房建");
    expect(t.find((x) => x.name === "主体结构工程")).toEqual({ name: "主体结构工程", start: 32, days: 67 });
    expect(t).toHaveLength(9);
  });
  it.each([
    ["既有建筑改造加固", "改造加固"],
    ["市政道路工程", "市政道路"],
    ["", "新建房建"],
  ])("%j uses %s", (kind, want) => expect(templateFor(kind)).toBe(want));
  it("every task lasts at least a day", () => expect(defaultSchedule(3, "市政道路").every((x) => x.days >= 1)).toBe(true));
});

describe("organisation", () => {
  it("names by title, each person once", () => {
    const org = defaultOrg([{ name: "张三", title: "项目经理" }, { name: "李四", title: "总工" }, { name: "王五", title: "安全员" }, { name: "赵六", title: "项目负责人" }]);
    expect(org.slice(0, 4).map((b) => b.name)).toEqual(["张三", "李四", "", ""]);
    expect(org.find((b) => b.role === "安全部")?.name).toBe("王五");
    expect(org).toHaveLength(12);
  });
  it("people: a saved team first", () => {
    const team = { saved: true, slots: [{ role: "项目经理", staffId: 2 }, { role: "安全员", staffId: null }], staff: [{ id: 2, name: "甲", title: "工程师" }] };
    expect(peopleOf(team, [{ name: "乙", title: "x" }])).toEqual([{ name: "甲", title: "项目经理" }, { name: "甲", title: "工程师" }]);
    expect(peopleOf({ ...team, saved: false }, [{ name: "乙", title: "x" }])).toEqual([{ name: "乙", title: "x" }]);
  });
  it("two boxes naming each other are not drawn", () => {
    const r = orgSvg([{ role: "甲", name: "", parent: "乙" }, { role: "乙", name: "", parent: "甲" }, { role: "丙", name: "张<三>", parent: "" }]);
    expect(r.svg).not.toContain(">甲<");
    expect(r.svg).toContain("张&lt;三&gt;");
    expect(r.width).toBe(300);
    expect(r.height).toBe(20 + 102 - 46 + 20);
  });
  it("a tree: width from its leaves, one row per level", () => {
    const r = orgSvg(defaultOrg([]));
    expect(r.width).toBe(10 + 7 * 120 + 10);
    expect(r.height).toBe(20 + 3 * 102 - 46 + 20);
  });
});

describe("schedule drawing", () => {
  it("size and escaping", () => {
    const r = scheduleSvg([{ name: "A&B", start: 0, days: 10 }], 45);
    expect([r.width, r.height]).toEqual([900, 36 + 30 + 1]);
    expect(r.svg).toContain("A&amp;B");
    expect(r.svg).toContain(">41-45天<");
    expect(esc('"<>&')).toBe("&quot;&lt;&gt;&amp;");
  });
});

describe("chart slots", () => {
  it.each([
    [["第五章 施工进度计划", "第六章 项目管理机构"], [], [["gantt", 0], ["org", 1]]],
    [["进度安排", "施工进度计划表"], [], [["gantt", 1]]],
    [["第五章 施工进度计划"], ["施工进度计划横道图"], []],
    [["质量"], [], []],
  ] as const)("%j with %j", (h, alts, want) =>
    expect(chartSlots([...h], [...alts]).map((s) => [s.kind, s.heading])).toEqual(want));
});
