// WebKit has no scroll anchoring (overflow-anchor), and where the browser lacks it ProseMirror keeps
// the view steady by itself on every update that does not scroll to the selection, selection moves
// included: it probes the window with elementFromPoint every 5 px from the window's top down to a
// block of the editor, then reads the layout again right after the update. On a long body that is
// tens of milliseconds per transaction, and a whole new body is laid out at once when it is loaded.
// So while the body is long the surface's style carries an `overflowAnchor` of its own, which makes
// ProseMirror leave the scroll alone. For the updates that may change content without scrolling
// (idle passes drawing gaps, tools writing into far blocks) the first block in view is then found
// by halving and the scroll corrected afterwards. A short body keeps ProseMirror's own way: cheap
// there, and its layout read back in place keeps the first page-mark estimate exact.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { paperScale, toScreen, type Rect } from "./paper";
import { blockBoxes, settle } from "./settle";

interface Box {
  top: number;
  bottom: number;
}

/**
 * The index of the first of `count` boxes in document order whose bottom is below `line`, by
 * halving (the boxes follow each other down the page); `count` when none is.
 */
export function firstBelow(count: number, box: (i: number) => Box, line: number): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (box(mid).bottom > line) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/** The nearest ancestor of `el` that scrolls vertically. */
function scroller(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const oy = getComputedStyle(p).overflowY;
    if ((oy === "auto" || oy === "scroll") && p.scrollHeight > p.clientHeight) return p;
  }
  return (el.ownerDocument.scrollingElement as HTMLElement | null) ?? null;
}

interface Anchor {
  /** The anchoring block's start in the document the transaction makes. */
  pos: number;
  top: number;
  box: HTMLElement;
}

function anchorOf(view: EditorView, tr: Transaction): Anchor | null {
  const surface = view.dom as HTMLElement;
  const box = scroller(surface);
  if (!box) return null;
  const kids = surface.children;
  const doc = view.state.doc;
  if (kids.length !== doc.childCount) return null;
  const boxes = blockBoxes(surface);
  // The frame's edges in the units of the blocks' rectangles (see paperScale).
  const k = paperScale(surface).screen;
  const frame = box === box.ownerDocument.scrollingElement ? { top: 0, bottom: window.innerHeight } : box.getBoundingClientRect();
  const line = frame.top / k;
  // The block of the caret stays where it is when it is in view (a block just jumped to sits at an
  // edge of the view, where blocks drawn above it would push it out); else the first one in view.
  const caret = Math.min(kids.length - 1, view.state.selection.$head.index(0));
  const c = caret >= 0 ? boxes(caret) : null;
  const i = c && c.bottom > line && c.top < frame.bottom / k ? caret : firstBelow(kids.length, boxes, line);
  if (i >= kids.length) return null;
  // Known by position: a far block drawn anew (or put back as a placeholder) is a new element.
  let start = 0;
  for (let j = 0; j < i; j++) start += doc.child(j).nodeSize;
  // A block the change removes (a whole new body) anchors nothing.
  const mapped = tr.mapping.mapResult(start, 1);
  if (mapped.deletedAfter) return null;
  return { pos: mapped.pos, top: kids[i].getBoundingClientRect().top, box };
}

// Content or decorations may change above the view: any update but a selection move or one that
// scrolls to the selection anyway.
const needsAnchor = (tr: Transaction) => !tr.scrolledIntoView && (tr.docChanged || !tr.selectionSet);

// Top-level blocks from which a body counts as long.
export const LONG_BODY = 200;

type AnchorStyle = Omit<CSSStyleDeclaration, "overflowAnchor"> & { overflowAnchor?: string };
/** Whether the browser has scroll anchoring of its own (then nothing here is needed). */
let hasNative: boolean | undefined;
const native = (view: EditorView) => (hasNative ??= "overflowAnchor" in view.dom.ownerDocument.createElement("div").style);

function ownScroll(view: EditorView, on: boolean) {
  const st = view.dom.style as unknown as AnchorStyle;
  if (on) st.overflowAnchor = "auto";
  else delete st.overflowAnchor;
}

class ScrollKeepView {
  constructor(private view: EditorView) {
    if (!native(view)) ownScroll(view, view.state.doc.childCount > LONG_BODY);
  }
  update() {
    const a = pending.get(this.view);
    pending.delete(this.view);
    if (!a) return;
    let el: globalThis.Node | null = null;
    try {
      el = this.view.nodeDOM(a.pos);
    } catch {
      return;
    }
    if (!(el instanceof Element) || !el.isConnected) return;
    settle(this.view.dom);
    const d = (el.getBoundingClientRect().top - a.top) * paperScale(this.view.dom).screen;
    if (Math.abs(d) >= 0.5) a.box.scrollTop += d;
  }
}

const pending = new WeakMap<EditorView, Anchor>();

// Kept from the caret's edge to the frame's, as the editor's own scrolling keeps it.
const MARGIN = 5;
// Scrolling down to a caret past the frame's foot (typing, Enter or a jump there) leaves this share
// of the frame below it, so the lines typed next come without scrolling again: a scroll repaints the
// whole canvas in WebKit, and a key that scrolled by a line took 30-38 ms on the bench body.
const ROOM_BELOW = 0.25;

/** How far to scroll `box` (its screen rectangle) so that `r` (screen pixels) is inside it: 0 when it is. */
export function scrollNeeded(r: Rect, box: Rect): { x: number; y: number } {
  const along = (a: number, b: number, lo: number, hi: number, below: number) => {
    if (a < lo + MARGIN) return a - lo - MARGIN;
    if (b > hi - MARGIN) return b - a > hi - lo - below ? a - lo - MARGIN : b - hi + below;
    return 0;
  };
  const below = Math.max(MARGIN, Math.round((box.bottom - box.top) * ROOM_BELOW));
  return { y: along(r.top, r.bottom, box.top, box.bottom, below), x: along(r.left, r.right, box.left, box.right, MARGIN) };
}

/**
 * The selection scrolled into view on the paper: every scrolling ancestor outside the paper and then
 * the window, as the editor does, in screen pixels. Inside a zoomed paper WebKit reports rectangles
 * that are not screen pixels, and the editor's own scrolling mixed them with the canvas's and
 * scrolled past the caret by the zoom's share of the distance (hundreds of pages on a long body).
 * Without a paper, the editor's own.
 */
function scrollToSelection(view: EditorView): boolean {
  const paper = view.dom.closest(".doc-paper");
  if (!paper) return false;
  const k = paperScale(paper).screen;
  let r: Rect;
  try {
    r = toScreen(view.coordsAtPos(view.state.selection.head), k);
  } catch {
    return false;
  }
  const doc = view.dom.ownerDocument;
  for (let p = paper.parentElement; p && p !== doc.body && p !== doc.documentElement; p = p.parentElement) {
    const st = getComputedStyle(p);
    const scrolls = (o: string) => o === "auto" || o === "scroll";
    if (!(scrolls(st.overflowY) && p.scrollHeight > p.clientHeight) && !(scrolls(st.overflowX) && p.scrollWidth > p.clientWidth)) continue;
    const d = scrollNeeded(r, p.getBoundingClientRect());
    const x0 = p.scrollLeft;
    const y0 = p.scrollTop;
    if (d.y) p.scrollTop += d.y;
    if (d.x) p.scrollLeft += d.x;
    const dx = p.scrollLeft - x0;
    const dy = p.scrollTop - y0;
    r = { top: r.top - dy, bottom: r.bottom - dy, left: r.left - dx, right: r.right - dx };
  }
  const win = doc.defaultView;
  if (win) {
    const d = scrollNeeded(r, { top: 0, bottom: win.innerHeight, left: 0, right: win.innerWidth });
    if (d.x || d.y) win.scrollBy(d.x, d.y);
  }
  return true;
}

export const ScrollKeep = Extension.create({
  name: "scrollKeep",
  addProseMirrorPlugins() {
    let current: EditorView | null = null;
    return [
      new Plugin({
        key: new PluginKey("scrollKeep"),
        view: (view) => {
          current = view;
          return new ScrollKeepView(view);
        },
        props: { handleScrollToSelection: scrollToSelection },
        // Read before the state is applied, while the old layout still stands.
        filterTransaction: (tr) => {
          const view = current;
          if (!view || view.isDestroyed || native(view)) return true;
          // Decided on the body this transaction leaves, before the view is updated with it.
          const long = tr.doc.childCount > LONG_BODY;
          ownScroll(view, long);
          if (long && needsAnchor(tr) && !pending.has(view) && view.dom.isConnected) {
            const a = anchorOf(view, tr);
            if (a) pending.set(view, a);
          }
          return true;
        },
      }),
    ];
  },
});
