/// <reference types="node" />
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { parseSfnt } from "./sfnt";

const SCRIPT = join(__dirname, "testdata", "sfnt_expect.py");
// ASCII, CJK, full-width punctuation, a character outside the BMP (Ext-B).
const SAMPLE = "Ag 0|中文字體，。（）：“”、\u{20BB7}\u{2A6A5}";
const CPS = [...SAMPLE].map((c) => c.codePointAt(0)!);

const FONTS: [string, number][] = [
  ["/usr/share/fonts/truetype/arphic/uming.ttc", 0],
  ["/usr/share/fonts/truetype/arphic/ukai.ttc", 0],
  ["/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0],
  ["/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 1],
  ["/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0],
  ["/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0],
  ["/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf", 0],
];

interface Expected {
  unitsPerEm: number;
  ascender: number;
  descender: number;
  lineGap: number;
  winAscent: number | null;
  winDescent: number | null;
  glyphs: Record<string, [number, number]>;
}

const haveTools = (() => {
  try {
    execFileSync("/usr/bin/python3", ["-c", "import fontTools"]);
    return true;
  } catch {
    return false;
  }
})();

describe.skipIf(!haveTools)("parseSfnt against fontTools", () => {
  it.each(FONTS.filter(([p]) => existsSync(p)))("%s face %i", (path, face) => {
    const want: Expected = JSON.parse(execFileSync("/usr/bin/python3", [SCRIPT, path, String(face), ...CPS.map(String)]).toString());
    const f = parseSfnt(new Uint8Array(readFileSync(path)), face);
    expect({ u: f.unitsPerEm, a: f.ascender, d: f.descender, g: f.lineGap, wa: f.winAscent, wd: f.winDescent }).toEqual({
      u: want.unitsPerEm,
      a: want.ascender,
      d: want.descender,
      g: want.lineGap,
      wa: want.winAscent ?? want.ascender,
      wd: want.winDescent ?? Math.abs(want.descender),
    });
    const got: Record<string, [number, number]> = {};
    for (const cp of CPS) {
      const gid = f.glyphIdForCodepoint(cp);
      got[String(cp)] = [gid, f.advanceWidth(gid)];
    }
    expect(got).toEqual(want.glyphs);
    if (path.endsWith(".ttc")) expect(got[String(0x4e2d)][0]).not.toBe(0);
  }, 60_000);
});

describe("parseSfnt refusals and bounds", () => {
  const carlito = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";
  it.each([
    ["too short", new Uint8Array(8), "sfnt: 数据过短"],
    ["unknown magic", new TextEncoder().encode("wOFF00000000000000"), "sfnt: 未知魔数 0x774f4646"],
    ["empty collection", new Uint8Array([0x74, 0x74, 0x63, 0x66, 0, 1, 0, 0, 0, 0, 0, 0]), "sfnt: TTC 无字体"],
    ["no tables", new Uint8Array([0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), "sfnt: 缺 head 表"],
  ])("%s throws its text", (_l, b, text) => {
    expect(() => parseSfnt(b)).toThrow(text);
  });

  it.skipIf(!existsSync(carlito))("a truncated font throws or answers glyph 0 without throwing", () => {
    const full = new Uint8Array(readFileSync(carlito));
    // Cut inside the table directory: the tables it names lie beyond the end.
    expect(() => parseSfnt(full.subarray(0, 100))).toThrow(/^sfnt: 缺 \S+ 表$/);
    // Cut in the middle: whatever still parses never reads outside the data.
    for (const n of [full.length >> 1, full.length >> 2, 5000]) {
      let f;
      try {
        f = parseSfnt(full.subarray(0, n));
      } catch (e) {
        expect(String(e)).toMatch(/sfnt: /);
        continue;
      }
      for (const cp of CPS) {
        const g = f.glyphIdForCodepoint(cp);
        expect(Number.isInteger(g)).toBe(true);
        expect(Number.isFinite(f.advanceWidth(g))).toBe(true);
      }
    }
  });
});
