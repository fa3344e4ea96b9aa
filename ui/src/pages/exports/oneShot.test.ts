import { describe, expect, it } from "vitest";
import {
  automaticAnswers,
  cleanFileName,
  convertedBy,
  defaultWatermark,
  droppedTitle,
  exportBase,
  exportMode,
  generationMode,
  joinPath,
  leftovers,
  longDoneNote,
  longPages,
  visibleChars,
  outlineFor,
  pageNote,
  pagesFromSections,
  saveName,
  sectionSize,
  suggestedPages,
  watermarkOk,
} from "./oneShot";

describe("sizes and pages", () => {
  it.each([
    [0, 400],
    [1, 720],
    [3, 1360],
    [10, 2400],
  ])("section with %i scoring items is %i characters", (n, want) => expect(sectionSize(n)).toBe(want));

  it("pages from sections round and never fall below 1", () => {
    expect(pagesFromSections([])).toBe(1);
    expect(pagesFromSections([0])).toBe(1);
    expect(pagesFromSections([10, 10, 10])).toBe(9);
  });

  it.each([
    [15, 15],
    [12, 12],
    [5, 10],
    [100, 90],
    [3000, 2000],
    [600, 540],
  ])("page limit %i suggests %i pages", (l, want) => expect(suggestedPages(l)).toBe(want));

  it("long pages without a limit is 600", () => {
    expect(longPages(null)).toBe(600);
    expect(longPages(0)).toBe(600);
    expect(longPages(15)).toBe(15);
  });
});

describe("export mode and names", () => {
  const red = (id: string) => ({ id, title: id });
  it.each([
    [{ blocking: false, red: [], yellow: [] }, "final"],
    [{ blocking: true, red: [red("body.placeholders")], yellow: [] }, "draft"],
    [{ blocking: true, red: [red("body.placeholders"), red("dedup.rival")], yellow: [] }, "none"],
  ])("check result %j exports %s", (r, want) => expect(exportMode(r)).toBe(want));

  it.each([
    ["A/B:测试", "AB测试"],
    ['  a\\b*c?d"e<f>g|h  ', "abcdefgh"],
    ["普通名称", "普通名称"],
  ])("cleans %s to %s", (n, want) => expect(cleanFileName(n)).toBe(want));

  it("joins the base with the folder's own separator", () => {
    expect(exportBase("/home/u/文档/墨衡工作站/AB测试", "A/B:测试", "技术标", false)).toBe("/home/u/文档/墨衡工作站/AB测试/AB测试-技术标");
    expect(exportBase("C:\\Users\\u\\Documents\\x\\", "A/B:测试", "技术标", true)).toBe("C:\\Users\\u\\Documents\\x\\AB测试-技术标（草稿）");
    expect(exportBase("/tmp/out/", "///", "商务标", false)).toBe("/tmp/out/投标文件-商务标");
    expect(joinPath("/a/b", "c.docx")).toBe("/a/b/c.docx");
  });

  it("default save names", () => {
    expect(saveName("", "技术标", "pdf", true)).toBe("投标文件-技术标（草稿）.pdf");
    expect(saveName("某项目", "商务标", "docx", false)).toBe("某项目-商务标.docx");
  });

  it("generation mode follows type and category", () => {
    expect(generationMode("technical", "房建工程")).toBe("long");
    expect(generationMode("technical", "货物")).toBe("sections");
    expect(generationMode("business", "工程")).toBe("sections");
  });

  it("outline for a type", () => {
    const s = { business: ["投标函"], technical: ["施工方案", 3 as unknown as string] };
    expect(outlineFor(s, "technical")).toEqual(["施工方案"]);
    expect(outlineFor(s, "price")).toEqual([]);
    expect(outlineFor(s, "qualification")).toEqual([]);
    // The price forms are the price document's outline.
    expect(outlineFor({ ...s, price: ["第1章 开标一览表", 7 as unknown as string] }, "price")).toEqual(["第1章 开标一览表"]);
    expect(outlineFor({ ...s, price: ["第1章 开标一览表"] }, "business")).toEqual(["投标函"]);
    expect(outlineFor({ business: ["投标函"], other: ["x"] }, "other")).toEqual([]);
  });
});

describe("fill-in answers and leftovers", () => {
  const qs = [
    { kind: "company", hint: "项目班子：项目经理（本次共 3 处）", suggestion: "", count: 3 },
    { kind: "company", hint: "项目班子：项目经理（本次共 2 处）", suggestion: " ", count: 2 },
    { kind: "company", hint: "设备清单", suggestion: null, count: 4 },
    { kind: "commit", hint: "到场时限", suggestion: " 2小时 ", count: 1 },
    { kind: "commit", hint: "比例", suggestion: "", count: 2 },
    { kind: "param", hint: "混凝土强度", suggestion: "" },
    { kind: "role", hint: "x", suggestion: "" },
  ];
  it("answers non-blank suggestions, trimmed", () => {
    expect(automaticAnswers(qs).map((a) => a.answer)).toEqual(["2小时"]);
  });
  it("groups the rest by where the writer fills them", () => {
    expect(leftovers(qs)).toEqual([
      { title: "项目班子：项目经理", count: 5, target: "team" },
      { title: "企业资料（设备、业绩细节、证书等，企业库里没有）", count: 4, target: "fill" },
      { title: "商务承诺（到场时限、比例等，由企业决定）", count: 2, target: "fill" },
      { title: "其他待补（AI 没给出建议的）", count: 2, target: "fill" },
    ]);
  });
  it("names each blank of the tender's forms, first", () => {
    const form = [
      { kind: "company", hint: "设备清单", suggestion: "", count: 1 },
      { kind: "form", question: "投标总报价（大写）", suggestion: "", count: 1 },
      { kind: "form", question: "¥", suggestion: "", count: 1 },
      { kind: "form", question: "工期", suggestion: "", count: 1 },
      { kind: "form", question: "性别", suggestion: "", count: 2 },
    ];
    expect(leftovers(form)).toEqual([
      { title: "招标格式里留空的栏目（不由 AI 代填）：投标总报价（大写）、¥、工期、性别", count: 5, target: "fill" },
      { title: "企业资料（设备、业绩细节、证书等，企业库里没有）", count: 1, target: "fill" },
    ]);
  });
});

describe("notes", () => {
  it("long body note names failed units", () => {
    expect(longDoneNote(0)).toBe("长篇生成完成");
    expect(longDoneNote(2)).toBe("长篇生成完成，2 节失败，可在长篇生成里重试");
  });
  it.each([
    [{ pages: 12, pagesMatch: true }, "共 12 页，与 Word 页数一致。"],
    [{ pages: 12, wordPages: 13, pagesMatch: false }, "⚠️ PDF 12 页与 Word 13 页不一致，递交前请人工核对页码。"],
    [{ pages: 12 }, "未能核对页数（读不到页数信息），递交前请人工确认。"],
    [{ pages: 9, pagesMatch: true, layoutNote: "内置排版" }, "共 9 页。⚠️ 内置排版"],
  ])("page note %j", (r, want) => expect(pageNote("PDF", r)).toBe(want));

  it.each([
    [["正文还是空的，导出的文件里没有标书内容：这份标书还没有大纲"], "Word", "已导出 Word，但正文是空的"],
    [["图片 1 张未能写入", "正文还是空的，导出的文件里没有标书内容：请先排好大纲并逐章生成正文"], "PDF", "已导出 PDF，但正文是空的"],
    [["1 条偏离条款仍为「待应答」（表中已如实标注，未声明无偏离）"], "OFD", "已导出，但有内容未能写入 OFD"],
    // The sentence quoted inside another note is no empty body.
    [["目录未更新：正文还是空的，导出的文件里没有标书内容："], "Word", "已导出，但有内容未能写入 Word"],
  ] as const)("dropped title %j as %s", (dropped, format, want) => expect(droppedTitle(format, [...dropped])).toBe(want));

  it.each([
    ["LibreOffice", "由本机LibreOffice转换"],
    // The converter's own note goes after a comma: no bracket inside the title's bracket.
    ["LibreOffice（经内置 PDF→OFD 转换）", "由本机LibreOffice转换，经内置 PDF→OFD 转换"],
    [null, "由本机转换"],
  ] as const)("converter %j reads %s", (c, want) => {
    expect(convertedBy(c)).toBe(want);
    expect(`已导出 OFD（${convertedBy(c)}）`.match(/（/g)?.length).toBe(1);
  });

  it("watermarks: 40 characters pass, 41 and blank do not", () => {
    expect(watermarkOk("字".repeat(40))).toBe(true);
    expect(watermarkOk("字".repeat(41))).toBe(false);
    expect(watermarkOk("   ")).toBe(false);
    expect(defaultWatermark("  甲公司 ", "2026-12-18")).toBe("仅供展示 · 甲公司 · 2026-12-18");
    expect(defaultWatermark("", "2026-12-18")).toBe("仅供展示 · 2026-12-18");
  });
});

describe("the visible characters of a stored body", () => {
  it.each([
    ["", 0],
    ["<p></p><h2> </h2><img src=\"asset:ab\">", 0],
    ["<h2>第一章 投标函</h2><p>致：采购人&nbsp;甲</p>", 13],
    ["<p>价&lt;100</p><script>var x = 1;</script>", 5],
  ])("%j has %i", (html, n) => expect(visibleChars(html)).toBe(n));
});
