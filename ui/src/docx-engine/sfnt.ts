// Reading the few tables of a TrueType/OpenType font the layout measures with.
// Every read is bounds-checked: a lookup outside the data gives glyph 0 or
// advance 0, so layout never throws on a damaged font.

export interface FontRecord {
  unitsPerEm: number;
  ascender: number;
  descender: number;
  lineGap: number;
  winAscent: number;
  winDescent: number;
  glyphIdForCodepoint(cp: number): number;
  advanceWidth(glyph: number): number;
}

class Bytes {
  constructor(readonly b: Uint8Array) {}
  ok(o: number, n: number): boolean {
    return o >= 0 && n >= 0 && o + n <= this.b.length;
  }
  u8(o: number): number {
    return this.ok(o, 1) ? this.b[o] : 0;
  }
  u16(o: number): number {
    return this.ok(o, 2) ? (this.b[o] << 8) | this.b[o + 1] : 0;
  }
  i16(o: number): number {
    const v = this.u16(o);
    return v & 0x8000 ? v - 0x10000 : v;
  }
  u32(o: number): number {
    return this.ok(o, 4) ? ((this.b[o] << 24) | (this.b[o + 1] << 16) | (this.b[o + 2] << 8) | this.b[o + 3]) >>> 0 : 0;
  }
  tag(o: number): string {
    return String.fromCharCode(this.u8(o), this.u8(o + 1), this.u8(o + 2), this.u8(o + 3));
  }
}

interface Table {
  offset: number;
  length: number;
}

function cmapLookup(d: Bytes, sub: number, format: number, end: number): (cp: number) => number {
  if (format === 12) {
    const n = d.u32(sub + 12);
    const groups = sub + 16;
    const count = Math.min(n, Math.max(0, Math.floor((end - groups) / 12)));
    return (cp) => {
      let lo = 0;
      let hi = count - 1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        const g = groups + mid * 12;
        const s = d.u32(g);
        const e = d.u32(g + 4);
        if (cp < s) hi = mid - 1;
        else if (cp > e) lo = mid + 1;
        else return d.u32(g + 8) + (cp - s);
      }
      return 0;
    };
  }
  const segX2 = d.u16(sub + 6);
  const segs = segX2 >> 1;
  const ends = sub + 14;
  const starts = ends + segX2 + 2;
  const deltas = starts + segX2;
  const ranges = deltas + segX2;
  return (cp) => {
    if (cp > 0xffff) return 0;
    for (let i = 0; i < segs; i++) {
      const e = ends + i * 2;
      if (e + 2 > end) return 0;
      if (d.u16(e) < cp) continue;
      const start = d.u16(starts + i * 2);
      if (cp < start) return 0;
      const delta = d.u16(deltas + i * 2);
      const roAt = ranges + i * 2;
      const ro = d.u16(roAt);
      if (ro === 0) return (cp + delta) & 0xffff;
      const at = roAt + ro + 2 * (cp - start);
      if (at + 2 > end) return 0;
      const g = d.u16(at);
      return g === 0 ? 0 : (g + delta) & 0xffff;
    }
    return 0;
  };
}

// Parses face `faceIndex` of a font file (a collection or a single font).
export function parseSfnt(bytes: Uint8Array, faceIndex = 0): FontRecord {
  const d = new Bytes(bytes);
  if (bytes.length < 12) throw new Error("sfnt: 数据过短");
  let base = 0;
  const magic = d.u32(0);
  if (d.tag(0) === "ttcf") {
    const n = d.u32(8);
    if (n < 1) throw new Error("sfnt: TTC 无字体");
    const idx = faceIndex >= 0 && faceIndex < n ? faceIndex : 0;
    base = d.u32(12 + idx * 4);
  } else if (!(magic === 0x00010000 || d.tag(0) === "true" || d.tag(0) === "OTTO")) {
    throw new Error(`sfnt: 未知魔数 0x${magic.toString(16).padStart(8, "0")}`);
  }
  const numTables = d.u16(base + 4);
  const tables = new Map<string, Table>();
  for (let i = 0; i < numTables; i++) {
    const r = base + 12 + i * 16;
    if (!d.ok(r, 16)) break;
    const offset = d.u32(r + 8);
    const length = d.u32(r + 12);
    tables.set(d.tag(r), { offset, length: Math.max(0, Math.min(length, bytes.length - offset)) });
  }
  const need = (tag: string): Table => {
    const t = tables.get(tag);
    if (!t || !d.ok(t.offset, 1)) throw new Error(`sfnt: 缺 ${tag} 表`);
    return t;
  };
  const head = need("head");
  need("maxp");
  const hhea = need("hhea");
  const hmtx = need("hmtx");
  const cmap = need("cmap");
  const unitsPerEm = d.u16(head.offset + 18);
  if (unitsPerEm === 0) throw new Error("sfnt: unitsPerEm 为 0");
  const ascender = d.i16(hhea.offset + 4);
  const descender = d.i16(hhea.offset + 6);
  const lineGap = d.i16(hhea.offset + 8);
  const numH = d.u16(hhea.offset + 34);
  const os2 = tables.get("OS/2");
  const hasWin = os2 && os2.length >= 78;
  const winAscent = hasWin ? d.u16(os2.offset + 74) : ascender;
  const winDescent = hasWin ? d.u16(os2.offset + 76) : Math.abs(descender);

  const cmapEnd = cmap.offset + cmap.length;
  const nRec = d.u16(cmap.offset + 2);
  const recs: { p: number; e: number; off: number }[] = [];
  for (let i = 0; i < nRec; i++) {
    const r = cmap.offset + 4 + i * 8;
    if (r + 8 > cmapEnd) break;
    recs.push({ p: d.u16(r), e: d.u16(r + 2), off: d.u32(r + 4) });
  }
  const rank = (x: { p: number; e: number }) =>
    x.p === 3 && x.e === 10 ? 0 : x.p === 0 && (x.e === 4 || x.e === 6) ? 1 : x.p === 3 && x.e === 1 ? 2 : x.p === 0 ? 3 : x.p === 3 && x.e === 0 ? 4 : 5;
  const ordered = recs.map((r, i) => ({ ...r, i })).sort((a, b) => rank(a) - rank(b) || a.i - b.i);
  let lookup: ((cp: number) => number) | null = null;
  for (const r of ordered) {
    const sub = cmap.offset + r.off;
    if (sub + 4 > cmapEnd) continue;
    const fmt = d.u16(sub);
    if (fmt === 12 || fmt === 4) {
      const len = fmt === 12 ? d.u32(sub + 4) : d.u16(sub + 2);
      lookup = cmapLookup(d, sub, fmt, Math.min(cmapEnd, sub + Math.max(len, 0)));
      break;
    }
  }
  if (!lookup) throw new Error("sfnt: 无可用 cmap 子表（缺 format 4/12）");
  const lk = lookup;
  const hmtxEnd = hmtx.offset + hmtx.length;
  return {
    unitsPerEm,
    ascender,
    descender,
    lineGap,
    winAscent,
    winDescent,
    glyphIdForCodepoint: (cp) => lk(cp),
    advanceWidth: (g) => {
      if (numH === 0) return 0;
      const at = hmtx.offset + Math.min(Math.max(0, g), numH - 1) * 4;
      return at + 2 <= hmtxEnd ? d.u16(at) : 0;
    },
  };
}

// Tables a browser draws from instead of the outlines at some sizes, with advances of their own the layout
// never reads: embedded bitmaps and hinted device widths.
const DEVICE_TABLES = new Set(["EBDT", "EBLC", "EBSC", "bdat", "bloc", "CBDT", "CBLC", "sbix", "hdmx", "BDF "]);

// The one face `faceIndex` of a font file as a standalone font for the browser to draw with: its table
// directory and its tables (less the device tables above) copied into a new buffer with offsets recomputed.
// A single font without device tables is answered as it is. Throws its text when the directory or a table
// lies outside the data.
export function extractFace(bytes: Uint8Array, faceIndex = 0): Uint8Array {
  const d = new Bytes(bytes);
  if (bytes.length < 12) throw new Error("sfnt: 数据过短");
  let base = 0;
  let idx = 0;
  const collection = d.tag(0) === "ttcf";
  if (collection) {
    const n = d.u32(8);
    if (n < 1) throw new Error("sfnt: TTC 无字体");
    // The same face parseSfnt reads for this index.
    idx = faceIndex >= 0 && faceIndex < n ? faceIndex : 0;
    if (!d.ok(12 + idx * 4, 4)) throw new Error("sfnt: TTC 字体偏移表超出文件范围");
    base = d.u32(12 + idx * 4);
    if (!d.ok(base, 12)) throw new Error(`sfnt: TTC 第 ${idx} 款字体超出文件范围`);
  }
  const numTables = d.u16(base + 4);
  if (numTables === 0 || !d.ok(base, 12 + numTables * 16)) throw new Error(`sfnt: TTC 第 ${idx} 款字体的表目录超出文件范围`);
  const kept: { rec: number; offset: number; length: number }[] = [];
  const pad = (v: number) => (v + 3) & ~3;
  let body = 0;
  for (let i = 0; i < numTables; i++) {
    const rec = base + 12 + i * 16;
    const offset = d.u32(rec + 8);
    const length = d.u32(rec + 12);
    if (!d.ok(offset, length)) throw new Error(`sfnt: ${d.tag(rec)} 表超出文件范围`);
    if (DEVICE_TABLES.has(d.tag(rec))) continue;
    kept.push({ rec, offset, length });
    body += pad(length);
    // A face is never larger than the file that holds it (tables named twice would let a small file ask for any size).
    if (body > bytes.length + 4 * numTables) throw new Error("sfnt: 表目录重复引用数据");
  }
  if (!collection && kept.length === numTables) return bytes;
  const dirLen = 12 + kept.length * 16;
  const out = new Uint8Array(dirLen + body);
  const o = new DataView(out.buffer);
  out.set(bytes.subarray(base, base + 12), 0);
  // The directory's search fields follow its new table count.
  let pow = 1;
  let log = 0;
  while (pow * 2 <= kept.length) {
    pow *= 2;
    log++;
  }
  o.setUint16(4, kept.length);
  o.setUint16(6, pow * 16);
  o.setUint16(8, log);
  o.setUint16(10, kept.length * 16 - pow * 16);
  let at = dirLen;
  kept.forEach((t, i) => {
    out.set(bytes.subarray(t.rec, t.rec + 8), 12 + i * 16);
    o.setUint32(12 + i * 16 + 8, at);
    o.setUint32(12 + i * 16 + 12, t.length);
    out.set(bytes.subarray(t.offset, t.offset + t.length), at);
    at += pad(t.length);
  });
  return out;
}
