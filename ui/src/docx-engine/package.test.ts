/// <reference types="node" />
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { setEngineHost } from "./host";
import type { Paragraph, RunContent } from "./model";
import { readDocx } from "./read";
import { docxOf, documentXml, makeZip, nodeHost } from "./test-support";
import { readZip } from "./zip";

beforeAll(() => setEngineHost(nodeHost()));

function runItems(p: Paragraph): RunContent[] {
  return p.children.flatMap((c) => (c.kind === "run" ? c.run.content : []));
}

function firstPara(r: Awaited<ReturnType<typeof readDocx>>): Paragraph {
  return r.doc.body[0].blocks[0] as Paragraph;
}

describe("zip container", () => {
  const doc = documentXml("<w:p><w:r><w:t>正文</w:t></w:r></w:p>");
  it.each([
    ["a 65,535-byte comment", 65535, true],
    ["a 65,536-byte comment", 65536, false],
  ])("%s", async (_l, n, ok) => {
    const z = makeZip([{ name: "word/document.xml", data: doc }], new Uint8Array(n).fill(0x20));
    const r = await readDocx(z);
    if (ok) {
      expect(r.bodyFailed).toBeUndefined();
      expect(runItems(firstPara(r))).toEqual([{ kind: "text", text: "正文", preserveSpace: false }]);
    } else {
      expect(r.bodyFailed).toBe("unzip");
      expect(r.dropped).toEqual(["unzip-failed"]);
      expect(r.unzipError).toBe("不是有效的 zip 文件（缺 End of Central Directory）");
    }
  });

  it("skips a folder member and copies a stored one", async () => {
    const z = makeZip([
      { name: "word/", data: "", stored: true },
      { name: "word/document.xml", data: doc, stored: true },
      { name: "word/media/x.bin", data: "abc" },
    ]);
    const m = await readZip(z);
    expect([...m.keys()]).toEqual(["word/document.xml", "word/media/x.bin"]);
    expect(new TextDecoder().decode(m.get("word/document.xml"))).toBe(doc);
    expect(new TextDecoder().decode(m.get("word/media/x.bin"))).toBe("abc");
  });

  it.each([
    ["CRC", { crc: 1234 }, "成员「word/document.xml」CRC 校验失败（文件损坏）"],
    ["method", { method: 12, stored: true }, "成员「word/document.xml」使用不支持的压缩方式（method=12）"],
    ["declared size", { declaredSize: 10 }, "成员「word/document.xml」解压后超出声明大小（文件损坏）"],
  ])("refuses a bad %s", async (_l, over, text) => {
    const z = makeZip([{ name: "word/document.xml", data: doc, ...over }]);
    await expect(readZip(z)).rejects.toThrow(text);
    const r = await readDocx(z);
    expect(r.bodyFailed).toBe("unzip");
    expect(r.unzipError).toBe(text);
  });

  it("stops at the total inflate limit", async () => {
    const big = new Uint8Array(300_000);
    const z = makeZip([
      { name: "a", data: big },
      { name: "b", data: big },
    ]);
    await expect(readZip(z, undefined, 500_000)).rejects.toThrow("文档解压后超过 512 MB，已停止读取");
    expect((await readZip(z, undefined, 600_000)).size).toBe(2);
  });

  it("reports a bad local header and a cut central directory", async () => {
    const z = makeZip([{ name: "word/document.xml", data: doc }]);
    const bad = z.slice();
    bad[0] = 0;
    await expect(readZip(bad)).rejects.toThrow("成员「word/document.xml」local header 签名异常");
    const v = new DataView(z.buffer);
    const eocd = z.length - 22;
    const cut = z.slice();
    new DataView(cut.buffer).setUint32(eocd + 16, v.getUint32(eocd + 16, true) + 3, true);
    await expect(readZip(cut)).rejects.toThrow("central directory 第 1 项签名异常（文件损坏或 ZIP64 不支持）");
  });

  it("refuses an archive written by zip -fz", async () => {
    const dir = mkdtempSync(join(tmpdir(), "docx-zip64-"));
    writeFileSync(join(dir, "document.xml"), doc);
    execFileSync("zip", ["-q", "-fz", join(dir, "z.docx"), "document.xml"], { cwd: dir });
    const r = await readDocx(new Uint8Array(readFileSync(join(dir, "z.docx"))));
    expect(r.bodyFailed).toBe("unzip");
    expect(r.unzipError).toBe("central directory 第 1 项签名异常（文件损坏或 ZIP64 不支持）");
  });
});

describe("reading the body", () => {
  it.each([
    ["a raw vertical tab and form feed", "a\u000bb\u000cc"],
    ["references to them", "a&#11;b&#x0C;c"],
  ])("turns %s into line and page breaks", async (_l, t) => {
    const r = await readDocx(docxOf(`<w:p><w:r><w:t>${t}</w:t></w:r></w:p>`));
    expect(r.bodyFailed).toBeUndefined();
    expect(runItems(firstPara(r))).toEqual([
      { kind: "text", text: "a", preserveSpace: true },
      { kind: "break" },
      { kind: "text", text: "b", preserveSpace: true },
      { kind: "break", type: "page" },
      { kind: "text", text: "c", preserveSpace: true },
    ]);
  });

  it("removes a stray U+0001 in an attribute and reads the part", async () => {
    const r = await readDocx(docxOf(`<w:p><w:pPr><w:pStyle w:val="H\u00011"/></w:pPr><w:r><w:t>x&#1;y</w:t></w:r></w:p>`));
    expect(r.bodyFailed).toBeUndefined();
    expect(firstPara(r).pPr.pStyle).toBe("H1");
    expect(runItems(firstPara(r))).toEqual([{ kind: "text", text: "xy", preserveSpace: true }]);
  });

  it.each([
    ["no document part", makeZip([{ name: "word/styles.xml", data: "<x/>" }]), "missing", ["word/document.xml"]],
    ["an unreadable document part", makeZip([{ name: "word/document.xml", data: "<w:document><w:body>" }]), "malformed", ["word/document.xml 解析失败(XML 不合法)"]],
  ])("answers the empty document for %s", async (_l, z, failed, dropped) => {
    const r = await readDocx(z);
    expect(r.bodyFailed).toBe(failed);
    expect(r.dropped).toEqual(dropped);
    expect(r.doc.body).toHaveLength(1);
    expect(r.doc.body[0].sectPr.docGrid).toEqual({ type: "lines", linePitch: 312 });
    expect(r.doc.body[0].blocks).toHaveLength(1);
  });

  it("closes sections at a paragraph's section break and at the body's own", async () => {
    const body =
      `<w:p><w:r><w:t>一</w:t></w:r></w:p>` +
      `<w:p><w:pPr><w:sectPr><w:headerReference w:type="first" r:id="rH1"/><w:pgSz w:w="16838" w:h="11906"/><w:titlePg/></w:sectPr></w:pPr></w:p>` +
      `<w:p><w:r><w:t>二</w:t></w:r></w:p>` +
      `<w:sectPr><w:headerReference r:id="rH2"/><w:pgMar w:top="1000" w:bottom="900" w:left="800" w:right="700"/></w:sectPr>`;
    const r = await readDocx(docxOf(body));
    const [a, b] = r.doc.body;
    expect(r.doc.body).toHaveLength(2);
    expect(a.sectPrOnParagraph).toBe(true);
    expect(a.blocks).toHaveLength(2);
    expect(a.sectPr.pageSize).toEqual({ widthTwip: 16838, heightTwip: 11906 });
    expect(a.sectPr.pageMargins?.headerTwip).toBe(851);
    expect(b.sectPrOnParagraph).toBe(false);
    expect(b.sectPr.headerRefs).toEqual({ first: "rH1", default: "rH2" });
    expect(b.sectPr.pageMargins).toEqual({ topTwip: 1000, bottomTwip: 900, leftTwip: 800, rightTwip: 700 });
    expect(b.sectPr.pageSize).toEqual({ widthTwip: 11906, heightTwip: 16838 });
  });

  it("folds a field whose begin, instruction and separate share one run", async () => {
    const body =
      `<w:p><w:r><w:t xml:space="preserve">第 </w:t></w:r>` +
      `<w:r><w:fldChar w:fldCharType="begin"/><w:instrText xml:space="preserve"> PAGE </w:instrText><w:fldChar w:fldCharType="separate"/></w:r>` +
      `<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> 页</w:t></w:r></w:p>`;
    const p = firstPara(await readDocx(docxOf(body)));
    expect(p.children.map((c) => c.kind)).toEqual(["run", "field", "run"]);
    const f = p.children[1];
    if (f.kind !== "field") throw new Error("no field");
    expect(f.field.instruction).toBe("PAGE");
    expect(f.field.result).toHaveLength(1);
  });

  it("counts unsupported content in dropped", async () => {
    const body = `<w:p><m:oMath xmlns:m="m"/><w:r><w:object/></w:r><m:oMath xmlns:m="m"/></w:p>`;
    const r = await readDocx(docxOf(body, { "word/styles.xml": "<w:styles" }));
    expect(r.dropped).toEqual(["word/styles.xml 解析失败", "数学公式(OMML) ×2", "OLE 嵌入对象(w:object)"]);
  });
});
