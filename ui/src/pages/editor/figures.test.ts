import { describe, expect, it } from "vitest";
import { contextLine, rowContext, scheduleScale, totalDays } from "./figures";

describe("schedule scale", () => {
  it("45 days: nine 5-day columns", () => {
    const s = scheduleScale(45);
    expect(s.labels).toHaveLength(9);
    expect(s.labels[8]).toBe("41-45天");
    expect(s.labels[0]).toBe("1-5天");
  });
  it("43 days: the last column ends at the total", () => expect(scheduleScale(43).labels.slice(-1)[0]).toBe("41-43天"));
  it("400 days: fourteen months", () => {
    const s = scheduleScale(400);
    expect(s.labels).toHaveLength(14);
    expect(s.labels[13]).toBe("第14月");
  });
  it("401 days: five quarters", () => {
    const s = scheduleScale(401);
    expect(s.labels).toHaveLength(5);
    expect(s.labels[4]).toBe("第5季");
  });
  it("60 and 61 days switch scale", () => {
    expect(scheduleScale(60).step).toBe(5);
    expect(scheduleScale(61).step).toBe(30);
  });
});

describe("total days", () => {
  it.each([["工期 8 个月", 240], ["180日历天", 180], ["一年", 180], ["", 180], [null, 180], ["90 天", 90], ["12月", 360]])("%j → %s", (d, want) =>
    expect(totalDays(d)).toBe(want),
  );
});

describe("fill-in context", () => {
  it("second cell of the second row under a header", () =>
    expect(rowContext(["序号", "名称"], ["1"], "")).toBe("表头：序号 | 名称；本行：1 | "));
  it("first row: no header", () => expect(rowContext(null, [], "名")).toBe("本行：名"));
  it("keeps the last 80 characters", () => {
    const r = rowContext(null, ["甲".repeat(100)], "");
    expect([...r]).toHaveLength(80);
    expect(r.endsWith("甲 | ")).toBe(true);
  });
  it("context line", () => expect(contextLine("前".repeat(40), "后".repeat(20))).toBe(`…${"前".repeat(30)}【　】${"后".repeat(12)}…`));
});
