import { describe, expect, it } from "vitest";
import { wordAround } from "./clickCaret";

const word = (text: string, offset: number) => {
  const w = wordAround(text, offset);
  return w && text.slice(w[0], w[1]);
};

describe("the word a double click selects", () => {
  it.each([
    ["inside a Chinese word", "本工程施工组织设计", 4, "施工"],
    ["at a Chinese word's start", "本工程施工组织设计", 3, "施工"],
    ["a Latin word", "采用BIM技术", 3, "BIM"],
    ["digits", "工期为180日历天", 4, "180"],
    ["at the text's end: the word ending there", "组织设计", 4, "设计"],
    ["on punctuation after a word: that word", "质量目标为合格。", 7, "合格"],
    ["on a space between Latin words", "abc  def", 4, null],
    ["punctuation only", "，。", 1, null],
    ["empty text", "", 0, null],
  ])("%s", (_n, text, offset, want) => {
    expect(word(text, offset)).toBe(want);
  });
});
