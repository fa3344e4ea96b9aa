import { describe, expect, it } from "vitest";
import { rescueLine, type RescueState } from "./errors";

describe("the error page's rescue line", () => {
  it.each<[RescueState, string]>([
    [{ kind: "saved", version: 4 }, "刚才没来得及保存的内容已自动保存（第 4 版），重新打开本页即可继续。"],
    [{ kind: "failed" }, "刚才没保存的内容没能自动保存（可能已在别处改过），请在「版本历史」里找最近一版。"],
    [
      { kind: "failed", file: "/d/rescue/doc-3-20261218-010203.html" },
      "刚才没保存的内容没能自动保存（可能已在别处改过），请在「版本历史」里找最近一版。没保存的正文已另存到：/d/rescue/doc-3-20261218-010203.html",
    ],
  ])("%o", (r, want) => expect(rescueLine(r)).toBe(want));
});
