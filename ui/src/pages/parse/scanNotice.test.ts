import { describe, expect, it } from "vitest";
import { candidatesText, emptyPageNote, scanConfirmTitle, scanInfo, scanNotice } from "../../shared/ocrText";

const twelve = Array.from({ length: 12 }, (_, i) => i + 1);

describe("scanned-page notice on the parse page", () => {
  it.each([
    ["no scan facts at all", null, null],
    ["every page has text", { scan: { ocrPages: [], needsConfirm: false, summary: "" }, doc: { ocrRecoveredPages: [] } }, null],
    [
      "12 image pages, nothing recognised yet",
      { scan: { ocrPages: twelve, needsConfirm: true, summary: "12 页无文字层" }, doc: { ocrRecoveredPages: [] } },
      { kind: "candidates", type: "error", title: "12 页无文字层（第 1、2、3、4、5、6、7、8 等 12 页）", recovered: null },
    ],
    [
      "two recognised, ten left, under the 30% line",
      { scan: { ocrPages: [3, 4, 5, 6, 7, 8, 9, 10, 11, 12], needsConfirm: false, summary: "10 页无文字层" }, doc: { ocrRecoveredPages: [2, 1] } },
      { kind: "candidates", type: "warning", title: "10 页无文字层（第 3、4、5、6、7、8、9、10 等 10 页）", recovered: "已有第 1、2 页由 AI 识别过，它们已经参与解析。" },
    ],
    [
      "all recognised: only the closable info",
      { scan: { ocrPages: [], needsConfirm: false, summary: "" }, doc: { ocrRecoveredPages: twelve } },
      { kind: "recovered", title: "第 1、2、3、4、5、6、7、8 等 12 页的文字由 AI 识别得来" },
    ],
    [
      "a repeated recovered page counts once",
      { scan: {}, doc: { ocrRecoveredPages: [4, 4, 2] } },
      { kind: "recovered", title: "第 2、4 页的文字由 AI 识别得来" },
    ],
    ["a recovered list that is not a list is ignored", { scan: {}, doc: { ocrRecoveredPages: "1,2" } }, null],
  ])("%s", (_name, extraction, want) => {
    const got = scanNotice(scanInfo(extraction as Parameters<typeof scanInfo>[0]));
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
  });

  it("the text of the two kinds of candidate notice", () => {
    const base = { ocrPages: [1], garbled: [], summary: "1 页无文字层", recovered: [] };
    const hard = scanNotice({ ...base, needsConfirm: true });
    const soft = scanNotice({ ...base, needsConfirm: false });
    expect(hard && hard.kind === "candidates" && hard.body).toContain("无文字层的页占比已超过 30%");
    expect(soft && soft.kind === "candidates" && soft.body).toBe(
      "这些页的内容不参与解析，抽取结果可能不完整。可以逐页识别（默认本机识别、免费），或转成文字版 PDF 后重新上传。",
    );
  });

  it.each([
    ["scans only", { ocrPages: [1, 2], garbledPages: [] }, "无文字层的页占比已超过 30%，", "共 2 页无文字层"],
    ["an answer without the list", { ocrPages: [1, 2] }, "无文字层的页占比已超过 30%，", "共 2 页无文字层"],
    ["a garbled candidate", { ocrPages: [1, 2], garbledPages: [2] }, "读不出文字的页（没有文字层，或文字层乱码、无法使用）占比已超过 30%，", "共 2 页读不出文字"],
    // A garbled page recognised since is no candidate: the scan words stand.
    ["a garbled page that is no candidate", { ocrPages: [1], garbledPages: [2] }, "无文字层的页占比已超过 30%，", "共 1 页无文字层"],
  ])("over 30%%, notice and recognition dialog: %s", (_name, scan, body, count) => {
    const info = scanInfo({ scan: { ...scan, needsConfirm: true, summary: "s" }, doc: {} });
    const got = scanNotice(info);
    expect(got && got.kind === "candidates" && got.body.startsWith(body)).toBe(true);
    expect(candidatesText(info.garbled).count(info.ocrPages.length)).toBe(count);
  });

  it.each([
    ["a page without a text layer", [3], 2, "（本页无文字层，可能是扫描件，不参与解析；可用上方「识别这些页」把它识别出来）"],
    ["a page whose layer is garbled", [2, 3], 2, "（本页有文字层，但文字层乱码、无法使用，不参与解析；可用上方「识别这些页」把它识别出来）"],
    ["an answer without the list", undefined, 2, "（本页无文字层，可能是扫描件，不参与解析；可用上方「识别这些页」把它识别出来）"],
  ])("empty page in the text view: %s", (_name, garbled, page, want) => {
    expect(emptyPageNote(garbled, page)).toBe(want);
  });

  it.each([
    ["pages without a text layer only", { garbledPages: [] }, "这份文件有大量页面没有文字层"],
    ["an answer without the list", {}, "这份文件有大量页面没有文字层"],
    ["some pages with a garbled layer", { garbledPages: [2] }, "这份文件有大量页面读不出文字"],
  ])("scanned-page question title: %s", (_name, scan, want) => {
    expect(scanConfirmTitle(scan)).toBe(want);
  });
});
