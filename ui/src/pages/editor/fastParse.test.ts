import { describe, expect, it } from "vitest";
import { RuleIndex, selectorName } from "./fastParse";

describe("selectorName", () => {
  it.each([
    ["p", "p"],
    ["H2", "h2"],
    ["hr[data-page-break]", "hr"],
    ["span[data-company-source]", "span"],
    ["img[src]", "img"],
    ['a[title="x y, z > w"]', "a"],
    ["p.note#a:first-child", "p"],
    ["td:not(.x)", "td"],
    // May match elements of other names: tried on every element.
    ["p, div", null],
    ["div p", null],
    ["ul > li", null],
    ["h1 + p", null],
    ["[data-x]", null],
    ["*", null],
    [".cls", null],
    ["svg|rect", null],
    ["h\\31", null],
    ["p:is(.a, .b)", null],
  ])("%s → %s", (sel, want) => {
    expect(selectorName(sel)).toBe(want);
  });
});

describe("RuleIndex", () => {
  const idx = new RuleIndex(["hr[data-page-break]", "a[href]", "strong", "[data-any]", "p", "hr", "td", "p, li", "td"]);
  it.each([
    // The rules that may match, in rule order, the name-free ones among them.
    ["hr", [0, 3, 5, 7]],
    ["p", [3, 4, 7]],
    ["td", [3, 6, 7, 8]],
    ["li", [3, 7]],
    ["section", [3, 7]],
  ])("%s", (name, want) => {
    expect(idx.candidates(name)).toEqual(want);
    // Asked again: the same list.
    expect(idx.candidates(name)).toEqual(want);
  });
});
