// A long body is drawn in full only near the view: every other top-level block stands in the page
// as an empty placeholder of its height, and the window of blocks drawn follows the scrolling. WebKit
// spends time on every key in proportion to the editable content of the page (measured on the
// 600-page bench body: 31-35 ms a key for a plain editable element holding it, 10-15 ms with only the
// blocks near the caret editable), and skipped content (`content-visibility`) costs it more still, so
// far blocks are neither left in the page nor hidden there. The document itself is whole: saving,
// search, checks and export read the editor's document, never the page.
//
// Which blocks are drawn (the window, the blocks of the selection and those measured on purpose by
// the page marks) is this plugin's state, and the node views below draw a block in full or as its
// placeholder by it. A block that changes sides while its node stays the same carries a node
// decoration for that one update, so that the editor asks its view again and draws it anew; the
// rest of the time the body has no decoration of this plugin (every decoration at the top level costs
// the editor's update of every top-level block on each key). A placeholder is as tall as its block
// was when last drawn, or an estimate from its text until then.
import { Extension } from "@tiptap/core";
import { DOMSerializer, type Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, Selection, TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import { Decoration, DecorationSet, type EditorView, type NodeView, type NodeViewConstructor } from "@tiptap/pm/view";
import { withDomSelection } from "./caretBlock";
import { paperScale } from "./paper";
import { firstBelow, LONG_BODY } from "./scrollKeep";
import { blockBoxes } from "./settle";

type Box = { top: number; bottom: number };
export type Span = readonly [number, number];

/** Indexes of the first and last of `count` boxes down the page that reach into [top, bottom]; null for none. */
export function nearRange(count: number, box: (i: number) => Box, top: number, bottom: number): Span | null {
  if (count === 0) return null;
  const first = Math.min(firstBelow(count, box, top), count - 1);
  // The first box starting below the bottom line ends the range.
  const after = firstBelow(count, (i) => {
    const t = box(i).top;
    return { top: t, bottom: t };
  }, bottom);
  return [first, Math.max(first, Math.min(count, after) - 1)];
}

/**
 * The window to draw: the current one while it still holds `need`, else `need` widened by `pad`
 * blocks each way, so that scrolling a little does not redraw blocks each time.
 */
export function nextWindow(current: Span | null, need: Span, count: number, pad: number): Span {
  if (current && current[0] <= need[0] && current[1] >= need[1] && current[1] < count) return current;
  return [Math.max(0, need[0] - pad), Math.min(count - 1, need[1] + pad)];
}

/** Sent on the surface when blocks were drawn in full or put back as placeholders. */
export const BLOCKS_SHIFTED = "vorlablocksshifted";

/** The surface's class while the body is long, and the class of a far block's placeholder. */
export const LONG_CLASS = "vorla-long";
export const STUB_CLASS = "vorla-stub";

/**
 * Indexes of the blocks drawn among `count`, in order: those of the window, those measured on
 * purpose and `extra` ones (the selection's).
 */
export function laidOut(count: number, win: Span | null, forced: Span | null, extra: readonly number[] = []): number[] {
  const out = new Set<number>();
  for (const s of [win, forced]) if (s) for (let i = Math.max(0, s[0]); i <= Math.min(s[1], count - 1); i++) out.add(i);
  for (const i of extra) if (i >= 0 && i < count) out.add(i);
  return [...out].sort((x, y) => x - y);
}

/** Indexes of the top-level blocks holding the ends of `sel` (a selection between blocks counts the block after it, or the last). */
export function selectionBlocks(sel: Pick<Selection, "$from" | "$to">, count: number): number[] {
  if (count === 0) return [];
  const at = (p: Selection["$from"], end: boolean) => {
    const i = p.index(0);
    // At the top level the index is of the block after the position; a range ending there ends in the one before.
    return Math.min(count - 1, p.depth === 0 && end && i > 0 ? i - 1 : i);
  };
  const a = at(sel.$from, false);
  const b = at(sel.$to, true);
  return a === b ? [a] : [a, b];
}

/** What a placeholder's height is guessed from until its block has been drawn: one line, and height per character of text. */
export interface Gauge {
  line: number;
  perChar: number;
}
export const DEFAULT_GAUGE: Gauge = { line: 28, perChar: 0.76 };

/** A block's height from its text, as a run of lines of the gauge's width (tables: at least a line a row). */
export function estimateHeight(node: Pick<PMNode, "textContent" | "childCount" | "type">, g: Gauge): number {
  const lines = node.type.name === "table" ? node.childCount : 1;
  return Math.max(g.line * lines, node.textContent.length * g.perChar);
}

/** The gauge moved a little towards what a drawn block of `chars` characters and height `h` shows. */
export function tuneGauge(g: Gauge, chars: number, h: number): Gauge {
  if (!(h > 0)) return g;
  const mix = (a: number, b: number) => a * 0.8 + b * 0.2;
  if (chars >= 60) return { line: g.line, perChar: mix(g.perChar, h / chars) };
  if (chars > 0 && chars < 20) return { line: mix(g.line, h), perChar: g.perChar };
  return g;
}

// Blocks drawn beyond the view each way, in view heights, and the extra blocks of a new window.
const REACH = 1;
const PAD = 10;

/**
 * How many blocks from the start a body that has just become long draws until its first frame
 * places the window: those whose estimated heights reach twice `viewHeight` (the view and the
 * reach below it, at any zoom from one half), and the pad. Drawing more costs its first frame and
 * the pass after it, which puts them back.
 */
export function firstWindowEnd(doc: Pick<PMNode, "childCount" | "child">, viewHeight: number, g: Gauge = DEFAULT_GAUGE): number {
  const want = 2 * viewHeight;
  let h = 0;
  let i = 0;
  for (; i < doc.childCount && h < want; i++) h += estimateHeight(doc.child(i), g);
  return Math.max(0, Math.min(doc.childCount - 1, i - 1 + PAD));
}
const viewHeight = () => (typeof window === "undefined" ? 1000 : window.innerHeight || 1000);

const isLong = (state: EditorState) => state.doc.childCount > LONG_BODY;

interface NearState {
  long: boolean;
  win: Span | null;
  forced: Span | null;
  /** The indexes drawn, in order. */
  drawn: readonly number[];
  drawnSet: ReadonlySet<number>;
  /** The blocks turning sides in this update (see `turnedBlocks`). */
  decos: DecorationSet;
}
type NearMeta = { win?: Span | null; forced?: Span | null };

const key = new PluginKey<NearState>("nearBlocks");
// The spec of the blocks turning sides in one update: their views are asked again. The editor
// takes two node decorations of equal attributes and spec for the same, so a block turning in two
// updates in a row (drawn for a slice of the page marks, put back with the next slice) would keep
// the view of the first and stay drawn: each update's turns have a spec of their own.
let turns = 0;
const turnSpec = () => ({ nearBlockTurn: ++turns });
const isTurning = (decos: readonly Decoration[]) => decos.some((d) => (d.spec as { nearBlockTurn?: number }).nearBlockTurn !== undefined);

// Marks the blocks of a body that has just become short, for one update.
const shortenedSpec = () => ({ nearBlocksShortened: ++turns });

function decorate(doc: PMNode, drawn: readonly number[], spec: object = turnSpec()): DecorationSet {
  if (drawn.length === 0) return DecorationSet.empty;
  const out: Decoration[] = [];
  let k = 0;
  doc.forEach((child, offset, index) => {
    if (k < drawn.length && drawn[k] === index) {
      out.push(Decoration.node(offset, offset + child.nodeSize, {}, spec));
      k++;
    }
  });
  return DecorationSet.create(doc, out);
}

const same = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((v, i) => v === b[i]);

/** Whether every change of `tr` lies inside one top-level block (typing): the blocks keep their indexes. */
function insideBlocks(tr: Transaction): boolean {
  return tr.mapping.maps.every((m, i) => {
    const doc = tr.docs[i] ?? tr.before;
    let inside = true;
    m.forEach((from, to) => {
      if (!inside) return;
      const $a = doc.resolve(from);
      const $b = doc.resolve(to);
      inside = $a.depth >= 1 && $b.depth >= 1 && $a.index(0) === $b.index(0);
    });
    return inside;
  });
}

/**
 * Indexes (in the new body) of the blocks whose side changes while their node may stay: drawn now
 * and a placeholder before, or the other way. Where `tr` moved blocks (added, removed or joined
 * some) a block is followed from its old start to its new one; a block replaced whole is made anew
 * by the editor in any case.
 */
export function turnedBlocks(prevDrawn: readonly number[], drawn: ReadonlySet<number>, tr: Transaction | null, doc: PMNode): number[] {
  const out: number[] = [];
  if (!tr || !tr.docChanged || insideBlocks(tr)) {
    const before = new Set(prevDrawn);
    for (const i of before) if (!drawn.has(i) && i < doc.childCount) out.push(i);
    for (const i of drawn) if (!before.has(i)) out.push(i);
    return out.sort((a, b) => a - b);
  }
  const was = new Set<number>();
  const old = new Set(prevDrawn);
  tr.before.forEach((_n, offset, i) => {
    if (!old.has(i)) return;
    const r = tr.mapping.mapResult(offset, 1);
    if (!r.deletedAfter) was.add(r.pos);
  });
  doc.forEach((_n, offset, i) => {
    if (drawn.has(i) !== was.has(offset)) out.push(i);
  });
  return out;
}

function nextState(prev: NearState | null, state: EditorState, meta: NearMeta | undefined, tr: Transaction | null): NearState {
  const long = isLong(state);
  const count = state.doc.childCount;
  let win = meta && "win" in meta ? (meta.win ?? null) : (prev?.win ?? null);
  const forced = meta && "forced" in meta ? (meta.forced ?? null) : (prev?.forced ?? null);
  // A body that has just become long is drawn from its start until the first frame places the window.
  if (!long) win = null;
  else if (!win) win = [0, firstWindowEnd(state.doc, viewHeight())];
  const drawn = long ? laidOut(count, win, forced, selectionBlocks(state.selection, count)) : [];
  const drawnSet = new Set(drawn);
  // A body just become short: every block is marked once, so the placeholders are drawn in full.
  if (prev?.long && !long) return { long, win, forced, drawn, drawnSet, decos: decorate(state.doc, [...Array(count).keys()], shortenedSpec()) };
  if (!long || !prev?.long) return { long, win, forced, drawn, drawnSet, decos: DecorationSet.empty };
  // Typing: the same blocks drawn, none turning.
  if (same(prev.drawn, drawn) && (!tr?.docChanged || insideBlocks(tr))) return { long, win, forced, drawn, drawnSet: prev.drawnSet, decos: DecorationSet.empty };
  return { long, win, forced, drawn, drawnSet, decos: decorate(state.doc, turnedBlocks(prev.drawn, drawnSet, tr, state.doc)) };
}

/** Whether the blocks of this view are drawn by window: the body is long and the window's plugin is on. */
function windowed(view: EditorView): boolean {
  return key.getState(view.state)?.long === true;
}

/** Whether the top-level block at `getPos` is to be drawn in full now. */
function drawnAt(view: EditorView, getPos: () => number | undefined): boolean {
  const st = key.getState(view.state);
  const p = getPos();
  if (!st || typeof p !== "number") return true;
  const doc = view.state.doc;
  // Resolving a position walks the body's blocks from its start: for every block of a new body
  // that is quadratic, so the index comes from the body's table of starts where it has one.
  return st.drawnSet.has(starts.get(doc)?.get(p) ?? doc.resolve(p).index(0));
}

// Where each body's top-level blocks start (offset to index), found once per body when a view is
// first made in it (resolving every block's position on its own walks the body from its start each time).
const starts = new WeakMap<PMNode, Map<number, number>>();

function topLevel(view: EditorView, getPos: () => number | undefined): boolean {
  const p = getPos();
  if (typeof p !== "number") return false;
  const doc = view.state.doc;
  let at = starts.get(doc);
  if (!at) {
    const found = new Map<number, number>();
    doc.forEach((_n, offset, index) => found.set(offset, index));
    starts.set(doc, (at = found));
  }
  return at.has(p);
}

// Heights of blocks as last drawn (the surface's own pixels), by node: an unchanged block keeps
// its node from one state to the next, and an edited one is a new node, measured anew.
const heights = new WeakMap<PMNode, number>();
const gauges = new WeakMap<EditorView, Gauge>();

/** Whether a top-level element of the surface is a far block's placeholder. */
export const isPlaceholder = (el: Element) => el.classList.contains(STUB_CLASS);

/** The height a far block stands in with: as last drawn, else estimated. */
function placeholderHeight(view: EditorView, node: PMNode): number {
  return heights.get(node) ?? estimateHeight(node, gauges.get(view) ?? DEFAULT_GAUGE);
}

function placeholder(node: PMNode, view: EditorView, getPos: () => number | undefined): NodeView {
  const dom = document.createElement("div");
  dom.className = STUB_CLASS;
  dom.style.height = `${placeholderHeight(view, node)}px`;
  let current = node;
  // A pointer on a placeholder (seen only while a quick scroll outruns the window) puts the caret
  // at its block's start, which draws the block; the editor would select the block whole.
  dom.addEventListener("mousedown", (e) => {
    const p = getPos();
    if (typeof p !== "number") return;
    e.preventDefault();
    view.dispatch(view.state.tr.setSelection(TextSelection.near(view.state.doc.resolve(p + 1))).scrollIntoView());
    view.focus();
  });
  return {
    dom,
    update(next, decos) {
      if (next.type !== current.type || !windowed(view)) return false;
      // Asked again when its node changed or its side did.
      if ((next !== current || isTurning(decos)) && drawnAt(view, getPos)) return false;
      current = next;
      dom.style.height = `${placeholderHeight(view, next)}px`;
      return true;
    },
    stopEvent: (e) => e.type.startsWith("mouse") || e.type.startsWith("pointer"),
    ignoreMutation: () => true,
  };
}

/** A block drawn in full: as `inner` draws it (its own node view) or from the schema, until it leaves the window. */
function drawnView(node: PMNode, view: EditorView, getPos: () => number | undefined, inner: NodeView | null): NodeView {
  let current = node;
  // Asked again when its node changed or its side did: still drawn?
  const leaves = (next: PMNode, decos: readonly Decoration[]) => windowed(view) && (next !== current || isTurning(decos)) && !drawnAt(view, getPos);
  if (!inner) {
    const spec = DOMSerializer.renderSpec(document, node.type.spec.toDOM!(node));
    return {
      dom: spec.dom,
      contentDOM: spec.contentDOM,
      update(next, decos) {
        if (!next.sameMarkup(current) || leaves(next, decos)) return false;
        current = next;
        return true;
      },
    };
  }
  const out: NodeView = {
    dom: inner.dom,
    contentDOM: inner.contentDOM,
    update: (next, decos, innerDecos) => {
      if (leaves(next, decos) || !inner.update || !inner.update(next, decos, innerDecos)) return false;
      current = next;
      return true;
    },
  };
  // Only what the inner view has: the editor's own handling stands where it has none.
  if (inner.ignoreMutation) out.ignoreMutation = (m) => inner.ignoreMutation!(m);
  if (inner.stopEvent) out.stopEvent = (e) => inner.stopEvent!(e);
  if (inner.selectNode) out.selectNode = () => inner.selectNode!();
  if (inner.deselectNode) out.deselectNode = () => inner.deselectNode!();
  if (inner.setSelection) out.setSelection = (a, h, r) => inner.setSelection!(a, h, r);
  if (inner.destroy) out.destroy = () => inner.destroy!();
  return out;
}

type PlainConstructor = (node: PMNode, view: EditorView, getPos: () => number | undefined, decos: readonly Decoration[], inner: Parameters<NodeViewConstructor>[4]) => NodeView | null;

/** The view of `node`: by window at the top level of a long body, else `base`'s (null: the editor's own). */
function windowedViewOf(node: PMNode, view: EditorView, getPos: () => number | undefined, base: () => NodeView | null): NodeView | null {
  if (!windowed(view) || !topLevel(view, getPos)) return base();
  if (!drawnAt(view, getPos)) return placeholder(node, view, getPos);
  return drawnView(node, view, getPos, base());
}

/**
 * A node view constructor drawing top-level blocks of a long body by window; `base` is the type's
 * own node view, if it has one. Elsewhere (nested, a short body, another editor) it draws as `base`
 * or as the editor would.
 */
export function windowedView(base: PlainConstructor | null): NodeViewConstructor {
  const make: PlainConstructor = (node, view, getPos, decos, inner) => windowedViewOf(node, view, getPos, () => (base ? base(node, view, getPos, decos, inner) : null));
  // The editor draws a node itself where its constructor gives no view.
  return make as unknown as NodeViewConstructor;
}

const views = new WeakMap<EditorView, NearBlocksView>();

class NearBlocksView {
  private frame = 0;
  private readonly onMove = () => this.schedule();
  // Blocks drawn anew take their real heights: what is in view then changes with no scroll event.
  private readonly sized = new ResizeObserver(this.onMove);
  constructor(private view: EditorView) {
    views.set(view, this);
    document.addEventListener("scroll", this.onMove, true);
    window.addEventListener("resize", this.onMove);
    this.sized.observe(view.dom);
    this.schedule();
  }
  update(view: EditorView, prev: EditorState) {
    const a = key.getState(prev);
    const b = key.getState(view.state);
    if (a && b && a.drawn !== b.drawn && !same(a.drawn, b.drawn)) {
      // Blocks drawn anew or put back move the browser's own editing position (see caretBlock).
      view.dom.dispatchEvent(new Event(BLOCKS_SHIFTED));
      this.schedule();
    }
  }
  /** Keeps the heights of the blocks drawn now, and the gauge of the guesses, from their layout. */
  measure() {
    const view = this.view;
    const kids = view.dom.children;
    const doc = view.state.doc;
    if (kids.length !== doc.childCount) return;
    let g = gauges.get(view) ?? DEFAULT_GAUGE;
    for (const i of key.getState(view.state)?.drawn ?? []) {
      const el = kids[i] as HTMLElement | undefined;
      if (!el || isPlaceholder(el)) continue;
      // Fractional, as the page marks read it back from the placeholder.
      const h = el.getBoundingClientRect().height;
      const node = doc.child(i);
      heights.set(node, h);
      if (node.isTextblock) g = tuneGauge(g, node.textContent.length, h);
    }
    gauges.set(view, g);
  }
  set(meta: NearMeta) {
    const view = this.view;
    if (view.isDestroyed) return;
    this.measure();
    view.dispatch(withDomSelection(view, view.state.tr.setMeta(key, meta).setMeta("addToHistory", false)));
  }
  private schedule() {
    if (this.frame || !windowed(this.view)) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.place();
    });
  }
  private place() {
    const view = this.view;
    const st = key.getState(view.state);
    if (view.isDestroyed || !view.dom.isConnected || !st?.long) return;
    const count = view.dom.children.length;
    // The view's height in the units of the blocks' rectangles (see paperScale).
    const h = window.innerHeight / paperScale(view.dom).screen;
    const need = nearRange(count, blockBoxes(view.dom), -REACH * h, (1 + REACH) * h);
    const next = need ? nextWindow(st.win, need, count, PAD) : null;
    if (next === st.win) return;
    this.set({ win: next });
  }
  destroy() {
    if (this.frame) cancelAnimationFrame(this.frame);
    document.removeEventListener("scroll", this.onMove, true);
    window.removeEventListener("resize", this.onMove);
    this.sized.disconnect();
    views.delete(this.view);
  }
}

/** Draws the top-level blocks `span[0]`..`span[1]` besides the window, until called with null. */
export function layOutBlocks(view: EditorView, span: Span | null) {
  views.get(view)?.set({ forced: span });
}

/**
 * Whether this editor draws its blocks by window (a long body). The blocks of the selection are
 * then always drawn (the decorations follow the editor's selection), so a caller keeping them needs
 * nothing else; a short body leaves it to the caller.
 */
export function drawsSelectionBlocks(view: EditorView): boolean {
  return views.has(view) && windowed(view);
}

/**
 * The selection moved to the body's start or end (`dir` -1 or 1), extended from its anchor when
 * `extend`. The browser's own move stops at the last block drawn (placeholders are not editable).
 */
export function toBodyEdge(state: EditorState, dir: -1 | 1, extend: boolean): Transaction {
  const edge = dir < 0 ? Selection.atStart(state.doc) : Selection.atEnd(state.doc);
  const sel = extend ? TextSelection.between(state.selection.$anchor, edge.$head) : edge;
  return state.tr.setSelection(sel).scrollIntoView();
}

export const NearBlocks = Extension.create({
  name: "nearBlocks",
  addKeyboardShortcuts() {
    const edge = (dir: -1 | 1, extend: boolean) => () => {
      const view = this.editor.view;
      if (!windowed(view)) return false;
      view.dispatch(toBodyEdge(view.state, dir, extend));
      return true;
    };
    return { "Mod-Home": edge(-1, false), "Mod-End": edge(1, false), "Mod-Shift-Home": edge(-1, true), "Mod-Shift-End": edge(1, true) };
  },
  addProseMirrorPlugins() {
    const types = ["paragraph", "heading", "blockquote", "bulletList", "orderedList", "codeBlock", "horizontalRule", "pageBreak"];
    const nodeViews: Record<string, NodeViewConstructor> = {};
    for (const t of types) if (this.editor.schema.nodes[t]) nodeViews[t] = windowedView(null);
    return [
      new Plugin<NearState>({
        key,
        state: {
          init: (_c, state) => nextState(null, state, undefined, null),
          apply: (tr, prev, _old, state) => {
            const meta = tr.getMeta(key) as NearMeta | undefined;
            if (!meta && !tr.docChanged && !tr.selectionSet && (prev.long || prev.decos === DecorationSet.empty)) return prev;
            return nextState(prev, state, meta, tr);
          },
        },
        view: (view) => new NearBlocksView(view),
        props: {
          attributes: (state): Record<string, string> => (isLong(state) ? { class: LONG_CLASS } : {}),
          decorations: (state) => key.getState(state)?.decos ?? null,
          nodeViews,
        },
      }),
    ];
  },
});

/** The same for a node view of the editor's extensions (`addNodeView`), whose renderer takes one record. */
export function windowedRenderer<P extends { node: PMNode; view: EditorView; getPos: () => number | undefined; decorations: readonly Decoration[] }>(base: (props: P) => NodeView): (props: P) => NodeView {
  // `base` always gives a view, so the windowed one is never the editor's own (null).
  return (props) => windowedViewOf(props.node, props.view, props.getPos, () => base(props)) as NodeView;
}
