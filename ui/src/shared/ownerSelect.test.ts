import { afterEach, describe, expect, it } from "vitest";
import { ownerLabel, ownerOptions } from "./CompanyOwnerSelect";
import { PendingAnswer } from "./useOcrEngine";

describe("company owner", () => {
  const list = [
    { id: 4, name: "本公司" },
    { id: 9, name: "合作方" },
  ];
  it.each([
    [null, "通用"],
    [undefined, "通用"],
    [9, "合作方"],
    [77, "已删除的企业"],
  ])("labels %s as %s", (owner, want) => {
    expect(ownerLabel(list, owner)).toBe(want);
  });
  it("offers generic first and marks the default", () => {
    expect(ownerOptions(list)).toEqual([
      { value: 0, label: "通用" },
      { value: 4, label: "本公司（本单位）" },
      { value: 9, label: "合作方" },
    ]);
    expect(ownerOptions([])).toEqual([{ value: 0, label: "通用" }]);
  });
});

describe("pending recognition answer", () => {
  it("a newer request answers the earlier caller none", async () => {
    const p = new PendingAnswer();
    const first = p.take();
    const second = p.take();
    expect(await first).toBeNull();
    expect(p.pending).toBe(true);
    p.settle("local");
    expect(await second).toBe("local");
    expect(p.pending).toBe(false);
    // Settling with nothing pending is harmless.
    p.settle("vision");
  });
});

describe("crash reports", () => {
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });
  it("never carry a staff identity number", async () => {
    const calls: Array<[string, Record<string, unknown> | undefined]> = [];
    (globalThis as { window?: unknown }).window = {
      location: { hash: "#/company/profile?q=110101199003071234" },
      __VORLA__: {
        invoke: async (c: string, a?: Record<string, unknown>) => {
          calls.push([c, a]);
          return null;
        },
        shell: async () => null,
        channel: () => ({ id: 1, value: "", close: () => undefined }),
      },
    };
    const { report } = await import("../frame/errors");
    const e = new Error("保存失败：身份证号 11010119900307123X 不合法");
    report(e, "at StaffTab (110101199003071234)");
    await new Promise((r) => setTimeout(r, 0));
    expect(calls.map((c) => c[0])).toEqual(["ui_error_report"]);
    const sent = JSON.stringify(calls[0][1]);
    expect(sent).not.toMatch(/199003071/);
    expect(calls[0][1]?.message).toBe("保存失败：身份证号 1101********123X 不合法");
    expect(String(calls[0][1]?.componentStack)).toContain("1101********1234");
  });
});
