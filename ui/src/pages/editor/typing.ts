// Typed characters go into the body by a transaction, not by the browser. WebKit's own text
// insertion and deletion walk the whole editing host: on a 600-page body one character cost it
// 15-60 ms before the editor heard of it, and the frame then waited for the next display refresh;
// the same change as a transaction costs a few milliseconds. ProseMirror itself does this for a key
// typed over a node selection; here it is done for plain typing too. Composition (IME), the spell
// checker's replacements, word and line deletion, and anything at a block's edge or beside a
// picture stay the browser's and ProseMirror's own.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { domObserverOf } from "./domObserver";
import { paperScale, toScreen, type Rect } from "./paper";

// Where the browser has no segmenter, Backspace and Delete stay its own.
const graphemes = typeof Intl.Segmenter === "function" ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

/** Whether typed `text` over the selection can be put in by a transaction (else: the browser's). */
export function takesText(state: EditorState, text: string | null): text is string {
  if (!text || /[\r\n]/.test(text)) return false;
  const sel = state.selection;
  return sel instanceof TextSelection && sel.$from.parent.inlineContent && sel.$to.parent.inlineContent;
}

/** The text of `block` just before (`dir` -1) or after (1) its offset `at`, up to the nearest non-text child. */
function adjacentText(block: PMNode, at: number, dir: -1 | 1): string {
  let out = "";
  let stop = false;
  block.forEach((child, offset) => {
    if (stop) return;
    if (dir < 0) {
      if (offset >= at) stop = true;
      else out = child.isText ? out + (child.text ?? "").slice(0, at - offset) : "";
    } else if (offset + child.nodeSize > at) {
      if (!child.isText) stop = true;
      else out += (child.text ?? "").slice(Math.max(0, at - offset));
    }
  });
  return out;
}

/**
 * The range of the one character (grapheme) that Backspace (`dir` -1) or Delete (1) removes at a
 * collapsed cursor, when it lies in text within the cursor's block; null where the browser or the
 * editor's own commands decide (a selection, a block's edge, a picture or a break beside the cursor).
 */
export function charRange(state: EditorState, dir: -1 | 1): { from: number; to: number } | null {
  const sel = state.selection;
  if (!graphemes || !(sel instanceof TextSelection) || !sel.empty) return null;
  const $c = sel.$cursor;
  if (!$c || !$c.parent.inlineContent) return null;
  const text = adjacentText($c.parent, $c.parentOffset, dir);
  if (!text) return null;
  let len = 0;
  for (const g of graphemes.segment(text)) {
    len = g.segment.length;
    if (dir > 0) break;
  }
  if (len === 0) return null;
  return dir < 0 ? { from: $c.pos - len, to: $c.pos } : { from: $c.pos, to: $c.pos + len };
}

// Room the caret keeps from the edges of the view for a key to need no scrolling: a line more
// (the character may wrap) and some.
const ROOM_Y = 48;
const ROOM_X = 40;

/** Whether a caret box stands that far inside the view's box (the scrolling frame within the window). */
export function wellInside(caret: Rect, box: Rect): boolean {
  return caret.top >= box.top + ROOM_Y && caret.bottom <= box.bottom - ROOM_Y && caret.left >= box.left && caret.right <= box.right - ROOM_X;
}

const scrollers = new WeakMap<EditorView, HTMLElement | null>();

/** The body's nearest scrolling ancestor (null: the window scrolls it), found once per editor. */
function scroller(view: EditorView): HTMLElement | null {
  if (scrollers.has(view)) return scrollers.get(view)!;
  let found: HTMLElement | null = null;
  for (let el = view.dom.parentElement; el && el !== document.body; el = el.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(el).overflowY)) {
      found = el;
      break;
    }
  }
  scrollers.set(view, found);
  return found;
}

/**
 * Whether the caret stands well inside the view, so a character typed there is seen without
 * scrolling. The editor's own scrolling to the selection reads every scrolled ancestor of the
 * body on each key; this reads two boxes.
 */
function caretWellInView(view: EditorView): boolean {
  let caret: Rect;
  try {
    caret = view.coordsAtPos(view.state.selection.head);
  } catch {
    return false;
  }
  // In screen pixels, as the frame's and the window's boxes are (see paperScale).
  caret = toScreen(caret, paperScale(view.dom).screen);
  const win = { top: 0, bottom: window.innerHeight, left: 0, right: window.innerWidth };
  const el = scroller(view);
  if (!el || !el.isConnected) return wellInside(caret, win);
  const r = el.getBoundingClientRect();
  return wellInside(caret, { top: Math.max(r.top, 0), bottom: Math.min(r.bottom, win.bottom), left: Math.max(r.left, 0), right: Math.min(r.right, win.right) });
}

/** Typed `text` over the selection, through the editor's text-input handlers (input rules) first. */
function typeText(view: EditorView, text: string) {
  const { from, to } = view.state.selection;
  const scroll = !caretWellInView(view);
  const deflt = (): Transaction => {
    const tr = view.state.tr.insertText(text, from, to);
    return scroll ? tr.scrollIntoView() : tr;
  };
  if (!view.someProp("handleTextInput", (f) => f(view, from, to, text, deflt))) view.dispatch(deflt());
}

function onBeforeInput(view: EditorView, event: Event): boolean {
  const e = event as InputEvent;
  if (!e.cancelable || e.isComposing || view.composing || !view.editable) return false;
  const kind = e.inputType;
  if (kind !== "insertText" && kind !== "deleteContentBackward" && kind !== "deleteContentForward") return false;
  // A selection the browser moved but the editor has not read yet is read first.
  domObserverOf(view)?.flush();
  if (kind === "insertText") {
    if (!takesText(view.state, e.data)) return false;
    e.preventDefault();
    typeText(view, e.data);
    return true;
  }
  const r = charRange(view.state, kind === "deleteContentBackward" ? -1 : 1);
  if (!r) return false;
  e.preventDefault();
  view.dispatch(view.state.tr.delete(r.from, r.to).scrollIntoView());
  return true;
}

export const TypedText = Extension.create({
  name: "typedText",
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey("typedText"), props: { handleDOMEvents: { beforeinput: onBeforeInput } } })];
  },
});
