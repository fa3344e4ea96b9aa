import { EditorContent, useEditor } from "@tiptap/react";
import { useEffect } from "react";
import { bidExtensions } from "./schema";

/** Stored HTML shown through the editor's own schema, never as live markup. */
export function ReadOnlyBody({ html }: { html: string }) {
  const editor = useEditor({
    extensions: bidExtensions(),
    editable: false,
    content: html || "<p></p>",
    editorProps: { handleDOMEvents: { click: (_v, e) => stopLinks(e) } },
  });
  useEffect(() => {
    editor?.commands.setContent(html || "<p></p>", { emitUpdate: false });
  }, [editor, html]);
  return <EditorContent editor={editor} className="vorla-prose vorla-readonly" data-testid="snapshot-preview" />;
}

/** Links inside the body never navigate the window. */
export function stopLinks(e: Event): boolean {
  const a = (e.target as HTMLElement | null)?.closest?.("a");
  if (a) {
    e.preventDefault();
    return true;
  }
  return false;
}
