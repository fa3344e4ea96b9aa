// A long body is laid out and painted only near the view: its top-level blocks are skipped
// (`content-visibility: hidden`) except a window of them around what is shown, which follows the
// scrolling. The stylesheet's `content-visibility: auto` would do the same by itself, but WebKit
// decides anew for every skipped block whether it is relevant at each selection change and each
// layout after an edit: on a 600-page body that made every key cost two layouts of 30-50 ms. Blocks
// skipped this way keep the size they had when last laid out (`contain-intrinsic-block-size: auto`),
// and the rules that lay out the caret's blocks and the page marks' slices still override it.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { firstBelow, LONG_BODY } from "./scrollKeep";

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

/** Sent on the surface when the window changes. */
export const BLOCKS_SHIFTED = "vorlablocksshifted";

const BLOCKS = ":where(p, h1, h2, h3, h4, h5, ul, ol, blockquote, .tableWrapper)";

/**
 * The style rules for a window of a long body's surface (class `surfaceClass`). The skipping rule
 * has the lowest weight of them all, so the caret's and the page marks' rules (an nth-child each)
 * keep their blocks laid out.
 */
export function windowRule(surfaceClass: string, win: Span | null): string {
  if (!win) return "";
  const s = `.${surfaceClass}`;
  return (
    `${s} > ${BLOCKS} { content-visibility: hidden !important; }\n` +
    `${s} > :nth-child(n+${win[0] + 1}):nth-child(-n+${win[1] + 1}) { content-visibility: visible !important; }`
  );
}

// Blocks laid out beyond the view each way, in view heights, and the extra blocks of a new window.
const REACH = 1;
const PAD = 20;
// The guess for a body that has just become long: its first blocks.
const FIRST = 60;

const isLong = (state: EditorState) => state.doc.childCount > LONG_BODY;

class NearBlocksView {
  private style: HTMLStyleElement;
  private win: Span | null = null;
  private frame = 0;
  private readonly onMove = () => this.schedule();
  // The body's height changes when blocks are laid out on purpose (the page marks' slices) or take
  // their real heights: what is in view then changes with no scroll event.
  private readonly sized = new ResizeObserver(this.onMove);
  constructor(private view: EditorView) {
    this.style = document.createElement("style");
    document.head.appendChild(this.style);
    document.addEventListener("scroll", this.onMove, true);
    window.addEventListener("resize", this.onMove);
    this.sized.observe(view.dom);
    if (isLong(view.state)) this.set([0, Math.min(view.state.doc.childCount - 1, FIRST)]);
    this.schedule();
  }
  update(view: EditorView, prev: EditorState) {
    // Typing inside a block keeps every index: nothing to do. A block added or removed shifts the window.
    if (view.state.doc.childCount === prev.doc.childCount) return;
    // A body that has just become long is skipped at once, before anything lays it out under the
    // stylesheet's rule, with a first guess of the window (the top, or the last one) until the frame places it.
    if (!this.win && isLong(view.state)) this.set([0, Math.min(view.state.doc.childCount - 1, FIRST)]);
    this.schedule();
  }
  private schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.place();
    });
  }
  private place() {
    const view = this.view;
    if (view.isDestroyed) return;
    const dom = view.dom as HTMLElement;
    let next: Span | null = null;
    if (isLong(view.state) && dom.isConnected) {
      const kids = dom.children;
      const h = window.innerHeight;
      const need = nearRange(kids.length, (i) => kids[i].getBoundingClientRect(), -REACH * h, (1 + REACH) * h);
      next = need ? nextWindow(this.win, need, kids.length, PAD) : null;
    }
    if (next === this.win) return;
    this.set(next);
  }
  private set(win: Span | null) {
    this.win = win;
    const dom = this.view.dom as HTMLElement;
    const cls = dom.classList.contains("vorla-prose") ? "vorla-prose" : "ProseMirror";
    this.style.textContent = windowRule(cls, win);
    // Blocks laid out or skipped anew move the browser's own editing position (see caretBlock).
    dom.dispatchEvent(new Event(BLOCKS_SHIFTED));
  }
  destroy() {
    if (this.frame) cancelAnimationFrame(this.frame);
    document.removeEventListener("scroll", this.onMove, true);
    window.removeEventListener("resize", this.onMove);
    this.sized.disconnect();
    this.style.remove();
  }
}

export const NearBlocks = Extension.create({
  name: "nearBlocks",
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey("nearBlocks"), view: (view) => new NearBlocksView(view) })];
  },
});
