// Replacing a whole long body inside the live page costs the browser two to three times what the
// same change costs on a surface out of the document: every top-level element removed or inserted
// there is followed by the page's selection, observers and editing state one at a time. A new
// body is therefore swapped in with the surface taken out of the page and put back in one step,
// laid out once; focus and scroll positions are kept.
import type { EditorView } from "@tiptap/pm/view";

/** Runs `fn`, a change of the whole body of `view`, with its surface out of the document. */
export function whileDetached(view: EditorView, fn: () => void) {
  const dom = view.dom;
  const parent = dom.parentNode;
  if (!parent || !dom.isConnected) {
    fn();
    return;
  }
  const next = dom.nextSibling;
  const focused = view.hasFocus();
  // Taking the surface out shortens the page; the scrolled boxes around it get their place back.
  const scrolled: Array<[Element, number]> = [];
  for (let e: Element | null = parent as Element; e; e = e.parentElement) if (e.scrollTop > 0) scrolled.push([e, e.scrollTop]);
  const root = dom.ownerDocument.scrollingElement;
  if (root && root.scrollTop > 0 && !scrolled.some(([e]) => e === root)) scrolled.push([root, root.scrollTop]);
  parent.removeChild(dom);
  try {
    fn();
  } finally {
    parent.insertBefore(dom, next);
    for (const [e, top] of scrolled) e.scrollTop = top;
    if (focused) view.focus();
  }
}
