// The editor's schema: the basic set plus our own marks, attributes and nodes, with
// the HTML each reads and writes. Export, checks and snapshots read that HTML.
import { Extension, Mark, Node, mergeAttributes, type Extensions } from "@tiptap/core";
import Image from "@tiptap/extension-image";
import { Table, TableCell, TableHeader, TableRow, TableView } from "@tiptap/extension-table";
import TextAlign from "@tiptap/extension-text-align";
import StarterKit from "@tiptap/starter-kit";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type NodeView, type EditorView } from "@tiptap/pm/view";
import { withDomSelection } from "./caretBlock";
import { IndexedParse } from "./fastParse";
import { windowedRenderer } from "./nearBlocks";
import { whenQuiet } from "./idle";
import { allowedImageSrc, autoSpaceOffsets, columnWidths, safeHref, scaledWidth, type CellInfo } from "./model";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    pageBreak: { setPageBreak: () => ReturnType };
  }
}

export const CompanySource = Mark.create({
  name: "companySource",
  addAttributes() {
    return {
      sourceType: { default: "", parseHTML: (el) => el.getAttribute("data-source-type") ?? "", renderHTML: () => ({}) },
      sourceLabel: { default: "", parseHTML: (el) => el.getAttribute("data-source-label") ?? "", renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [{ tag: "span[data-company-source]" }];
  },
  renderHTML({ mark }) {
    const type = String(mark.attrs.sourceType ?? "");
    const label = String(mark.attrs.sourceLabel ?? "");
    return [
      "span",
      {
        "data-company-source": "true",
        class: "company-source",
        "data-source-type": type,
        "data-source-label": label,
        title: `来自企业库 · ${label}`,
      },
      0,
    ];
  },
});

const textAttr = (html: string) => ({
  default: null,
  parseHTML: (el: HTMLElement) => el.getAttribute(html),
  renderHTML: (attrs: Record<string, unknown>) => {
    const key = html === "data-section" ? "dataSection" : "dataGenSource";
    const v = attrs[key];
    return typeof v === "string" && v !== "" ? { [html]: v } : {};
  },
});

export const GenSource = Extension.create({
  name: "genSource",
  addGlobalAttributes() {
    return [
      {
        types: ["heading", "paragraph", "bulletList", "orderedList", "table"],
        attributes: { dataSection: textAttr("data-section"), dataGenSource: textAttr("data-gen-source") },
      },
    ];
  },
});

export const PageBreak = Node.create({
  name: "pageBreak",
  group: "block",
  atom: true,
  selectable: true,
  parseHTML() {
    // Above the horizontal rule, so a marked hr becomes a page break.
    return [{ tag: "hr[data-page-break]", priority: 60 }];
  },
  renderHTML() {
    return ["hr", { "data-page-break": "1", class: "doc-page-break" }];
  },
  addCommands() {
    return {
      setPageBreak:
        () =>
        ({ commands }) =>
          commands.insertContent({ type: this.name }),
    };
  },
});

export type AssetResolver = (hash: string) => Promise<string | null>;
let resolver: AssetResolver | null = null;
const resolved = new Map<string, string>();
const pending = new Map<string, Promise<string | null>>();

/** Registered once by the page: turns "asset:<hash>" into something an img can show. */
export function setAssetResolver(r: AssetResolver | null) {
  resolver = r;
}

export function resolveAsset(hash: string): Promise<string | null> {
  const hit = resolved.get(hash);
  if (hit) return Promise.resolve(hit);
  const running = pending.get(hash);
  if (running) return running;
  if (!resolver) return Promise.resolve(null);
  const p = resolver(hash)
    .then((uri) => {
      if (uri) resolved.set(hash, uri);
      return uri || null;
    })
    .catch(() => null)
    .finally(() => pending.delete(hash));
  pending.set(hash, p);
  return p;
}

class ImageView implements NodeView {
  dom: HTMLSpanElement;
  img: HTMLImageElement;
  bar: HTMLSpanElement | null = null;
  constructor(
    public node: PMNode,
    private view: EditorView,
    private getPos: () => number | undefined,
  ) {
    this.dom = document.createElement("span");
    this.dom.className = "vorla-img";
    this.img = document.createElement("img");
    this.img.draggable = false;
    this.dom.appendChild(this.img);
    this.render();
  }
  private render() {
    const { src, alt, title, width, dataSeal } = this.node.attrs as Record<string, string | number | null>;
    if (title) this.img.title = String(title);
    this.img.style.width = typeof width === "number" && width > 0 ? `${width}px` : "";
    if (dataSeal === "page") this.dom.setAttribute("data-seal", "page");
    else this.dom.removeAttribute("data-seal");
    const s = String(src ?? "");
    this.dom.removeAttribute("data-missing");
    if (!s.startsWith("asset:")) {
      this.img.src = s;
      this.img.alt = String(alt ?? "");
      return;
    }
    const hash = s.slice(6);
    const hit = resolved.get(hash);
    if (hit) {
      this.img.src = hit;
      this.img.alt = String(alt ?? "");
      return;
    }
    this.img.removeAttribute("src");
    resolveAsset(hash).then((uri) => {
      if (this.node.attrs.src !== s) return;
      if (uri) {
        this.img.src = uri;
        this.img.alt = String(alt ?? "");
      } else {
        this.img.alt = `图片已丢失（${hash.slice(0, 8)}…）`;
        this.dom.setAttribute("data-missing", "1");
      }
    });
  }
  update(node: PMNode) {
    if (node.type !== this.node.type) return false;
    const same = node.attrs.src === this.node.attrs.src && node.attrs.width === this.node.attrs.width && node.attrs.dataSeal === this.node.attrs.dataSeal;
    this.node = node;
    if (!same) this.render();
    return true;
  }
  private scale(f: number | "orig") {
    const pos = this.getPos();
    if (pos === undefined) return;
    let next: number | null | undefined;
    if (f === "orig") next = null;
    else {
      const natural = this.img.naturalWidth || null;
      next = scaledWidth(natural, (this.node.attrs.width as number | null) ?? null, f);
    }
    if (next === undefined) return;
    const tr = this.view.state.tr.setNodeAttribute(pos, "width", next);
    this.view.dispatch(tr);
  }
  selectNode() {
    this.dom.setAttribute("data-selected", "1");
    const bar = document.createElement("span");
    bar.className = "vorla-img-bar";
    bar.contentEditable = "false";
    const btn = (label: string, tip: string, act: () => void) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = label;
      b.title = tip;
      b.addEventListener("mousedown", (e) => {
        e.preventDefault();
        act();
      });
      bar.appendChild(b);
    };
    btn("−", "缩小", () => this.scale(0.8));
    btn("+", "放大", () => this.scale(1 / 0.8));
    btn("原始", "恢复原始大小", () => this.scale("orig"));
    btn("删除", "删除这张图片", () => {
      const pos = this.getPos();
      if (pos === undefined) return;
      this.view.dispatch(this.view.state.tr.delete(pos, pos + this.node.nodeSize));
    });
    this.bar = bar;
    this.dom.appendChild(bar);
  }
  deselectNode() {
    this.dom.removeAttribute("data-selected");
    this.bar?.remove();
    this.bar = null;
  }
  stopEvent(e: Event) {
    return !!this.bar && this.bar.contains(e.target as globalThis.Node);
  }
  ignoreMutation() {
    return true;
  }
}

export const BidImage = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      width: {
        default: null,
        parseHTML: (el: HTMLElement) => {
          const raw = el.getAttribute("width");
          if (raw === null || !/^\s*\d+\s*$/.test(raw)) return null;
          const n = parseInt(raw, 10);
          return Number.isFinite(n) && n > 0 ? n : null;
        },
        renderHTML: (a: Record<string, unknown>) => (typeof a.width === "number" && a.width > 0 ? { width: String(a.width) } : {}),
      },
      dataSeal: {
        default: null,
        parseHTML: (el: HTMLElement) => el.getAttribute("data-seal"),
        renderHTML: (a: Record<string, unknown>) => (typeof a.dataSeal === "string" && a.dataSeal !== "" ? { "data-seal": a.dataSeal } : {}),
      },
    };
  },
  parseHTML() {
    // Pictures from anywhere but our store or inline data are dropped, never fetched.
    return [{ tag: "img[src]", getAttrs: (el) => (allowedImageSrc((el as HTMLElement).getAttribute("src")) ? null : false) }];
  },
  addNodeView() {
    return ({ node, view, getPos }) => new ImageView(node, view, getPos as () => number | undefined);
  },
}).configure({ inline: false, allowBase64: true });

function valignOf(el: HTMLElement): string | null {
  // Read from the attribute text: the browser's style parser drops values such as "center".
  const m = /(?:^|;)\s*vertical-align\s*:\s*([^;]*)/i.exec(el.getAttribute("style") ?? "");
  const raw = ((m ? m[1] : "") || el.getAttribute("valign") || "").toLowerCase().trim();
  if (raw === "center") return "middle";
  return raw === "top" || raw === "middle" || raw === "bottom" ? raw : null;
}
const valignAttr = {
  valign: {
    default: null,
    parseHTML: valignOf,
    renderHTML: (a: Record<string, unknown>) => (a.valign ? { style: `vertical-align: ${a.valign}` } : {}),
  },
};

export const BidTableCell = TableCell.extend({
  addAttributes() {
    return { ...this.parent?.(), ...valignAttr };
  },
});
export const BidTableHeader = TableHeader.extend({
  addAttributes() {
    return { ...this.parent?.(), ...valignAttr };
  },
});

/** Cells of a table node as rows for the width estimate. */
export function tableCells(node: PMNode): CellInfo[][] {
  const rows: CellInfo[][] = [];
  node.forEach((row) => {
    const cells: CellInfo[] = [];
    row.forEach((cell) => cells.push({ text: cell.textContent, colspan: cell.attrs.colspan ?? 1, rowspan: cell.attrs.rowspan ?? 1 }));
    rows.push(cells);
  });
  return rows;
}

class BidTableView extends TableView {
  private drawn = "";
  constructor(node: PMNode, cellMinWidth: number, view?: EditorView, attrs?: Record<string, unknown>) {
    super(node, cellMinWidth, view, attrs);
    this.table.style.width = "100%";
    this.table.style.tableLayout = "fixed";
    this.widths(node);
  }
  // The view is updated on every key typed in a cell and whenever decorations inside the table
  // change: the columns keep their elements and are only set where their widths changed (the base
  // view's own column pass would undo ours each time).
  update(node: PMNode) {
    if (!node.sameMarkup(this.node)) return false;
    this.node = node;
    this.widths(node);
    return true;
  }
  private widths(node: PMNode) {
    const w = columnWidths(tableCells(node)).map((p) => `${p.toFixed(3)}%`);
    const key = w.join(" ");
    if (key === this.drawn) return;
    this.drawn = key;
    const cols = this.colgroup.children;
    if (cols.length !== w.length) {
      while (this.colgroup.firstChild) this.colgroup.removeChild(this.colgroup.firstChild);
      for (let i = 0; i < w.length; i++) this.colgroup.appendChild(document.createElement("col"));
    }
    w.forEach((p, i) => {
      const col = cols[i] as HTMLElement;
      if (col.style.width !== p) col.style.width = p;
    });
  }
}

// A long body's far tables stand in as placeholders like its other blocks (editor/nearBlocks.ts).
const BidTable = Table.extend({
  addNodeView() {
    const base = this.parent?.();
    return base ? windowedRenderer(base as unknown as Parameters<typeof windowedRenderer>[0]) : null;
  },
});

const autoSpaceKey = new PluginKey<AutoSpaceState>("docAutoSpace");

function blockDecorations(block: PMNode, start: number, out: Decoration[]) {
  let run = "";
  let runStart = -1;
  const flush = () => {
    if (run) for (const off of autoSpaceOffsets(run)) out.push(gap(runStart + off));
    run = "";
    runStart = -1;
  };
  block.forEach((child, offset) => {
    if (child.isText) {
      if (runStart < 0) runStart = start + 1 + offset;
      run += child.text ?? "";
    } else flush();
  });
  flush();
}

// One drawing function and one spec for every gap: widgets compare equal by them, so when an edit
// redraws a block's gaps the view keeps the gap elements already there instead of replacing each.
const gapDom = () => {
  const s = document.createElement("span");
  s.className = "doc-autospace";
  s.textContent = " ";
  return s;
};
const GAP_SPEC = { side: -1, marks: [], ignoreSelection: true };

function gap(pos: number) {
  return Decoration.widget(pos, gapDom, GAP_SPEC);
}

/** Whether two lists of gaps stand at the same places. */
export function samePlaces(a: readonly Decoration[], b: readonly Decoration[]): boolean {
  if (a.length !== b.length) return false;
  const at = (ds: readonly Decoration[]) => ds.map((d) => d.from).sort((x, y) => x - y);
  const x = at(a);
  const y = at(b);
  return x.every((v, i) => v === y[i]);
}

function decorateRange(doc: PMNode, from: number, to: number, out: Decoration[], blocks: Array<[number, number]>) {
  doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => {
    if (node.isTextblock) {
      blockDecorations(node, pos, out);
      blocks.push([pos, pos + node.nodeSize]);
      return false;
    }
    return true;
  });
}

// A long body is decorated from its start up to this many top-level blocks at once (about as many
// as it draws, on a page of ordinary paragraphs, before its first frame places the window); the
// rest is added a slice at a time after the first paint (thousands of gap widgets cost seconds to draw).
const FIRST_BLOCKS = 60;
const FILL_BLOCKS = 150;

interface AutoSpaceState {
  set: DecorationSet;
  /** Where the not yet decorated tail of the body starts (null: none). */
  rest: number | null;
}

/** Decorations for the textblocks of `node`, which stands at `pos` (itself, when it is one). */
function decorateNode(node: PMNode, pos: number, out: Decoration[]) {
  if (node.isTextblock) return blockDecorations(node, pos, out);
  node.descendants((child, at) => {
    if (!child.isTextblock) return true;
    blockDecorations(child, pos + 1 + at, out);
    return false;
  });
}

/** Decorations for the top-level blocks from the one at `from` on, at most `count` of them; the end reached. */
function decorateBlocks(doc: PMNode, from: number, count: number, out: Decoration[]): number {
  // Walked by index from the first: finding each block by its position would walk the body from
  // its start every time, which the slices late in a long body paid for each of their blocks.
  const $from = doc.resolve(from);
  let index = $from.index(0);
  let pos = $from.posAtIndex(index, 0);
  for (let n = 0; index < doc.childCount && n < count; index++, n++) {
    const node = doc.child(index);
    decorateNode(node, pos, out);
    pos += node.nodeSize;
  }
  return pos;
}

function decorateAll(doc: PMNode): AutoSpaceState {
  const out: Decoration[] = [];
  if (doc.childCount <= FIRST_BLOCKS * 2) {
    decorateRange(doc, 0, doc.content.size, out, []);
    return { set: DecorationSet.create(doc, out), rest: null };
  }
  const end = decorateBlocks(doc, 0, FIRST_BLOCKS, out);
  return { set: DecorationSet.create(doc, out), rest: end < doc.content.size ? end : null };
}

/** Display gap between Chinese and Latin characters; nothing of it reaches the document. */
export const DocAutoSpace = Extension.create({
  name: "docAutoSpace",
  addProseMirrorPlugins() {
    return [
      new Plugin<AutoSpaceState>({
        key: autoSpaceKey,
        state: {
          init: (_c, state) => decorateAll(state.doc),
          apply: (tr, prev, _old, state) => {
            let next = prev.set.map(tr.mapping, tr.doc);
            let rest = prev.rest === null ? null : tr.mapping.map(prev.rest, -1);
            if (tr.getMeta(autoSpaceKey) === "fill" && rest !== null) {
              // The next slice of the tail: gaps already drawn there by edits are replaced, not doubled.
              const out: Decoration[] = [];
              const end = decorateBlocks(state.doc, rest, FILL_BLOCKS, out);
              next = next.remove(next.find(rest, end)).add(state.doc, out);
              rest = end < state.doc.content.size ? end : null;
            }
            if (!tr.docChanged || tr.getMeta("composition")) return { set: next, rest };
            const ranges: Array<[number, number]> = [];
            tr.mapping.maps.forEach((m, i) => {
              m.forEach((_fs, _fe, ts, te) => {
                let a = ts;
                let b = te;
                for (let k = i + 1; k < tr.mapping.maps.length; k++) {
                  a = tr.mapping.maps[k].map(a, -1);
                  b = tr.mapping.maps[k].map(b, 1);
                }
                ranges.push([a - 1, b + 1]);
              });
            });
            for (const [a, b] of ranges) {
              // A change over the whole body (loading, replacing it) is decorated afresh.
              if (a <= 0 && b >= state.doc.content.size) {
                const fresh = decorateAll(state.doc);
                next = fresh.set;
                rest = fresh.rest;
                continue;
              }
              const out: Decoration[] = [];
              const blocks: Array<[number, number]> = [];
              decorateRange(state.doc, a, b, out, blocks);
              // The touched blocks are contiguous: their gaps go in one removal, not one per block.
              const had = blocks.length > 0 ? next.find(blocks[0][0], blocks[blocks.length - 1][1]) : [];
              // Most keys leave the gaps where the mapping put them: the set stands as it is, and
              // the editor finds the blocks' decorations unchanged instead of placing them again.
              if (samePlaces(had, out)) continue;
              next = next.remove(had).add(state.doc, out);
            }
            return { set: next, rest };
          },
        },
        view: (view) => {
          // Slices of the tail are drawn once typing has paused for a second.
          let stop: (() => void) | null = null;
          const schedule = () => {
            if (stop !== null || autoSpaceKey.getState(view.state)?.rest == null) return;
            stop = whenQuiet(() => {
              stop = null;
              if (view.isDestroyed || autoSpaceKey.getState(view.state)?.rest == null) return;
              view.dispatch(withDomSelection(view, view.state.tr.setMeta(autoSpaceKey, "fill").setMeta("addToHistory", false)));
            }, 1000);
          };
          schedule();
          return {
            update: schedule,
            destroy: () => stop?.(),
          };
        },
        props: {
          decorations: (state) => autoSpaceKey.getState(state)?.set,
        },
      }),
    ];
  },
});

/** The whole schema, in its order. */
export function bidExtensions(): Extensions {
  return [
    StarterKit.configure({
      link: {
        openOnClick: false,
        autolink: false,
        protocols: ["http", "https", "mailto"],
        isAllowedUri: (url) => safeHref(url) !== null,
      },
    }),
    CompanySource,
    GenSource,
    TextAlign.configure({ types: ["heading", "paragraph"] }),
    BidImage,
    PageBreak,
    BidTable.configure({ resizable: false, View: BidTableView as unknown as typeof TableView }),
    TableRow,
    BidTableHeader,
    BidTableCell,
    DocAutoSpace,
    IndexedParse,
  ];
}
