import { describe, expect, it } from "vitest";
import { shownContent } from "./logic";

describe("shownContent", () => {
  const local = (y: number, mo: number, d: number, h: number, mi: number) => {
    const p = (n: number) => String(n).padStart(2, "0");
    return `${y}-${p(mo)}-${p(d)} ${p(h)}:${p(mi)}`;
  };
  it.each([
    ["a stored local time", "basic", "2026-03-01T09:30", local(2026, 3, 1, 9, 30)],
    ["with seconds", "basic", "2026-03-01T09:30:00", local(2026, 3, 1, 9, 30)],
    ["a date alone stays", "basic", "2026-03-01", "2026-03-01"],
    ["prose stays", "basic", "2026年3月1日9时30分（北京时间）", "2026年3月1日9时30分（北京时间）"],
    ["an impossible day stays", "basic", "2026-02-30T09:30", "2026-02-30T09:30"],
    ["other categories stay", "scoring", "2026-03-01T09:30", "2026-03-01T09:30"],
  ])("%s", (_name, category, content, shown) => {
    expect(shownContent(category, content)).toBe(shown);
  });

  it("reads a time with a zone in local time", () => {
    const d = new Date(Date.UTC(2026, 2, 1, 1, 30));
    expect(shownContent("basic", "2026-03-01T01:30:00Z")).toBe(local(d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes()));
  });
});
