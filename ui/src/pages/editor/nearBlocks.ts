// A long body is laid out and painted only near the view: its top-level blocks are skipped
// (`content-visibility: hidden`) except a window of them around what is shown, which follows the
// scrolling. The stylesheet's `content-visibility: auto` would do the same by itself, but WebKit
// decides anew for every skipped block whether it is relevant at each selection change and each
// layout after an edit: on a 600-page body that made every key cost two layouts of 30-50 ms. The
// window is a class on its blocks, kept on them after each update of the view: a changed style sheet
// would make WebKit restyle the whole body (0.5 s and more on that body), and the editor's own
// decorations for it cost several milliseconds a key. Blocks skipped keep the
// size they had when last laid out (`contain-intrinsic-block-size: auto`); the caret's blocks and the
// page marks' slices are laid out by the same class.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { firstBelow, LONG_BODY } from "./scrollKeep";
import { domObserverOf } from "./domObserver";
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
 * The window to lay out: the current one while it still holds `need`, else `need` widened by `pad`
 * blocks each way, so that scrolling a little does not change the rule (and restyle the body) each time.
 */
export function nextWindow(current: Span | null, need: Span, count: number, pad: number): Span {
  if (current && current[0] <= need[0] && current[1] >= need[1] && current[1] < count) return current;
  return [Math.max(0, need[0] - pad), Math.min(count - 1, need[1] + pad)];
}

/** Sent on the surface when blocks were laid out or skipped on purpose. */
export const BLOCKS_SHIFTED = "vorlablocksshifted";

/** The surface's class while the body is long, and the class of the blocks laid out. */
export const LONG_CLASS = "vorla-long";
export const NEAR_CLASS = "vorla-near";

/** Whether a class attribute changed from `before` to `after` only by the window's class. */
export function onlyNearChanged(before: string | null, after: string | null): boolean {
  const rest = (v: string | null) => (v ?? "").split(/\s+/).filter((c) => c && c !== NEAR_CLASS).sort().join(" ");
  return before !== after && rest(before) === rest(after);
}

/**
 * Indexes of the blocks laid out among `count`, in order: those of the window, those laid out on
 * purpose and `extra` ones (the caret's).
 */
export function laidOut(count: number, win: Span | null, forced: Span | null, extra: readonly number[] = []): number[] {
  const out = new Set<number>();
  for (const s of [win, forced]) if (s) for (let i = Math.max(0, s[0]); i <= Math.min(s[1], count - 1); i++) out.add(i);
  for (const i of extra) if (i >= 0 && i < count) out.add(i);
  return [...out].sort((x, y) => x - y);
}

// Blocks laid out beyond the view each way, in view heights, and the extra blocks of a new window.
const REACH = 1;
const PAD = 20;
// The guess for a body that has just become long: its first blocks.
const FIRST = 60;

const isLong = (state: EditorState) => state.doc.childCount > LONG_BODY;

/** Runs `fn`, which changes only the window's class, unseen by the editor (it would take it for an edit). */
function unseen(view: EditorView, fn: () => void) {
  const o = domObserverOf(view);
  o?.stop();
  try {
    fn();
  } finally {
    o?.start();
  }
}

const views = new WeakMap<EditorView, NearBlocksView>();

class NearBlocksView {
  private frame = 0;
  private win: Span | null = null;
  private forced: Span | null = null;
  private caret: readonly number[] = [];
  private marked = new Set<Element>();
  private readonly onMove = () => this.schedule();
  // The body's height changes when blocks are laid out on purpose (the page marks' slices) or take
  // their real heights: what is in view then changes with no scroll event.
  private readonly sized = new ResizeObserver(this.onMove);
  constructor(private view: EditorView) {
    views.set(view, this);
    document.addEventListener("scroll", this.onMove, true);
    window.addEventListener("resize", this.onMove);
    this.sized.observe(view.dom);
    this.update();
  }
  /** After each update of the view: the window's blocks keep their class (an element redrawn by the editor comes without it). */
  update() {
    const view = this.view;
    const long = isLong(view.state);
    if (!long) this.win = null;
    // A body that has just become long is skipped at once, before anything lays it out under the
    // stylesheet's rule, with a first guess of the window until the next frame places it.
    else if (!this.win) this.win = [0, Math.min(view.state.doc.childCount - 1, FIRST)];
    this.mark();
  }
  setForced(span: Span | null) {
    this.forced = span;
    this.mark();
  }
  setCaret(blocks: readonly number[]) {
    this.caret = blocks;
    this.mark();
  }
  private mark() {
    const kids = this.view.dom.children;
    const want = new Set<Element>();
    for (const i of laidOut(kids.length, this.win, this.forced, this.caret)) want.add(kids[i]);
    const add = [...want].filter((e) => !e.classList.contains(NEAR_CLASS));
    const drop = [...this.marked].filter((e) => !want.has(e));
    this.marked = want;
    if (add.length === 0 && drop.length === 0) return;
    unseen(this.view, () => {
      for (const e of add) e.classList.add(NEAR_CLASS);
      for (const e of drop) e.classList.remove(NEAR_CLASS);
    });
    // Blocks laid out or skipped anew move the browser's own editing position (see caretBlock).
    this.view.dom.dispatchEvent(new Event(BLOCKS_SHIFTED));
    this.schedule();
  }
  private schedule() {
    if (this.frame || !isLong(this.view.state)) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.place();
    });
  }
  private place() {
    const view = this.view;
    if (view.isDestroyed || !view.dom.isConnected || !isLong(view.state)) return;
    const count = view.dom.children.length;
    const h = window.innerHeight;
    const need = nearRange(count, blockBoxes(view.dom), -REACH * h, (1 + REACH) * h);
    const next = need ? nextWindow(this.win, need, count, PAD) : null;
    if (next === this.win) return;
    this.win = next;
    this.mark();
  }
  destroy() {
    if (this.frame) cancelAnimationFrame(this.frame);
    document.removeEventListener("scroll", this.onMove, true);
    window.removeEventListener("resize", this.onMove);
    this.sized.disconnect();
    views.delete(this.view);
  }
}

/** Lays out the top-level blocks `span[0]`..`span[1]` besides the window, until called with null. */
export function layOutBlocks(view: EditorView, span: Span | null) {
  views.get(view)?.setForced(span);
}

/** Keeps the top-level blocks `blocks` laid out, short body or long; false when the editor has no window. */
export function keepBlocks(view: EditorView, blocks: readonly number[]): boolean {
  const v = views.get(view);
  v?.setCaret(blocks);
  return v !== undefined;
}

export const NearBlocks = Extension.create({
  name: "nearBlocks",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey("nearBlocks"),
        view: (view) => new NearBlocksView(view),
        props: { attributes: (state): Record<string, string> => (isLong(state) ? { class: LONG_CLASS } : {}) },
      }),
    ];
  },
});
