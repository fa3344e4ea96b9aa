import { afterAll, describe, expect, it } from "vitest";
import { LOCAL_PARAMS } from "../../stores/localParams";
import { byteSize, clipFooter, dictInput, keepNumber, logTime, newDictSort, paramShown, staffNamesAllowed } from "./localLogic";

const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;
const savedTz = env.TZ;
afterAll(() => {
  if (savedTz === undefined) delete env.TZ;
  else env.TZ = savedTz;
});

describe("local settings", () => {
  it("reads the staff-names switch", () => {
    const rows: [unknown, boolean][] = [
      [null, true],
      ["1", true],
      ["0", false],
      [" false ", false],
      ["false", false],
      ["no", true],
      ["FALSE", true],
      ["", true],
    ];
    for (const [v, on] of rows) expect(staffNamesAllowed(v), String(v)).toBe(on);
  });

  it("shows a parameter's stored integer or its default", () => {
    const autosave = LOCAL_PARAMS[0];
    const rows: [unknown, number][] = [
      ["abc", 30],
      [null, 30],
      ["", 30],
      ["45", 45],
      [" 60 ", 60],
      ["12.5", 30],
      ["9000", 9000],
    ];
    for (const [v, n] of rows) expect(paramShown(autosave, v), String(v)).toBe(n);
  });

  it("builds dictionary inputs", () => {
    expect(dictInput({ dictType: " 招标类型 ", dictKey: " 货物 ", dictValue: "  ", sortOrder: 3, enabled: true })).toEqual({
      dictType: "招标类型",
      dictKey: "货物",
      dictValue: "货物",
      sortOrder: 3,
      enabled: 1,
    });
    expect(dictInput({ dictType: "a", dictKey: "k", dictValue: " 值 ", sortOrder: null, enabled: false })).toEqual({
      dictType: "a",
      dictKey: "k",
      dictValue: "值",
      sortOrder: 0,
      enabled: 0,
    });
    expect(dictInput({ dictType: "  ", dictKey: " " })).toMatchObject({ dictType: "", dictKey: "", dictValue: "" });
    expect([0, 5, 98, 99, 100].map(newDictSort)).toEqual([1, 6, 99, 1, 2]);
  });

  it("formats sizes, footers and numbers", () => {
    const rows: [number, string][] = [
      [0, "0 B"],
      [1023, "1023 B"],
      [1024, "1 KB"],
      [1536, "2 KB"],
      [1048575, "1024 KB"],
      [1048576, "1.0 MB"],
      [5 * 1048576 + 524288, "5.5 MB"],
    ];
    for (const [n, s] of rows) expect(byteSize(n)).toBe(s);
    expect(Array.from(clipFooter("𠀀".repeat(81))).length).toBe(80);
    expect(clipFooter("第 {page} 页")).toBe("第 {page} 页");
    expect(keepNumber(null, 12)).toBe(12);
    expect(keepNumber(10.5, 12)).toBe(10.5);
  });

  it.each(["Asia/Shanghai", "America/Los_Angeles"])("shows log times in local time (%s)", (zone) => {
    env.TZ = zone;
    const want = zone === "Asia/Shanghai" ? "03-08 01:30" : "03-07 09:30";
    expect(logTime("2025-03-07T17:30:00Z")).toBe(want);
    expect(logTime("2025-03-07T17:30:00+00:00")).toBe(want);
    expect(logTime("乱码")).toBe("乱码");
  });
});
