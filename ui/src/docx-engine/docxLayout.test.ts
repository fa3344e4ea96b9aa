/// <reference types="node" />
import { readFileSync } from "node:fs";
import { beforeAll, describe, expect, it } from "vitest";
import { buildFontSet, buildSourceIndex, EMPTY_TOC_NOTE, layoutDocx, locateQuote, searchAll, unframePreview, describePages, type Invoke } from "./docxLayout";
import { setEngineHost } from "./host";
import { parseSfnt } from "./sfnt";
import { rangeRects } from "./nav";
import { docxOf, nodeHost } from "./test-support";

beforeAll(() => setEngineHost(nodeHost()));

function frame(notes: string, docx: Uint8Array, n?: number): Uint8Array {
  const j = new TextEncoder().encode(notes);
  const out = new Uint8Array(4 + j.length + docx.length);
  new DataView(out.buffer).setUint32(0, n ?? j.length, true);
  out.set(j, 4);
  out.set(docx, 4 + j.length);
  return out;
}

describe("unframePreview", () => {
  const docx = new Uint8Array([0x50, 0x4b, 3, 4, 9]);
  it.each([
    ["[]", undefined, []],
    ['["图表","x"]', undefined, ["图表", "x"]],
    ["[1,{}]", undefined, ["1", "{}"]],
    ["{bad", undefined, []],
    ['{"a":1}', undefined, []],
  ])("notes %s", (notes, n, dropped) => {
    const f = frame(notes, docx, n);
    const u = unframePreview(f);
    expect(u.dropped).toEqual(dropped);
    expect([...u.docx]).toEqual([...docx]);
  });

  it("takes a frame whose length exceeds the data, or a short one, as a bare document", () => {
    const f = frame("[]", docx, 999);
    expect(unframePreview(f).docx).toBe(f);
    expect(unframePreview(new Uint8Array([1, 2])).dropped).toEqual([]);
  });
});

describe("finding quotes", () => {
  const paras = ["第一章 总则", "投标人须知", "甲 乙 丙 丁 目标文字", "其他", "", "目标文字 在此", "尾"];
  const idx = buildSourceIndex(paras);

  it("finds a quote differing in blanks, width and a heading mark exactly", () => {
    const r = locateQuote(idx, undefined, "# 投标人 须知");
    expect(r).toEqual({ kind: "exact", range: { startPara: 1, startOffset: 0, endPara: 1, endOffset: 5 } });
    const full = buildSourceIndex(["ＡＢＣＤ１２３"]);
    expect(locateQuote(full, undefined, "ABCD 123").kind).toBe("exact");
  });

  it("breaks distance ties toward the earlier paragraph and weighs misses before the hint double", () => {
    // Occurrences at paragraphs 2 and 5: hint 3 gives distances 2 (before, doubled) and 2: the first found wins.
    expect(locateQuote(idx, 4, "目标文字").range?.startPara).toBe(2);
    // hint 4: distances 4 (para 2) and 1 (para 5).
    expect(locateQuote(idx, 5, "目标文字").range?.startPara).toBe(5);
  });

  it("does not search a three-character quote exactly, answering the paragraph at the hint", () => {
    expect(locateQuote(idx, 5, "XYZ")).toEqual({ kind: "para", range: { startPara: 5, startOffset: 0, endPara: 5, endOffset: 7 } });
    expect(locateQuote(idx, 5, "其他").kind).toBe("para");
    expect(locateQuote(idx, undefined, "其他").kind).toBe("none");
  });

  it("caps searchAll", () => {
    const many = buildSourceIndex(Array.from({ length: 600 }, () => "甲乙"));
    expect(searchAll(many, "甲")).toHaveLength(500);
    expect(searchAll(many, "甲", 3)).toHaveLength(3);
    expect(searchAll(many, "")).toHaveLength(0);
  });
});

describe("the font set", () => {
  const files: Record<string, string> = {
    "/f/zenhei.ttc": "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
    "/f/serif.ttf": "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
  };
  function invoker(list: unknown, reads: string[]): Invoke {
    return async (cmd, args) => {
      if (cmd === "list_system_fonts") return list;
      const p = String(args.path);
      reads.push(p);
      if (p === "/f/garbage.ttc") return Array.from(new TextEncoder().encode("not a font at all"));
      return new Uint8Array(readFileSync(files[p]));
    };
  }

  it("reads each file once, takes the listed face and names unreadable fonts", async () => {
    const reads: string[] = [];
    const set = await buildFontSet(
      invoker(
        {
          fonts: [
            { name: "SimHei", path: "/f/zenhei.ttc", aliases: ["黑体"], fallback: "cjk", faceIndex: 1 },
            { name: "Microsoft YaHei", path: "/f/zenhei.ttc", aliases: ["微软雅黑"], fallback: "cjk" },
            { name: "Times New Roman", path: "/f/serif.ttf", aliases: [], fallback: "latin" },
            { name: "SimSun", path: "/f/garbage.ttc", aliases: ["宋体"], fallback: "cjk" },
          ],
          dirs: ["/f"],
          missing: [],
          hasCjk: true,
        },
        reads,
      ),
    );
    expect(reads.sort()).toEqual(["/f/garbage.ttc", "/f/serif.ttf", "/f/zenhei.ttc"]);
    expect(set.loaded).toEqual(["SimHei", "Microsoft YaHei", "Times New Roman"]);
    expect(set.failed).toEqual(["SimSun"]);
    expect(set.metricsTrustworthy).toBe(true);
    expect(set.message).toBe("已加载 3 款系统字体（中文 2 款）");
    // Face 1 (the Mono face) has half-width Latin letters; face 0 does not.
    const mono = set.registry.byName.get("simhei")!;
    const reg = set.registry.byName.get("microsoft yahei")!;
    expect(mono.advanceWidthPt(0x41, 10)).toBeCloseTo(5);
    expect(reg.advanceWidthPt(0x41, 10)).not.toBeCloseTo(5);
  }, 30_000);

  it("hands the window each face once under a private family, and draws names the window refused as before", async () => {
    const handed: { family: string; data: Uint8Array }[] = [];
    const set = await buildFontSet(
      invoker(
        {
          fonts: [
            { name: "SimHei", path: "/f/zenhei.ttc", aliases: ["黑体"], fallback: "cjk", faceIndex: 1 },
            { name: "Microsoft YaHei", path: "/f/zenhei.ttc", aliases: ["微软雅黑"], fallback: "cjk" },
            { name: "DengXian", path: "/f/zenhei.ttc", aliases: ["等线"], fallback: "cjk", faceIndex: 1 },
            { name: "Times New Roman", path: "/f/serif.ttf", aliases: [], fallback: "latin" },
          ],
          dirs: ["/f"],
          missing: [],
          hasCjk: true,
        },
        [],
      ),
      async (family, data) => {
        handed.push({ family, data });
        // The window refuses the Latin face.
        return family !== "vorla-face-3";
      },
    );
    expect(set.loaded).toEqual(["SimHei", "Microsoft YaHei", "DengXian", "Times New Roman"]);
    expect(handed.map((h) => h.family)).toEqual(["vorla-face-1", "vorla-face-2", "vorla-face-3"]);
    // Standalone fonts (no collection header); the Mono face is the one with half-width letters.
    for (const h of handed) expect([...h.data.subarray(0, 4)]).toEqual([0, 1, 0, 0]);
    const mono = parseSfnt(handed[0].data);
    expect(mono.advanceWidth(mono.glyphIdForCodepoint(0x41)) * 2).toBe(mono.unitsPerEm);
    const r = set.registry;
    expect([...r.face.entries()].sort()).toEqual([
      ["dengxian", "vorla-face-1"],
      ["microsoft yahei", "vorla-face-2"],
      ["simhei", "vorla-face-1"],
    ]);
    expect(r.cssFamilies("黑体", "ABC")).toEqual(["vorla-face-1", "SimHei"]);
    expect(r.cssFamilies("Times New Roman", "Quality")).toEqual(["Times New Roman"]);
    // A CJK character in a Latin-named run: the face the layout measured it with comes first.
    expect(r.cssFamilies("Times New Roman", "测试")).toEqual(["vorla-face-1", "Times New Roman"]);
  }, 30_000);

  it("a face that cannot be cut out or that the window throws on is drawn as before", async () => {
    // Face 1 with one table said to run far past the end: it still parses (lengths are clipped), but it
    // cannot be cut out.
    const cut = new Uint8Array(readFileSync(files["/f/zenhei.ttc"]));
    const v = new DataView(cut.buffer);
    const base = v.getUint32(16);
    v.setUint32(base + 12 + (v.getUint16(base + 4) - 1) * 16 + 12, 0xfffffff0);
    const list = {
      fonts: [
        { name: "SimHei", path: "/f/cut.ttc", aliases: [], fallback: "cjk", faceIndex: 1 },
        { name: "Times New Roman", path: "/f/serif.ttf", aliases: [], fallback: "latin" },
      ],
      dirs: ["/f"],
      missing: [],
      hasCjk: true,
    };
    const calls: string[] = [];
    const set = await buildFontSet(
      async (cmd, args) => (cmd === "list_system_fonts" ? list : args.path === "/f/cut.ttc" ? cut : new Uint8Array(readFileSync(files["/f/serif.ttf"]))),
      async (family) => {
        calls.push(family);
        throw new Error("refused");
      },
    );
    expect(set.failed).toEqual([]);
    expect(calls).toEqual(["vorla-face-2"]);
    expect(set.registry.face.size).toBe(0);
    expect(set.registry.cssFamilies("黑体", "ABC")).toEqual(["SimHei"]);
  }, 30_000);

  it.each([
    [{ fonts: [], dirs: [], missing: [], hasCjk: false }, "没有找到本机的系统字体目录，排版按估算宽度进行——页数与断行位置仅供参考，请以 Word 打开导出文件为准"],
    [{ fonts: [], dirs: ["/x"], missing: [], hasCjk: false }, "没有可用的中文字体，排版按估算宽度进行——页数与断行位置仅供参考，请以 Word 打开导出文件为准"],
  ])("explains untrustworthy metrics", async (list, msg) => {
    const set = await buildFontSet(invoker(list, []));
    expect(set.metricsTrustworthy).toBe(false);
    expect(set.message).toBe(msg);
  });
});

describe("laying out a document", () => {
  const emptyFonts = () => buildFontSet(async () => ({ fonts: [], dirs: [], missing: [], hasCjk: false }));

  it("notes an unrefreshed contents field and answers pages for the hook", async () => {
    const body =
      `<w:p><w:r><w:fldChar w:fldCharType="begin"/><w:instrText> TOC \\o "1-3" \\h </w:instrText><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>` +
      `<w:p><w:r><w:t>正文</w:t></w:r></w:p>`;
    const l = await layoutDocx(docxOf(body), await emptyFonts());
    expect(l.dropped).toEqual([EMPTY_TOC_NOTE]);
    const d = describePages(l.pages);
    expect(d).toHaveLength(1);
    expect(d[0].number).toBe("1");
    expect(d[0].lines.map((x) => x.text)).toEqual(["", "正文"]);
  });

  it("refuses a document with a cut central directory", async () => {
    const z = docxOf("<w:p/>");
    const cut = z.slice(0, z.length - 30);
    await expect(layoutDocx(cut, await emptyFonts())).rejects.toThrow("文件内容无法读取（unzip-failed）");
  });

  it("highlights a located quote, one rectangle per line it covers", async () => {
    // 100 pt wide column without fonts: 12 pt text, 6 pt per Latin character, 16 characters per line.
    const sect = `<w:sectPr><w:pgSz w:w="4000" w:h="8000"/><w:pgMar w:top="1000" w:bottom="1000" w:left="1000" w:right="1000"/></w:sectPr>`;
    const l = await layoutDocx(docxOf(`<w:p><w:r><w:t>intro</w:t></w:r></w:p><w:p><w:r><w:t>aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb</w:t></w:r></w:p>` + sect), await emptyFonts());
    const r = locateQuote(l.sourceIndex, 2, "aaaabbbb");
    expect(r).toEqual({ kind: "exact", range: { startPara: 1, startOffset: 12, endPara: 1, endOffset: 20 } });
    const rects = rangeRects(l, r.range!);
    expect(rects).toHaveLength(2);
    expect(rects[0].xPt).toBeCloseTo(50 + 12 * 6);
    expect(rects[0].widthPt).toBeCloseTo(4 * 6);
    expect(rects[1].xPt).toBeCloseTo(50);
    expect(rects[1].yPt).toBeGreaterThan(rects[0].yPt);
  });
});
