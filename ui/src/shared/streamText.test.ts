import { describe, expect, it } from "vitest";
import { streamText } from "./streamText";

describe("the words of a streamed chapter", () => {
  it.each([
    ["plain text stays", "本节说明施工部署。", "本节说明施工部署。"],
    ["tags go, blocks end lines", "<h2>第一章 施工部署</h2><p>总体安排<b>分三段</b>实施。</p><p>第二段", "第一章 施工部署\n总体安排分三段实施。\n第二段"],
    ["a tag cut by the stream goes", "<p>工期 120 天。</p><table class=\"bid-t", "工期 120 天。"],
    ["a fence and entities", "```html\n<p>价格&lt;100&nbsp;元 &amp; 税</p>", "价格<100 元 & 税"],
    ["a script is not text", "<p>甲</p><script>alert(1)</script><p>乙</p>", "甲\n乙"],
  ])("%s", (_name, html, want) => expect(streamText(html)).toBe(want));

  it("keeps the last characters, from a line's start", () => {
    const html = Array.from({ length: 40 }, (_, i) => `<p>第${i}段写的是现场布置与进度安排。</p>`).join("");
    const out = streamText(html, 60);
    expect([...out].length).toBeLessThanOrEqual(60);
    expect(out.endsWith("第39段写的是现场布置与进度安排。")).toBe(true);
    expect(out.startsWith("第")).toBe(true);
    expect(out).not.toContain("<");
  });
});
