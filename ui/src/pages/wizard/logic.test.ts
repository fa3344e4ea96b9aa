import { describe, expect, it } from "vitest";
import { defaultPageTarget, estimatePages, furthestStep, outlineJson, outlineLines, savedOutlineText, scoreText, sectionChars } from "./logic";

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
});
