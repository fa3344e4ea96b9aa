import { describe, expect, it } from "vitest";
import { COLORS } from "../../theme";
import {
  adviceText,
  baseName,
  claimKindLabel,
  coverageScoreText,
  deviationCounts,
  findingAction,
  findingBoxColors,
  hitWhereLabel,
  matchesVerdict,
  parseDoc,
  parseTab,
  rateColor,
  recheckSummary,
  scoreToSend,
  sectionCountText,
  similarityColor,
  sourceLabel,
  starBatchQuestion,
  verifiableRate,
  withParam,
  type DeviationRow,
  type RecheckResult,
  importToast,
} from "./logic";

const row = (id: number, result: string, isStar = 0): DeviationRow => ({
  id,
  deviationType: "technical",
  tenderClause: `条款${id}`,
  bidResponse: "",
  result,
  materialPage: null,
  isStar,
});

describe("address parameters", () => {
  it.each([
    [null, "overview"],
    ["compliance", "compliance"],
    ["dedup", "dedup"],
    ["nope", "overview"],
  ])("tab %s reads as %s", (v, want) => expect(parseTab(v)).toBe(want));

  it.each([
    [null, "technical"],
    ["xyz", "technical"],
    ["business", "business"],
    ["price", "price"],
  ])("doc %s reads as %s", (v, want) => expect(parseDoc(v)).toBe(want));

  it("sets and removes one parameter, keeping the others", () => {
    expect(withParam("?doc=business&x=1", "tab", "coverage")).toBe("?doc=business&x=1&tab=coverage");
    expect(withParam("?tab=coverage&doc=business", "tab", null)).toBe("?doc=business");
    expect(withParam("?tab=dedup", "tab", null)).toBe("");
  });
});

describe("overview", () => {
  it.each([
    [2, 0, { red: "2 项废标风险", yellow: undefined }],
    [0, 3, { red: undefined, yellow: "3 项需确认" }],
    [0, 0, { red: undefined, yellow: undefined }],
    [1, 4, { red: "1 项废标风险", yellow: "4 项需确认" }],
  ])("counts %i red / %i yellow", (r, y, want) => expect(sectionCountText(r, y)).toEqual(want));

  it("chooses the repair of a finding by its id", () => {
    expect(findingAction("cov.orphan_chapters")).toBe("removeOrphans");
    expect(findingAction("cov.chapter_order")).toBe("reorder");
    expect(findingAction("body.placeholders")).toBe("open");
    expect(findingAction("dev.star_unimported")).toBe("importStar");
  });

  it("tints finding boxes with two hex alpha digits", () => {
    expect(findingBoxColors("#DC2626")).toEqual({ border: "#DC262644", background: "#DC26260d" });
  });
});

describe("Word re-check", () => {
  const base: RecheckResult = { paragraphs: 9, placeholderCount: 0, placeholders: [], rivals: [], suspects: [], factTotal: 0, hasCompanyAssets: true };
  it("reports placeholders and rivals first, then suspects, else success", () => {
    expect(recheckSummary({ ...base, placeholderCount: 3, rivals: [{ text: "a", similarity: 90, sourceLabel: "乙公司" }] })).toEqual({
      type: "error",
      text: "还有问题：3 处占位符没补，1 段与同场其他投标人雷同",
    });
    expect(recheckSummary({ ...base, suspects: [{ claim: "x" }, { claim: "y" }], factTotal: 40 }).text).toBe(
      "占位符已补完，还有 2 条事实声明在企业库里查不到依据",
    );
    expect(recheckSummary(base)).toEqual({ type: "success", text: "这三项检查没有发现问题" });
  });
  it.each([
    ["/home/u/标书/终稿.docx", "终稿.docx"],
    ["C:\\Users\\u\\终稿.docx", "终稿.docx"],
    ["plain.docx", "plain.docx"],
  ])("file name of %s", (p, want) => expect(baseName(p)).toBe(want));
});

describe("deviation table", () => {
  const rows = [row(1, "pending", 1), row(2, "none"), row(3, "negative", 1), row(4, "sqlite3"), row(5, "positive"), row(6, "", 1)];
  it("counts verdicts, ★ rows and pending rows (unknown results are pending)", () => {
    expect(deviationCounts(rows)).toEqual({ positive: 1, none: 1, negative: 1, star: 3, starNegative: 1, pending: 3, starPending: 2 });
  });
  it("the pending filter matches unknown results; others match exactly", () => {
    expect(rows.filter((r) => matchesVerdict("pending", r.result)).map((r) => r.id)).toEqual([1, 4, 6]);
    expect(rows.filter((r) => matchesVerdict("positive", r.result)).map((r) => r.id)).toEqual([5]);
  });
  it("asks before ★ rows are judged none, counting only the selected ★ rows", () => {
    expect(starBatchQuestion(rows, [2, 4, 5])).toBeNull();
    expect(starBatchQuestion(rows, [1, 2, 6])).toBe("2 条 ★ 条款将判为「无偏离」，空着的应答填「完全响应」。确认已逐条核对？");
  });
});

describe("compliance", () => {
  it.each([
    [5, 5, undefined],
    [null, null, undefined],
    [null, undefined, undefined],
    [null, 4, null],
    [3, null, 3],
    [0, 2, 0],
    [undefined, 2, undefined],
  ])("edit %s over stored %s sends %s", (edit, stored, want) => expect(scoreToSend(edit, stored)).toBe(want));

  it("advice text holds four lines, 无 for empty lists", () => {
    const t = adviceText([{ title: "施工方案", maxScore: 20, state: "answered" }, { title: "工期", maxScore: 5, state: "unanswered" }], [], [], []);
    expect(t.split("\n")).toEqual(["评分点：施工方案(20分,answered)；工期(5分,unanswered)", "废标项：无", "★负偏离：无", "★待应答：无"]);
    expect(adviceText([], ["未盖章"], ["A", "B"], ["C"]).split("\n").slice(1)).toEqual(["废标项：未盖章", "★负偏离：A；B", "★待应答：C"]);
  });
});

describe("coverage, fact check and duplicates", () => {
  it.each([
    [59, COLORS.danger],
    [60, COLORS.warning],
    [89, COLORS.warning],
    [90, COLORS.success],
  ])("rate %i colours %s", (r, c) => expect(rateColor(r)).toBe(c));
  it.each([
    [74, COLORS.warningLight],
    [75, COLORS.warning],
    [90, COLORS.danger],
  ])("similarity %i colours %s", (s, c) => expect(similarityColor(s)).toBe(c));
  it("labels and fall-backs", () => {
    expect(hitWhereLabel("outline")).toBe("仅大纲");
    expect(hitWhereLabel("elsewhere")).toBe("elsewhere");
    expect(claimKindLabel("certNo")).toBe("证书编号");
    expect(claimKindLabel("odd")).toBe("odd");
    expect(sourceLabel("rival")).toBe("同场其他投标人");
    expect(sourceLabel("wiki")).toBe("wiki");
    expect([coverageScoreText(0), coverageScoreText(null), coverageScoreText(12)]).toEqual(["-", "-", "12"]);
  });
  it.each([
    [null, 100],
    [{ total: 0, verified: 0 }, 100],
    [{ total: 3, verified: 2 }, 67],
    [{ total: 40, verified: 0 }, 0],
  ])("verifiable rate of %j is %i", (r, want) => expect(verifiableRate(r)).toBe(want));
});

describe("the deviation import toast", () => {
  it.each([
    [0, 0, "招标文件中的条款均已在表中，无需重复导入"],
    [5, 5, "已从招标文件导入 5 条条款占位（废标项在「废标项自查」页），请逐条应答"],
    [5, 0, "已从招标文件导入 5 条废标项，都在「废标项自查」页，本页没有新条款"],
    [5, 2, "已从招标文件导入 5 条条款占位：本页 2 条，另 3 条废标项在「废标项自查」页，请逐条应答"],
    [3, 7, "已从招标文件导入 3 条条款占位（废标项在「废标项自查」页），请逐条应答"],
  ])("%s inserted, %s in this list", (n, here, want) => expect(importToast(n, here)).toBe(want));
});
