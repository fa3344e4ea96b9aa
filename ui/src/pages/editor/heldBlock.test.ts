import { getSchema } from "@tiptap/core";
import { describe, expect, it } from "vitest";
import { holdable } from "./heldBlock";
import { bidExtensions } from "./schema";

const schema = getSchema(bidExtensions());
const text = (t: string) => ({ type: "text", text: t });

describe("blocks whose height can be held while typed in", () => {
  it.each([
    ["a paragraph of text", { type: "paragraph", content: [text("第1段abc")] }, true],
    ["an empty paragraph", { type: "paragraph" }, true],
    ["a heading", { type: "heading", attrs: { level: 2 }, content: [text("第一章")] }, true],
    ["a paragraph with a line break", { type: "paragraph", content: [text("上"), { type: "hardBreak" }, text("下")] }, true],
    ["a paragraph holding a picture (it loads and may float)", { type: "paragraph", content: [text("图"), { type: "image", attrs: { src: "asset:x" } }] }, false],
    ["a quotation (blocks inside)", { type: "blockquote", content: [{ type: "paragraph", content: [text("引")] }] }, false],
    ["a list", { type: "bulletList", content: [{ type: "listItem", content: [{ type: "paragraph", content: [text("项")] }] }] }, false],
  ])("%s", (_n, json, want) => {
    expect(holdable(schema.nodeFromJSON(json))).toBe(want);
  });
});
