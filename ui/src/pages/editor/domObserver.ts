import type { EditorView } from "@tiptap/pm/view";

/** The editor view's DOM observer: not in ProseMirror's typings, but what the view itself uses to read the page. */
interface DomObserver {
  flush(): void;
}

export function domObserverOf(view: EditorView): DomObserver | undefined {
  return (view as unknown as { domObserver?: DomObserver }).domObserver;
}
