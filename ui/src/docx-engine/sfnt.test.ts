/// <reference types="node" />
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { extractFace, parseSfnt } from "./sfnt";

const SCRIPT = join(__dirname, "testdata", "sfnt_expect.py");
// ASCII, CJK, full-width punctuation, a character outside the BMP (Ext-B).
const SAMPLE = "Ag 0|中文字體，。（）：“”、\u{20BB7}\u{2A6A5}";
const CPS = [...SAMPLE].map((c) => c.codePointAt(0)!);

const SERIF_PATH = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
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

describe("a face cut out of a collection", () => {
  const UMING = "/usr/share/fonts/truetype/arphic/uming.ttc";
  const ZENHEI = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
  const metrics = (f: ReturnType<typeof parseSfnt>) => ({
    u: f.unitsPerEm,
    a: f.ascender,
    d: f.descender,
    g: f.lineGap,
    wa: f.winAscent,
    wd: f.winDescent,
    glyphs: CPS.map((cp) => {
      const gid = f.glyphIdForCodepoint(cp);
      return [gid, f.advanceWidth(gid)];
    }),
  });

  it.each([
    [UMING, 0],
    [ZENHEI, 0],
    [ZENHEI, 1],
  ].filter(([p]) => existsSync(p as string)) as [string, number][])("%s face %i stands alone and measures alike", (path, face) => {
    const file = new Uint8Array(readFileSync(path));
    const cut = extractFace(file, face);
    // A single font now, and no bigger than the collection.
    expect([...cut.subarray(0, 4)]).toEqual([0, 1, 0, 0]);
    expect(cut.length).toBeLessThanOrEqual(file.length);
    const want = metrics(parseSfnt(file, face));
    expect(want.glyphs.filter(([g]) => g !== 0).length).toBeGreaterThan(CPS.length / 2);
    expect(metrics(parseSfnt(cut))).toEqual(want);
    // Every table of the copy lies inside it, at a four-byte boundary; no embedded bitmaps (drawn in place of
    // the outlines at some sizes, with widths of their own).
    const v = new DataView(cut.buffer, cut.byteOffset, cut.byteLength);
    const tags: string[] = [];
    for (let i = 0; i < v.getUint16(4); i++) {
      tags.push(String.fromCharCode(...cut.subarray(12 + i * 16, 16 + i * 16)));
      const off = v.getUint32(12 + i * 16 + 8);
      expect(off % 4).toBe(0);
      expect(off + v.getUint32(12 + i * 16 + 12)).toBeLessThanOrEqual(cut.length);
    }
    expect(tags).toEqual(expect.arrayContaining(["cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp"]));
    expect(tags.filter((t) => ["EBDT", "EBLC", "EBSC", "hdmx"].includes(t))).toEqual([]);
    expect(v.getUint16(6)).toBe(16 * 2 ** Math.floor(Math.log2(tags.length)));
  }, 60_000);

  it.skipIf(!existsSync(ZENHEI))("the two faces of one collection differ where they should", () => {
    const file = new Uint8Array(readFileSync(ZENHEI));
    const a = parseSfnt(extractFace(file, 0));
    const b = parseSfnt(extractFace(file, 1));
    // Face 1 (Mono) has half-width Latin letters, face 0 proportional ones.
    expect(b.advanceWidth(b.glyphIdForCodepoint(0x41)) * 2).toBe(b.unitsPerEm);
    expect(a.advanceWidth(a.glyphIdForCodepoint(0x41)) * 2).not.toBe(a.unitsPerEm);
  }, 60_000);

  it.skipIf(!existsSync(SERIF_PATH))("a single font is answered as it is", () => {
    const file = new Uint8Array(readFileSync(SERIF_PATH));
    expect(extractFace(file, 0)).toBe(file);
  });

  const ttcHead = (n: number, offsets: number[]) => {
    const b = new Uint8Array(12 + offsets.length * 4 + 64);
    const v = new DataView(b.buffer);
    b.set([0x74, 0x74, 0x63, 0x66], 0);
    v.setUint32(8, n);
    offsets.forEach((o, i) => v.setUint32(12 + i * 4, o));
    return { b, v };
  };
  const twice = (() => {
    // One face whose two tables both name the whole file: the copy would be twice its size.
    const { b, v } = ttcHead(1, [16]);
    v.setUint32(16, 0x00010000);
    v.setUint16(20, 2);
    for (const i of [0, 1]) {
      b.set(new TextEncoder().encode(i ? "glyf" : "cmap"), 28 + i * 16);
      v.setUint32(28 + i * 16 + 8, 0);
      v.setUint32(28 + i * 16 + 12, b.length);
    }
    return b;
  })();
  it.each([
    ["too short", new Uint8Array(6), "sfnt: 数据过短"],
    ["no face", ttcHead(0, []).b, "sfnt: TTC 无字体"],
    ["face offset past the end", ttcHead(1, [1 << 20]).b, "sfnt: TTC 第 0 款字体超出文件范围"],
    ["offset table cut off", ttcHead(9, []).b.subarray(0, 12), "sfnt: TTC 字体偏移表超出文件范围"],
    ["tables named twice", twice, "sfnt: 表目录重复引用数据"],
  ])("%s throws its text", (_l, b, text) => {
    expect(() => extractFace(b as Uint8Array, 0)).toThrow(text as string);
  });

  it.skipIf(!existsSync(ZENHEI))("a truncated collection throws its text", () => {
    const file = new Uint8Array(readFileSync(ZENHEI));
    expect(() => extractFace(file.subarray(0, file.length >> 1), 1)).toThrow(/^sfnt: \S+ 表超出文件范围$/);
    expect(() => extractFace(file.subarray(0, 40), 1)).toThrow(/^sfnt: TTC 第 1 款字体(的表目录)?超出文件范围$/);
  }, 60_000);
});
