// Reading a .docx into the document model. Never throws: an unreadable body
// gives the empty document and a reason.
import { engineHost, type EngineHost, type XmlNode } from "./host";
import type { Block, Cell, Doc, DocSettings, Drawing, Level, Note, Numbering, ParaChild, Paragraph, Run, RunContent, Section, SectProps, Styles, Table } from "./model";
import { BUILTIN_THEME, emptyDocument, emptyParagraph, SECTION_DEFAULT } from "./model";
import { readNotePr, readPPr, readRPr, readSectPr, readTblPr, readTcPr, readTrPr } from "./props";
import { readDrawings } from "./drawing";
import { repairPackage, stripProlog } from "./xmlrepair";
import { readZip, ZipError } from "./zip";
import { attr, child, childrenNamed, descendant, descendants, elements, intAttr, nameIs, onOff, val, type El } from "./xml";

export interface ReadResult {
  doc: Doc;
  dropped: string[];
  bodyFailed?: "unzip" | "missing" | "malformed";
  unzipError?: string;
}

const MAX_DEPTH = 200;

class Reader {
  notes = new Map<string, number>();
  order: string[] = [];
  constructor(readonly pkg: Map<string, Uint8Array>, readonly host: EngineHost) {}

  note(text: string): void {
    if (!this.notes.has(text)) this.order.push(text);
    this.notes.set(text, (this.notes.get(text) ?? 0) + 1);
  }

  dropped(): string[] {
    return this.order.map((t) => {
      const n = this.notes.get(t) ?? 1;
      return n > 1 ? `${t} ×${n}` : t;
    });
  }

  part(name: string): El | null {
    const b = this.pkg.get(name);
    if (!b) return null;
    return this.host.parseXml(stripProlog(new TextDecoder("utf-8").decode(b)));
  }

  // Blocks of a container (body, cell, note, header, text box).
  blocks(container: El, depth = 0): Block[] {
    const out: Block[] = [];
    this.collectBlocks(container, out, depth);
    return out;
  }

  private collectBlocks(container: El, out: Block[], depth: number): void {
    if (depth > MAX_DEPTH) return;
    for (const e of elements(container)) {
      if (nameIs(e, "p")) out.push(this.paragraph(e, depth));
      else if (nameIs(e, "tbl")) out.push(this.table(e, depth));
      else if (nameIs(e, "sdt")) {
        const c = child(e, "sdtContent");
        if (c) this.collectBlocks(c, out, depth + 1);
      } else if (nameIs(e, "customXml") || nameIs(e, "ins") || nameIs(e, "del")) this.collectBlocks(e, out, depth + 1);
    }
  }

  table(e: El, depth: number): Table {
    const grid = childrenNamed(child(e, "tblGrid"), "gridCol").map((g) => intAttr(g, "w") ?? 0);
    const rows = childrenNamed(e, "tr").map((tr) => ({
      trPr: readTrPr(child(tr, "trPr")),
      cells: childrenNamed(tr, "tc").map((tc): Cell => {
        const content = this.blocks(tc, depth + 1);
        if (!content.length) content.push(emptyParagraph());
        return { tcPr: readTcPr(child(tc, "tcPr")), content };
      }),
    }));
    return { kind: "table", tblPr: readTblPr(child(e, "tblPr")), grid, rows };
  }

  paragraph(e: El, depth: number): Paragraph {
    const p: Paragraph = { kind: "paragraph", pPr: readPPr(child(e, "pPr")), children: [], decorations: [] };
    const raw: ParaChild[] = [];
    this.paraChildren(e, raw, p, depth);
    p.children = foldFields(raw);
    return p;
  }

  private paraChildren(e: El, out: ParaChild[], p: Paragraph, depth: number): void {
    if (depth > MAX_DEPTH) return;
    for (const c of elements(e)) {
      if (nameIs(c, "pPr")) continue;
      if (nameIs(c, "r")) out.push({ kind: "run", run: this.run(c, p, depth) });
      else if (nameIs(c, "hyperlink")) {
        const h: { children: Run[]; rId?: string; anchor?: string; tooltip?: string } = {
          children: childrenNamed(c, "r").map((r) => this.run(r, p, depth)),
        };
        const id = attr(c, "id");
        if (id !== undefined) h.rId = id;
        const an = attr(c, "anchor");
        if (an !== undefined) h.anchor = an;
        const tt = attr(c, "tooltip");
        if (tt !== undefined) h.tooltip = tt;
        out.push({ kind: "hyperlink", hyperlink: h });
      } else if (nameIs(c, "fldSimple")) {
        out.push({ kind: "simpleField", simpleField: { instruction: attr(c, "instr") ?? "", result: childrenNamed(c, "r").map((r) => this.run(r, p, depth)) } });
      } else if (nameIs(c, "ins") || nameIs(c, "del") || nameIs(c, "moveFrom") || nameIs(c, "moveTo")) {
        const kids: ParaChild[] = [];
        this.paraChildren(c, kids, p, depth + 1);
        const rev: { id?: string; author?: string; date?: string } = {};
        for (const k of ["id", "author", "date"] as const) {
          const v = attr(c, k);
          if (v !== undefined) rev[k] = v;
        }
        const kind = (["ins", "del", "moveFrom", "moveTo"] as const).find((k) => nameIs(c, k))!;
        out.push({ kind, revision: rev, children: foldFields(kids) });
      } else if (nameIs(c, "sdt")) {
        const sc = child(c, "sdtContent");
        if (sc) this.paraChildren(sc, out, p, depth + 1);
      } else if (nameIs(c, "smartTag") || nameIs(c, "customXml") || nameIs(c, "dir") || nameIs(c, "bdo")) {
        this.paraChildren(c, out, p, depth + 1);
      } else if (nameIs(c, "bookmarkStart")) {
        const id = intAttr(c, "id");
        const name = attr(c, "name");
        if (id !== undefined && name !== undefined) out.push({ kind: "bookmarkStart", id, name });
      } else if (nameIs(c, "bookmarkEnd")) {
        const id = intAttr(c, "id");
        if (id !== undefined) out.push({ kind: "bookmarkEnd", id });
      } else if (nameIs(c, "commentRangeStart") || nameIs(c, "commentRangeEnd")) {
        const id = intAttr(c, "id");
        if (id !== undefined) out.push({ kind: nameIs(c, "commentRangeStart") ? "commentRangeStart" : "commentRangeEnd", id });
      } else if (nameIs(c, "oMath") || nameIs(c, "oMathPara")) this.note("数学公式(OMML)");
    }
  }

  run(e: El, p: Paragraph, depth: number): Run {
    const content: RunContent[] = [];
    for (const c of elements(e)) {
      if (nameIs(c, "rPr")) continue;
      if (nameIs(c, "t")) {
        const text = c.textContent ?? "";
        content.push({ kind: "text", text, preserveSpace: attr(c, "space") === "preserve" || /^\s|\s$/.test(text) });
      } else if (nameIs(c, "tab")) content.push({ kind: "tab" });
      else if (nameIs(c, "br")) {
        const t = attr(c, "type");
        content.push(t === undefined ? { kind: "break" } : { kind: "break", type: t });
      } else if (nameIs(c, "cr")) content.push({ kind: "cr" });
      else if (nameIs(c, "noBreakHyphen")) content.push({ kind: "noBreakHyphen" });
      else if (nameIs(c, "softHyphen")) content.push({ kind: "softHyphen" });
      else if (nameIs(c, "drawing") || nameIs(c, "pict") || nameIs(c, "AlternateContent")) {
        const ds: Drawing[] = readDrawings(c, { readBlocks: (x) => this.blocks(x, depth + 1), note: (t) => this.note(t) });
        for (const d of ds) {
          if (d.content.type === "shape" && !d.content.shape?.textBox) p.decorations.push(d);
          else content.push({ kind: "drawing", drawing: d });
        }
      } else if (nameIs(c, "instrText")) content.push({ kind: "instrText", text: c.textContent ?? "" });
      else if (nameIs(c, "fldChar")) {
        const t = attr(c, "fldCharType");
        if (t === "begin" || t === "separate" || t === "end") content.push({ kind: "fldChar", fldCharType: t });
      } else if (nameIs(c, "sym")) {
        const ch = attr(c, "char");
        if (ch !== undefined) {
          const f = attr(c, "font");
          content.push(f === undefined ? { kind: "sym", char: ch } : { kind: "sym", char: ch, font: f });
        }
      } else if (nameIs(c, "footnoteReference") || nameIs(c, "endnoteReference")) {
        const id = intAttr(c, "id");
        if (id !== undefined) {
          const item: RunContent = { kind: nameIs(c, "footnoteReference") ? "footnoteReference" : "endnoteReference", id };
          if (attr(c, "customMarkFollows") === "1") item.customMark = true;
          content.push(item);
        }
      } else if (nameIs(c, "commentReference")) content.push({ kind: "commentReference", id: attr(c, "id") });
      else if (nameIs(c, "footnoteRef")) content.push({ kind: "footnoteRef" });
      else if (nameIs(c, "endnoteRef")) content.push({ kind: "endnoteRef" });
      else if (nameIs(c, "ptab")) {
        const item: RunContent = { kind: "ptab", alignment: attr(c, "alignment") ?? "left", relativeTo: attr(c, "relativeTo") ?? "margin" };
        const l = attr(c, "leader");
        if (l !== undefined) item.leader = l;
        content.push(item);
      } else if (nameIs(c, "object")) this.note("OLE 嵌入对象(w:object)");
    }
    return { rPr: readRPr(child(e, "rPr")), content };
  }
}

interface OpenField {
  instruction: string;
  phase: "instruction" | "result";
  result: ParaChild[];
}

// Complex fields fold item by item, so a run holding begin, instruction and
// separate together still yields its field.
export function foldFields(children: ParaChild[]): ParaChild[] {
  const out: ParaChild[] = [];
  const open: OpenField[] = [];
  const emit = (c: ParaChild) => {
    const top = open[open.length - 1];
    if (!top) out.push(c);
    else if (top.phase === "result") top.result.push(c);
  };
  for (const c of children) {
    if (c.kind !== "run") {
      emit(c);
      continue;
    }
    const run = c.run;
    if (!run.content.some((x) => x.kind === "fldChar" || x.kind === "instrText")) {
      emit(c);
      continue;
    }
    let pending: RunContent[] = [];
    const flush = () => {
      if (pending.length) emit({ kind: "run", run: { ...run, content: pending } });
      pending = [];
    };
    for (const item of run.content) {
      const top = open[open.length - 1];
      if (item.kind === "fldChar") {
        flush();
        if (item.fldCharType === "begin") open.push({ instruction: "", phase: "instruction", result: [] });
        else if (item.fldCharType === "separate") {
          if (top) top.phase = "result";
        } else if (top) {
          open.pop();
          emit({ kind: "field", field: { instruction: top.instruction.trim(), result: top.result } });
        }
      } else if (top && top.phase === "instruction") {
        if (item.kind === "instrText") top.instruction += item.text;
      } else pending.push(item);
    }
    flush();
  }
  while (open.length) {
    const f = open.pop()!;
    for (const r of f.result) emit(r);
  }
  return out;
}

function relsOf(r: Reader) {
  const rels: Record<string, { target: string; type: string; external: boolean }> = {};
  const root = r.part("word/_rels/document.xml.rels");
  for (const e of childrenNamed(root, "Relationship")) {
    const id = attr(e, "Id");
    const target = attr(e, "Target");
    if (!id || target === undefined) continue;
    const external = attr(e, "TargetMode") === "External";
    rels[id] = { target: external ? target : target.startsWith("/") ? target.slice(1) : "word/" + target, type: attr(e, "Type") ?? "", external };
  }
  return rels;
}

function contentTypeFor(target: string): string {
  const ext = (target.split(".").pop() ?? "").toLowerCase();
  if (ext === "jpg" || ext === "jpeg") return "image/jpeg";
  if (ext === "gif") return "image/gif";
  if (ext === "bmp") return "image/bmp";
  if (ext === "svg") return "image/svg+xml";
  return "image/png";
}

export function toBase64(b: Uint8Array): string {
  let s = "";
  for (let i = 0; i < b.length; i += 32768) s += String.fromCharCode(...b.subarray(i, i + 32768));
  return btoa(s);
}

function readStyles(root: El): Styles {
  const dd = child(root, "docDefaults");
  const docDefaults: Styles["docDefaults"] = {};
  const rd = child(child(dd, "rPrDefault"), "rPr");
  if (rd) docDefaults.rPrDefault = readRPr(rd);
  const pd = child(child(dd, "pPrDefault"), "pPr");
  if (pd) docDefaults.pPrDefault = readPPr(pd);
  const styles = childrenNamed(root, "style")
    .filter((s) => attr(s, "styleId") !== undefined)
    .map((s) => {
      const st: Styles["styles"][number] = { type: attr(s, "type") ?? "paragraph", styleId: attr(s, "styleId")! };
      const d = attr(s, "default");
      if (d === "1" || d === "true" || d === "on") st.default = true;
      const b = val(child(s, "basedOn"));
      if (b !== undefined) st.basedOn = b;
      const pp = child(s, "pPr");
      if (pp) st.pPr = readPPr(pp);
      const rp = child(s, "rPr");
      if (rp) st.rPr = readRPr(rp);
      return st;
    });
  return { docDefaults, styles };
}

function readLevel(l: El): Level {
  const lv: Level = { ilvl: intAttr(l, "ilvl") ?? 0 };
  const s = intAttr(child(l, "start"), "val");
  if (s !== undefined) lv.start = s;
  const f = val(child(l, "numFmt"));
  if (f !== undefined) lv.numFmt = f;
  const su = val(child(l, "suff"));
  if (su !== undefined) lv.suff = su;
  const t = val(child(l, "lvlText"));
  if (t !== undefined) lv.lvlText = t;
  const pp = child(l, "pPr");
  if (pp) lv.pPr = readPPr(pp);
  const rp = child(l, "rPr");
  if (rp) lv.rPr = readRPr(rp);
  return lv;
}

function readNumbering(root: El): Numbering {
  return {
    abstractNums: childrenNamed(root, "abstractNum").map((a) => ({
      abstractNumId: intAttr(a, "abstractNumId") ?? -1,
      levels: childrenNamed(a, "lvl").map(readLevel),
    })),
    nums: childrenNamed(root, "num").map((n) => ({
      numId: intAttr(n, "numId") ?? -1,
      abstractNumId: intAttr(child(n, "abstractNumId"), "val") ?? -1,
      lvlOverrides: childrenNamed(n, "lvlOverride").map((o) => {
        const ov: { ilvl: number; startOverride?: number; lvl?: Level } = { ilvl: intAttr(o, "ilvl") ?? 0 };
        const so = intAttr(child(o, "startOverride"), "val");
        if (so !== undefined) ov.startOverride = so;
        const l = child(o, "lvl");
        if (l) ov.lvl = readLevel(l);
        return ov;
      }),
    })),
  };
}

function readTheme(root: El): Record<string, string> {
  const colors: Record<string, string> = { ...BUILTIN_THEME };
  const scheme = descendant(root, "clrScheme");
  for (const e of elements(scheme)) {
    const key = e.nodeName.includes(":") ? e.nodeName.slice(e.nodeName.indexOf(":") + 1) : e.nodeName;
    if (!(key in BUILTIN_THEME)) continue;
    const s = child(e, "srgbClr");
    const sys = child(e, "sysClr");
    const v = s ? attr(s, "val") : sys ? attr(sys, "lastClr") ?? attr(sys, "val") : undefined;
    if (v && /^[0-9a-fA-F]{6}$/.test(v)) colors[key] = v.toUpperCase();
  }
  return colors;
}

function readSettings(root: El): DocSettings {
  const s: DocSettings = {};
  const t = intAttr(child(root, "defaultTabStop"), "val");
  if (t !== undefined) s.defaultTabStopTwip = t;
  const eo = onOff(child(root, "evenAndOddHeaders"));
  if (eo !== undefined) s.evenAndOddHeaders = eo;
  const f = readNotePr(child(root, "footnotePr"));
  if (f) s.footnotePr = f;
  const en = readNotePr(child(root, "endnotePr"));
  if (en) s.endnotePr = en;
  return s;
}

function readNotes(r: Reader, root: El): Note[] {
  const out: Note[] = [];
  for (const n of [...descendants(root, "footnote"), ...descendants(root, "endnote")]) {
    const id = intAttr(n, "id");
    if (id === undefined) continue;
    const note: Note = { id, content: r.blocks(n) };
    const t = attr(n, "type");
    if (t === "separator" || t === "continuationSeparator" || t === "continuationNotice") note.type = t;
    out.push(note);
  }
  return out;
}

function overSectionDefault(s: SectProps): SectProps {
  return { ...SECTION_DEFAULT, ...s };
}

function readBody(r: Reader, body: El): Section[] {
  const sections: Section[] = [];
  let blocks: Block[] = [];
  const walk = (container: El, depth: number) => {
    if (depth > MAX_DEPTH) return;
    for (const e of elements(container)) {
      if (nameIs(e, "p")) {
        const p = r.paragraph(e, 0);
        blocks.push(p);
        const sp = child(child(e, "pPr"), "sectPr");
        if (sp) {
          sections.push({ sectPr: readSectPr(sp), blocks, sectPrOnParagraph: true });
          blocks = [];
        }
      } else if (nameIs(e, "tbl")) blocks.push(r.table(e, 0));
      else if (nameIs(e, "sdt")) {
        const c = child(e, "sdtContent");
        if (c) walk(c, depth + 1);
      } else if (nameIs(e, "customXml") || nameIs(e, "ins") || nameIs(e, "del")) walk(e, depth + 1);
      else if (nameIs(e, "sectPr")) {
        sections.push({ sectPr: readSectPr(e), blocks, sectPrOnParagraph: false });
        blocks = [];
      }
    }
  };
  walk(body, 0);
  if (blocks.length || !sections.length) sections.push({ sectPr: {}, blocks, sectPrOnParagraph: false });
  // Header and footer references carry forward slot by slot.
  let hPrev: Record<string, string> = {};
  let fPrev: Record<string, string> = {};
  for (const s of sections) {
    s.sectPr = overSectionDefault(s.sectPr);
    const h = { ...hPrev, ...(s.sectPr.headerRefs ?? {}) };
    const f = { ...fPrev, ...(s.sectPr.footerRefs ?? {}) };
    if (Object.keys(h).length) s.sectPr.headerRefs = h;
    if (Object.keys(f).length) s.sectPr.footerRefs = f;
    hPrev = h;
    fPrev = f;
  }
  return sections;
}

export async function readDocx(bytes: Uint8Array, host: EngineHost = engineHost()): Promise<ReadResult> {
  let pkg: Map<string, Uint8Array>;
  try {
    pkg = await readZip(bytes, host);
  } catch (e) {
    return { doc: emptyDocument(), dropped: ["unzip-failed"], bodyFailed: "unzip", unzipError: e instanceof ZipError ? e.message : String(e) };
  }
  return readPackage(pkg, host);
}

export function readPackage(pkg: Map<string, Uint8Array>, host: EngineHost = engineHost()): ReadResult {
  repairPackage(pkg, host);
  if (!pkg.has("word/document.xml")) return { doc: emptyDocument(), dropped: ["word/document.xml"], bodyFailed: "missing" };
  const r = new Reader(pkg, host);
  const root = r.part("word/document.xml");
  if (!root) return { doc: emptyDocument(), dropped: ["word/document.xml 解析失败(XML 不合法)"], bodyFailed: "malformed" };
  const doc: Doc = { body: [] };
  let stylesFailed = false;
  if (pkg.has("word/styles.xml")) {
    const s = r.part("word/styles.xml");
    if (s) doc.styles = readStyles(s);
    else stylesFailed = true;
  }
  const numBytes = pkg.get("word/numbering.xml");
  if (numBytes && new TextDecoder().decode(numBytes).includes("abstractNum")) {
    const n = r.part("word/numbering.xml");
    if (n) doc.numbering = readNumbering(n);
  }
  const th = r.part("word/theme/theme1.xml");
  if (th) doc.theme = { colors: readTheme(th) };
  const st = r.part("word/settings.xml");
  if (st) doc.settings = readSettings(st);
  const rels = relsOf(r);
  doc.relationships = rels;
  const media: NonNullable<Doc["media"]> = {};
  for (const [id, rel] of Object.entries(rels)) {
    if (rel.external || !rel.type.includes("image")) continue;
    const b = pkg.get(rel.target);
    if (b) media[id] = { contentType: contentTypeFor(rel.target), base64: toBase64(b) };
  }
  if (Object.keys(media).length) doc.media = media;
  const body = child(root, "body");
  doc.body = body ? readBody(r, body) : [{ sectPr: overSectionDefault({}), blocks: [], sectPrOnParagraph: false }];
  for (const [key, name] of [
    ["footnotes", "word/footnotes.xml"],
    ["endnotes", "word/endnotes.xml"],
  ] as const) {
    const p = r.part(name);
    if (p) doc[key] = { notes: readNotes(r, p) };
  }
  const headers: Record<string, { content: Block[] }> = {};
  const footers: Record<string, { content: Block[] }> = {};
  for (const s of doc.body) {
    for (const [refs, into] of [
      [s.sectPr.headerRefs, headers],
      [s.sectPr.footerRefs, footers],
    ] as const) {
      for (const id of Object.values(refs ?? {})) {
        if (into[id]) continue;
        const rel = rels[id];
        if (!rel || rel.external) continue;
        const part = r.part(rel.target);
        if (part) into[id] = { content: r.blocks(part) };
      }
    }
  }
  if (Object.keys(headers).length) doc.headers = headers;
  if (Object.keys(footers).length) doc.footers = footers;
  const dropped = r.dropped();
  if (stylesFailed) dropped.unshift("word/styles.xml 解析失败");
  return { doc, dropped };
}

export type { XmlNode };
