/// <reference types="node" />
// Test-only helpers: the Node host (xmldom + Node's DecompressionStream) and a
// small ZIP writer for building .docx files byte by byte.
import { deflateRawSync } from "node:zlib";
import { DOMParser } from "@xmldom/xmldom";
import { hostWithParser, type EngineHost } from "./host";
import { crc32 } from "./zip";

export function nodeHost(): EngineHost {
  return hostWithParser(
    (onError) =>
      new DOMParser({
        onError: (level: string) => {
          if (level !== "warning") onError();
        },
      }) as unknown as { parseFromString(t: string, m: string): unknown },
  );
}

export interface ZipMember {
  name: string;
  data: Uint8Array | string;
  stored?: boolean;
  declaredSize?: number;
  crc?: number;
  method?: number;
}

const enc = new TextEncoder();

export function makeZip(members: ZipMember[], comment: Uint8Array = new Uint8Array(0)): Uint8Array {
  const locals: Uint8Array[] = [];
  const centrals: Uint8Array[] = [];
  let offset = 0;
  for (const m of members) {
    const raw = typeof m.data === "string" ? enc.encode(m.data) : m.data;
    const method = m.method ?? (m.stored ? 0 : 8);
    const body = method === 8 ? new Uint8Array(deflateRawSync(raw)) : raw;
    const name = enc.encode(m.name);
    const crc = m.crc ?? crc32(raw);
    const size = m.declaredSize ?? raw.length;
    const lh = new Uint8Array(30 + name.length);
    const lv = new DataView(lh.buffer);
    lv.setUint32(0, 0x04034b50, true);
    lv.setUint16(4, 20, true);
    lv.setUint16(8, method, true);
    lv.setUint32(14, crc, true);
    lv.setUint32(18, body.length, true);
    lv.setUint32(22, size, true);
    lv.setUint16(26, name.length, true);
    lh.set(name, 30);
    const ch = new Uint8Array(46 + name.length);
    const cv = new DataView(ch.buffer);
    cv.setUint32(0, 0x02014b50, true);
    cv.setUint16(4, 20, true);
    cv.setUint16(6, 20, true);
    cv.setUint16(10, method, true);
    cv.setUint32(16, crc, true);
    cv.setUint32(20, body.length, true);
    cv.setUint32(24, size, true);
    cv.setUint16(28, name.length, true);
    cv.setUint32(42, offset, true);
    ch.set(name, 46);
    locals.push(lh, body);
    centrals.push(ch);
    offset += lh.length + body.length;
  }
  const cdSize = centrals.reduce((a, b) => a + b.length, 0);
  const eocd = new Uint8Array(22 + comment.length);
  const ev = new DataView(eocd.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, members.length, true);
  ev.setUint16(10, members.length, true);
  ev.setUint32(12, cdSize, true);
  ev.setUint32(16, offset, true);
  ev.setUint16(20, comment.length & 0xffff, true);
  eocd.set(comment, 22);
  const all = [...locals, ...centrals, eocd];
  const out = new Uint8Array(all.reduce((a, b) => a + b.length, 0));
  let o = 0;
  for (const part of all) {
    out.set(part, o);
    o += part.length;
  }
  return out;
}

export const W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"';

export function documentXml(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W_NS}><w:body>${body}</w:body></w:document>`;
}

export function docxOf(body: string, extra: Record<string, string> = {}): Uint8Array {
  return makeZip([{ name: "word/document.xml", data: documentXml(body) }, ...Object.entries(extra).map(([name, data]) => ({ name, data }))]);
}

/** Just enough of an element tree to see what drawing creates. */
export class FakeEl {
  children: FakeEl[] = [];
  style: Record<string, string> = {};
  attrs: Record<string, string> = {};
  className = "";
  textContent: string | null = null;
  constructor(readonly tagName: string) {}
  appendChild(c: FakeEl) {
    this.children.push(c);
    return c;
  }
  setAttribute(k: string, v: string) {
    this.attrs[k] = v;
  }
  get firstChild() {
    return this.children[0] ?? null;
  }
  removeChild(c: FakeEl) {
    this.children = this.children.filter((x) => x !== c);
  }
  all(): FakeEl[] {
    return [this, ...this.children.flatMap((c) => c.all())];
  }
}
