import { describe, expect, it } from "vitest";
import { fileNameOf } from "../ExportedAlert";
import { adoptTitle, findTitled } from "../frame/TooltipLayer";
import { clampPage } from "./FitTable";
import { mentionsModelConfig } from "./ErrorAlert";
import { officeNames } from "./office";

describe("shared helpers", () => {
  it("file names from either separator", () => {
    expect(fileNameOf("C:\\out\\标书.docx")).toBe("标书.docx");
    expect(fileNameOf("/tmp/a/b.pdf")).toBe("b.pdf");
  });
  it("a table on page 3 whose rows shrink to 12 at size 10 shows page 2", () => {
    expect(clampPage(3, 12, 10)).toBe(2);
    expect(clampPage(3, 0, 10)).toBe(1);
  });
  it("model-configuration keywords, case-insensitive", () => {
    expect(mentionsModelConfig("失败", "未配置嵌入模型")).toBe(true);
    expect(mentionsModelConfig("请填写 API KEY")).toBe(true);
    expect(mentionsModelConfig("网络错误")).toBe(false);
  });
});

describe("tooltip adoption", () => {
  class El {
    attrs = new Map<string, string>();
    parentElement: El | null = null;
    hasAttribute(k: string) { return this.attrs.has(k); }
    getAttribute(k: string) { return this.attrs.get(k) ?? null; }
    setAttribute(k: string, v: string) { this.attrs.set(k, v); }
    removeAttribute(k: string) { this.attrs.delete(k); }
    closest() { return null; }
  }
  it("an empty title is moved away without an aria-label", () => {
    const el = new El();
    el.setAttribute("title", "");
    adoptTitle(el as unknown as HTMLElement);
    expect(el.hasAttribute("title")).toBe(false);
    expect(el.getAttribute("data-native-title")).toBe("");
    expect(el.hasAttribute("aria-label")).toBe(false);
  });
  it("a title becomes the aria-label when there is none", () => {
    const el = new El();
    el.setAttribute("title", "关闭");
    adoptTitle(el as unknown as HTMLElement);
    expect(el.getAttribute("aria-label")).toBe("关闭");
    expect(findTitled(null)).toBeNull();
  });
});

describe("the office program the texts name", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15", "LibreOffice", "LibreOffice"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36 Edg/120.0", "Word / WPS", "Word 或 WPS"],
  ])("%s", (ua, programs, either) => expect([officeNames(ua).programs, officeNames(ua).either]).toEqual([programs, either]));
});
