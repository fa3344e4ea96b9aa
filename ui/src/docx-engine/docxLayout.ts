// The host of the layout engine: system fonts loaded once, the whole pipeline
// on a .docx, the text index for quotes and search, and the preview frame.
import { callCommand } from "../api";
import { commandBytes } from "../shared/bytes";
import { FontMetrics, FontRegistry } from "./fonts";
import type { Block, Cell, ParaChild, Paragraph } from "./model";
import { buildNavigation, expandEditableCells, type Navigation } from "./navigate";
import { blockText, paginate, type Page } from "./paginate";
import { readDocx } from "./read";
import { documentDefaults, resolveDocument } from "./resolve";
import { extractFace, parseSfnt } from "./sfnt";

export interface FontScan {
  fonts: { name: string; path: string; aliases: string[]; fallback: string; faceIndex?: number }[];
  dirs: string[];
  missing: string[];
  hasCjk: boolean;
}

export interface FontSet {
  registry: FontRegistry;
  loaded: string[];
  failed: string[];
  scan: FontScan;
  metricsTrustworthy: boolean;
  message: string;
}

export function asBytes(v: unknown): Uint8Array {
  if (v instanceof Uint8Array) return v;
  if (v instanceof ArrayBuffer) return new Uint8Array(v);
  if (Array.isArray(v)) return Uint8Array.from(v as number[]);
  throw new Error("回答不是字节数据");
}

export type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

// Hands the window one face's bytes under a private family name; answers whether the window took it.
export type AddFace = (family: string, data: Uint8Array) => Promise<boolean>;

// The window's own font loader: the face is usable once it has loaded; one it refuses is left out.
export const addDocumentFace: AddFace = async (family, data) => {
  if (typeof FontFace === "undefined" || typeof document === "undefined") return false;
  try {
    const face = new FontFace(family, data as Uint8Array<ArrayBuffer>);
    document.fonts.add(face);
    await face.load();
    return true;
  } catch {
    return false;
  }
};

// Loads every listed font; each file is read once however many names share it. Each face is also handed to
// the window (`addFace`), so that pages are drawn with the very face they were measured with.
export async function buildFontSet(invoke: Invoke, addFace: AddFace = addDocumentFace): Promise<FontSet> {
  const registry = new FontRegistry();
  const loaded: string[] = [];
  const failed: string[] = [];
  let scan: FontScan = { fonts: [], dirs: [], missing: [], hasCjk: false };
  try {
    scan = (await invoke("list_system_fonts", {})) as FontScan;
  } catch (e) {
    failed.push("字体探测失败：" + (e instanceof Error ? e.message : String(e)));
  }
  const files = new Map<string, Promise<Uint8Array>>();
  // One private family per face (file and face index), shared by every name on it; undefined when the
  // face could not be cut out or the window refused it, and the name is then drawn as the system knows it.
  const faces = new Map<string, Promise<string | undefined>>();
  let cjk = 0;
  for (const f of scan.fonts ?? []) {
    try {
      let bytes = files.get(f.path);
      if (!bytes) {
        bytes = invoke("read_font_bytes", { path: f.path }).then(asBytes);
        files.set(f.path, bytes);
      }
      const data = await bytes;
      const rec = parseSfnt(data, f.faceIndex ?? 0);
      const key = `${f.faceIndex ?? 0}\u0001${f.path}`;
      let face = faces.get(key);
      if (!face) {
        const family = `vorla-face-${faces.size + 1}`;
        face = (async () => {
          try {
            // The cut-out copy lives only until the window has taken it.
            return (await addFace(family, extractFace(data, f.faceIndex ?? 0))) ? family : undefined;
          } catch {
            return undefined;
          }
        })();
        faces.set(key, face);
      }
      registry.register(f.name, new FontMetrics(rec), { aliases: f.aliases, fallbackFor: f.fallback === "cjk" ? "cjk" : "latin", face: await face });
      loaded.push(f.name);
      if (f.fallback === "cjk") cjk++;
    } catch {
      failed.push(f.name);
    }
  }
  const metricsTrustworthy = cjk > 0;
  const message = metricsTrustworthy
    ? `已加载 ${loaded.length} 款系统字体（中文 ${cjk} 款）`
    : !scan.dirs?.length
      ? "没有找到本机的系统字体目录，排版按估算宽度进行——页数与断行位置仅供参考，请以 Word 打开导出文件为准"
      : "没有可用的中文字体，排版按估算宽度进行——页数与断行位置仅供参考，请以 Word 打开导出文件为准";
  return { registry, loaded, failed, scan, metricsTrustworthy, message };
}

let fontSet: Promise<FontSet> | null = null;

export function loadSystemFonts(): Promise<FontSet> {
  return (fontSet ??= buildFontSet(async (c, a) =>
    c === "read_font_bytes" ? new Uint8Array(await (await commandBytes(c, a, "application/octet-stream")).arrayBuffer()) : callCommand(c, a),
  ));
}

export interface DocxLayout {
  kind: "docx";
  pages: Page[];
  fonts: FontSet;
  dropped: string[];
  expanded: Page[];
  paragraphs: Paragraph[];
  nav: Navigation;
  paraTexts: string[];
  sourceIndex: SourceIndex;
  hasEmptyToc: boolean;
}

// Navigable paragraphs in document order (text-box contents before the
// paragraph that holds them) and every table cell.
function collectParagraphs(blocks: Block[], out: Paragraph[], cells: Set<Cell>, depth = 0): void {
  if (depth > 50) return;
  for (const b of blocks) {
    if (b.kind === "paragraph") {
      boxContents(b.children, out, cells, depth);
      out.push(b);
    } else
      for (const r of b.rows)
        for (const c of r.cells) {
          cells.add(c);
          collectParagraphs(c.content, out, cells, depth + 1);
        }
  }
}

function boxContents(children: ParaChild[], out: Paragraph[], cells: Set<Cell>, depth: number): void {
  const runs = (cs: ParaChild[]): import("./model").Run[] =>
    cs.flatMap((c) => (c.kind === "run" ? [c.run] : c.kind === "hyperlink" ? c.hyperlink.children : c.kind === "ins" || c.kind === "moveTo" ? runs(c.children) : []));
  const visit = (d: import("./model").Drawing) => {
    const tb = d.content.shape?.textBox;
    if (tb) collectParagraphs(tb.content, out, cells, depth + 1);
    for (const g of d.content.children ?? []) visit(g);
  };
  for (const r of runs(children)) for (const x of r.content) if (x.kind === "drawing") visit(x.drawing);
}

function hasEmptyContents(blocks: Block[]): boolean {
  for (const b of blocks) {
    if (b.kind === "table") {
      if (b.rows.some((r) => r.cells.some((c) => hasEmptyContents(c.content)))) return true;
      continue;
    }
    for (const c of b.children) {
      if (c.kind === "field" && /^TOC\b/i.test(c.field.instruction.trim()) && !childrenText(c.field.result).trim()) return true;
    }
  }
  return false;
}

export const EMPTY_TOC_NOTE = "目录在导出时生成，预览不含目录页";

// `phases`, when given, gets the milliseconds each step took (benchmarks).
export async function layoutDocx(bytes: Uint8Array, fonts: FontSet, opts: { splitRowsInPage?: boolean; phases?: Record<string, number> } = {}): Promise<DocxLayout> {
  let mark = performance.now();
  const phase = (name: string) => {
    const now = performance.now();
    if (opts.phases) opts.phases[name] = now - mark;
    mark = now;
  };
  const read = await readDocx(bytes);
  phase("read");
  if (read.bodyFailed) {
    const why = `文件内容无法读取（${read.dropped.length ? read.dropped.join("、") : read.bodyFailed}）`;
    throw new Error(read.unzipError ? `${why}：${read.unzipError}` : why);
  }
  const doc = resolveDocument(read.doc);
  const d = documentDefaults(doc);
  phase("resolve");
  const pages = paginate(doc, { registry: fonts.registry, defaultSizePt: d.sizePt, defaultFontFamily: d.fontFamily, media: doc.media, splitRowsInPage: opts.splitRowsInPage });
  phase("paginate");
  const paragraphs: Paragraph[] = [];
  const cells = new Set<Cell>();
  for (const s of doc.body) collectParagraphs(s.blocks, paragraphs, cells);
  const expanded = expandEditableCells(pages, cells).pages;
  const nav = buildNavigation(expanded, paragraphs);
  const paraTexts = nav.flats.map((f) => f.text);
  phase("navigation");
  const dropped = [...read.dropped];
  const hasEmptyToc = doc.body.some((s) => hasEmptyContents(s.blocks));
  if (hasEmptyToc) dropped.push(EMPTY_TOC_NOTE);
  const sourceIndex = buildSourceIndex(paraTexts);
  phase("textIndex");
  return { kind: "docx", pages, fonts, dropped, expanded, paragraphs, nav, paraTexts, sourceIndex, hasEmptyToc };
}

function childrenText(cs: Paragraph["children"]): string {
  let s = "";
  for (const c of cs) {
    if (c.kind === "run") s += c.run.content.map((x) => (x.kind === "text" ? x.text : "")).join("");
    else if (c.kind === "hyperlink") s += c.hyperlink.children.map((r) => r.content.map((x) => (x.kind === "text" ? x.text : "")).join("")).join("");
    else if (c.kind === "field") s += childrenText(c.field.result);
    else if (c.kind === "ins" || c.kind === "moveTo") s += childrenText(c.children);
  }
  return s;
}

export async function loadDocxLayout(bytes: Uint8Array, opts: { splitRowsInPage?: boolean } = {}): Promise<DocxLayout> {
  const fonts = await loadSystemFonts();
  await new Promise((r) => setTimeout(r, 0));
  return layoutDocx(bytes, fonts, opts);
}

// ---- the preview frame ----

export function unframePreview(bytes: Uint8Array): { docx: Uint8Array; dropped: string[] } {
  if (bytes.length < 4) return { docx: bytes, dropped: [] };
  const n = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0, true);
  if (n > bytes.length - 4) return { docx: bytes, dropped: [] };
  let dropped: string[] = [];
  try {
    const v = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + n)));
    if (Array.isArray(v)) dropped = v.map((x) => (typeof x === "string" ? x : JSON.stringify(x)));
  } catch {
    dropped = [];
  }
  return { docx: bytes.subarray(4 + n), dropped };
}

// ---- text index ----

export interface SourceIndex {
  text: string[];
  paras: number[];
  offsets: number[];
  lengths: number[];
  hasText: boolean[];
}

export interface Range {
  startPara: number;
  startOffset: number;
  endPara: number;
  endOffset: number;
}

const DROP = /[\s|\u200b\ufeff\ufffc]/u;

// Per character, remembered: a long document repeats a few thousand characters, and a test and a
// normalization per character was a tenth of the whole layout.
const normCache = new Map<string, string>();

function normChars(ch: string): string {
  let v = normCache.get(ch);
  if (v === undefined) {
    v = DROP.test(ch) ? "" : ch.normalize("NFKC").replace(/\s/gu, "");
    if (normCache.size < 65_536) normCache.set(ch, v);
  }
  return v;
}

export function buildSourceIndex(texts: string[]): SourceIndex {
  const idx: SourceIndex = { text: [], paras: [], offsets: [], lengths: [], hasText: [] };
  texts.forEach((t, pi) => {
    let off = 0;
    let any = false;
    for (const ch of t) {
      for (const n of normChars(ch)) {
        idx.text.push(n);
        idx.paras.push(pi);
        idx.offsets.push(off);
        any = true;
      }
      off++;
    }
    idx.lengths.push(off);
    idx.hasText.push(any);
  });
  return idx;
}

export function cleanQuery(q: string): string[] {
  const t = q.replace(/-{3,}/g, "").replace(/^#{1,6}[ \t]+/gm, "").replace(/…+\s*$/u, "");
  const out: string[] = [];
  for (const ch of t) for (const n of normChars(ch)) out.push(n);
  return out;
}

function occurrences(hay: string[], needle: string[], from = 0, to = hay.length, limit = Infinity): number[] {
  const out: number[] = [];
  if (!needle.length) return out;
  for (let i = from; i + needle.length <= to && out.length < limit; ) {
    let k = 0;
    while (k < needle.length && hay[i + k] === needle[k]) k++;
    if (k === needle.length) {
      out.push(i);
      i += needle.length;
    } else i++;
  }
  return out;
}

function rangeAt(idx: SourceIndex, at: number, len: number): Range {
  const last = at + len - 1;
  return { startPara: idx.paras[at], startOffset: idx.offsets[at], endPara: idx.paras[last], endOffset: idx.offsets[last] + 1 };
}

function nearest(idx: SourceIndex, hits: number[], hint: number | undefined): number {
  if (hint === undefined) return hits[0];
  let best = hits[0];
  let bd = Infinity;
  for (const h of hits) {
    const p = idx.paras[h];
    const d = p >= hint ? p - hint : 2 * (hint - p);
    if (d < bd) {
      bd = d;
      best = h;
    }
  }
  return best;
}

export function locateQuote(
  idx: SourceIndex,
  page: number | undefined,
  quote: string,
  content = "",
  pageStarts: number[] = [],
): { kind: "exact" | "partial" | "para" | "none"; range?: Range } {
  const hint = page !== undefined && page >= 1 ? page - 1 : undefined;
  const q = cleanQuery(quote);
  const c = cleanQuery(content);
  if (q.length >= 4) {
    const hits = occurrences(idx.text, q);
    if (hits.length) return { kind: "exact", range: rangeAt(idx, nearest(idx, hits, hint), q.length) };
  }
  if (!q.length && c.length >= 10) {
    const hits = occurrences(idx.text, c);
    if (hits.length) return { kind: "partial", range: rangeAt(idx, nearest(idx, hits, hint), c.length) };
  }
  if (hint !== undefined || q.length) {
    let from = 0;
    let to = idx.text.length;
    if (hint !== undefined && pageStarts.length) {
      let P = pageStarts[0];
      let Q: number | undefined;
      for (let i = 0; i < pageStarts.length; i++) {
        if (pageStarts[i] <= page!) {
          P = pageStarts[i];
          Q = pageStarts[i + 1];
        }
      }
      from = idx.paras.findIndex((p) => p >= P - 1);
      if (from < 0) from = idx.text.length;
      if (Q !== undefined) {
        const t = idx.paras.findIndex((p) => p >= Q! - 1);
        to = t < 0 ? idx.text.length : t;
      }
    }
    const src = q.length ? q : c;
    for (const n of [32, 24, 16, 10]) {
      if (src.length < n) continue;
      for (const probe of [src.slice(0, n), src.slice(src.length - n)]) {
        const hits = occurrences(idx.text, probe, from, to);
        if (hits.length) return { kind: "partial", range: rangeAt(idx, nearest(idx, hits, hint), n) };
      }
    }
  }
  if (hint !== undefined) {
    for (let p = hint; p < Math.min(idx.lengths.length, hint + 50); p++) {
      if (idx.hasText[p]) return { kind: "para", range: { startPara: p, startOffset: 0, endPara: p, endOffset: idx.lengths[p] } };
    }
  }
  return { kind: "none" };
}

export function searchAll(idx: SourceIndex, query: string, limit = 500): Range[] {
  const q = cleanQuery(query);
  return occurrences(idx.text, q, 0, idx.text.length, limit).map((at) => rangeAt(idx, at, q.length));
}

// The automation hook's answer: per page its number, header and footer text, and lines with their y.
export function describePages(pages: Page[]): { number: string; header: string; footer: string; lines: { text: string; y: number }[] }[] {
  return pages.map((p) => ({
    number: p.displayNumber,
    header: (p.headerBlocks ?? []).map(blockText).join("\n"),
    footer: (p.footerBlocks ?? []).map(blockText).join("\n"),
    lines: p.blocks.flatMap((b) =>
      b.picture
        ? []
        : b.kind === "paragraph"
        ? b.lines.map((l) => ({ text: l.line.atoms.map((a) => a.text).join(""), y: l.yPt }))
        : b.layout.rows.map((r) => ({ text: r.cells.map((c) => c.content.map((x) => (x.kind === "paragraph" ? x.layout.lines.map((l) => l.atoms.map((a) => a.text).join("")).join("") : "")).join("")).join("\t"), y: b.yPt + r.yPt })),
    ),
  }));
}
