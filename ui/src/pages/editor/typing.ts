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

/** Typed `text` over the selection, through the editor's text-input handlers (input rules) first. */
function typeText(view: EditorView, text: string) {
  const { from, to } = view.state.selection;
  const deflt = (): Transaction => view.state.tr.insertText(text, from, to).scrollIntoView();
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
