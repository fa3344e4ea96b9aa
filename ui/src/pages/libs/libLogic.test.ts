import { describe, expect, it } from "vitest";
import {
  ATTACHMENT_HINT,
  baseName,
  categoryCounts,
  categoryTag,
  importSummary,
  materialInput,
  materialSavePlan,
  needsExpand,
  ONE_ATTACHMENT_NOTE,
  pickAttachment,
  practiceOwnerOptions,
  splitTags,
  visibleItems,
} from "./libLogic";

describe("materials", () => {
  it("splits tags at both commas", () => {
    const rows: [string | null, string[]][] = [
      ["园区，弱电,,案例 ", ["园区", "弱电", "案例"]],
      ["", []],
      [null, []],
      [" , ，", []],
      ["单个", ["单个"]],
    ];
    for (const [t, want] of rows) expect(splitTags(t), String(t)).toEqual(want);
  });

  it("takes the first attachable dropped file", () => {
    expect(pickAttachment(["/a/readme.txt", "/a/photo.PNG"])).toEqual({ path: "/a/photo.PNG", info: ONE_ATTACHMENT_NOTE });
    expect(pickAttachment(["C:\\x\\参数表.docx"])).toEqual({ path: "C:\\x\\参数表.docx" });
    expect(pickAttachment(["/a/x.txt", "/a/y.md"])).toEqual({ path: null, warning: ATTACHMENT_HINT });
    expect(pickAttachment(["/a/noext", "/b.dir/file"])).toEqual({ path: null, warning: ATTACHMENT_HINT });
    expect(baseName("C:\\x\\y/z.png")).toBe("z.png");
  });

  it("counts and filters categories", () => {
    const items = [
      { id: 1, category: "case", createdAt: "2025-01-01" },
      { id: 2, category: "image", createdAt: "2025-03-01" },
      { id: 3, category: "case", createdAt: "2025-02-01" },
      { id: 4, category: "odd", createdAt: "2025-04-01" },
    ];
    expect(categoryCounts(items)).toEqual({ "": 4, case: 2, product_doc: 0, tech_param: 0, image: 1, odd: 1 });
    expect(visibleItems(items, "").map((i) => i.id)).toEqual([4, 2, 3, 1]);
    expect(visibleItems(items, "case").map((i) => i.id)).toEqual([3, 1]);
    expect(categoryTag("odd")).toEqual({ label: "odd" });
    expect(categoryTag("image")).toEqual({ label: "图片", color: "purple" });
  });

  it("sends the owner only when it changed", () => {
    expect(materialSavePlan(null, null)).toEqual({ kind: "create", companyId: null });
    expect(materialSavePlan({ id: 1, companyId: 2 }, 2)).toEqual({ kind: "update", setCompany: false });
    expect(materialSavePlan({ id: 1, companyId: null }, null)).toEqual({ kind: "update", setCompany: false });
    expect(materialSavePlan({ id: 1 }, null)).toEqual({ kind: "update", setCompany: false });
    expect(materialSavePlan({ id: 1, companyId: 2 }, null)).toEqual({ kind: "update", setCompany: true });
    expect(materialInput({ title: "t", content: "  ", tags: " " })).toEqual({
      category: "case",
      title: "t",
      content: "",
      filePath: "",
      tags: "",
    });
  });
});

describe("practice library", () => {
  it("summarises an import of several files", () => {
    expect(
      importSummary([
        { path: "/d/甲.docx" },
        { path: "C:\\d\\乙.docx", error: "读取失败" },
        { path: "/d/丙.pdf" },
      ]),
    ).toEqual({ toast: "已导入 2 份，请核对每份的章节归类和旧项目信息", failures: ["乙.docx：读取失败"] });
    expect(importSummary([{ path: "/x", error: "e" }]).toast).toBeNull();
  });

  it("offers the companies first and the generic reference last", () => {
    expect(practiceOwnerOptions([{ id: 5, name: "甲" }, { id: 7, name: "乙" }]).map((o) => o.label)).toEqual([
      "甲（本单位）",
      "乙",
      "通用参考（别家标书 / 公开样本）",
    ]);
    expect(practiceOwnerOptions([])).toEqual([{ value: 0, label: "通用参考（别家标书 / 公开样本）" }]);
  });

  it("offers the full text only past the preview", () => {
    expect(needsExpand(300, "字".repeat(300), false)).toBe(false);
    expect(needsExpand(301, "字".repeat(300), false)).toBe(true);
    expect(needsExpand(301, "字".repeat(300), true)).toBe(false);
  });
});
