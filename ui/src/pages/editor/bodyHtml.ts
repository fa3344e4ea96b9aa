// The body's HTML for saving, block by block. Document nodes are immutable and an edit keeps the
// untouched blocks' node objects, so each block's HTML is kept and only changed blocks are
// serialised again: saving a long body after a few keystrokes costs a few blocks, not the body.
import type { Editor } from "@tiptap/core";
import { DOMSerializer, type Node as PMNode, type Schema } from "@tiptap/pm/model";
import { whenQuiet } from "./idle";
import { timed } from "./perfProbe";

const kept = new WeakMap<PMNode, string>();
const serializers = new WeakMap<Schema, DOMSerializer>();

function serializerOf(schema: Schema): DOMSerializer {
  let s = serializers.get(schema);
  if (!s) {
    s = DOMSerializer.fromSchema(schema);
    serializers.set(schema, s);
  }
  return s;
}

function blockHtml(node: PMNode, serializer: DOMSerializer, scratch: Document, box: HTMLElement): string {
  let html = kept.get(node);
  if (html === undefined) {
    box.replaceChildren(serializer.serializeNode(node, { document: scratch }));
    html = box.innerHTML;
    kept.set(node, html);
  }
  return html;
}

/** The same text as `editor.getHTML()`. */
export function bodyHtml(editor: Editor): string {
  const doc = editor.state.doc;
  const serializer = serializerOf(editor.schema);
  const scratch = document.implementation.createHTMLDocument();
  const box = scratch.createElement("div");
  const parts: string[] = [];
  doc.forEach((node) => parts.push(blockHtml(node, serializer, scratch, box)));
  return parts.join("");
}

/**
 * Serialises a freshly loaded body's blocks ahead of the first save, a slice at a time between
 * other work; the returned function stops it. Blocks edited meanwhile are new nodes and are simply
 * serialised when saved.
 */
export function warmBodyHtml(editor: Editor, slice = 100): () => void {
  let stop: (() => void) | null = null;
  let index = 0;
  const step = () => {
    stop = null;
    if (editor.isDestroyed) return;
    const doc = editor.state.doc;
    const serializer = serializerOf(editor.schema);
    const scratch = document.implementation.createHTMLDocument();
    const box = scratch.createElement("div");
    const end = Math.min(doc.childCount, index + slice);
    timed("warm.slice", () => {
      for (; index < end; index++) blockHtml(doc.child(index), serializer, scratch, box);
    });
    if (index < doc.childCount) stop = whenQuiet(step, 300);
  };
  stop = whenQuiet(step, 1000);
  return () => {
    stop?.();
    stop = null;
  };
}
