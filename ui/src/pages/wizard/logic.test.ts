import { describe, expect, it } from "vitest";
import { defaultPageTarget, estimatePages, furthestStep, outlineJson, outlineLines, savedOutlineText, scoreText, sectionChars, unplacedLabel } from "./logic";

describe("wizard figures", () => {
  it.each([[null, 600], [0, 600], [-5, 600], [5, 10], [15, 15], [19, 19], [23, 20], [300, 270], [455, 400], [3000, 2000]])("page limit %s → %s", (l, want) =>
    expect(defaultPageTarget(l)).toBe(want),
  );
  it("seven chapters before planning estimate 4 pages", () => expect(estimatePages(Array(7).fill(0))).toBe(4));
  it.each([[0, 400], [1, 720], [6, 2320], [7, 2400], [30, 2400]])("%s scoring items → %s chars", (n, want) =>
    expect(sectionChars(n)).toBe(want),
  );
  it("at least one page", () => expect(estimatePages([])).toBe(1));
  it.each([["12分", "12分"], [" 12 ", "12 分"], ["", "- 分"], [null, "- 分"]])("score %j", (s, want) => expect(scoreText(s)).toBe(want));
  it("outline lines and stored outline", () => {
    expect(outlineLines(" 甲 \n\n乙\r\n ")).toEqual(["甲", "乙"]);
    expect(savedOutlineText(outlineJson(["甲", "乙"]))).toBe("甲\n乙");
    expect(savedOutlineText('[{"title":" "},{"x":1},{"title":"丙"}]')).toBe("丙");
    expect(savedOutlineText("{bad")).toBe("");
    expect(savedOutlineText('{"title":"a"}')).toBe("");
  });
  it.each([[false, 3, true, 0], [true, 0, false, 0], [true, null, true, 0], [true, 2, false, 1], [true, 2, true, 2]])(
    "project %s scoring %s coverage %s → step %s",
    (p, n, c, want) => expect(furthestStep(p, n, c)).toBe(want),
  );
  const norm = (raw: string, needsReview = false) => ({ title: "类似业绩", scoreNorm: { raw, needsReview } });
  it.each([
    ["a technical id keeps its title", norm("10分"), [7], "类似业绩"],
    ["a scored item outside the technical ids belongs to the business bid", norm("10分"), [], "类似业绩（看起来属于商务标，建议写进商务标）"],
    ["an empty score", norm(" "), [], "类似业绩（分值为空，多半不是评分项）"],
    ["a dash", norm("-"), [], "类似业绩（分值为空，多半不是评分项）"],
    ["a score the system could not read", norm("优得8分", true), [], "类似业绩（分值为空，多半不是评分项）"],
    ["no row at all", undefined, undefined, "评分点 #7（分值为空，多半不是评分项）"],
  ])("unplaced label: %s", (_, row, ids, want) => expect(unplacedLabel(7, row, ids)).toBe(want));
});
