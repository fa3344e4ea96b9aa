import { describe, expect, it } from "vitest";
import { fileNameOf } from "../ExportedAlert";
import { adoptTitle, findTitled } from "../frame/TooltipLayer";
import { clampPage } from "./FitTable";
import { mentionsModelConfig } from "./ErrorAlert";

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
