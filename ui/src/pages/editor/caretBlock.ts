// Blocks of a body away from the view are skipped by the browser until they are needed
// (content-visibility, a short body) or not in the page at all (a long one: editor/nearBlocks.ts).
// WebKit does not lay out a skipped block just because the selection is inside it, and a key typed
// into a block that was not laid out is inserted at the block's start; its own editing position also
// goes stale when blocks around it are skipped, laid out or drawn anew (page marks, scrolling), with
// the same result. So the blocks holding the ends of the selection are always laid out: a long body
// always draws the selection's blocks, and elsewhere a style rule of their own, kept out of the
// document's DOM so the editor does not take it for an edit, follows the selection, and a block it
// adds is laid out at once. Before each key reaches the browser the rule is brought up to date and
// the selection is set again as it stands, so the browser takes its editing position afresh from
// blocks that are laid out. Within a quick run of keys in a block already laid out, with nothing
// scrolled or skipped meanwhile, the position cannot have gone stale, and setting the selection
// again is left out: on a long body it makes the browser look at every skipped block once more,
// which costs more than the rest of the keydown.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, TextSelection, type Selection as PMSelection, type Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { BLOCKS_SHIFTED, drawsSelectionBlocks } from "./nearBlocks";
import { settle } from "./settle";

/**
 * The selection the browser shows in the view when the editor has not read it yet (it reads it on
 * the browser's selectionchange event, which comes later than a script or a quick click can place
 * it); null when there is none or it is the editor's own. Only over a text selection of the editor:
 * node and cell selections are drawn by the editor itself.
 */
export function pendingDomSelection(view: EditorView): PMSelection | null {
  const state = view.state;
  if (!(state.selection instanceof TextSelection) || !view.hasFocus()) return null;
  const sel = view.dom.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0 || !sel.anchorNode || !sel.focusNode) return null;
  if (!view.dom.contains(sel.anchorNode) || !view.dom.contains(sel.focusNode)) return null;
  let anchor: number;
  let head: number;
  try {
    anchor = view.posAtDOM(sel.anchorNode, sel.anchorOffset);
    head = view.posAtDOM(sel.focusNode, sel.focusOffset);
  } catch {
    return null;
  }
  const size = state.doc.content.size;
  if (!(anchor >= 0 && head >= 0 && anchor <= size && head <= size)) return null;
  if (anchor === state.selection.anchor && head === state.selection.head) return null;
  return TextSelection.between(state.doc.resolve(anchor), state.doc.resolve(head));
}

/**
 * `tr` carrying the selection the writer placed, when the editor has not read it yet. The editor
 * draws its own selection after every transaction, so a background pass dispatched in that moment
 * would otherwise move the caret back to where the editor last knew it.
 */
export function withDomSelection(view: EditorView, tr: Transaction): Transaction {
  const pending = tr.docChanged ? null : pendingDomSelection(view);
  return pending ? tr.setSelection(pending) : tr;
}

/** Reads a pending selection of the writer into the editor now (before the view is updated another way). */
export function adoptDomSelection(view: EditorView) {
  const pending = pendingDomSelection(view);
  if (pending) view.dispatch(view.state.tr.setSelection(pending));
}

/** Indexes (from 0) of the surface's top-level elements holding the ends of the DOM selection. */
export function selectedBlocks(surface: HTMLElement, sel: Selection | null): number[] {
  if (!sel || sel.rangeCount === 0) return [];
  const out: number[] = [];
  for (const node of [sel.anchorNode, sel.focusNode]) {
    let n: Node | null = node;
    while (n && n.parentNode !== surface) n = n.parentNode;
    if (!n) continue;
    const i = Array.prototype.indexOf.call(surface.children, n);
    if (i >= 0 && !out.includes(i)) out.push(i);
  }
  return out.sort((a, b) => a - b);
}

/** The rule that keeps those elements laid out; empty when there are none. */
export function liveRule(surfaceClass: string, blocks: number[]): string {
  if (blocks.length === 0) return "";
  const sel = blocks.map((i) => `.${surfaceClass} > :nth-child(${i + 1})`).join(", ");
  return `${sel} { content-visibility: visible !important; }`;
}

const MODIFIERS = new Set(["Shift", "Control", "Alt", "Meta", "CapsLock", "AltGraph"]);
// Keys closer together than this form a run. The editor's background passes (gap slices, page-mark
// slices) wait for longer pauses than this, so none of them falls between two keys of a run.
export const RUN_MS = 250;

/** Whether a key must set the selection again: not inside a run of keys over an unchanged layout. */
export function needsReselect(sinceLastKey: number, stale: boolean): boolean {
  return stale || !(sinceLastKey < RUN_MS);
}

class CaretBlockView {
  private style: HTMLStyleElement;
  private current = "";
  private lastKey = -Infinity;
  /** Something may have moved the browser's editing position since the selection was last set. */
  private stale = true;
  private readonly onEvent = () => this.follow();
  private readonly onShift = () => {
    this.stale = true;
  };
  constructor(private view: EditorView) {
    this.style = document.createElement("style");
    document.head.appendChild(this.style);
    document.addEventListener("selectionchange", this.onEvent);
    view.dom.addEventListener("keydown", this.onKey, true);
    view.dom.addEventListener("compositionstart", this.onEvent, true);
    // Blocks skipped or laid out by the browser, any scrolling, a pointer placing the caret.
    view.dom.addEventListener("contentvisibilityautostatechange", this.onShift, true);
    view.dom.addEventListener(BLOCKS_SHIFTED, this.onShift);
    document.addEventListener("scroll", this.onShift, true);
    view.dom.addEventListener("pointerdown", this.onShift, true);
    this.follow();
  }
  private readonly onKey = (e: KeyboardEvent) => {
    // Not inside an input method's composition (setting the selection would end it), nor for a lone modifier.
    if (e.isComposing || MODIFIERS.has(e.key)) return;
    const now = performance.now();
    const since = now - this.lastKey;
    this.lastKey = now;
    this.follow();
    if (!needsReselect(since, this.stale)) return;
    this.stale = false;
    const sel = this.view.dom.ownerDocument.getSelection();
    if (!sel || sel.rangeCount === 0 || !sel.anchorNode || !sel.focusNode || !this.view.dom.contains(sel.anchorNode)) return;
    const { anchorNode, anchorOffset, focusNode, focusOffset } = sel;
    // Cleared first: the same selection set again may be taken as no change.
    sel.removeAllRanges();
    sel.setBaseAndExtent(anchorNode, anchorOffset, focusNode, focusOffset);
  };
  private follow() {
    const dom = this.view.dom as HTMLElement;
    const cls = dom.classList.contains("vorla-prose") ? "vorla-prose" : "ProseMirror";
    const sel = dom.ownerDocument.getSelection();
    // Only a selection inside this editor moves the rule; elsewhere the last one stays.
    if (!sel || !sel.anchorNode || !dom.contains(sel.anchorNode)) return;
    const blocks = selectedBlocks(dom, sel);
    const now = blocks.join(",");
    if (now === this.current) return;
    this.current = now;
    this.stale = true;
    // A long body draws the selection's blocks by itself; the style sheet here (for a short body)
    // restyles the whole body when it changes, so it changes only with the caret's blocks.
    if (!drawsSelectionBlocks(this.view)) this.style.textContent = liveRule(cls, blocks);
    // Laid out now, not at the next frame: the key being handled is inserted right after this.
    settle(dom);
    for (const i of blocks) dom.children[i]?.getBoundingClientRect();
  }
  destroy() {
    document.removeEventListener("selectionchange", this.onEvent);
    this.view.dom.removeEventListener("keydown", this.onKey, true);
    this.view.dom.removeEventListener("compositionstart", this.onEvent, true);
    this.view.dom.removeEventListener("contentvisibilityautostatechange", this.onShift, true);
    this.view.dom.removeEventListener(BLOCKS_SHIFTED, this.onShift);
    document.removeEventListener("scroll", this.onShift, true);
    this.view.dom.removeEventListener("pointerdown", this.onShift, true);
    this.style.remove();
  }
}

export const CaretBlock = Extension.create({
  name: "caretBlock",
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey("caretBlock"), view: (view) => new CaretBlockView(view) })];
  },
});
