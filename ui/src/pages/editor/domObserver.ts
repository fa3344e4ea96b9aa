import type { EditorView } from "@tiptap/pm/view";

/** The editor view's DOM observer: not in ProseMirror's typings, but what the view itself uses to read the page. */
interface DomObserver {
  flush(): void;
  /** Runs `f` with the observer disconnected, when it is connected (what the view does for its own writes). */
  stopped?(f: () => void): void;
}

export function domObserverOf(view: EditorView): DomObserver | undefined {
  return (view as unknown as { domObserver?: DomObserver }).domObserver;
}

/**
 * Runs `write` (a change of the page that is not an edit, such as a style of the editor's own)
 * with the editor not watching, as the editor does for its own changes; what it saw before is kept.
 */
export function unobserved(view: EditorView, write: () => void) {
  const obs = domObserverOf(view);
  if (obs?.stopped) obs.stopped(write);
  else write();
}
