// While the writer types in a paragraph or heading of a long body, that block is laid out on its
// own: its height is held (size and layout containment), so that a key lays out the one block
// instead of the surface with its thousands of top-level blocks and placeholders (WebKit, on the
// 600-page bench body: 4-5 ms a key for the surface, 1.3 ms for the held block alone).
//
// The held height follows the block's lines: after every update the bottom of its content is read
// (a layout of the held block only) and, where it moved (a line more or fewer, a taller inline),
// the block is let go, measured and held again. It is let go for good when the caret leaves it,
// the surface changes width or composition starts. A pause in typing keeps it: taking the hold
// again on the next key laid the surface out once more and cost that key ~6 ms on the bench body.
// Once the writer has clicked or typed in the body, a caret resting in a block for a moment has the
// hold taken before any key: taking it repaints the canvas (20-70 ms on the bench body), which the
// first key after a click paid before. Not before that: a body just opened is still being laid out.
import { Extension } from "@tiptap/core";
import type { Node as PMNode } from "@tiptap/pm/model";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { EditorView } from "@tiptap/pm/view";
import { unobserved } from "./domObserver";
import { whenQuiet } from "./idle";
import { drawsSelectionBlocks } from "./nearBlocks";
import { readContents, settle } from "./settle";

/** Whether a top-level block can be held: a paragraph or heading of text and line breaks only (no pictures, which load and float). */
export function holdable(node: PMNode): boolean {
  if (node.type.name !== "paragraph" && node.type.name !== "heading") return false;
  let plain = true;
  node.forEach((child) => {
    if (!child.isText && child.type.name !== "hardBreak") plain = false;
  });
  return plain;
}

/** Whether the held block must be measured again: the bottom of its content moved by more than rounding. */
export function linesMoved(heldBottom: number, bottom: number): boolean {
  return Math.abs(bottom - heldBottom) > 0.5;
}

/** The bottom of `el`'s content from its top edge (the last line's lower edge). */
function contentBottom(el: HTMLElement): number {
  return readContents(el, (r) => r.getBoundingClientRect().bottom) - el.getBoundingClientRect().top;
}

const HOLD = ["box-sizing", "height", "contain"] as const;

// How long the caret rests in a block, without keys or clicks, before the hold is taken ahead of typing.
const REST_MS = 300;

class HeldBlockView {
  private held: HTMLElement | null = null;
  // The pending hold ahead of typing (its canceller) and the block it is for.
  private ahead: (() => void) | null = null;
  private aheadFor: HTMLElement | null = null;
  private heldBottom = 0;
  private width = 0;
  private readonly resized = new ResizeObserver(() => {
    const w = this.view.dom.clientWidth;
    if (w !== this.width) {
      this.width = w;
      this.release();
    }
  });
  // Whether the writer has clicked or typed in the body yet.
  private touched = false;
  private readonly onKey = (e: KeyboardEvent) => {
    this.touched = true;
    if (e.isComposing) return;
    this.take();
  };
  private readonly onPointer = () => {
    this.touched = true;
  };
  constructor(private view: EditorView) {
    this.width = view.dom.clientWidth;
    this.resized.observe(view.dom);
    view.dom.addEventListener("keydown", this.onKey, true);
    view.dom.addEventListener("pointerdown", this.onPointer, { capture: true, passive: true });
    view.dom.addEventListener("compositionstart", this.release, true);
  }
  /** The top-level element holding the caret, when it is a block that can be held. */
  private caretBlock(): HTMLElement | null {
    const view = this.view;
    const sel = view.state.selection;
    if (!sel.empty || !drawsSelectionBlocks(view)) return null;
    const $h = sel.$head;
    if ($h.depth !== 1 || !holdable($h.parent)) return null;
    const el = view.dom.children[$h.index(0)] as HTMLElement | undefined;
    return el && view.nodeDOM($h.before(1)) === el ? el : null;
  }
  private take() {
    const el = this.caretBlock();
    if (el === this.held && el) return;
    this.release();
    if (el) this.hold(el);
  }
  private hold(el: HTMLElement) {
    // Read while the page is laid out (a key has not changed it yet), written unseen by the editor.
    const height = el.getBoundingClientRect().height;
    this.heldBottom = contentBottom(el);
    unobserved(this.view, () => {
      el.style.setProperty("box-sizing", "border-box");
      el.style.setProperty("height", `${height}px`);
      el.style.setProperty("contain", "size layout");
    });
    this.held = el;
  }
  readonly release = () => {
    const el = this.held;
    this.held = null;
    if (!el || !el.isConnected) return;
    unobserved(this.view, () => {
      for (const p of HOLD) el.style.removeProperty(p);
    });
  };
  update() {
    // Found once an update: finding the caret's element walks the body's top-level views.
    const block = this.held || this.touched ? this.caretBlock() : null;
    this.follow(block);
    // A caret resting in a block that could be held, and is not: take the hold before the first key.
    const want = this.touched && this.view.hasFocus() && this.view.editable ? block : null;
    if (want && want !== this.held) this.takeAhead(want);
    else this.cancelAhead();
  }
  /** Keeps the hold in step with its block (`block`, the caret's): let go when the caret left, held again when its lines moved. */
  private follow(block: HTMLElement | null) {
    const el = this.held;
    if (!el) return;
    if (!el.isConnected) {
      // Drawn anew (the editor replaced its element): nothing of the hold is left.
      this.held = null;
      return;
    }
    if (block !== el) {
      this.release();
      return;
    }
    if (linesMoved(this.heldBottom, contentBottom(el))) {
      this.release();
      this.hold(el);
    }
  }
  private takeAhead(el: HTMLElement) {
    if (this.ahead && this.aheadFor === el) return;
    this.cancelAhead();
    this.aheadFor = el;
    this.ahead = whenQuiet(() => {
      this.ahead = null;
      this.aheadFor = null;
      if (!this.view.hasFocus() || this.view.composing) return;
      // The hold reads its block's box: the layout is brought up to date through the surface first.
      settle(this.view.dom);
      this.take();
    }, REST_MS);
  }
  private cancelAhead() {
    this.ahead?.();
    this.ahead = null;
    this.aheadFor = null;
  }
  destroy() {
    this.cancelAhead();
    this.resized.disconnect();
    this.view.dom.removeEventListener("keydown", this.onKey, true);
    this.view.dom.removeEventListener("pointerdown", this.onPointer, true);
    this.view.dom.removeEventListener("compositionstart", this.release, true);
    this.release();
  }
}

export const HeldBlock = Extension.create({
  name: "heldBlock",
  addProseMirrorPlugins() {
    return [new Plugin({ key: new PluginKey("heldBlock"), view: (view) => new HeldBlockView(view) })];
  },
});
