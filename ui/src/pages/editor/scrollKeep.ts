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
  const line = box === box.ownerDocument.scrollingElement ? 0 : box.getBoundingClientRect().top;
  const i = firstBelow(kids.length, boxes, line);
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
    const d = el.getBoundingClientRect().top - a.top;
    if (Math.abs(d) >= 0.5) a.box.scrollTop += d;
  }
}

const pending = new WeakMap<EditorView, Anchor>();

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
