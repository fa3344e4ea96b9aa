import { describe, expect, it } from "vitest";
import {
  allowedImageSrc, autoSpaceOffsets, autosaveDelay, autosaveSeconds, clampPageTarget, columnWidths, findInText, matchOutline,
  monthDayTime, normaliseTitle, parseGenSource, safeHref, scaledWidth, sentenceExtension, splitAiLines, summariseSources,
} from "./model";

describe("generation sources", () => {
  it.each([
    ["scoring:3,x,0,5;kb:12;foo:1;:7", { scoring: [3, 5], kb: [12] }],
    ["scoring:1;scoring:2,3", { scoring: [2, 3] }],
    ["kb", {}],
    ["perf: 4 , 9007199254740993", { perf: [4] }],
    ["", {}],
  ])("%s", (raw, want) => expect(parseGenSource(raw)).toEqual(want));
});

describe("titles", () => {
  it.each([
    ["第三章 施工方案", "施工方案"],
    ["3.2 施工方案", "施工方案"],
    ["（二）施工方案", "施工方案"],
    ["第一章", "第一章"],
    ["  一、  总体   概述 ", "总体 概述"],
    ["1.2.3、第2章 质量", "质量"],
  ])("%s → %s", (t, want) => expect(normaliseTitle(t)).toBe(want));

  it("two titles that normalise alike take two headings in order; a third finds none", () => {
    expect(matchOutline(["施工方案", "第二章 施工方案", "3 施工方案"], ["第一章 施工方案", "概述", "2.1 施工方案"])).toEqual([0, 2, null]);
  });
});

describe("picture scaling", () => {
  it("1000 wide scaled down five times", () => {
    let w: number | null = null;
    const seen: Array<number | null | undefined> = [];
    for (let i = 0; i < 5; i++) {
      const next = scaledWidth(1000, w, 0.8);
      seen.push(next);
      w = next ?? null;
    }
    expect(seen).toEqual([800, 640, 512, 410, 328]);
  });
  it.each([
    [500, 450, 1 / 0.8, null],
    [null, 90, 0.8, 80],
    [null, null, 0.8, undefined],
    [null, 400, 1 / 0.8, null],
    [1000, 800, 1 / 0.8, null],
    [1000, 500, 1 / 0.8, 625],
  ])("natural %s width %s × %s", (nat, w, f, want) => expect(scaledWidth(nat, w, f)).toBe(want));
});

describe("AI output lines", () => {
  it.each([
    ["\n\r\n\r", []],
    ["甲\n\n乙", ["甲", "乙"]],
    ["  一行  ", ["一行"]],
    ["a\r\nb\rc", ["a", "b", "c"]],
  ])("%j", (t, want) => expect(splitAiLines(t)).toEqual(want));
});

describe("sentence expansion", () => {
  it("工期为 grows to the whole sentence", () => {
    const text = "本工程工期为180天。质量合格。";
    const from = text.indexOf("工期为");
    const to = from + 3;
    const ext = sentenceExtension(text.slice(0, from), text.slice(to), text.slice(0, to));
    expect(text.slice(from - ext.left, to + ext.right)).toBe("本工程工期为180天。");
  });
  it.each([
    ["甲。", "乙。", "甲。", 0, 0],
    ["前句。  ", "后", "前句。  x", 0, 1],
    ["无句末", "也无", "无句末x", 3, 2],
  ])("left %j right %j", (l, r, b, wl, wr) => expect(sentenceExtension(l, r, b)).toEqual({ left: wl, right: wr }));
});

describe("column widths", () => {
  const cell = (text: string, colspan = 1, rowspan = 1) => ({ text, colspan, rowspan });
  it("no column gets less than 7 %", () => {
    const w = columnWidths([[cell("序"), cell("名称名称名称名称名称名称名称名称名称名称名称名称名称名称名称名称")]]);
    expect(w[0]).toBeGreaterThanOrEqual(7);
    expect(w.reduce((a, b) => a + b, 0)).toBeCloseTo(100, 6);
    expect(w[1]).toBeGreaterThan(w[0]);
  });
  it("fifteen columns share equally", () => {
    expect(columnWidths([Array.from({ length: 15 }, () => cell("x"))])).toEqual(Array(15).fill(100 / 15));
  });
  it("spans and carried rows count columns", () => {
    const w = columnWidths([[cell("a", 1, 2), cell("bb", 2)], [cell("c"), cell("d")]]);
    expect(w).toHaveLength(3);
  });
  it("no columns, no widths", () => expect(columnWidths([])).toEqual([]));
});

describe("automatic save timing", () => {
  it("typing every 10 s with a 30 s interval saves 60 s after the first change", () => {
    const I = 30_000;
    let fire = 0;
    for (let t = 0; t <= 60_000; t += 10_000) fire = t + autosaveDelay(I, 0, t);
    expect(fire).toBe(60_000);
  });
  it.each([["5", 5], ["1", 5], ["9000", 600], ["abc", 30], [null, 30], [45, 45]])("setting %j", (raw, want) =>
    expect(autosaveSeconds(raw)).toBe(want),
  );
});

describe("safe markup", () => {
  it.each([
    ["https://a.cn", true], ["HTTP://a", true], ["mailto:x@y", true], ["javascript:alert(1)", false], ["file:///etc", false], ["", false],
  ])("href %s", (h, ok) => expect(safeHref(h) !== null).toBe(ok));
  it.each([
    ["asset:" + "a".repeat(64), true], ["asset:" + "A".repeat(64), false], ["data:image/png;base64,AAA", true],
    ["data:text/html,<b>", false], ["x", false], ["https://e.com/a.png", false],
  ])("img %s", (s, ok) => expect(allowedImageSrc(s)).toBe(ok));
});

describe("display gaps and find", () => {
  it("gaps between Chinese and Latin only", () => expect(autoSpaceOffsets("中文ABC中×文1")).toEqual([2, 5, 8]));
  it("find ABC in abc ABC", () => {
    expect(findInText("abc ABC", "ABC", false)).toEqual([0, 4]);
    expect(findInText("abc ABC", "ABC", true)).toEqual([4]);
    expect(findInText("aaaa", "aa", true)).toEqual([0, 2]);
  });
  it("company sources: most used first, then label", () => {
    expect(summariseSources([
      { type: "cert", label: "证书·B" }, { type: "profile", label: "企业名称" }, { type: "cert", label: "证书·B" }, { type: "x", label: "" },
      { type: "cert", label: "证书·A" },
    ]).map((s) => `${s.label}:${s.count}`)).toEqual(["证书·B:2", "企业名称:1", "证书·A:1"]);
  });
});

describe("names and targets", () => {
  it("MM-DD HH:mm", () => expect(monthDayTime(new Date(2026, 2, 7, 9, 5))).toBe("03-07 09:05"));
  it.each([[20, 15, 15], [5, 100, 10], [3000, 5000, 2000], [150, 8, 10], [37.4, 100, 37]])("suggested %s limit %s", (s, l, want) =>
    expect(clampPageTarget(s, l)).toBe(want),
  );
});
