// The paper is scaled with CSS zoom (fit to the window, or the writer's own zoom). Under a zoom
// other than 1 WebKit places the caret of a mouse click at the start of the clicked paragraph, on
// any point of its lines, so the first keys typed after a click land there. Its point hit test
// (caretRangeFromPoint) finds the right place, so after a plain click, or a drag or shift-click
// ending in the body, the selection is set from the points the pointer went down and up at. A
// double click selects nothing there either, so the word at the pressed point is selected from the
// same hit test (words of Chinese text as the browser's segmenter finds them).
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, TextSelection } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";

export interface Spot {
  node: Node;
  offset: number;
}

/** The first element from `node` up to (not including) `root` that is not editable, if any. */
function fixedAncestor(node: Node, root: HTMLElement): HTMLElement | null {
  let found: HTMLElement | null = null;
  for (let n: Node | null = node; n && n !== root; n = n.parentNode) {
    if (n.nodeType === 1 && (n as HTMLElement).getAttribute("contenteditable") === "false") found = n as HTMLElement;
  }
  return found;
}

/**
 * Where a click at (x, y) puts the caret inside `root`: the browser's point hit test, moved out of
 * a non-editable piece (a display gap, an image view) to its nearer side; null outside the
 * editable text, where the editor's own handling stays.
 */
export function spotAt(root: HTMLElement, x: number, y: number): Spot | null {
  const doc = root.ownerDocument;
  const r = doc.caretRangeFromPoint?.(x, y);
  if (!r || !root.contains(r.startContainer) || r.startContainer === root) return null;
  const fixed = fixedAncestor(r.startContainer, root);
  if (!fixed) return r.startContainer.nodeType === 3 ? { node: r.startContainer, offset: r.startOffset } : null;
  // Only a small inline piece inside text: an image or table view handles its own clicks.
  if (fixed.tagName !== "SPAN" || !fixed.parentNode || fixed.parentNode === root) return null;
  const box = fixed.getBoundingClientRect();
  const parent = fixed.parentNode;
  const at = Array.prototype.indexOf.call(parent.childNodes, fixed);
  return { node: parent, offset: x < (box.left + box.right) / 2 ? at : at + 1 };
}

let words: Intl.Segmenter | null | undefined;

/**
 * The word of `text` at `offset` as [start, end): the one the offset falls in, or else the one
 * ending at it; null on spaces and punctuation, or where the browser has no word segmenter.
 */
export function wordAround(text: string, offset: number): [number, number] | null {
  if (words === undefined) {
    words = typeof Intl.Segmenter === "function" ? new Intl.Segmenter("zh", { granularity: "word" }) : null;
  }
  if (!words || text.length === 0) return null;
  const seg = words.segment(text);
  for (const i of [offset, offset - 1]) {
    if (i < 0 || i >= text.length) continue;
    const w = seg.containing(i);
    if (w && w.isWordLike) return [w.index, w.index + w.segment.length];
  }
  return null;
}

/** Whether the selection already stands at `anchor` … `focus`. */
export function sameSpots(sel: Selection, anchor: Spot, focus: Spot): boolean {
  return sel.anchorNode === anchor.node && sel.anchorOffset === anchor.offset && sel.focusNode === focus.node && sel.focusOffset === focus.offset;
}

class ClickCaretView {
  private down: { x: number; y: number; shift: boolean; anchor: Spot } | null = null;
  /** The point of a double click's second press, while the browser handles it. */
  private word: Spot | null = null;
  constructor(private view: EditorView) {
    view.dom.addEventListener("mousedown", this.onDown, true);
    view.dom.ownerDocument.addEventListener("mouseup", this.onUp, true);
  }
  private readonly onDown = (e: MouseEvent) => {
    this.down = null;
    this.word = null;
    if (e.button !== 0 || e.ctrlKey || e.metaKey || e.altKey || !this.view.editable) return;
    const dom = this.view.dom as HTMLElement;
    if (e.detail === 2 && !e.shiftKey) {
      const at = spotAt(dom, e.clientX, e.clientY);
      this.word = at && at.node.nodeType === 3 ? at : null;
      return;
    }
    // A plain press: triple clicks select lines themselves.
    if (e.detail > 1) return;
    const sel = dom.ownerDocument.getSelection();
    // A shift-click extends from the selection's own anchor.
    const anchor = e.shiftKey
      ? sel && sel.anchorNode && dom.contains(sel.anchorNode) ? { node: sel.anchorNode, offset: sel.anchorOffset } : null
      : spotAt(dom, e.clientX, e.clientY);
    if (!anchor) return;
    this.down = { x: e.clientX, y: e.clientY, shift: e.shiftKey, anchor };
  };
  private readonly onUp = (e: MouseEvent) => {
    const down = this.down;
    const word = this.word;
    this.down = null;
    this.word = null;
    const dom = this.view.dom as HTMLElement;
    if (word && e.button === 0) {
      window.setTimeout(() => this.selectWord(word), 0);
      return;
    }
    if (!down || e.button !== 0) return;
    const x = e.clientX;
    const y = e.clientY;
    const anchor = down.anchor;
    // After the browser and the editor have handled the release; the editor reads the result on
    // the selection change that follows.
    window.setTimeout(() => {
      if (this.view.isDestroyed || !anchor.node.isConnected) return;
      const focus = Math.abs(x - down.x) <= 4 && Math.abs(y - down.y) <= 4 && !down.shift ? anchor : spotAt(dom, x, y);
      if (!focus) return;
      const sel = dom.ownerDocument.getSelection();
      if (!sel || (sel.anchorNode && !dom.contains(sel.anchorNode))) return;
      // A node or cell selection the editor made of its own is left alone.
      if (!(this.view.state.selection instanceof TextSelection)) return;
      if (sameSpots(sel, anchor, focus)) return;
      sel.setBaseAndExtent(anchor.node, anchor.offset, focus.node, focus.offset);
    }, 0);
  };
  /** After the browser's own double click: the word at the pressed point, unless it selected one itself. */
  private selectWord(at: Spot) {
    if (this.view.isDestroyed || !at.node.isConnected) return;
    const dom = this.view.dom as HTMLElement;
    const sel = dom.ownerDocument.getSelection();
    if (!sel || (sel.anchorNode && !dom.contains(sel.anchorNode)) || !sel.isCollapsed) return;
    if (!(this.view.state.selection instanceof TextSelection)) return;
    const w = wordAround((at.node as Text).data, at.offset);
    if (w) sel.setBaseAndExtent(at.node, w[0], at.node, w[1]);
  }
  destroy() {
    this.view.dom.removeEventListener("mousedown", this.onDown, true);
    this.view.dom.ownerDocument.removeEventListener("mouseup", this.onUp, true);
  }
}

export const ClickCaret = Extension.create({
  name: "clickCaret",
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey("clickCaret"), view: (view) => new ClickCaretView(view) })];
  },
});
