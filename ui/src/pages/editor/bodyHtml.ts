// The body's HTML for saving, block by block. Document nodes are immutable and an edit keeps the
// untouched blocks' node objects, so each block's HTML is kept and only changed blocks are
// serialised again: saving a long body after a few keystrokes costs a few blocks, not the body.
import type { Editor } from "@tiptap/core";
import { DOMSerializer, type Node as PMNode, type Schema } from "@tiptap/pm/model";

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

/** The same text as `editor.getHTML()`. */
export function bodyHtml(editor: Editor): string {
  const doc = editor.state.doc;
  const serializer = serializerOf(editor.schema);
  const scratch = document.implementation.createHTMLDocument();
  const box = scratch.createElement("div");
  const parts: string[] = [];
  doc.forEach((node) => {
    let html = kept.get(node);
    if (html === undefined) {
      box.replaceChildren(serializer.serializeNode(node, { document: scratch }));
      html = box.innerHTML;
      kept.set(node, html);
    }
    parts.push(html);
  });
  return parts.join("");
}
