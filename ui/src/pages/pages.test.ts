import { describe, expect, it } from "vitest";
import { deadlineInfo, filterProjects, statusTabs } from "./projects/logic";
import { fileFailure, fileStage, folderReport, progressStep, sectionCheck, sealSummary, shouldAutoParse, uploadSummary } from "./upload/logic";
import { clampSplit, coveragePercent, formatFactValue, hasHumanTrace, projectNameMismatch, selectionItem, sourceLabel } from "./parse/logic";
import { allowedPages, lineRects, locate, nearestChar, qualityText } from "./parse/locate";
import { parseMarkdown, pipeCells } from "./parse/markdown";
import { scoreTag, toRebuild, docName } from "./knowledge/logic";

const proj = (o: Partial<{ name: string; code: string; status: string; category: string; owner: string }>) => ({
  name: "",
  code: "",
  status: "进行中",
  category: "货物",
  owner: "",
  ...o,
});

describe("projects page", () => {
  const rows = [
    proj({ name: "医院设备", code: "SYYY-018", owner: "Zhang" }),
    proj({ name: "道路工程", status: "已中标", category: "工程" }),
  ];
  it("search ignores case on the code, the owner filter does not", () => {
    expect(filterProjects(rows, { tab: "全部", search: "syyy", owner: "" })).toHaveLength(1);
    expect(filterProjects(rows, { tab: "全部", search: "", owner: "zhang" })).toHaveLength(0);
    expect(filterProjects(rows, { tab: "全部", search: "", owner: "Zh" })).toHaveLength(1);
  });
  it("tab counts do not follow the filters", () => {
    const tabs = statusTabs(rows);
    expect(tabs[0].label).toBe("全部 2");
    expect(tabs.find((t) => t.key === "已中标")!.label).toBe("已中标 1");
  });
  it("deadline cell: days left, warning and passed", () => {
    const now = new Date(2026, 0, 10, 12, 0);
    expect(deadlineInfo(null, 3, now)).toBeNull();
    const soon = deadlineInfo(new Date(2026, 0, 12, 18, 0).toISOString(), 3, now)!;
    expect(soon.remain).toBe("剩 2 天");
    expect(soon.danger).toBe(true);
    expect(soon.text).toBe("2026-01-12 18:00");
    expect(deadlineInfo(new Date(2026, 0, 20, 12, 0).toISOString(), 3, now)!.danger).toBe(false);
    expect(deadlineInfo(new Date(2026, 0, 9).toISOString(), 3, now)!.remain).toBe("已截止");
  });
});

describe("upload page", () => {
  const f = (id: number, status: string, kind = "tender") => ({ id, fileName: `f${id}.pdf`, fileKind: kind, status });
  it("automatic parse only for one new tender file without a parsed one before", () => {
    expect(shouldAutoParse("tender", 1, [], false)).toBe(true);
    expect(shouldAutoParse("tender", 2, [], false)).toBe(false);
    expect(shouldAutoParse("tender", 1, [f(1, "parsed")], false)).toBe(false);
    expect(shouldAutoParse("tender", 1, [f(1, "uploaded")], false)).toBe(true);
    expect(shouldAutoParse("tender", 1, [], true)).toBe(false);
    expect(shouldAutoParse("purchase_list", 1, [], false)).toBe(false);
  });
  it("summary names the reused files", () => {
    const s = uploadSummary([
      { file: f(1, "uploaded"), deduped: false, dedupOf: "" },
      { file: f(2, "uploaded"), deduped: true, dedupOf: "a.pdf" },
    ]);
    expect(s).toBe("已上传 1 个文件；1 个与已有文件内容相同，已复用（a.pdf）");
  });
  it("stages in rule order", () => {
    expect(fileStage(f(1, "uploaded", "purchase_list"), [], undefined, false).label).toBe("已保存");
    expect(fileStage(f(1, "parsing"), [], { percent: 40 }, true).label).toBe("抽取中 40%");
    expect(fileStage(f(1, "parsing"), [], undefined, false).label).toBe("解析已中断");
    expect(fileStage(f(1, "failed"), [], undefined, false).hint).toContain("多为未配 AI 模型密钥");
    expect(fileStage(f(1, "parsed"), [], undefined, false).label).toBe("已上传·待抽取");
    const items = [
      { fileId: 1, confirmStatus: "confirmed" },
      { fileId: 1, confirmStatus: "ai" },
    ];
    expect(fileStage(f(1, "parsed"), items, undefined, false)).toMatchObject({ label: "已抽取 2 条", hint: "还有 1 条要点待人工确认" });
    expect(fileStage(f(1, "parsed"), [items[0]], undefined, false).label).toBe("已确认 1 条");
  });
  it("a failed re-parse shows beside the earlier results", () => {
    expect(fileFailure({ status: "failed", parseError: "模型账户不可用" })).toBe("上次解析失败：模型账户不可用");
    expect(fileFailure({ status: "parsed", parseError: "模型账户不可用" })).toBe("上次重新解析失败，仍用之前的解析结果：模型账户不可用");
    expect(fileFailure({ status: "parsed", parseError: "" })).toBeNull();
    expect(fileFailure({ status: "parsing", parseError: "旧的" })).toBeNull();
  });
  it("progress steps and section check", () => {
    expect(progressStep([], []).current).toBe(0);
    expect(progressStep([f(1, "failed")], [])).toEqual({ current: 2, error: true });
    expect(progressStep([f(1, "parsed")], [{ confirmStatus: "confirmed" }]).current).toBe(4);
    const a = { ...f(1, "parsed"), sectionJson: JSON.stringify({ sections: [1, 2], missing: ["评分办法"], note: "" }) };
    const b = { ...f(2, "parsed"), sectionJson: JSON.stringify({ sections: [1, 2, 3], missing: [], note: "好" }) };
    expect(sectionCheck([a, { ...f(3, "x"), sectionJson: "{bad" }]).title).toBe("关键章节缺失：评分办法");
    expect(sectionCheck([a, b])).toMatchObject({ state: "ok", title: "关键章节齐全：识别出 3 个章节", note: "好" });
    expect(sectionCheck([]).state).toBe("pending");
  });
  it("folder report and seal summary", () => {
    const r = folderReport({ saved: 3, deduped: 1, drawings: 2, failed: ["a", "b", "c", "d"] }, { files: 2, lines: 10, useful: 4, failed: [] }, null);
    expect(r.success).toBe("已导入 3 个文件，1 个与已有文件相同已复用，记下 2 张图纸的目录，从 2 张图纸读出 10 条文字（4 条写标书用得上）");
    expect(r.warnings).toEqual(["4 个没导入：a；b；c"]);
    expect(sealSummary({ signatures: [{ verdict: "ok" }] })!.state).toBe("intact");
    expect(sealSummary({ signatures: [{ verdict: "tampered" }, { verdict: "ok" }] })!.text).toBe("电子签章：文件签章后被改动（1/2）");
    expect(sealSummary({ signatures: [] })).toBeNull();
  });
});

describe("parse page", () => {
  it("human traces", () => {
    expect(hasHumanTrace({ confirmStatus: "ai", source: "ai" })).toBe(false);
    expect(hasHumanTrace({ confirmStatus: "confirmed", source: "ai" })).toBe(true);
    expect(hasHumanTrace({ confirmStatus: "doubt", source: "ocr" })).toBe(false);
    expect(hasHumanTrace({ confirmStatus: "ai", source: "manual" })).toBe(true);
  });
  it("fact values", () => {
    expect(formatFactValue("2025-03-01T09:30")).toBe("2025年3月1日 09:30");
    expect(formatFactValue("1234567.5")).toBe("1,234,567.5 元");
    expect(formatFactValue("约 100 万")).toBe("约 100 万");
  });
  it("a selection of 250 characters", () => {
    const t = "字".repeat(250);
    const it = selectionItem(`  ${t} `, 0, "basic");
    expect(it.title).toBe("字".repeat(30) + "…");
    expect(it.sourceQuote).toBe("字".repeat(200) + "…");
    expect(it.sourcePage).toBeNull();
  });
  it("name check, coverage and split", () => {
    expect(projectNameMismatch("市医院 设备采购", "市医院设备采购项目")).toBe(false);
    expect(projectNameMismatch("", "x")).toBe(true);
    expect(projectNameMismatch("道路", "医院")).toBe(true);
    expect(coveragePercent({ coveredChars: 25000, totalChars: 100000 })).toBe(25);
    expect(clampSplit("10")).toBe(30);
    expect(clampSplit("80")).toBe(72);
    expect(clampSplit(null)).toBe(55);
    expect(clampSplit("abc")).toBe(55);
  });
  it("source labels", () => {
    const files = [
      { id: 1, fileName: "a.pdf", fileRole: "main" },
      { id: 2, fileName: "b.pdf", fileRole: "addendum" },
    ];
    const it = { anchorLabel: "P.3" } as never as Parameters<typeof sourceLabel>[0];
    expect(sourceLabel({ ...it, fileId: 1 }, 1, files)).toBe("原文 P.3");
    expect(sourceLabel({ ...it, fileId: 2 }, 1, files)).toBe("b.pdf（补遗） 原文 P.3");
    expect(sourceLabel({ ...it, fileId: 9 }, 1, files)).toBe("原文 P.3（来自已删除的文件）");
  });
  it("allowed pages and locating", () => {
    expect(allowedPages(1, 20, true)).toEqual([0, 1]);
    expect(allowedPages(10, 20, true)).toEqual([8, 9, 10]);
    const paras = ["第一页 内容", "投标截止时间为 2025年3月1日", "其他"];
    expect(locate(paras, { page: 2, quote: "投标截止时间为2025年", pdf: true })).toMatchObject({ quality: "exact", range: { para: 1, start: 0 } });
    expect(locate(paras, { page: 3, quote: "完全不在原文里的一句话", pdf: true }).quality).toBe("para");
    expect(locate(paras, { page: null, quote: "完全不在原文里的一句话", pdf: true }).quality).toBe("none");
    expect(qualityText("none", true)).toBe("（只到大致位置）");
    expect(qualityText("none", false)).toBe("（未能在原文定位）");
  });
  it("line rectangles and the nearest character", () => {
    const boxes = [0, 0, 10, 10, 10, 1, 10, 10, 0, 0, 0, 0, 0, 20, 10, 10];
    expect(lineRects(boxes, 0, 4)).toEqual([
      { left: 0, top: 0, width: 20, height: 10 },
      { left: 0, top: 20, width: 10, height: 10 },
    ]);
    expect(nearestChar(boxes, 100, 5)).toBe(1);
    expect(nearestChar(boxes, 5, 40)).toBe(3);
    expect(nearestChar([], 1, 1)).toBe(-1);
  });
  it("light markdown", () => {
    expect(pipeCells("| a \\| b | c |")).toEqual(["a | b", "c"]);
    const b = parseMarkdown("# 标题\n| 项 | 分 |\n| --- | :---: |\n| 甲 | 10 |\n正文\n| x |");
    expect(b.map((x) => x.kind)).toEqual(["heading", "table", "text"]);
    expect(b[1]).toEqual({ kind: "table", header: ["项", "分"], rows: [["甲", "10"]] });
    expect(parseMarkdown("| a | b |\n| -- | -- |")[0].kind).toBe("text");
  });
});

describe("knowledge page", () => {
  it("score tags and rebuild counts", () => {
    expect(scoreTag(0)).toBeNull();
    expect(scoreTag(0.75)).toEqual({ text: "0.750", color: "gold" });
    expect(scoreTag(0.9)!.color).toBe("green");
    expect(toRebuild({ stale: 2, missing: 5 }, false)).toBe(2);
    expect(toRebuild({ stale: 2, missing: 5 }, true)).toBe(7);
    expect(docName({ name: "", filePath: "C:\\a\\b.pdf" })).toBe("b.pdf");
  });
});
